/*
 * Wraps the file manager's calls so that a failure keeps the file's name and the system's reason,
 * and holds the path checks made before files are read or written. Create appends a record to
 * written_ and ties the open handle to it in openWrites_; Write and Close find the record through
 * that tie and store an errno only if none is there yet, and Close then drops the tie. The
 * module's UTF-16 path is kept for messages, while the checks run on the system path. The problem
 * functions answer with a text, where empty means nothing stands in the way.
 */
#include "toolFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hstArchiveQuestions.h"
#include "toolText.h"

namespace {

// strerror(0) would give a text that speaks of success, so a failure without a code is told as an
// I/O error.
std::string Reason(int error) { return std::strerror(error ? error : EIO); }

#if defined(_WIN32)
using SystemStatus = struct _stat;
int Status(const std::string& path, SystemStatus* info) { return ::_wstat(toolPath(path).c_str(), info); }
int OpenForReading(const std::string& path) { return ::_wopen(toolPath(path).c_str(), O_RDONLY | O_BINARY); }
#else
using SystemStatus = struct stat;
int Status(const std::string& path, SystemStatus* info) { return ::stat(path.c_str(), info); }
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }
#endif

// Why the archive cannot be read; empty when it can, or when there is no file to read.
std::string ArchiveProblem(const std::string& systemPath) {
  // A missing archive counts as no problem, which limits the notes to files that exist.
  if (!toolPathExists(systemPath)) return std::string();
  // The system's reason comes first: a file that may not be opened is told as such and not as a
  // bad archive.
  const std::string unreadable = toolReadProblem(systemPath);
  if (!unreadable.empty()) return unreadable;
  return hstArchiveProblem(systemPath);
}

}  // namespace

int toolFileManagerClass::RegisterCatalogue(const char16_t* path) {
  const int result = fmgFileManagerClass::RegisterCatalogue(path);
  // A nonzero result goes back at once; the archive is examined only after a result of 0 for a
  // path that was given.
  if (result || !path || !*path) return result;
  const std::string system = hstSystemPath(path);
  const std::string problem = ArchiveProblem(system);
  if (problem.empty()) return result;
  const std::string line = system + " is not a readable archive: " + problem;
  // Registering the same archive again gives the same line, which is kept once.
  if (std::find(unreadableCatalogues_.begin(), unreadableCatalogues_.end(), line) == unreadableCatalogues_.end())
    unreadableCatalogues_.push_back(line);
  return result;
}

int toolFileManagerClass::Open(const char16_t* path, int source) {
  const int handle = fmgFileManagerClass::Open(path, source);
  if (handle == -1) {
    lastFailedOpen_ = path ? path : u"";
    const std::string system = hstSystemPath(path);
    // Opens the file a second time just to learn the reason. If that succeeds although the
    // manager's open failed, the text is empty and a general I/O error is put in its place.
    lastOpenProblem_ = toolReadProblem(system);
    if (lastOpenProblem_.empty()) lastOpenProblem_ = Reason(system.empty() ? ENAMETOOLONG : EIO);
  }
  return handle;
}

namespace {

// Why a file cannot be created or replaced there, by the system: its directory missing or not
// writable, or the file itself read-only; 0 when nothing says no.
int WriteError(const std::string& systemPath) {
  const size_t slash = systemPath.find_last_of(toolPathSeparators);
  const bool root = slash == 0 || (slash == 2 && systemPath[1] == ':');
  // "/tmp/a.hfd" gives "/tmp" and "a.hfd" gives "."; "/a.hfd" keeps the slash and gives "/", since
  // cutting it would leave an empty name.
  const std::string directory = slash == std::string::npos ? "." : systemPath.substr(0, root ? slash + 1 : slash);
  if (toolAccess(directory, W_OK) != 0) return errno;
  // A target that does not exist yet is no obstacle, so its write permission is asked only once
  // F_OK has found it.
  if (toolAccess(systemPath, F_OK) == 0 && toolAccess(systemPath, W_OK) != 0) return errno;
  return 0;
}

}  // namespace

int toolFileManagerClass::Create(const char16_t* path) {
  toolWrittenFile file;
  file.modulePath = path ? path : u"";
  file.systemPath = hstSystemPath(path);
  // Has to be asked before the create, after which a new file would exist too.
  file.existed = toolPathExists(file.systemPath);
  errno = 0;
  const int handle = fmgFileManagerClass::Create(path);
  // A directory in the way is named as such (Windows says only "Permission denied"). The
  // system's reason is asked of the target itself: what errno holds after the file manager's
  // look-ups may be another call's.
  if (handle == -1) {
    const int reported = errno;
    file.error = file.systemPath.empty() ? ENAMETOOLONG : toolIsDirectory(file.systemPath) ? EISDIR : WriteError(file.systemPath);
    // WriteError sees only permissions and directories. When it finds nothing, as with a full
    // disk, the errno saved ahead of these look-ups is used, then EIO.
    if (!file.error) file.error = reported ? reported : EIO;
  }
  // A failed create is recorded too, so that FirstWriteFailure can find it; only an open handle
  // gets a tie. The tie holds an index because written_ may move its elements when it grows.
  written_.push_back(file);
  if (handle != -1) openWrites_.emplace_back(handle, written_.size() - 1);
  return handle;
}

