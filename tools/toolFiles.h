#pragma once
// The host's file manager as the tool's commands use it: the same files, reached the same way,
// and a record of what happened to them, so that a failure can name the file as the user typed
// it, with the system's reason ("Permission denied", "No space left on device", "Is a
// directory"), and a command can say which file it really wrote when a name matched an existing
// file of another case.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fmgFileManagerClass.h"

// The system's paths from the tool's texts, which are UTF-8, and the calls on them. On Windows a
// path made from narrow text would take it in the ANSI code page, which cannot hold every name,
// so these use the system's wide calls there.
std::filesystem::path toolPath(const std::string& utf8);
std::string toolPathText(const std::filesystem::path& path);
bool toolPathExists(const std::string& utf8);
bool toolIsDirectory(const std::string& utf8);
bool toolIsRegularFile(const std::string& utf8);
std::FILE* toolOpenFile(const std::string& utf8, const char* mode);
// As access(2): 0, or -1 with errno.
int toolAccess(const std::string& utf8, int mode);

// One file that a command created (or tried to).
struct toolWrittenFile {
  std::u16string modulePath;  // as the module named it
  std::string systemPath;     // the file the name reached (components matched without case)
  bool existed = false;       // a file of that name was there before
  int error = 0;              // errno of the first failure (create, write or close); 0 when none
};

class toolFileManagerClass : public fmgFileManagerClass {
 public:
  int RegisterCatalogue(const char16_t* path) override;
  int Open(const char16_t* path, int source) override;
  int Close(int handle) override;
  int Create(const char16_t* path) override;
  int Write(int handle, const void* buffer, int count) override;

  // Every file created, in order.
  const std::vector<toolWrittenFile>& Written() const { return written_; }
  // The first created file whose creation, a write or its close failed; null when none.
  const toolWrittenFile* FirstWriteFailure() const;
  // The module path of the last open that failed, and why; empty when none failed.
  const std::u16string& LastFailedOpen() const { return lastFailedOpen_; }
  const std::string& LastOpenProblem() const { return lastOpenProblem_; }
  // "PATH is not a readable archive: REASON" for each catalogue file that exists but could not
  // be read, once each.
  const std::vector<std::string>& UnreadableCatalogues() const { return unreadableCatalogues_; }

 private:
  std::vector<toolWrittenFile> written_;
  std::vector<std::pair<int, size_t>> openWrites_;  // handle -> index in written_
  std::u16string lastFailedOpen_;
  std::string lastOpenProblem_;
  std::vector<std::string> unreadableCatalogues_;

  toolWrittenFile* WrittenFile(int handle);
};

// The system's reason why a file cannot be read ("No such file or directory", "Is a
// directory", "Permission denied"), or empty when it can.
std::string toolReadProblem(const std::string& systemPath);
// The system's reason why a directory cannot be used ("Not a directory"), or empty.
std::string toolDirectoryProblem(const std::string& systemPath);
// The system's reason why a file cannot be made or replaced there ("Is a directory", "No such
// file or directory" for a missing directory, "Permission denied"), or empty when nothing
// stands in the way.
std::string toolWriteTargetProblem(const std::string& systemPath);
// The separators of the system's paths: the slash, and on Windows the backslash too.
#if defined(_WIN32)
inline constexpr const char* toolPathSeparators = "/\\";
inline bool toolIsPathSeparator(char c) { return c == '/' || c == '\\'; }
#else
inline constexpr const char* toolPathSeparators = "/";
inline bool toolIsPathSeparator(char c) { return c == '/'; }
#endif

// A module path in the system's form as the user wrote it, without matching case: backslashes
// become slashes and the drive prefix of an absolute path goes ("C:\tmp\x" is "/tmp/x"). On
// Windows, whose paths the module's are, the path itself.
std::string toolTypedPath(const char16_t* modulePath);
std::string toolTypedPath(const std::u16string& modulePath);
// "cannot write PATH: REASON" for a failed file, or, for a file whose name matched an existing
// file of another case, the note "(wrote SYSTEM PATH)" to add; empty otherwise.
std::string toolWriteProblem(const toolWrittenFile& file);
std::string toolCaseNote(const toolWrittenFile& file);
