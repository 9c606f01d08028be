/*
 * Splits, joins and resolves UTF-16 paths in buffers that the caller owns. Only the backslash
 * separates components; a forward slash is an ordinary character here. Whatever deals with
 * extensions rests on utlFindExtension, and the split into directory and name rests on
 * utlLastSeparator, so a change to either shifts the results of the others. utlMakePath resolves a
 * name against a base directory, and utlMakeFileName completes its result with a default
 * extension.
 */
#include "utlPath.h"

#include <cstdarg>
#include <cstring>

#include "utlString.h"

static constexpr char16_t separator = u'\\';

// Copies count characters from source (which may lie inside buffer) and terminates, cut to size - 1.
static char16_t* CopySlice(char16_t* buffer, const char16_t* source, int count, int size) {
  if (!buffer || size < 1) return buffer;
  if (count > size - 1) count = size - 1;
  // The ranges may overlap when a path is shortened within its own buffer, which memmove allows
  // and memcpy does not.
  if (count > 0) std::memmove(buffer, source, count * sizeof(char16_t));
  buffer[count < 0 ? 0 : count] = 0;
  return buffer;
}

const char16_t* utlLastSeparator(const char16_t* s) {
  if (!s) return nullptr;
  const char16_t* last = nullptr;
  for (; *s; ++s)
    if (*s == separator) last = s;
  return last;
}

char16_t* utlLastSeparator(char16_t* s) {
  return const_cast<char16_t*>(utlLastSeparator(static_cast<const char16_t*>(s)));
}

// A path that ends in a backslash has an empty name, not a null one.
const char16_t* utlFileNamePart(const char16_t* s) {
  const char16_t* last = utlLastSeparator(s);
  return last ? last + 1 : s;
}

char16_t* utlFileNamePart(char16_t* s) {
  return const_cast<char16_t*>(utlFileNamePart(static_cast<const char16_t*>(s)));
}

// Finds the last point among the last five characters of the name, so an extension has at most
// four characters after its point. In map.jpeg the search starts at the point and finds it; in
// notes.backup it starts at the a of backup and finds none. A point in a directory name is not
// seen, because the search never goes back past the last backslash.
const char16_t* utlFindExtension(const char16_t* s) {
  if (!s) return nullptr;
  const char16_t* last = utlLastSeparator(s);
  const char16_t* part = last ? last : s;  // the backslash counts with the name
  const int length = utlLength(part);
  const char16_t* from = length >= 6 ? part + length - 5 : part;
  const char16_t* point = nullptr;
  for (const char16_t* p = from; *p; ++p)
    if (*p == u'.') point = p;
  return point;
}

char16_t* utlFindExtension(char16_t* s) {
  return const_cast<char16_t*>(utlFindExtension(static_cast<const char16_t*>(s)));
}

char16_t* utlDirectoryOf(char16_t* buffer, const char16_t* path, int size) {
  if (utlIsEmpty(path)) return utlCopy(buffer, u"", size);
  const char16_t* last = utlLastSeparator(path);
  if (!last) return utlCopy(buffer, u".\\", size);
  return CopySlice(buffer, path, static_cast<int>(last - path), size);
}

char16_t* utlFileNameOf(char16_t* buffer, const char16_t* path, int size) {
  if (utlIsEmpty(path)) return utlCopy(buffer, u"", size);
  return utlCopy(buffer, utlFileNamePart(path), size);
}

char16_t* utlExtensionOf(char16_t* buffer, const char16_t* path, int size) {
  const char16_t* point = utlFindExtension(path);
  return utlCopy(buffer, point ? point + 1 : u"", size);
}

char16_t* utlWithoutExtension(char16_t* buffer, const char16_t* path, int size) {
  if (utlIsEmpty(path)) return utlCopy(buffer, u"", size);
  const char16_t* point = utlFindExtension(path);
  return CopySlice(buffer, path, point ? static_cast<int>(point - path) : utlLength(path), size);
}

char16_t* utlBaseNameOf(char16_t* buffer, const char16_t* path, int size) {
  if (utlIsEmpty(path)) return utlCopy(buffer, u"", size);
  const char16_t* name = utlFileNamePart(path);
  const char16_t* point = utlFindExtension(path);
  // The point is never before the name, since both are looked for from the last backslash; for
  // data\map.ter the difference is 3, which gives map.
  const int length = point ? static_cast<int>(point - name) : utlLength(name);
  return CopySlice(buffer, name, length, size);
}

