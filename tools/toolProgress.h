#pragma once
// A progress bar on stderr for commands whose work takes a while, drawn only when stderr is a
// terminal.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "toolCommand.h"

// Steps shown on stderr while the engine works, when stderr is a terminal.
class toolProgressBar {
 public:
  explicit toolProgressBar(int steps) : steps_(steps), shown_(isatty(STDERR_FILENO) == 1 && !toolQuiet()) {}
  ~toolProgressBar() { Finish(); }

  void Step(const char* what) {
    Draw(done_, what);
    ++done_;
  }
  void Finish() {
    if (!shown_ || finished_) return;
    Draw(steps_, "done");
    std::fputc('\n', stderr);
    finished_ = true;
  }

 private:
  int steps_;
  int done_ = 0;
  bool shown_;
  bool finished_ = false;

  void Draw(int done, const char* what) {
    if (!shown_) return;
    constexpr int width = 30;
    const int filled = steps_ > 0 ? done * width / steps_ : width;
    std::fprintf(stderr, "\r[%s%s] %3d%% %-12s", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '-').c_str(), steps_ ? done * 100 / steps_ : 100,
                 what);
    std::fflush(stderr);
  }
};
