#include "utlPlatform.h"

#include <cstring>

#include "utlPlatformInternal.h"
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

bool utlAppendUtf8(const char16_t* text, int count, char* out, int size, int* length) {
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
  return utlAppendUtf8(text, -1, out, size, &length) ? 1 : 0;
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

// Widens a run of ANSI bytes that holds a byte from 0x80 up: through utlAnsiToUtf16, whose code
// page maps every byte to one UTF-16 unit.
static void WidenAnsiRun(const char* in, int length, char16_t* out) {
  char16_t wide[17];
  const int written = utlAnsiToUtf16(in, length, wide, length + 1);
  for (int k = 0; k < length; ++k) out[k] = k < written ? wide[k] : replacementCharacter;
}

void utlAnsiToUtf16InPlace(char16_t* text, int count) {
  if (!text || count < 1) return;
  const char* bytes = reinterpret_cast<const char*>(text);
  constexpr int run = 16;
  char in[run];
  char16_t out[run];
  // Runs of 16 bytes from the end, each read whole before its 32 bytes are written: those start
  // at twice the run's offset, never below the bytes still to be read. Most runs are plain
  // ASCII, which a simple widening loop handles (the compiler vectorises it).
  int start = count;
  while (start >= run) {
    start -= run;
    std::memcpy(in, bytes + start, run);
    unsigned char any = 0;
    for (int k = 0; k < run; ++k) {
      out[k] = static_cast<unsigned char>(in[k]);
      any |= static_cast<unsigned char>(in[k]);
    }
    if (any & 0x80) WidenAnsiRun(in, run, out);
    std::memcpy(text + start, out, sizeof(out));
  }
  // The first bytes, fewer than a run, are one last run of the same kind.
  if (start > 0) {
    std::memcpy(in, bytes, start);
    WidenAnsiRun(in, start, out);
    std::memcpy(text, out, start * sizeof(char16_t));
  }
}

// ---------------------------------------------------------------------------------------------
// Names and paths

static char16_t FoldName(char16_t c) { return utlUpperCharacter(c); }

bool utlEqualNameAndComponent(const char16_t* name, const char16_t* component, int count) {
  for (int i = 0; i < count; ++i) {
    if (!name[i] || FoldName(name[i]) != FoldName(component[i])) return false;
  }
  return name[count] == 0;
}

int utlEqualFileNames(const char16_t* a, const char16_t* b) {
  if (utlIsEmpty(a) || utlIsEmpty(b)) return utlIsEmpty(a) == utlIsEmpty(b);
  return utlEqualNameAndComponent(a, b, utlLength(b)) ? 1 : 0;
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
