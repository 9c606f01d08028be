#pragma once
// Numbers read from configuration texts, independent of the C locale. Each reader skips leading
// white space, reads as far as its number goes and ignores the rest of the text; a text without
// a number gives 0. A null text reads as empty.

#include <cstdint>

// Decimal: optional sign and digits ("12.5" gives 12, "0x10" gives 0). Values beyond the 32-bit
// range give the nearest end of it.
int cfgTextToInteger(const char16_t* text);

// A floating-point number in C notation: optional sign, decimal digits with an optional point,
// an optional exponent ("1e3" gives 1000). Only decimal numbers are read, as the runtime of the
// module's home system reads them: "0x10" gives 0 (the digit before the "x"), "inf" and "nan"
// give 0. Too large gives an infinity, too small 0. When end is given it receives the character
// after the number, or text itself when there was none.
double cfgTextToReal(const char16_t* text, const char16_t** end = nullptr);

// A real as a 32-bit float: beyond the float range it becomes an infinity of the same sign.
float cfgRealToFloat(double value);

// A real as a configuration text, with six decimals ("%f"). An infinity is written "1e999" or
// "-1e999", which read back as the same infinity ("inf" would read back as 0).
void cfgRealToText(char16_t* text, int size, double value);

// Unsigned in C notation: hexadecimal after "0x", octal after a leading 0, else decimal. A leading
// minus negates modulo 2^32 ("-1" gives 4294967295); values beyond 32 bits give 4294967295.
uint32_t cfgTextToUnsigned(const char16_t* text);