int toolFileManagerClass::Write(int handle, const void* buffer, int count) {
  errno = 0;
  const int written = fmgFileManagerClass::Write(handle, buffer, count);
  // A short write counts as a failure as much as a negative result does. The errno cleared above
  // cannot be left from an earlier call.
  if (written < count && count > 0)
    if (toolWrittenFile* file = WrittenFile(handle); file && !file->error) file->error = errno ? errno : EIO;
  return written;
}

int toolFileManagerClass::Close(int handle) {
  errno = 0;
  const int closed = fmgFileManagerClass::Close(handle);
  // Looked up before the erase below, which removes the tie that leads to the record.
  toolWrittenFile* file = WrittenFile(handle);
  if (file && !closed && !file->error) file->error = errno ? errno : EIO;
  // The tie goes even when the close failed: a handle number can be given out again, and an old
  // entry would then be found first and charge the new file's errors to the old record.
  openWrites_.erase(std::remove_if(openWrites_.begin(), openWrites_.end(),
                                   [&](const auto& entry) { return entry.first == handle; }),
                    openWrites_.end());
  return closed;
}

// Null for a handle that Create did not make, such as one opened for reading, and for one already
// closed. The pointer holds only until the next Create, which may move the records.
toolWrittenFile* toolFileManagerClass::WrittenFile(int handle) {
  for (const auto& [openHandle, index] : openWrites_)
    if (openHandle == handle) return &written_[index];
  return nullptr;
}

const toolWrittenFile* toolFileManagerClass::FirstWriteFailure() const {
  for (const toolWrittenFile& file : written_)
    if (file.error) return &file;
  return nullptr;
}

std::filesystem::path toolPath(const std::string& utf8) {
  // The char8_t string is what tells std::filesystem that the bytes are UTF-8.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string toolPathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool toolPathExists(const std::string& utf8) {
  SystemStatus info;
  // Any failure of the status call reads as "not there", also a parent directory that may not be
  // searched.
  return !utf8.empty() && Status(utf8, &info) == 0;
}

bool toolIsDirectory(const std::string& utf8) {
  SystemStatus info;
  // The status call follows symbolic links, so a link to a directory counts as a directory.
  return !utf8.empty() && Status(utf8, &info) == 0 && S_ISDIR(info.st_mode);
}

bool toolIsRegularFile(const std::string& utf8) {
  SystemStatus info;
  return !utf8.empty() && Status(utf8, &info) == 0 && S_ISREG(info.st_mode);
}

std::FILE* toolOpenFile(const std::string& utf8, const char* mode) {
#if defined(_WIN32)
  return ::_wfopen(toolPath(utf8).c_str(), toolPath(mode).c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}

int toolAccess(const std::string& utf8, int mode) {
#if defined(_WIN32)
  return ::_waccess(toolPath(utf8).c_str(), mode);
#else
  return ::access(utf8.c_str(), mode);
#endif
}

std::string toolReadProblem(const std::string& systemPath) {
  if (systemPath.empty()) return Reason(ENOENT);
  const int descriptor = OpenForReading(systemPath);
  // Windows refuses to open a directory at all, with only "Permission denied".
  if (descriptor < 0) return Reason(toolIsDirectory(systemPath) ? EISDIR : errno);
  struct stat info;
  // On POSIX systems a directory opens for reading without an error, so the open descriptor is
  // asked what it is.
  const bool directory = ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(descriptor);
  return directory ? Reason(EISDIR) : std::string();
}

std::string toolDirectoryProblem(const std::string& systemPath) {
  SystemStatus info;
  if (systemPath.empty() || Status(systemPath, &info) != 0) return Reason(systemPath.empty() ? ENOENT : errno);
  return S_ISDIR(info.st_mode) ? std::string() : Reason(ENOTDIR);
}

std::string toolWriteTargetProblem(const std::string& systemPath) {
  if (systemPath.empty()) return Reason(ENAMETOOLONG);
  // Asked ahead of the permission checks, which a writable directory would pass.
  if (toolIsDirectory(systemPath)) return Reason(EISDIR);
  const size_t slash = systemPath.find_last_of(toolPathSeparators);
  // A root ("/", or "C:\" on Windows) keeps its separator.
  const bool root = slash == 0 || (slash == 2 && systemPath[1] == ':');
  const std::string directory = slash == std::string::npos ? "." : systemPath.substr(0, root ? slash + 1 : slash);
  if (const std::string problem = toolDirectoryProblem(directory); !problem.empty()) return problem;
  if (toolAccess(directory, W_OK) != 0) return Reason(errno);
  if (toolAccess(systemPath, F_OK) == 0 && toolAccess(systemPath, W_OK) != 0) return Reason(errno);
  return std::string();
}

std::string toolTypedPath(const char16_t* modulePath) {
  std::string path = toolUtf8(modulePath);
#if !defined(_WIN32)
  // Only the drive letter and colon go. The backslash after them stays and becomes the leading
  // slash on the next line; "C:x", which has none, keeps its drive.
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') path.erase(0, 2);
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

std::string toolTypedPath(const std::u16string& modulePath) { return toolTypedPath(modulePath.c_str()); }

std::string toolWriteProblem(const toolWrittenFile& file) {
  return file.error ? "cannot write " + toolTypedPath(file.modulePath) + ": " + Reason(file.error) : std::string();
}

std::string toolCaseNote(const toolWrittenFile& file) {
  const std::string typed = toolTypedPath(file.modulePath);
  // An empty system path means the name reached no file, and an equal one that the file has the
  // very name typed; neither needs a note.
  if (file.systemPath.empty() || file.systemPath == typed) return std::string();
  return "(the name matched the existing " + file.systemPath + ", which was written)";
}
