// The platform layer on Windows: the system speaks the module's language (backslashes, drive
// letters, names without regard to case, UTF-16), so module paths go to its wide-character calls
// as they are. ANSI text is converted in the system's ANSI code page; listings are the system's
// wildcard search.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "utlPlatform.h"
#include "utlPlatformInternal.h"
#include "utlString.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide characters are UTF-16 units");

// The module's text as the system's wide text, and back.
static const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
static wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// ---------------------------------------------------------------------------------------------
// ANSI text

int utlAnsiToUtf16(const char* bytes, int count, char16_t* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (!bytes) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(bytes));
  if (count == 0) return 0;
  // The code page maps every byte to exactly one UTF-16 unit, so a cut at size - 1 bytes cuts
  // at size - 1 characters; MB_ERR_INVALID_CHARS is not set, so no byte is refused.
  const int converted = count < size - 1 ? count : size - 1;
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes, converted, Wide(out), size - 1);
  out[length > 0 ? length : 0] = 0;
  return length > 0 ? length : 0;
}

// ---------------------------------------------------------------------------------------------
// Paths

// Makes the slashes of a terminated text backslashes.
template <class Char>
static void UseBackslashes(Char* text) {
  for (; *text; ++text)
    if (*text == '/') *text = '\\';
}

// Longest path whose components are given their names on disk; a longer one is taken as written.
constexpr int diskNamePathSize = 4096;

// Where the components of a backslash path start: after a drive ("C:" or "C:\"), after the
// server and share of a network path ("\\server\share\"), after a leading backslash.
static int FirstComponent(const wchar_t* path) {
  if (path[0] && path[1] == L':') return path[2] == L'\\' ? 3 : 2;
  if (path[0] == L'\\' && path[1] == L'\\') {
    int at = 2;
    for (int part = 0; part < 2 && path[at]; ++part) {
      while (path[at] && path[at] != L'\\') ++at;
      if (path[at]) ++at;
    }
    return at;
  }
  return path[0] == L'\\' ? 1 : 0;
}

// Gives each existing component of a backslash path the name of its entry; stops at the first
// component that does not exist (or holds a wildcard, which the search would expand).
static void UseNamesOnDisk(wchar_t* path) {
  for (int start = FirstComponent(path); path[start];) {
    int end = start;
    while (path[end] && path[end] != L'\\') ++end;
    const int length = end - start;
    const bool dots = (length == 1 && path[start] == L'.') || (length == 2 && path[start] == L'.' && path[start + 1] == L'.');
    if (length > 0 && !dots) {
      for (int i = start; i < end; ++i)
        if (path[i] == L'*' || path[i] == L'?') return;
      const wchar_t kept = path[end];
      path[end] = 0;
      WIN32_FIND_DATAW found;
      const HANDLE search = FindFirstFileW(path, &found);
      path[end] = kept;
      if (search == INVALID_HANDLE_VALUE) return;
      FindClose(search);
      // The entry's own name, unless the system found it by another one (a short 8.3 name).
      if (static_cast<int>(std::wcslen(found.cFileName)) == length &&
          utlEqualNameAndComponent(reinterpret_cast<const char16_t*>(found.cFileName),
                                   reinterpret_cast<const char16_t*>(path + start), length))
        std::memcpy(path + start, found.cFileName, length * sizeof(wchar_t));
    }
    start = path[end] ? end + 1 : end;
  }
}

int utlSystemPath(const char16_t* path, char* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (utlIsEmpty(path)) return 1;
  wchar_t onDisk[diskNamePathSize];
  const char16_t* converted = path;
  if (utlLength(path) < diskNamePathSize) {
    utlCopy(reinterpret_cast<char16_t*>(onDisk), path, diskNamePathSize);
    UseBackslashes(onDisk);
    UseNamesOnDisk(onDisk);
    converted = reinterpret_cast<const char16_t*>(onDisk);
  }
  if (!utlUtf16ToUtf8(converted, out, size)) {
    out[0] = 0;  // a cut path could name another file
    return 0;
  }
  UseBackslashes(out);
  return 1;
}

int utlModulePath(const char* systemPath, char16_t* out, int size) {
  const int fit = utlUtf8ToUtf16(systemPath, out, size);
  if (out && size >= 1) UseBackslashes(out);
  return fit;
}

// ---------------------------------------------------------------------------------------------
// Directory listings

