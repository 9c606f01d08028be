/*
 * Expands printf-style directives into a UTF-16 buffer while counting the length of the full
 * result. utlFormatList walks the format, ParseDirective turns the text after a % into a
 * utlFormatDirective, and the conversion character then selects PutInteger, PutReal or PutText.
 * They write through one utlFormatSink, which drops what does not fit but goes on counting.
 * Arguments come from one va_list in format order, including those for a * width or precision, so
 * one mismatched argument also spoils those after it.
 */
#include "utlFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Collects the output, counting what does not fit.
class utlFormatSink {
 public:
  // A null buffer is given size 0, which makes Put and Finish skip their writes and leaves a pure
  // length count.
  utlFormatSink(char16_t* buffer, int size) : buffer_(buffer), size_(buffer ? size : 0) {}

  void Put(char16_t c) {
    // The last place is kept for the terminator. With size 4 and the text abcde, a, b and c are
    // stored, Finish puts the zero at index 3 and returns 5.
    if (length_ + 1 < size_) buffer_[length_] = c;
    ++length_;
  }
  void Repeat(char16_t c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  int Finish() {
    if (size_ > 0) buffer_[length_ < size_ ? length_ : size_ - 1] = 0;
    return length_;
  }

 private:
  char16_t* buffer_;
  int size_;
  int length_ = 0;
};

struct utlFormatDirective {
  bool leftAlign = false;
  bool plus = false;
  bool space = false;
  bool zeroPad = false;
  bool alternate = false;
  int width = 0;
  // Negative means not given: integers then have no minimum of digits, reals use 6 and text is not
  // limited.
  int precision = -1;
  int length = 0;  // 0 int, 1 long, 2 long long, 3 size_t
  char16_t conversion = 0;
};

// Pads a converted field (sign or prefix, then digits) to the directive's width.
void PutField(utlFormatSink& sink, const utlFormatDirective& directive, const char* prefix, const char* body, int bodyLength,
              int zeroes = 0) {
  // Zero padding goes between prefix and digits, space padding outside both. For %05d and -42 the
  // total is 3 and the padding 2, which gives -0042.
  int prefixLength = 0;
  while (prefix[prefixLength]) ++prefixLength;
  const int total = prefixLength + zeroes + bodyLength;
  const int padding = directive.width > total ? directive.width - total : 0;
  if (!directive.leftAlign && !directive.zeroPad) sink.Repeat(u' ', padding);
  for (int i = 0; i < prefixLength; ++i) sink.Put(static_cast<unsigned char>(prefix[i]));
  if (!directive.leftAlign && directive.zeroPad) sink.Repeat(u'0', padding);
  sink.Repeat(u'0', zeroes);
  for (int i = 0; i < bodyLength; ++i) sink.Put(static_cast<unsigned char>(body[i]));
  if (directive.leftAlign) sink.Repeat(u' ', padding);
}

// The sign travels apart from the magnitude, so the digits are always converted as an unsigned
// value.
void PutInteger(utlFormatSink& sink, utlFormatDirective directive, unsigned long long magnitude, bool negative) {
  // A 64-bit value needs at most 22 digits, in octal, so the conversion cannot run out of room.
  char digits[32];
  int base = 10;
  if (directive.conversion == u'x' || directive.conversion == u'X') base = 16;
  if (directive.conversion == u'o') base = 8;
  int length = 0;
  // Zero with an explicit precision of 0 prints no digits at all.
  if (!(magnitude == 0 && directive.precision == 0)) {
    length = static_cast<int>(std::to_chars(digits, digits + sizeof(digits), magnitude, base).ptr - digits);
  }
  if (directive.conversion == u'X') {
    for (int i = 0; i < length; ++i)
      if (digits[i] >= 'a' && digits[i] <= 'f') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
  }
  const char* prefix = "";
  // A minus sign wins over the plus flag, and plus wins over space.
  if (negative) prefix = "-";
  else if (directive.plus && (directive.conversion == u'd' || directive.conversion == u'i')) prefix = "+";
  else if (directive.space && (directive.conversion == u'd' || directive.conversion == u'i')) prefix = " ";
  else if (directive.alternate && magnitude != 0 && base == 16) prefix = directive.conversion == u'X' ? "0X" : "0x";
  // Precision is the least number of digits: %.5d with 42 has 2 digits, gets 3 zeroes and prints
  // 00042.
  int zeroes = directive.precision > length ? directive.precision - length : 0;
  // The # flag makes an octal number start with 0, but adds none where one is there already: 8
  // prints 010, while 0 stays a single 0.
  if (directive.alternate && base == 8 && zeroes == 0 && (length == 0 || digits[0] != '0')) zeroes = 1;
  // An explicit precision switches the 0 flag off, so %08.3d with 5 prints five spaces and 005.
  if (directive.precision >= 0) directive.zeroPad = false;
  PutField(sink, directive, prefix, digits, length, zeroes);
}

void PutReal(utlFormatSink& sink, utlFormatDirective directive, double value) {
  const bool upper = directive.conversion == u'F' || directive.conversion == u'E' || directive.conversion == u'G';
  // The sign bit is tested instead of value < 0 so that negative zero keeps its minus sign.
  const char* prefix = std::signbit(value) ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  const double magnitude = std::signbit(value) ? -value : value;
  char body[400];
  int length = 0;
  if (std::isnan(magnitude) || std::isinf(magnitude)) {
    const char* text = std::isnan(magnitude) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    while (text[length]) body[length] = text[length], ++length;
    // Without this, padding would put zeroes in front of inf or nan.
    directive.zeroPad = false;
  } else {
    const int precision = directive.precision < 0 ? 6 : directive.precision;
    std::chars_format format = std::chars_format::fixed;
    if (directive.conversion == u'e' || directive.conversion == u'E') format = std::chars_format::scientific;
    if (directive.conversion == u'g' || directive.conversion == u'G') format = std::chars_format::general;
    // For g the precision counts significant digits, of which there must be at least one.
    const int digits = (format == std::chars_format::general && precision == 0) ? 1 : precision;
    auto result = std::to_chars(body, body + sizeof(body), magnitude, format, digits > 300 ? 300 : digits);
    length = result.ec == std::errc() ? static_cast<int>(result.ptr - body) : 0;
    if (upper) {
      for (int i = 0; i < length; ++i)
        if (body[i] == 'e') body[i] = 'E';
    }
    // The # flag keeps the point when no decimals follow: %#.0f prints 3 as "3.".
    if (directive.alternate && precision == 0 && format == std::chars_format::fixed) body[length++] = '.';
  }
  PutField(sink, directive, prefix, body, length);
}

// Precision is a maximum here: %-6.3s with abcdef prints abc and three spaces. The limit applies
// to the null text too, and the 0 flag has no effect because padding is done with spaces.
void PutText(utlFormatSink& sink, const utlFormatDirective& directive, const char16_t* text) {
  static const char16_t nullText[] = u"(null)";
  if (!text) text = nullText;
  int length = 0;
  while (text[length] && (directive.precision < 0 || length < directive.precision)) ++length;
  const int padding = directive.width > length ? directive.width - length : 0;
  if (!directive.leftAlign) sink.Repeat(u' ', padding);
  for (int i = 0; i < length; ++i) sink.Put(text[i]);
  if (directive.leftAlign) sink.Repeat(u' ', padding);
}

// Reads the flags, width, precision and length of one conversion; returns the character after it.
const char16_t* ParseDirective(const char16_t* p, utlFormatDirective& directive, va_list& arguments) {
  // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so %08d has the 0
  // flag and width 8.
  for (;; ++p) {
    if (*p == u'-') directive.leftAlign = true;
    else if (*p == u'+') directive.plus = true;
    else if (*p == u' ') directive.space = true;
    else if (*p == u'0') directive.zeroPad = true;
    else if (*p == u'#') directive.alternate = true;
    else break;
  }
  if (*p == u'*') {
    directive.width = va_arg(arguments, int);
    // A negative * width means left alignment: -8 acts like the flag - with width 8.
    if (directive.width < 0) directive.leftAlign = true, directive.width = -directive.width;
    ++p;
  } else {
    while (*p >= u'0' && *p <= u'9') directive.width = directive.width * 10 + (*p++ - u'0');
  }
  if (*p == u'.') {
    ++p;
    // A point without digits after it means precision 0, not the default.
    directive.precision = 0;
    if (*p == u'*') {
      directive.precision = va_arg(arguments, int);
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') directive.precision = directive.precision * 10 + (*p++ - u'0');
    }
  }
  // Arguments of type char and short arrive promoted to int, so h and hh are only stepped over.
  if (*p == u'h') {
    ++p;
    if (*p == u'h') ++p;
  } else if (*p == u'l') {
    directive.length = 1;
    if (*++p == u'l') directive.length = 2, ++p;
  } else if (*p == u'z') {
    directive.length = 3;
    ++p;
  }
  // Has to come after the width, because a negative * width can set leftAlign as well.
  if (directive.leftAlign) directive.zeroPad = false;
  directive.conversion = *p;
  // At the end of the format the pointer stays on the terminator, so the loop in utlFormatList
  // stops instead of running past it.
  return *p ? p + 1 : p;
}

// The type read must match the type passed. The list is taken by reference so that the caller's
// position moves on.
long long SignedArgument(const utlFormatDirective& directive, va_list& arguments) {
  switch (directive.length) {
    case 1: return va_arg(arguments, long);
    case 2: return va_arg(arguments, long long);
    case 3: return static_cast<long long>(va_arg(arguments, size_t));
    default: return va_arg(arguments, int);
  }
}

unsigned long long UnsignedArgument(const utlFormatDirective& directive, va_list& arguments) {
  switch (directive.length) {
    case 1: return va_arg(arguments, unsigned long);
    case 2: return va_arg(arguments, unsigned long long);
    case 3: return va_arg(arguments, size_t);
    default: return va_arg(arguments, unsigned int);
  }
}

}  // namespace

