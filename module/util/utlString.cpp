/*
 * Measures, compares, copies, trims and changes the case of null-terminated UTF-16 text, mostly in
 * place in the caller's buffers. A size counts characters with the terminator, and text that does
 * not fit is cut so that the result still ends in a null. Null pointers are accepted throughout,
 * in comparisons as equal to empty text. Case changes go character by character through the two
 * table functions, with the accented Latin-1 letters added afterwards.
 */
#include "utlString.h"

#include <cstring>

#include "utlModule.h"

int utlLength(const char16_t* s) {
  if (!s) return 0;
  int length = 0;
  while (s[length]) ++length;
  return length;
}

int utlIsEmpty(const char16_t* s) { return !s || !s[0]; }

void utlClear(char16_t* s) {
  if (s) s[0] = 0;
}

char16_t* utlDuplicate(const char16_t* s) {
  if (!s) return nullptr;
  // The terminator is included, so two characters take 6 bytes. The caller owns the copy and can
  // free it with utlRelease; null means a null source or a failed allocation.
  const unsigned int bytes = (static_cast<unsigned int>(utlLength(s)) + 1) * sizeof(char16_t);
  char16_t* copy = static_cast<char16_t*>(MemAlloc(bytes));
  if (copy) std::memcpy(copy, s, bytes);
  return copy;
}

void utlRelease(char16_t** text) {
  if (!text || !*text) return;
  MemFree(*text);
  *text = nullptr;
}

static char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Compares at most n characters, so "abc" and "abd" are equal for n = 2 and differ for n = 3.
// Without caseSensitive only A to Z are folded, so accented letters must match exactly. An n below
// 1 gives 0 even for identical text.
int utlEqualFirst(const char16_t* s, const char16_t* t, int n, int caseSensitive) {
  if (n < 1) return 0;
  const bool emptyS = utlIsEmpty(s);
  const bool emptyT = utlIsEmpty(t);
  if (emptyS || emptyT) return emptyS == emptyT;
  for (int i = 0; i < n; ++i) {
    const char16_t a = caseSensitive ? s[i] : FoldAscii(s[i]);
    const char16_t b = caseSensitive ? t[i] : FoldAscii(t[i]);
    if (a != b) return 0;
    // Both strings end here, since a equals b; reading on would pass their terminators.
    if (!a) break;
  }
  return 1;
}

int utlEqual(const char16_t* s, const char16_t* t, int caseSensitive) {
  const bool emptyS = utlIsEmpty(s);
  const bool emptyT = utlIsEmpty(t);
  if (emptyS || emptyT) return emptyS == emptyT;
  if (!caseSensitive) return utlSameName(s, t) ? 1 : 0;
  for (int i = 0;; ++i) {
    if (s[i] != t[i]) return 0;
    if (!s[i]) return 1;
  }
}

char16_t* utlCopy(char16_t* buffer, const char16_t* s, int size) {
  if (!buffer || size < 1) return buffer;
  int length = 0;
  if (s) {
    // Forward copy: safe when buffer and s are the same string.
    while (length < size - 1 && s[length]) {
      buffer[length] = s[length];
      ++length;
    }
  }
  // With size 4, "abcdef" becomes "abc"; a null s leaves an empty string.
  buffer[length] = 0;
  return buffer;
}

// Length of the string in buffer, never looking past size characters; size when it is not terminated there.
static int BoundedLength(const char16_t* buffer, int size) {
  int length = 0;
  while (length < size && buffer[length]) ++length;
  return length;
}

void utlAppend(char16_t* buffer, const char16_t* s, int size) {
  if (!buffer || size < 1 || utlIsEmpty(s)) return;
  int length = BoundedLength(buffer, size);
  // No terminator within size: the buffer is already full, so its last character gives way to one
  // and nothing is appended.
  if (length >= size) {
    buffer[size - 1] = 0;
    return;
  }
  // Appending "defg" to "abc" with size 6 stops at "abcde", keeping the last place for the
  // terminator.
  for (int i = 0; length < size - 1 && s[i]; ++i) buffer[length++] = s[i];
  buffer[length] = 0;
}

void utlTerminate(char16_t* buffer, int size) {
  if (buffer && size >= 1) buffer[size - 1] = 0;
}

char16_t* utlCutAndSkip(char16_t* p) {
  // Splits text in place: with p on the '=' of "a=b", the text before it ends as "a" and the
  // result is "b". p must be before the terminator if the result is to be read.
  if (!p) return nullptr;
  *p = 0;
  return p + 1;
}

