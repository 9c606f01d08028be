#pragma once
// A progress bar on stderr for commands whose work takes a while, drawn only when stderr is a
// terminal (and not with --quiet).

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "toolCommand.h"

// Steps shown on stderr while the engine works, when stderr is a terminal.
class toolProgressBar {
 public:
  explicit toolProgressBar(int steps) : steps_(steps), shown_(isatty(STDERR_FILENO) == 1 && !toolQuiet()) {}
  ~toolProgressBar() { Finish(); }
  toolProgressBar(const toolProgressBar&) = delete;
  toolProgressBar& operator=(const toolProgressBar&) = delete;

  void Step(const char* what) {
    StopTicking();
    Draw(done_, what);
    ++done_;
  }
  // A step that is one long call: the seconds it has taken so far are drawn beside it while it
  // runs, so that a minute's work does not look like a hang.
  void TimedStep(const char* what) {
    Step(what);
    if (!shown_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ticking_ = true;
    ticker_ = std::thread([this, what, start = std::chrono::steady_clock::now()] {
      std::unique_lock<std::mutex> wait(mutex_);
      while (!cv_.wait_for(wait, std::chrono::milliseconds(500), [this] { return !ticking_; })) {
        const long seconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
        Draw(done_ - 1, (std::string(what) + " " + std::to_string(seconds) + " s").c_str());
      }
    });
  }
  // Work counted in units (frames): done of steps, with a note, redrawn at most ten times a second.
  void Advance(int done, const std::string& note) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < steps_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    done_ = done;
    Draw(done, note.c_str());
  }
  void Finish() {
    StopTicking();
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
  std::chrono::steady_clock::time_point lastDraw_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ticking_ = false;
  std::thread ticker_;

  void StopTicking() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ticking_ = false;
    }
    cv_.notify_all();
    if (ticker_.joinable()) ticker_.join();
  }

  void Draw(int done, const char* what) {
    if (!shown_) return;
    constexpr int width = 30;
    const int filled = steps_ > 0 ? done * width / steps_ : width;
    std::fprintf(stderr, "\r[%s%s] %3d%% %-24s", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '-').c_str(), steps_ ? done * 100 / steps_ : 100,
                 what);
    std::fflush(stderr);
  }
};