// The name comes before the directory in the parameters. It must not lie in buffer, which is
// overwritten with the directory first.
char16_t* utlJoinPath(char16_t* buffer, const char16_t* name, const char16_t* directory, int size) {
  if (!buffer || size < 1) return buffer;
  utlCopy(buffer, directory, size);
  if (utlIsEmpty(name)) return buffer;
  const int length = utlLength(buffer);
  if (length > 0 && buffer[length - 1] != separator && name[0] != separator) utlAppend(buffer, u"\\", size);
  utlAppend(buffer, name, size);
  return buffer;
}

// The point is added without a look at either part, so the extension is expected without its own:
// map and ter give map.ter.
char16_t* utlJoinWithPoint(char16_t* buffer, const char16_t* base, const char16_t* extension, int size) {
  if (!buffer || size < 1) return buffer;
  utlCopy(buffer, base, size);
  utlAppend(buffer, u".", size);
  utlAppend(buffer, extension, size);
  return buffer;
}

// True when buffer holds size - 1 characters already (or is no buffer at all).
static bool IsFull(const char16_t* buffer, int size) {
  // A missing buffer counts as full, which lets the append functions leave with this one test.
  if (!buffer || size < 1) return true;
  int length = 0;
  while (length < size - 1 && buffer[length]) ++length;
  return length >= size - 1;
}

void utlAppendPathPart(char16_t* buffer, const char16_t* part, int size) {
  if (!part || IsFull(buffer, size)) return;
  const int length = utlLength(buffer);
  // An empty buffer gets no backslash, so the part then stands alone and does not turn into a path
  // from the top.
  if (length > 0 && buffer[length - 1] != separator) utlAppend(buffer, u"\\", size);
  utlAppend(buffer, part, size);
}

void utlAppendExtension(char16_t* buffer, const char16_t* extension, int size) {
  if (utlIsEmpty(extension) || IsFull(buffer, size)) return;
  // The extension may come with or without its point: ter and .ter both append .ter.
  if (!utlFindExtension(extension)) utlAppend(buffer, u".", size);
  utlAppend(buffer, extension, size);
}

char16_t* utlStripPrefix(char16_t* buffer, const char16_t* s, const char16_t* prefix, int size) {
  const int length = utlLength(prefix);
  // The length is compared first so that memcmp stays inside s. The comparison is exact, so a
  // prefix in another case is not removed.
  if (length > 0 && utlLength(s) >= length && std::memcmp(s, prefix, length * sizeof(char16_t)) == 0)
    return utlCopy(buffer, s + length, size);
  return utlCopy(buffer, s, size);
}

