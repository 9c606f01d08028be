#include "utlPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "utlModule.h"
#include "utlString.h"

// ---------------------------------------------------------------------------------------------
// Text encodings

static constexpr char16_t replacementCharacter = 0xFFFD;

static bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
static bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes one code point as UTF-8 into bytes (room for 4); returns the byte count.
static int EncodeUtf8(char32_t c, char* bytes) {
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Converts count UTF-16 units (count < 0: up to the terminator) and appends them to out at
// *length. Returns false when they did not all fit; out stays terminated either way.
static bool AppendUtf8(const char16_t* text, int count, char* out, int size, int* length) {
  for (int i = 0; count < 0 ? text[i] != 0 : i < count; ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && (count < 0 || i + 1 < count) && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = replacementCharacter;
    }
    char bytes[4];
    const int n = EncodeUtf8(c, bytes);
    if (*length + n > size - 1) return false;
    std::memcpy(out + *length, bytes, n);
    *length += n;
    out[*length] = 0;
  }
  return true;
}

int utlUtf16ToUtf8(const char16_t* text, char* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (!text) return 1;
  int length = 0;
  return AppendUtf8(text, -1, out, size, &length) ? 1 : 0;
}

// Decodes one UTF-8 sequence at text. Sets *c to the code point, or to U+FFFD for an invalid
// sequence, and returns the bytes consumed: a maximal invalid part counts as one sequence, and
// the byte that broke it starts the next one.
static int DecodeUtf8(const unsigned char* text, char32_t* c) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    *c = lead;
    return 1;
  }
  int needed;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    *c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    *c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    *c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    *c = replacementCharacter;
    return 1;
  }
  for (int i = 1; i <= needed; ++i) {
    const unsigned char next = text[i];
    const unsigned char from = i == 1 ? low : 0x80;
    const unsigned char to = i == 1 ? high : 0xBF;
    if (next < from || next > to) {
      *c = replacementCharacter;
      return i;
    }
    *c = (*c << 6) | (next & 0x3F);
  }
  return needed + 1;
}

