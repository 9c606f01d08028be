#include "cfgNumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "utlFormat.h"
#include "utlString.h"

namespace {

// Significant digits passed on to the conversion; further digits cannot change a double.
constexpr int maximumDigits = 400;
// Decimal exponents beyond this are infinite or zero for any double.
constexpr int64_t exponentLimit = 100000;

constexpr double powersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

const char16_t* SkipSpace(const char16_t* p) {
  while (*p && utlIsSpace(*p)) ++p;
  return p;
}

// Reads an exponent (after the letter) with optional sign; nothing when no digit follows.
const char16_t* ReadExponent(const char16_t* p, int64_t* exponent) {
  const char16_t* q = p;
  const bool negative = *q == u'-';
  if (*q == u'+' || *q == u'-') ++q;
  if (!IsDigit(*q)) return p;
  int64_t value = 0;
  for (; IsDigit(*q); ++q)
    if (value < exponentLimit) value = value * 10 + (*q - u'0');
  *exponent = negative ? -value : value;
  return q;
}

// Writes the decimal digits of value (with its sign); returns how many characters it wrote.
int WriteInteger(char* out, int64_t value) {
  char digits[24];
  int count = 0;
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (negative) out[length++] = '-';
  while (count) out[length++] = digits[--count];
  return length;
}

double Infinity() { return std::numeric_limits<double>::infinity(); }

// The value of the significant digits DIGITS, scaled: DIGITS * 10^scale, rounded once.
double ScaledDigits(const char* digits, int count, int64_t order) {
  char text[maximumDigits + 32];
  text[0] = '0';
  text[1] = '.';
  std::memcpy(text + 2, digits, static_cast<size_t>(count));
  int length = 2 + count;
  if (order > exponentLimit / 10) return Infinity();
  if (order < -exponentLimit / 10) return 0.0;
  // The number as 0.DIGITS e ORDER for the general conversion.
  text[length++] = 'e';
  length += WriteInteger(text + length, order);
  double result = 0.0;
  const auto outcome = std::from_chars(text, text + length, result, std::chars_format::general);
  if (outcome.ec == std::errc::result_out_of_range) result = order > 0 ? Infinity() : 0.0;
  return result;
}

// Decimal digits with an optional point and exponent; null when there is no digit.
const char16_t* ReadDecimal(const char16_t* p, bool negative, double* value) {
  // The significant digits (leading zeros dropped) and the order of the first of them: the
  // number is 0.DIGITS e ORDER. Up to 19 digits also add up in an integer, which is exact.
  char digits[maximumDigits];
  int count = 0;
  uint64_t mantissa = 0;
  int64_t order = 0;
  bool sawDigit = false;
  const auto take = [&](char16_t c) {
    if (count < maximumDigits) digits[count] = static_cast<char>(c);
    if (count < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(c - u'0');
    ++count;
  };
  for (; IsDigit(*p); ++p) {
    sawDigit = true;
    if (count == 0 && *p == u'0') continue;
    ++order;
    take(*p);
  }
  if (*p == u'.' && (sawDigit || IsDigit(p[1]))) {
    for (++p; IsDigit(*p); ++p) {
      sawDigit = true;
      if (count == 0 && *p == u'0') --order;
      else take(*p);
    }
  }
  if (!sawDigit) return nullptr;
  int64_t exponent = 0;
  if (*p == u'e' || *p == u'E') {
    const char16_t* afterExponent = ReadExponent(p + 1, &exponent);
    if (afterExponent != p + 1) p = afterExponent;  // "1e" is the number 1 and a letter
  }
  order += exponent;

  double result = 0.0;
  const int64_t scale = order - count;  // the value is DIGITS * 10^scale
  if (count > 0 && count <= 15 && scale >= -22 && scale <= 22) {
    // Both the digits and the power of ten are exact doubles, so one multiplication or
    // division rounds correctly: the common case, without the general conversion.
    result = scale >= 0 ? static_cast<double>(mantissa) * powersOfTen[scale]
                        : static_cast<double>(mantissa) / powersOfTen[-scale];
  } else if (count > 0) {
    result = ScaledDigits(digits, count < maximumDigits ? count : maximumDigits, order);
  }
  *value = negative ? -result : result;
  return p;
}

}  // namespace

int cfgTextToInteger(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = SkipSpace(text);
  const bool negative = *p == u'-';
  if (*p == u'+' || *p == u'-') ++p;
  int64_t value = 0;
  for (; IsDigit(*p); ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - u'0');
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

double cfgTextToReal(const char16_t* text, const char16_t** end) {
  if (end) *end = text;
  if (!text) return 0.0;
  const char16_t* p = SkipSpace(text);
  const bool negative = *p == u'-';
  if (*p == u'+' || *p == u'-') ++p;
  double value = 0.0;
  const char16_t* after = ReadDecimal(p, negative, &value);
  if (!after) return 0.0;
  if (end) *end = after;
  return value;
}

float cfgRealToFloat(double value) {
  // Halfway between the largest float and the next power of two, values round to infinity.
  constexpr double roundsToInfinity = 3.4028235677973366e38;
  if (std::isfinite(value) && std::fabs(value) >= roundsToInfinity)
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

void cfgRealToText(char16_t* text, int size, double value) {
  if (std::isinf(value))
    utlFormat(text, size, value > 0 ? u"1e999" : u"-1e999");
  else
    utlFormat(text, size, u"%f", value);
}

uint32_t cfgTextToUnsigned(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = SkipSpace(text);
  const bool negative = *p == u'-';
  if (*p == u'+' || *p == u'-') ++p;
  int base = 10;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && HexValue(p[2]) >= 0) {
    base = 16;
    p += 2;
  } else if (p[0] == u'0') {
    base = 8;
  }
  uint64_t value = 0;
  for (;; ++p) {
    const int digit = HexValue(*p);
    if (digit < 0 || digit >= base) break;
    if (value <= UINT32_MAX) value = value * base + digit;
  }
  if (value > UINT32_MAX) return UINT32_MAX;
  const uint32_t result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}