int utlFormatList(char16_t* buffer, int size, const char16_t* format, va_list arguments) {
  utlFormatSink sink(buffer, size);
  va_list list;
  // Working on a copy leaves the caller's list where it was. It also gives a real va_list to bind
  // by reference, which a parameter is not on platforms where va_list is an array type.
  va_copy(list, arguments);
  for (const char16_t* p = format; p && *p;) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    utlFormatDirective directive;
    p = ParseDirective(p + 1, directive, list);
    switch (directive.conversion) {
      case u'd':
      case u'i': {
        const long long value = SignedArgument(directive, list);
        // Negating in unsigned arithmetic avoids overflow for the smallest long long, whose
        // magnitude no signed value can hold.
        const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        PutInteger(sink, directive, magnitude, value < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': PutInteger(sink, directive, UnsignedArgument(directive, list), false); break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G': PutReal(sink, directive, va_arg(list, double)); break;
      case u's': PutText(sink, directive, va_arg(list, const char16_t*)); break;
      case u'c': {
        const char16_t text[2] = {static_cast<char16_t>(va_arg(list, int)), 0};
        utlFormatDirective whole = directive;
        // A precision would cut the text, so %.0c would print nothing. A zero unit still yields
        // only the padding.
        whole.precision = -1;
        PutText(sink, whole, text);
        break;
      }
      case u'%': sink.Put(u'%'); break;
      case 0: break;
      default:  // an unknown conversion is copied as it stands
        sink.Put(u'%');
        sink.Put(directive.conversion);
        break;
    }
  }
  va_end(list);
  return sink.Finish();
}

int utlFormat(char16_t* buffer, int size, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = utlFormatList(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
