#pragma once
// "FMG": the example host's file manager, over real files.
//
// The module names files the Windows way: backslash separators, ".\" for the current directory,
// absolute paths with a drive prefix ("C:\data\theaters" on every system), and names compared
// without regard to case (it asks for "DEMO.INI" when the file is Demo.INI). On Windows those are
// the system's own paths. Elsewhere this file manager maps them: a drive prefix stands for the
// root, backslashes become slashes, and a path component that does not exist as written is
// looked up in its directory without regard to the case of A-Z.
//
// The module also changes directories (SetCurrentDirectory) and then lists and tests directories
// with the system's own calls, relative to the process's current directory: so the file manager's
// current directory is the process's (chdir), not one of its own.
//
// Catalogue files (archives that hold a theater's files) are the host's business; this host
// reads files on disk only and answers 0 to their registration.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "appServices.h"

class exFileManagerClass : public fmgIFileManagerClass {
 public:
  exFileManagerClass() = default;
  exFileManagerClass(const exFileManagerClass&) = delete;
  exFileManagerClass& operator=(const exFileManagerClass&) = delete;
  ~exFileManagerClass();

  int RegisterCatalogue(const char16_t* path) override;
  int UnregisterCatalogue(const char16_t* path) override;
  int Open(const char16_t* path, int source) override;  // a handle, or -1
  int Close(int handle) override;
  int Read(int handle, void* buffer, int count) override;
  int Seek(int handle, int position, int origin) override;
  int Create(const char16_t* path) override;  // a handle, or -1
  int Write(int handle, const void* buffer, int count) override;
  int Exists(const char16_t* path, int source) override;
  int Size(const char16_t* path, int source) override;  // 0 when there is no such file
  int SaveCurrentDirectory() override;
  int RestoreCurrentDirectory() override;
  int SetCurrentDirectory(const char16_t* path) override;

  int OpenFiles() const { return static_cast<int>(files_.size()); }
  int Registrations() const { return registrations_; }

 private:
  std::map<int, std::FILE*> files_;
  int nextHandle_ = 1;
  std::vector<std::u16string> savedDirectories_;
  int registrations_ = 0;

  int Adopt(std::FILE* file);
  std::FILE* Find(int handle) const;
};

// A system path (as the user typed it) in the module's form: absolute, with backslashes and a
// drive prefix. Absolute directories are the safest to hand to the engine: it takes relative
// ones from whatever the current directory is when it scans or loads.
std::u16string exModulePath(const std::string& systemPath);
