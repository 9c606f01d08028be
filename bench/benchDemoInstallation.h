#pragma once
// The demo installation that `terrain make-demo` writes, made once a process in a temporary
// directory and removed at exit, for the benchmarks that run the real module on it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "utlPlatform.h"

namespace benchDemo {

namespace fs = std::filesystem;

class DemoInstallation {
 public:
  static DemoInstallation& Instance() {
    static DemoInstallation demo;
    return demo;
  }
  ~DemoInstallation() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  fs::path directory;  // the installation is directory / "demo"
  bool made = false;

 private:
  DemoInstallation() {
    std::string pattern = (fs::temp_directory_path() / "benchDemoXXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    directory = pattern;
    const std::string command = std::string("\"") + TERRAIN_TOOL_PATH + "\" make-demo \"" +
                                (directory / "demo").string() + "\" --module \"" + TERRAIN_MODULE_PATH +
                                "\" >/dev/null 2>&1";
    made = std::system(command.c_str()) == 0;
  }
};

// A path as the module takes it (its own form, in UTF-16).
inline std::u16string ModulePath(const fs::path& path) {
  char16_t buffer[4096];
  utlModulePath(path.c_str(), buffer, 4096);
  return buffer;
}

}  // namespace benchDemo