// UTF-16 in code point order, which is the byte order of UTF-8: the units of a surrogate pair
// come after every other unit.
static bool CodePointLess(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) {
      const auto rank = [](wchar_t c) { return c >= 0xD800 && c <= 0xDFFF ? c + 0x2000 : c >= 0xE000 ? c - 0x800 : c; };
      return *b && (!*a || rank(*a) < rank(*b));
    }
    if (!*a) return false;
  }
}

int utlListDirectory(const char16_t* pattern, utlDirectoryVisitor visitor, void* context) {
  if (utlIsEmpty(pattern)) return 0;
  const char16_t* namePattern = pattern;
  for (const char16_t* p = pattern; *p; ++p)
    if (*p == u'\\' || *p == u'/' || (p == pattern + 1 && *p == u':')) namePattern = p + 1;
  if (utlIsEmpty(namePattern)) return 0;

  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(Wide(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A pattern that matches nothing in a directory that exists is an empty listing.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : -1;
  }
  utlListing<wchar_t> listing;
  bool complete = true;
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    const unsigned int length = static_cast<unsigned int>(std::wcslen(name));
    if (length >= static_cast<unsigned int>(utlMaxEntryName)) continue;
    if (!listing.Add(name, length, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0)) {
      complete = false;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (!complete) return -1;

  listing.Sort(CodePointLess);
  return listing.Visit(visitor, context, [](const wchar_t* name, utlDirectoryEntry* entry) {
    utlCopy(entry->name, reinterpret_cast<const char16_t*>(name), utlMaxEntryName);
  });
}

// ---------------------------------------------------------------------------------------------
// File operations

std::FILE* utlOpenFile(const char16_t* path, const char* mode) {
  if (utlIsEmpty(path) || !mode) return nullptr;
  wchar_t wideMode[8];
  int i = 0;
  for (; mode[i] && i < 7; ++i) wideMode[i] = static_cast<unsigned char>(mode[i]);
  wideMode[i] = 0;
  return _wfopen(Wide(path), wideMode);
}

int utlPathKind(const char16_t* path, long long* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (utlIsEmpty(path) || !GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) return 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 2;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return 0;
  if (size) *size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return 1;
}

int utlSystemCurrentDirectory(char16_t* buffer, int size) {
  if (!buffer || size < 1) return 0;
  wchar_t path[4096];
  const DWORD length = GetCurrentDirectoryW(4096, path);
  if (length == 0 || length >= 4096) {
    buffer[0] = 0;
    return 0;
  }
  utlCopy(buffer, reinterpret_cast<const char16_t*>(path), size);
  return length < static_cast<DWORD>(size) ? 1 : 0;
}

int utlSystemSetCurrentDirectory(const char16_t* path) {
  return !utlIsEmpty(path) && SetCurrentDirectoryW(Wide(path)) ? 1 : 0;
}

int utlSystemDirectoryExists(const char16_t* path) {
  if (utlIsEmpty(path)) return 0;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int utlSystemCreateDirectory(const char16_t* path) {
  return !utlIsEmpty(path) && CreateDirectoryW(Wide(path), nullptr) ? 1 : 0;
}

int utlSystemDeleteFile(const char16_t* path) { return !utlIsEmpty(path) && DeleteFileW(Wide(path)) ? 1 : 0; }

int utlSystemMoveFile(const char16_t* destination, const char16_t* source) {
  if (utlIsEmpty(source) || utlIsEmpty(destination)) return 0;
  return MoveFileExW(Wide(source), Wide(destination), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 1 : 0;
}

int utlSystemCopyFile(const char16_t* destination, const char16_t* source) {
  if (utlIsEmpty(source) || utlIsEmpty(destination)) return 0;
  // The system refuses to copy a file onto itself (it is open for reading) and removes a
  // destination it could not complete.
  if (utlPathKind(source, nullptr) != 1) return 0;
  return CopyFileW(Wide(source), Wide(destination), FALSE) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The host program's log handler

terLogHandler utlHostLogHandler() {
  const FARPROC handler = GetProcAddress(GetModuleHandleW(nullptr), terHostLogHandlerExportName);
  return reinterpret_cast<terLogHandler>(reinterpret_cast<void (*)()>(handler));
}

int utlProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  for (; process; process &= process - 1) ++count;
  return count;
}
