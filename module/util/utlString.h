#pragma once
// Operations on zero-terminated UTF-16 strings in caller-owned buffers.
//
// Output buffers come with their size in characters, terminator included: a bounded operation
// writes at most size - 1 characters and always leaves the buffer terminated. A null pointer and
// a string whose first character is zero are both empty.

// Length in characters; 0 for null.
int utlLength(const char16_t* s);
// 1 when s is null or its first character is zero.
int utlIsEmpty(const char16_t* s);
// Makes s empty; nothing for null.
void utlClear(char16_t* s);

// A heap copy of s (MemAlloc); "" for an empty non-null s; null for null or when memory runs out.
char16_t* utlDuplicate(const char16_t* s);
// Frees a string from utlDuplicate and sets the pointer to null.
void utlRelease(char16_t** text);

// 1 when s equals t. Two empty strings are equal, an empty and a non-empty one are not.
// Without caseSensitive, A-Z equal a-z; every other character compares exactly.
int utlEqual(const char16_t* s, const char16_t* t, int caseSensitive);
// The comparison of names: s and t, neither null, equal when A-Z are taken as a-z.
inline bool utlSameName(const char16_t* s, const char16_t* t) {
  for (;; ++s, ++t) {
    const char16_t a = *s;
    const char16_t b = *t;
    // Folding is needed only where the characters differ; it never turns a zero into a letter.
    if (a != b && ((a | 0x20) != (b | 0x20) || static_cast<char16_t>((a | 0x20) - u'a') > u'z' - u'a')) return false;
    if (!a) return true;
  }
}
// As utlEqual over at most n characters; 0 for n < 1.
int utlEqualFirst(const char16_t* s, const char16_t* t, int n, int caseSensitive);

// Copies s into buffer, cut to size - 1 characters; returns buffer. buffer may equal s.
char16_t* utlCopy(char16_t* buffer, const char16_t* s, int size);
// Appends as much of s as fits into size - 1 characters in all.
void utlAppend(char16_t* buffer, const char16_t* s, int size);
// Writes a zero at buffer[size - 1].
void utlTerminate(char16_t* buffer, int size);
// Writes a zero at p and returns p + 1 (null for null): splits a string in place at a separator.
char16_t* utlCutAndSkip(char16_t* p);

// Case mapping, locale-free. The classification covers the ASCII letters, Latin Extended-A
// (U+0100-U+017F, without the dotted and dotless i, U+0178 and the long s), the Greek letters
// U+0391-U+03A9 / U+03B1-U+03C9 (final sigma maps up to sigma) and Cyrillic U+0400-U+045F.
// Latin-1 goes by fixed ranges: U+00E0-U+00F6 and U+00F8-U+00FD pair with U+00C0-U+00D6 and
// U+00D8-U+00DD; the division sign, U+00FF, U+00DF and U+00B5 never change.
char16_t utlUpperCharacter(char16_t c);
char16_t utlLowerCharacter(char16_t c);
// In place; return s.
char16_t* utlToUpper(char16_t* s);
char16_t* utlToLower(char16_t* s);

// White space: blank, tab, CR, LF, vertical tab and form feed. No-break spaces (U+00A0, U+3000)
// are kept: they belong to names and values. Inline: the loaders ask it of every character.
inline int utlIsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
// In place; return s.
char16_t* utlTrimLeft(char16_t* s);
char16_t* utlTrimRight(char16_t* s);
char16_t* utlTrim(char16_t* s);