int utlUtf8ToUtf16(const char* text, char16_t* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (!text) return 1;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  int length = 0;
  while (*bytes) {
    char32_t c;
    bytes += DecodeUtf8(bytes, &c);
    const int units = c >= 0x10000 ? 2 : 1;
    if (length + units > size - 1) return 0;
    if (units == 2) {
      out[length++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[length++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[length++] = static_cast<char16_t>(c);
    }
    out[length] = 0;
  }
  return 1;
}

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
// Names and paths

static char16_t FoldName(char16_t c) { return utlUpperCharacter(c); }

// Compares a terminated name with a component of count units, without regard to case.
static bool EqualNameAndComponent(const char16_t* name, const char16_t* component, int count) {
  for (int i = 0; i < count; ++i) {
    if (!name[i] || FoldName(name[i]) != FoldName(component[i])) return false;
  }
  return name[count] == 0;
}

int utlEqualFileNames(const char16_t* a, const char16_t* b) {
  if (utlIsEmpty(a) || utlIsEmpty(b)) return utlIsEmpty(a) == utlIsEmpty(b);
  return EqualNameAndComponent(a, b, utlLength(b)) ? 1 : 0;
}

static bool MatchSlice(const char16_t* pattern, int patternLength, const char16_t* name) {
  int p = 0, s = 0;
  int starPattern = -1, starName = 0;
  while (name[s]) {
    if (p < patternLength && pattern[p] == u'*') {
      starPattern = p++;
      starName = s;
    } else if (p < patternLength && (pattern[p] == u'?' || FoldName(pattern[p]) == FoldName(name[s]))) {
      ++p;
      ++s;
    } else if (starPattern >= 0) {
      p = starPattern + 1;
      s = ++starName;
    } else {
      return false;
    }
  }
  while (p < patternLength && pattern[p] == u'*') ++p;
  return p == patternLength;
}

static bool HasPoint(const char16_t* name) {
  for (; *name; ++name)
    if (*name == u'.') return true;
  return false;
}

int utlMatchWildcard(const char16_t* pattern, const char16_t* name) {
  if (utlIsEmpty(pattern) || utlIsEmpty(name)) return 0;
  const int length = utlLength(pattern);
  if (MatchSlice(pattern, length, name)) return 1;
  if (length >= 2 && pattern[length - 2] == u'.' && pattern[length - 1] == u'*')
    return MatchSlice(pattern, length - 2, name) ? 1 : 0;
  if (length >= 2 && pattern[length - 1] == u'.' && pattern[length - 2] != u'.')
    return (!HasPoint(name) && MatchSlice(pattern, length - 1, name)) ? 1 : 0;
  return 0;
}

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
    if (!full && !AppendUtf8(component, count, out, size, &length)) full = true;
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
    if (!EqualNameAndComponent(name, component, count)) continue;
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

// The matching entries of one directory, gathered before they are sorted: each record is a
// directory flag byte followed by the terminated UTF-8 name; offsets index the records.
struct utlListing {
  char* records = nullptr;
  unsigned int used = 0;
  unsigned int capacity = 0;
  unsigned int* offsets = nullptr;
  unsigned int count = 0;
  unsigned int offsetCapacity = 0;

  ~utlListing() {
    MemFree(records);
    MemFree(offsets);
  }

  // Grows a block to hold at least needed elements; false when memory cannot be had.
  template <class Element>
  static bool Grow(Element** block, unsigned int* capacity, unsigned int used, unsigned int needed) {
    if (needed <= *capacity) return true;
    const unsigned int limit = (1u << 30) / sizeof(Element);
    if (needed > limit) return false;
    unsigned int grown = *capacity ? *capacity : 64;
    while (grown < needed) grown = grown > limit / 2 ? limit : grown * 2;
    Element* larger = static_cast<Element*>(MemAlloc(grown * sizeof(Element)));
    if (!larger) return false;
    if (used) std::memcpy(larger, *block, used * sizeof(Element));
    MemFree(*block);
    *block = larger;
    *capacity = grown;
    return true;
  }

  bool Add(const char* name, int isDirectory) {
    const unsigned int length = static_cast<unsigned int>(std::strlen(name));
    if (!Grow(&records, &capacity, used, used + length + 2) || !Grow(&offsets, &offsetCapacity, count, count + 1))
      return false;
    offsets[count++] = used;
    records[used] = static_cast<char>(isDirectory);
    std::memcpy(records + used + 1, name, length + 1);
    used += length + 2;
    return true;
  }

  const char* Name(unsigned int index) const { return records + offsets[index] + 1; }
  int IsDirectory(unsigned int index) const { return records[offsets[index]]; }
};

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
  utlListing listing;
  char16_t name[utlMaxEntryName];
  bool complete = true;
  while (dirent* entry = readdir(directory)) {
    if (IsDotName(entry->d_name)) continue;
    if (!utlUtf8ToUtf16(entry->d_name, name, utlMaxEntryName) || !utlMatchWildcard(namePattern, name)) continue;
    const int kind = EntryKind(directory, entry);
    if (kind < 0) continue;
    if (!listing.Add(entry->d_name, kind)) {
      complete = false;
      break;
    }
  }
  closedir(directory);
  if (!complete) return -1;

  const char* records = listing.records;
  std::sort(listing.offsets, listing.offsets + listing.count,
            [records](unsigned int a, unsigned int b) { return std::strcmp(records + a + 1, records + b + 1) < 0; });

  int visited = 0;
  utlDirectoryEntry entry;
  for (unsigned int i = 0; i < listing.count; ++i) {
    utlUtf8ToUtf16(listing.Name(i), entry.name, utlMaxEntryName);
    entry.isDirectory = listing.IsDirectory(i);
    ++visited;
    if (visitor && !visitor(&entry, context)) break;
  }
  return visited;
}
