#pragma once
// The host's file manager: real files, reached through the module's path rules (backslash
// separators, names matched without regard to case), and the registered catalogue files.
//
// A catalogue file is a ZIP archive. While it is registered, a file that is not found on disk is
// looked up by its file name alone (the directories of the path and of the entry play no part),
// without regard to case, among the entries of the registered archives, the latest registration
// first; opening it reads the entry whole, and the handle reads, seeks and closes like any other.
// An entry whose data does not bear out the size the archive claims for it cannot be opened,
// and its size is given as 0: the size asked for is always what the reads deliver (the first
// size query of an entry reads it through once to find out).
//
// Source selectors: 1 reaches only files on disk; 0 and 2 reach files on disk and then the
// files inside the registered catalogue files.
//
// Registrations are counted: each one is undone by one unregistration of the same path (compared
// without regard to case), so nested registrations of one file keep it registered until the last
// is undone. A file that cannot be read as an archive is registered all the same (the call
// answers 0) so that its unregistration still pairs with it; it contributes no entries.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appServices.h"

class fmgFileManagerClass : public fmgIFileManagerClass {
 public:
  fmgFileManagerClass();
  fmgFileManagerClass(const fmgFileManagerClass&) = delete;
  fmgFileManagerClass& operator=(const fmgFileManagerClass&) = delete;
  ~fmgFileManagerClass();

  // 1 when the file was registered as a readable archive; 0 for an empty path or a file that
  // is not one (registered without entries).
  int RegisterCatalogue(const char16_t* path) override;
  // 1 when the latest registration of the path was undone; 0 when it is not registered.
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
  std::vector<std::u16string> Catalogues() const;
  int OpenHandles() const { return static_cast<int>(files_.size()); }

 private:
  struct Catalogue;
  // A file on disk, or an archive entry held in memory.
  struct OpenFile {
    std::FILE* file = nullptr;
    std::vector<unsigned char> bytes;
    size_t position = 0;
  };
  struct EntryLocation {
    const Catalogue* catalogue = nullptr;
    size_t entry = 0;  // position in the catalogue's entries
  };

  std::map<int, OpenFile> files_;
  int nextHandle_ = 1;
  std::vector<std::unique_ptr<Catalogue>> catalogues_;
  std::vector<std::u16string> savedDirectories_;  // module form

  int Adopt(OpenFile&& file);
  OpenFile* Find(int handle);
  // The entry that a path names in the registered archives; catalogue null when there is none.
  EntryLocation FindEntry(const char16_t* path) const;
};

// A module path as the system names it (UTF-8, slashes, case-matched components); empty when it
// cannot be mapped.
std::string hstSystemPath(const char16_t* path);