// Pairs of Latin Extended-A where the upper-case letter is at an even code point and its
// lower-case letter follows it, and the ranges where the upper-case letter is odd.
static bool InEvenPairRange(char16_t c) {
  // The gaps, such as 0x0130, 0x0131 and 0x0138, hold letters that do not pair with a neighbour.
  // Here 0x0101 is lower case and maps to 0x0100.
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
}
static bool InOddPairRange(char16_t c) {
  // Parity is reversed here: 0x013A is lower case and maps to 0x0139.
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

// The classification of the character tables: lower-case letters with their upper-case form.
static bool TableUpper(char16_t c, char16_t* mapped) {
  if (c >= u'a' && c <= u'z') return *mapped = static_cast<char16_t>(c - 32), true;
  if (InEvenPairRange(c) && (c & 1)) return *mapped = static_cast<char16_t>(c - 1), true;
  if (InOddPairRange(c) && !(c & 1)) return *mapped = static_cast<char16_t>(c - 1), true;
  if (c >= 0x03B1 && c <= 0x03C9) {
    // Subtracting 32 would give 0x03A2, which is no letter. Both small sigmas share this capital,
    // so lowering it again gives 0x03C3.
    if (c == 0x03C2) return *mapped = 0x03A3, true;  // final sigma
    return *mapped = static_cast<char16_t>(c - 32), true;
  }
  if (c >= 0x0430 && c <= 0x044F) return *mapped = static_cast<char16_t>(c - 32), true;
  if (c >= 0x0450 && c <= 0x045F) return *mapped = static_cast<char16_t>(c - 80), true;
  return false;
}

// Upper-case letters with their lower-case form.
static bool TableLower(char16_t c, char16_t* mapped) {
  if (c >= u'A' && c <= u'Z') return *mapped = static_cast<char16_t>(c + 32), true;
  if (InEvenPairRange(c) && !(c & 1)) return *mapped = static_cast<char16_t>(c + 1), true;
  if (InOddPairRange(c) && (c & 1)) return *mapped = static_cast<char16_t>(c + 1), true;
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return *mapped = static_cast<char16_t>(c + 32), true;
  if (c >= 0x0410 && c <= 0x042F) return *mapped = static_cast<char16_t>(c + 32), true;
  if (c >= 0x0400 && c <= 0x040F) return *mapped = static_cast<char16_t>(c + 80), true;
  return false;
}

char16_t utlUpperCharacter(char16_t c) {
  char16_t mapped;
  if (TableUpper(c, &mapped)) return mapped;
  // 0x00F7, the division sign, lies among the letters and is left out, as is the multiplication
  // sign 0x00D7 when lowering.
  if ((c >= 0x00E0 && c <= 0x00F6) || (c >= 0x00F8 && c <= 0x00FD)) return static_cast<char16_t>(c - 0x20);
  return c;
}

char16_t utlLowerCharacter(char16_t c) {
  char16_t mapped;
  if (TableLower(c, &mapped)) return mapped;
  if ((c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00DD)) return static_cast<char16_t>(c + 0x20);
  return c;
}

char16_t* utlToUpper(char16_t* s) {
  if (!s) return s;
  for (char16_t* p = s; *p; ++p) *p = utlUpperCharacter(*p);
  return s;
}

char16_t* utlToLower(char16_t* s) {
  if (!s) return s;
  for (char16_t* p = s; *p; ++p) *p = utlLowerCharacter(*p);
  return s;
}

char16_t* utlTrimLeft(char16_t* s) {
  if (!s) return s;
  int skip = 0;
  while (s[skip] && utlIsSpace(s[skip])) ++skip;
  if (skip > 0) {
    int i = 0;
    // The target is always below the source, so a forward move is correct despite the overlap. The
    // test reads the character just written, so the terminator is moved too.
    do {
      s[i] = s[i + skip];
    } while (s[i++]);
  }
  return s;
}

char16_t* utlTrimRight(char16_t* s) {
  if (!s) return s;
  int length = utlLength(s);
  while (length > 0 && utlIsSpace(s[length - 1])) --length;
  // Text of nothing but spaces reaches length 0 and becomes empty.
  s[length] = 0;
  return s;
}

char16_t* utlTrim(char16_t* s) { return utlTrimRight(utlTrimLeft(s)); }
