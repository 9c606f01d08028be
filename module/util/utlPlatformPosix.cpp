// The platform layer on POSIX systems: module paths translated to UTF-8 paths with slashes,
// components matched without regard to case, ANSI text as Windows-1252, and listings by readdir.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "utlPlatform.h"
#include "utlPlatformInternal.h"
#include "utlString.h"

// ---------------------------------------------------------------------------------------------
// ANSI text

// Windows-1252 from 0x80 to 0x9F; everything else is Latin-1.
static const char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int utlAnsiToUtf16(const char* bytes, int count, char16_t* out, int size) {
  if (!out || size < 1) return 0;
  int length = 0;
  if (bytes) {
    for (int i = 0; (count < 0 ? bytes[i] != 0 : i < count) && length < size - 1; ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      out[length++] = (b >= 0x80 && b <= 0x9F) ? windows1252High[b - 0x80] : static_cast<char16_t>(b);
    }
  }
  out[length] = 0;
  return length;
}

// ---------------------------------------------------------------------------------------------
// Paths

static bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

static bool HasDrivePrefix(const char16_t* path) {
  const char16_t c = path[0];
  return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':';
}

static bool IsDotComponent(const char16_t* component, int count) {
  return (count == 1 && component[0] == u'.') || (count == 2 && component[0] == u'.' && component[1] == u'.');
}

static bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

static bool EntryExists(const char* path) {
  struct stat status;
  return lstat(path, &status) == 0;
}

// The system path being built: out[0, length) holds it, always terminated.
struct utlPathWriter {
  char* out;
  int size;
  int length;
  bool full;

  void Put(const char* bytes, int count) {
    if (full || length + count > size - 1) {
      full = true;
      return;
    }
    std::memcpy(out + length, bytes, count);
    length += count;
    out[length] = 0;
  }
  void PutComponent(const char16_t* component, int count) {
    if (!full && !utlAppendUtf8(component, count, out, size, &length)) full = true;
  }
};

// The component just written at writer.out[start] does not exist as written: looks for an
// entry of the same name in another case in its directory and writes that name in its place.
// Returns false when there is none.
static bool MatchComponentCase(utlPathWriter& writer, int start, const char16_t* component, int count) {
  const char saved = writer.out[start];
  writer.out[start] = 0;
  DIR* directory = opendir(start == 0 ? "." : writer.out);
  writer.out[start] = saved;
  if (!directory) return false;

  char best[256] = {};
  bool found = false;
  char16_t name[utlMaxEntryName];
  while (dirent* entry = readdir(directory)) {
    if (IsDotName(entry->d_name) || std::strlen(entry->d_name) >= sizeof(best)) continue;
    if (!utlUtf8ToUtf16(entry->d_name, name, utlMaxEntryName)) continue;
    if (!utlEqualNameAndComponent(name, component, count)) continue;
    if (!found || std::strcmp(entry->d_name, best) < 0) {
      std::strcpy(best, entry->d_name);
      found = true;
    }
  }
  closedir(directory);
  if (!found) return false;

  writer.length = start;
  writer.out[start] = 0;
  writer.Put(best, static_cast<int>(std::strlen(best)));
  return true;
}

// Writes the system form of path; with resolveCase, components that do not exist as written
// are matched without regard to case. Returns false when the result did not fit.
static bool TranslatePath(const char16_t* path, char* out, int size, bool resolveCase) {
  utlPathWriter writer{out, size, 0, false};
  out[0] = 0;
  const char16_t* p = path;
  if (HasDrivePrefix(p)) p += 2;
  if (p != path || IsSeparator(*p)) {
    writer.Put("/", 1);
    while (IsSeparator(*p)) ++p;
  }
  bool resolving = resolveCase;
  while (*p && !writer.full) {
    const char16_t* end = p;
    while (*end && !IsSeparator(*end)) ++end;
    const int count = static_cast<int>(end - p);
    const int start = writer.length;
    writer.PutComponent(p, count);
    if (resolving && !writer.full && !IsDotComponent(p, count) && !EntryExists(out))
      resolving = MatchComponentCase(writer, start, p, count);
    p = end;
    if (*p) {
      writer.Put("/", 1);
      while (IsSeparator(*p)) ++p;
    }
  }
  return !writer.full;
}

int utlSystemPath(const char16_t* path, char* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (utlIsEmpty(path)) return 1;
  // Most paths are written in the case they exist in: one look at the whole path settles them.
  if (TranslatePath(path, out, size, false) && (EntryExists(out) || TranslatePath(path, out, size, true))) return 1;
  out[0] = 0;
  return 0;
}

int utlModulePath(const char* systemPath, char16_t* out, int size) {
  const bool absolute = systemPath && systemPath[0] == '/';
  if (absolute && out && size < 3) {
    if (size >= 1) out[0] = 0;
    return 0;
  }
  const int prefix = absolute ? 2 : 0;
  if (absolute && out) out[0] = u'C', out[1] = u':';
  const int fit = utlUtf8ToUtf16(systemPath, out ? out + prefix : out, size - prefix);
  if (out && size >= 1) {
    for (char16_t* p = out; *p; ++p)
      if (*p == u'/') *p = u'\\';
  }
  return fit;
}

// ---------------------------------------------------------------------------------------------
// Directory listings