char16_t* utlMakeValidFileName(char16_t* s) {
  if (!s) return s;
  char16_t* p = s;
  // The colon of a drive prefix is kept. Backslashes after it are replaced like the other
  // characters, so C:\a?b becomes C:_a_b; this is for single names, not for whole paths.
  if (((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z')) && s[1] == u':') p += 2;
  for (; *p; ++p) {
    switch (*p) {
      case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        *p = u'_';
        break;
      default:
        break;
    }
  }
  return s;
}

// Drops the last component of a directory path in place: a trailing backslash first, then
// everything from the last backslash on; "" when no backslash is left.
static void RemoveLastComponent(char16_t* buffer) {
  int length = utlLength(buffer);
  if (length > 0 && buffer[length - 1] == separator) buffer[--length] = 0;
  char16_t* last = utlLastSeparator(buffer);
  if (last) *last = 0;
  else buffer[0] = 0;
}

static bool HoldsCharacter(const char16_t* s, char16_t c) {
  for (; *s; ++s)
    if (*s == c) return true;
  return false;
}

// Resolves the leading . and .. components of name against base. With base data\maps and name
// ..\tex\a.dds, the .. shortens the buffer to data, tex ends the walk, and the rest is appended to
// give data\tex\a.dds.
char16_t* utlMakePath(char16_t* buffer, const char16_t* base, const char16_t* name, int size) {
  if (!buffer || size < 1) return buffer;
  if (utlIsEmpty(name)) return utlCopy(buffer, u"", size);
  const bool current = utlIsEmpty(base) || utlEqual(base, u".\\", 0);
  // Overwrites buffer while name is still needed, so name must not lie in it.
  utlCopy(buffer, utlIsEmpty(base) ? u".\\" : base, size);
  // A plain name is joined even to the current directory: a.dds with an empty base gives .\a.dds.
  if (!HoldsCharacter(name, separator)) {
    utlAppendPathPart(buffer, name, size);
    return buffer;
  }
  // Here the name is taken unchanged, and its .. components stay in it.
  if (current || HoldsCharacter(name, u':')) return utlCopy(buffer, name, size);

  // Walk the leading components of the name, each ended by a backslash.
  const char16_t* rest = name;
  for (;;) {
    const char16_t* end = rest;
    while (*end && *end != separator) ++end;
    if (!*end) break;  // the last part is no directory component
    const int length = static_cast<int>(end - rest);
    if (length == 2 && rest[0] == u'.' && rest[1] == u'.') {
      RemoveLastComponent(buffer);
    } else if (length == 1 && rest[0] == u'.') {
      // skipped
    } else if (length == 0) {
      buffer[0] = 0;  // a name from the top: the base no longer counts
      rest = end + 1;
      break;
    } else {
      // The first ordinary component ends the walk, so a .. further on is left in the result.
      break;
    }
    rest = end + 1;
  }
  utlAppendPathPart(buffer, rest, size);
  return buffer;
}

// The default is added only when utlFindExtension finds nothing: notes.backup with the default ter
// becomes notes.backup.ter. An empty path stays empty and does not become a bare extension.
char16_t* utlMakeFileName(char16_t* buffer, const char16_t* base, const char16_t* name,
                          const char16_t* defaultExtension, int size) {
  utlMakePath(buffer, base, name, size);
  if (buffer && size >= 1 && !utlIsEmpty(buffer) && !utlIsEmpty(defaultExtension) && !utlFindExtension(buffer))
    utlAppendExtension(buffer, defaultExtension, size);
  return buffer;
}

char16_t* utlMakeNameWithExtension(char16_t* buffer, const char16_t* name, const char16_t* defaultExtension,
                                   int size) {
  utlCopy(buffer, name, size);
  if (buffer && size >= 1 && !utlIsEmpty(buffer) && !utlIsEmpty(defaultExtension) && !utlFindExtension(buffer))
    utlAppendExtension(buffer, defaultExtension, size);
  return buffer;
}

// An empty new extension just removes the old one, and an empty name stays empty.
char16_t* utlReplaceExtension(char16_t* buffer, const char16_t* name, const char16_t* newExtension, int size) {
  utlWithoutExtension(buffer, name, size);
  if (buffer && size >= 1 && !utlIsEmpty(buffer) && !utlIsEmpty(newExtension))
    utlAppendExtension(buffer, newExtension, size);
  return buffer;
}

// Keeps the file name and up to levels directories before it. For a\b\c.ter, 0 gives c.ter and 1
// gives b\c.ter; when the path has fewer directories it is copied whole. Negative levels count as
// 0.
char16_t* utlPathTail(char16_t* buffer, const char16_t* path, int levels, int size) {
  if (utlIsEmpty(path)) return utlCopy(buffer, u"", size);
  int remaining = levels < 0 ? 0 : levels;
  const char16_t* start = path;
  for (int i = utlLength(path) - 1; i >= 0; --i) {
    if (path[i] != separator) continue;
    if (remaining == 0) {
      start = path + i + 1;
      break;
    }
    --remaining;
  }
  return utlCopy(buffer, start, size);
}

// Compares the extension of a path (its point found already) with a given one.
static int ExtensionMatches(const char16_t* point, const char16_t* extension) {
  // Callers may give the extension with or without its point.
  if (extension && extension[0] == u'.') ++extension;
  return utlEqual(point + 1, extension, 0);
}

// A path without an extension never matches, not even an empty one.
int utlHasExtension(const char16_t* path, const char16_t* extension) {
  const char16_t* point = utlFindExtension(path);
  return point ? ExtensionMatches(point, extension) : 0;
}

// At least count arguments of type const char16_t* must follow, since nothing else tells where the
// list ends. The first match ends the search and the remaining arguments are not read.
int utlHasOneOfExtensions(const char16_t* path, int count, ...) {
  const char16_t* point = utlFindExtension(path);
  if (!point || count < 1) return 0;
  va_list extensions;
  va_start(extensions, count);
  int found = 0;
  for (int i = 0; i < count && !found; ++i) found = ExtensionMatches(point, va_arg(extensions, const char16_t*));
  va_end(extensions);
  return found;
}
