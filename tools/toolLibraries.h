#pragma once
// The module's libraries (configuration files, images) used in the tool's own process for one
// command: bound to a host of the tool's own under the owner "HST", with the last error they
// logged kept for the failure line and, with --verbose, every message printed on stderr.

#include <string>

#include "hstHostClass.h"
#include "toolFiles.h"

class toolLibraries {
 public:
  explicit toolLibraries(bool verbose = false);
  ~toolLibraries();
  toolLibraries(const toolLibraries&) = delete;
  toolLibraries& operator=(const toolLibraries&) = delete;

  hstHostClass& Host() { return host_; }
  // The file manager the libraries are bound to, with its record of failures.
  toolFileManagerClass& Files() { return files_; }
  // The last error the libraries logged during the command; empty when none.
  static std::string LastError();

 private:
  hstHostClass host_;
  toolFileManagerClass files_;

  static void Receive(int severity, const char16_t* message) noexcept;
};
