#pragma once
// printf-style formatting into UTF-16 buffers, independent of the C locale.
//
// Conversions: d i u x X o c s f F e E g G %, with the flags - + space 0 #, a width and a
// precision (either may be *), and the length modifiers h hh (int), l, ll and z. Reals are
// doubles. %s takes a const char16_t* (null prints "(null)"), %c a UTF-16 unit passed as int.

#include <cstdarg>

// Writes at most size - 1 characters and terminates; returns the number of characters the full
// result has (which may exceed what was written). Nothing is written when buffer is null or size < 1.
int utlFormat(char16_t* buffer, int size, const char16_t* format, ...);
int utlFormatList(char16_t* buffer, int size, const char16_t* format, va_list arguments);
