#pragma once
// The host's file manager: real files, reached through the module's path rules (backslash
// separators, names matched without regard to case), and the registered catalogue files.
//
// Source selectors: 1 reaches only files on disk; 0 and 2 reach files on disk and then the
// files inside the registered catalogue files.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "appServices.h"

class fmgFileManagerClass : public fmgIFileManagerClass {
 public:
  fmgFileManagerClass() = default;
  fmgFileManagerClass(const fmgFileManagerClass&) = delete;
  fmgFileManagerClass& operator=(const fmgFileManagerClass&) = delete;
  ~fmgFileManagerClass();

  int RegisterCatalogue(const char16_t* path) override;
  int UnregisterCatalogue(const char16_t* path) override;
  int Open(const char16_t* path, int source) override;
  int Close(int handle) override;
  int Read(int handle, void* buffer, int count) override;
  int Seek(int handle, int position, int origin) override;
  int Create(const char16_t* path) override;
  int Write(int handle, const void* buffer, int count) override;
  int Exists(const char16_t* path, int source) override;
  int Size(const char16_t* path, int source) override;
  int SaveCurrentDirectory() override;
  int RestoreCurrentDirectory() override;
  int SetCurrentDirectory(const char16_t* path) override;

  // The registered catalogue files, latest registration last.
  const std::vector<std::u16string>& Catalogues() const { return catalogues_; }
  int OpenHandles() const { return static_cast<int>(files_.size()); }

 private:
  std::map<int, std::FILE*> files_;
  int nextHandle_ = 1;
  std::vector<std::u16string> catalogues_;
  std::vector<std::string> savedDirectories_;

  int Adopt(std::FILE* file);
  std::FILE* Find(int handle) const;
};

// A module path as the system names it (UTF-8, slashes, case-matched components); empty when it
// cannot be mapped.
std::string hstSystemPath(const char16_t* path);
