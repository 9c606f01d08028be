#pragma once
// The boundary between the module's Windows-style world and the operating system.
//
// The module writes paths with backslash separators, ".\" for the current directory, an
// optional drive prefix, and compares names without regard to case. On Windows the system
// speaks the same way and these operations call it directly (its wide-character calls, its
// wildcard listings, its ANSI code page). Elsewhere the system takes UTF-8 paths with slashes
// and case-sensitive names, and these operations translate between the two: there ANSI text is
// Windows-1252. Module text is UTF-16.
//
// Every output buffer comes with its size (in characters or bytes, terminator included) and is
// always left terminated; nothing here allocates except the directory listing (MemAlloc).

#include <cstdio>

#include "terTerrainEngine.h"

// Longest name of one directory entry, in UTF-16 units, terminator included.
constexpr int utlMaxEntryName = 260;

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD. Returns 1 when everything fit, 0 when the
// text was cut (at a character boundary, still terminated) or out is null / size < 1. Null text gives "".
int utlUtf16ToUtf8(const char16_t* text, char* out, int size);

// UTF-8 to UTF-16. Every invalid sequence (stray or missing continuation bytes, overlong forms,
// encoded surrogates, values past U+10FFFF) becomes one U+FFFD per maximal invalid part.
// Returns 1 when everything fit, 0 when cut (never inside a surrogate pair).
int utlUtf8ToUtf16(const char* text, char16_t* out, int size);

// Text in the ANSI code page to UTF-16: on Windows the system's code page (MultiByteToWideChar),
// elsewhere Windows-1252, whose five undefined bytes map to the C1 controls of the same value.
// count < 0 converts up to the first zero byte; otherwise count bytes, zero bytes included.
// Writes at most size - 1 characters, terminates, and returns the number of characters written
// (0 when out is null or size < 1).
int utlAnsiToUtf16(const char* bytes, int count, char16_t* out, int size);
// The same for count bytes at the start of text, widened where they lie: text must have room for
// count characters. Works from the end, so that no byte is overwritten before it is read.
void utlAnsiToUtf16InPlace(char16_t* text, int count);

// A module path as a UTF-8 system path, naming the entries that the path reaches by the names
// they have on disk. On Windows the path with slashes made backslashes, each existing component
// in the case of its entry (the system matches names without regard to case itself, so this
// changes no file the path reaches). Elsewhere backslashes and slashes become one slash; a
// leading drive prefix "X:" stands for the root. Each component that does not exist as written
// is looked up in its directory without regard to case: the entry with the same name in another
// case, the first one in byte order when there are several. On both, the first component that
// exists in no case and all after it are kept as written, so a file about to be created keeps its
// given name. "." and ".." are kept.
// Returns 1, or 0 with out = "" when the result does not fit (a cut path could name another file).
int utlSystemPath(const char16_t* path, char* out, int size);

// A system path (UTF-8) in module form: slashes become backslashes, and (outside Windows) an
// absolute path gets the drive prefix "C:" ("/home/x" becomes "C:\home\x"), so that the path
// rules treat it as absolute and utlSystemPath maps it back to the root. Returns 1, or 0 when the
// result was cut.
int utlModulePath(const char* systemPath, char16_t* out, int size);

// Compares two file names without regard to case (the case mapping of utlString).
int utlEqualFileNames(const char16_t* a, const char16_t* b);

// Wildcard match of a file name, without regard to case: "*" matches any run of characters,
// "?" any one character. As on the module's home system, a pattern ending in ".*" also matches
// a name without that last point ("*.*" matches every name) and a pattern ending in a single "."
// matches the names without a point.
int utlMatchWildcard(const char16_t* pattern, const char16_t* name);

// One entry of a directory listing.
struct utlDirectoryEntry {
  char16_t name[utlMaxEntryName];
  int isDirectory;  // 1 for a directory (or a link to one)
};

// Called once for every entry of a listing; return 0 to stop the listing early.
typedef int (*utlDirectoryVisitor)(const utlDirectoryEntry* entry, void* context);

// Lists the entries matching pattern (on Windows as the system's wildcard search matches them),
// sorted by name in the order of their UTF-8 bytes, so that every scan of the same directory gives
// the same order on every system. The pattern is a file name pattern, optionally
// preceded by a directory (module form); without one the current directory is listed.
// "." and ".." are never listed; neither are entries that cannot be examined (such as a link to
// nothing) or whose names do not fit an entry.
// Returns the number of entries visited, or -1 when the directory cannot be read or the
// listing's memory cannot be had.
int utlListDirectory(const char16_t* pattern, utlDirectoryVisitor visitor, void* context);

// ---- The system's file operations, on module paths ----------------------------------------
// None reports messages. Empty paths fail.

// Opens a file with a C library mode ("rb", "wb"); null on failure.
std::FILE* utlOpenFile(const char16_t* path, const char* mode);
// What path names: 1 a regular file (its size in bytes in *size, when size is not null), 2 a
// directory, 0 nothing (or nothing that can be examined).
int utlPathKind(const char16_t* path, long long* size);
// The process's current directory, in module form. 1, or 0 when it could not be read (buffer = "")
// or was cut.
int utlSystemCurrentDirectory(char16_t* buffer, int size);
// The system's change of directory; 1 on success.
int utlSystemSetCurrentDirectory(const char16_t* path);
// 1 when path is a directory that the process may make current.
int utlSystemDirectoryExists(const char16_t* path);
// 1 when the directory was created (0 when anything exists there already).
int utlSystemCreateDirectory(const char16_t* path);
// Removes a file (not a directory); 1 on success.
int utlSystemDeleteFile(const char16_t* path);
// Moves source to destination, replacing a destination file that exists (also across file
// systems, by copying); 1 on success.
int utlSystemMoveFile(const char16_t* destination, const char16_t* source);
// Copies a regular file, overwriting the destination; 1 on success. A failed copy leaves no
// partial destination, and a file is never copied onto itself.
int utlSystemCopyFile(const char16_t* destination, const char16_t* source);

// The processors this process may run on (its affinity), at least 1.
int utlProcessorCount();

#if defined(_WIN32)
// The log handler that the host program exports under terHostLogHandlerExportName, or null.
terLogHandler utlHostLogHandler();
#endif
