#include "utlFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"
#include "utlStringPoolClass.h"

// Room for a system path.
static constexpr int systemPathSize = 4096;

// A module path as a system path; false when it cannot be mapped or is empty.
static bool ToSystem(const char16_t* path, char* out) {
  return !utlIsEmpty(path) && utlSystemPath(path, out, systemPathSize) && out[0];
}

int utlCurrentDirectory(char16_t* buffer, int size) {
  if (!buffer || size < 1) return 0;
  char path[systemPathSize];
  if (!getcwd(path, sizeof(path))) {
    buffer[0] = 0;
    return 0;
  }
  return utlModulePath(path, buffer, size);
}

int utlSetCurrentDirectory(const char16_t* path) {
  if (utlIsEmpty(path)) return 0;
  if (fmgIFileManagerClass* files = utlFiles()) return files->SetCurrentDirectory(path);
  char system[systemPathSize];
  return ToSystem(path, system) && chdir(system) == 0 ? 1 : 0;
}

int utlSaveCurrentDirectory() {
  fmgIFileManagerClass* files = utlFiles();
  return files ? files->SaveCurrentDirectory() : 0;
}

void utlRestoreCurrentDirectory() {
  if (fmgIFileManagerClass* files = utlFiles()) files->RestoreCurrentDirectory();
}

int utlDirectoryExists(const char16_t* path) {
  // A directory that could be made current: one that exists and may be entered. Asking the
  // system about it, instead of changing there and back, leaves the current directory alone
  // even when the way back would fail.
  char system[systemPathSize];
  if (!ToSystem(path, system)) return 0;
  struct stat status;
  return stat(system, &status) == 0 && S_ISDIR(status.st_mode) && access(system, X_OK) == 0 ? 1 : 0;
}

int utlCreateDirectory(const char16_t* path) {
  char system[systemPathSize];
  return ToSystem(path, system) && mkdir(system, 0777) == 0 ? 1 : 0;
}

int utlFileExists(const char16_t* path, int source) {
  fmgIFileManagerClass* files = utlFiles();
  return files && !utlIsEmpty(path) ? files->Exists(path, source) : 0;
}

int utlFileSize(const char16_t* path, int source) {
  fmgIFileManagerClass* files = utlFiles();
  return files && !utlIsEmpty(path) ? files->Size(path, source) : 0;
}

// What a listing gathers: the entries of one kind, counted or appended to a pool.
struct utlListingRequest {
  int wantDirectories;
  utlStringPoolClass* pool;  // null: only count
  int dropExtensions;
  int matched;
};

static int GatherEntry(const utlDirectoryEntry* entry, void* context) {
  utlListingRequest* request = static_cast<utlListingRequest*>(context);
  if (entry->isDirectory != request->wantDirectories) return 1;
  if (entry->isDirectory && (utlEqual(entry->name, u".", 0) || utlEqual(entry->name, u"..", 0))) return 1;
  if (!request->pool) {
    ++request->matched;
    return 1;
  }
  char16_t name[utlMaxEntryName];
  if (request->dropExtensions) utlWithoutExtension(name, entry->name, utlMaxEntryName);
  else utlCopy(name, entry->name, utlMaxEntryName);
  if (request->pool->Append(name)) ++request->matched;
  return 1;
}

static int Gather(const char16_t* pattern, int wantDirectories, utlStringPoolClass* pool, int dropExtensions) {
  utlListingRequest request{wantDirectories, pool, dropExtensions, 0};
  if (utlListDirectory(pattern, GatherEntry, &request) < 0) return 0;
  return request.matched;
}

int utlCountFiles(const char16_t* pattern) { return Gather(pattern, 0, nullptr, 0); }

int utlListFiles(utlStringPoolClass* pool, const char16_t* pattern, int dropExtensions) {
  return pool ? Gather(pattern, 0, pool, dropExtensions) : 0;
}

int utlCountSubdirectories() { return Gather(u"*.*", 1, nullptr, 0); }

int utlListSubdirectories(utlStringPoolClass* pool) { return pool ? Gather(u"*.*", 1, pool, 0) : 0; }

int utlDeleteFile(const char16_t* path) {
  char system[systemPathSize];
  return ToSystem(path, system) && unlink(system) == 0 ? 1 : 0;
}

static bool WriteAll(int file, const char* bytes, ssize_t count) {
  while (count > 0) {
    const ssize_t written = write(file, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

// Copies a regular file, overwriting the target; a failed copy leaves no partial target.
// Copying a file onto itself fails instead of truncating it.
static int CopySystemFile(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  struct stat source, target;
  if (fstat(in, &source) != 0 || !S_ISREG(source.st_mode) ||
      (stat(to, &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
    close(in);
    return 0;
  }
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, source.st_mode & 0777);
  if (out < 0) {
    close(in);
    return 0;
  }
  char buffer[32768];
  bool copied = true;
  for (;;) {
    const ssize_t count = read(in, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) copied = false;
    if (count <= 0) break;
    if (!WriteAll(out, buffer, count)) {
      copied = false;
      break;
    }
  }
  close(in);
  if (close(out) != 0) copied = false;
  if (!copied) unlink(to);
  return copied ? 1 : 0;
}

int utlMoveFile(const char16_t* destination, const char16_t* source) {
  char from[systemPathSize], to[systemPathSize];
  if (!ToSystem(source, from) || !ToSystem(destination, to)) return 0;
  if (std::rename(from, to) == 0) return 1;
  if (errno != EXDEV) return 0;
  // Another file system: copy, then remove the source.
  if (!CopySystemFile(from, to)) return 0;
  unlink(from);
  return 1;
}

// Reads a file whole through the file manager and writes it to destination through it.
static int CopyThroughFileManager(fmgIFileManagerClass* files, const char16_t* destination, const char16_t* source) {
  const int size = files->Size(source, 2);
  if (size < 0) return 0;
  void* buffer = MemAlloc(size > 0 ? static_cast<unsigned int>(size) : 1);
  if (!buffer) return 0;
  const int in = files->Open(source, 2);
  if (in == -1) {
    MemFree(buffer);
    return 0;
  }
  const int read = files->Read(in, buffer, size);
  files->Close(in);
  if (read != size) {  // a short read would write garbage as the file's end
    MemFree(buffer);
    return 0;
  }
  const int out = files->Create(destination);
  if (out == -1) {
    MemFree(buffer);
    return 0;
  }
  const int written = size > 0 ? files->Write(out, buffer, size) : 0;
  files->Close(out);
  MemFree(buffer);
  if (written != size) {  // a cut copy is no copy
    utlDeleteFile(destination);
    return 0;
  }
  return 1;
}

int utlCopyFile(const char16_t* destination, const char16_t* source) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || utlIsEmpty(source) || utlIsEmpty(destination)) return 0;
  if (files->Exists(source, 1)) {
    char from[systemPathSize], to[systemPathSize];
    if (!ToSystem(source, from) || !ToSystem(destination, to)) return 0;
    return CopySystemFile(from, to);
  }
  if (files->Exists(source, 2)) return CopyThroughFileManager(files, destination, source);
  return 0;
}