// Whether an entry is a directory; -1 when it cannot be examined.
static int EntryKind(DIR* directory, const dirent* entry) {
  if (entry->d_type == DT_DIR) return 1;
  if (entry->d_type == DT_REG) return 0;
  struct stat status;
  if (fstatat(dirfd(directory), entry->d_name, &status, 0) != 0) return -1;
  return S_ISDIR(status.st_mode) ? 1 : 0;
}

// Splits a pattern into the system directory to list and the name pattern.
static bool SplitPattern(const char16_t* pattern, char* directory, int size, const char16_t** namePattern) {
  const char16_t* lastSeparator = nullptr;
  for (const char16_t* p = pattern; *p; ++p)
    if (IsSeparator(*p)) lastSeparator = p;
  if (!lastSeparator) {
    *namePattern = pattern;
    std::strcpy(directory, ".");
    return true;
  }
  *namePattern = lastSeparator + 1;
  char16_t part[4096];
  int length = static_cast<int>(lastSeparator - pattern);
  if (length == 0) length = 1;  // the root itself
  if (length >= static_cast<int>(sizeof(part) / sizeof(part[0]))) return false;
  std::memcpy(part, pattern, length * sizeof(char16_t));
  part[length] = 0;
  return utlSystemPath(part, directory, size) != 0;
}

int utlListDirectory(const char16_t* pattern, utlDirectoryVisitor visitor, void* context) {
  if (utlIsEmpty(pattern)) return 0;
  char directoryPath[4096];
  const char16_t* namePattern = nullptr;
  if (!SplitPattern(pattern, directoryPath, sizeof(directoryPath), &namePattern)) return -1;
  if (utlIsEmpty(namePattern)) return 0;

  DIR* directory = opendir(directoryPath);
  if (!directory) return -1;
  utlListing<char> listing;
  char16_t name[utlMaxEntryName];
  bool complete = true;
  while (dirent* entry = readdir(directory)) {
    if (IsDotName(entry->d_name)) continue;
    if (!utlUtf8ToUtf16(entry->d_name, name, utlMaxEntryName) || !utlMatchWildcard(namePattern, name)) continue;
    const int kind = EntryKind(directory, entry);
    if (kind < 0) continue;
    if (!listing.Add(entry->d_name, static_cast<unsigned int>(std::strlen(entry->d_name)), kind)) {
      complete = false;
      break;
    }
  }
  closedir(directory);
  if (!complete) return -1;

  listing.Sort([](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return listing.Visit(visitor, context, [](const char* systemName, utlDirectoryEntry* entry) {
    utlUtf8ToUtf16(systemName, entry->name, utlMaxEntryName);
  });
}

// ---------------------------------------------------------------------------------------------
// File operations

// Room for a system path.
static constexpr int systemPathSize = 4096;

// A module path as a system path; false when it cannot be mapped or is empty.
static bool ToSystem(const char16_t* path, char* out) {
  return !utlIsEmpty(path) && utlSystemPath(path, out, systemPathSize) && out[0];
}

std::FILE* utlOpenFile(const char16_t* path, const char* mode) {
  char system[systemPathSize];
  return ToSystem(path, system) ? std::fopen(system, mode) : nullptr;
}

int utlPathKind(const char16_t* path, long long* size) {
  char system[systemPathSize];
  struct stat status;
  if (!ToSystem(path, system) || stat(system, &status) != 0) return 0;
  if (S_ISDIR(status.st_mode)) return 2;
  if (!S_ISREG(status.st_mode)) return 0;
  if (size) *size = static_cast<long long>(status.st_size);
  return 1;
}

int utlSystemCurrentDirectory(char16_t* buffer, int size) {
  if (!buffer || size < 1) return 0;
  char path[systemPathSize];
  if (!getcwd(path, sizeof(path))) {
    buffer[0] = 0;
    return 0;
  }
  return utlModulePath(path, buffer, size);
}

int utlSystemSetCurrentDirectory(const char16_t* path) {
  char system[systemPathSize];
  return ToSystem(path, system) && chdir(system) == 0 ? 1 : 0;
}

int utlSystemDirectoryExists(const char16_t* path) {
  // Asking the system, instead of changing there and back, leaves the current directory alone
  // even when the way back would fail.
  char system[systemPathSize];
  if (!ToSystem(path, system)) return 0;
  struct stat status;
  return stat(system, &status) == 0 && S_ISDIR(status.st_mode) && access(system, X_OK) == 0 ? 1 : 0;
}

int utlSystemCreateDirectory(const char16_t* path) {
  char system[systemPathSize];
  return ToSystem(path, system) && mkdir(system, 0777) == 0 ? 1 : 0;
}

int utlSystemDeleteFile(const char16_t* path) {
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

int utlSystemMoveFile(const char16_t* destination, const char16_t* source) {
  char from[systemPathSize], to[systemPathSize];
  if (!ToSystem(source, from) || !ToSystem(destination, to)) return 0;
  if (std::rename(from, to) == 0) return 1;
  if (errno != EXDEV) return 0;
  // Another file system: copy, then remove the source.
  if (!CopySystemFile(from, to)) return 0;
  unlink(from);
  return 1;
}

int utlSystemCopyFile(const char16_t* destination, const char16_t* source) {
  char from[systemPathSize], to[systemPathSize];
  return ToSystem(source, from) && ToSystem(destination, to) ? CopySystemFile(from, to) : 0;
}

int utlProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
