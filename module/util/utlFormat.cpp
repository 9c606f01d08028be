#include "utlFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Collects the output, counting what does not fit.
class utlFormatSink {
 public:
  utlFormatSink(char16_t* buffer, int size) : buffer_(buffer), size_(buffer ? size : 0) {}

  void Put(char16_t c) {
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

struct utlFormatSpec {
  bool leftAlign = false;
  bool plus = false;
  bool space = false;
  bool zeroPad = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
  int length = 0;  // 0 int, 1 long, 2 long long, 3 size_t
  char16_t conversion = 0;
};

// Pads a converted field (sign or prefix, then digits) to the spec's width.
void PutField(utlFormatSink& sink, const utlFormatSpec& spec, const char* prefix, const char* body, int bodyLength,
              int zeroes = 0) {
  int prefixLength = 0;
  while (prefix[prefixLength]) ++prefixLength;
  const int total = prefixLength + zeroes + bodyLength;
  const int padding = spec.width > total ? spec.width - total : 0;
  if (!spec.leftAlign && !spec.zeroPad) sink.Repeat(u' ', padding);
  for (int i = 0; i < prefixLength; ++i) sink.Put(static_cast<unsigned char>(prefix[i]));
  if (!spec.leftAlign && spec.zeroPad) sink.Repeat(u'0', padding);
  sink.Repeat(u'0', zeroes);
  for (int i = 0; i < bodyLength; ++i) sink.Put(static_cast<unsigned char>(body[i]));
  if (spec.leftAlign) sink.Repeat(u' ', padding);
}

void PutInteger(utlFormatSink& sink, utlFormatSpec spec, unsigned long long magnitude, bool negative) {
  char digits[32];
  int base = 10;
  if (spec.conversion == u'x' || spec.conversion == u'X') base = 16;
  if (spec.conversion == u'o') base = 8;
  int length = 0;
  if (!(magnitude == 0 && spec.precision == 0)) {
    length = static_cast<int>(std::to_chars(digits, digits + sizeof(digits), magnitude, base).ptr - digits);
  }
  if (spec.conversion == u'X') {
    for (int i = 0; i < length; ++i)
      if (digits[i] >= 'a' && digits[i] <= 'f') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
  }
  const char* prefix = "";
  if (negative) prefix = "-";
  else if (spec.plus && (spec.conversion == u'd' || spec.conversion == u'i')) prefix = "+";
  else if (spec.space && (spec.conversion == u'd' || spec.conversion == u'i')) prefix = " ";
  else if (spec.alternate && magnitude != 0 && base == 16) prefix = spec.conversion == u'X' ? "0X" : "0x";
  int zeroes = spec.precision > length ? spec.precision - length : 0;
  if (spec.alternate && base == 8 && zeroes == 0 && (length == 0 || digits[0] != '0')) zeroes = 1;
  if (spec.precision >= 0) spec.zeroPad = false;
  PutField(sink, spec, prefix, digits, length, zeroes);
}

void PutReal(utlFormatSink& sink, utlFormatSpec spec, double value) {
  const bool upper = spec.conversion == u'F' || spec.conversion == u'E' || spec.conversion == u'G';
  const char* prefix = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  const double magnitude = std::signbit(value) ? -value : value;
  char body[400];
  int length = 0;
  if (std::isnan(magnitude) || std::isinf(magnitude)) {
    const char* text = std::isnan(magnitude) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    while (text[length]) body[length] = text[length], ++length;
    spec.zeroPad = false;
  } else {
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format format = std::chars_format::fixed;
    if (spec.conversion == u'e' || spec.conversion == u'E') format = std::chars_format::scientific;
    if (spec.conversion == u'g' || spec.conversion == u'G') format = std::chars_format::general;
    const int digits = (format == std::chars_format::general && precision == 0) ? 1 : precision;
    auto result = std::to_chars(body, body + sizeof(body), magnitude, format, digits > 300 ? 300 : digits);
    length = result.ec == std::errc() ? static_cast<int>(result.ptr - body) : 0;
    if (upper) {
      for (int i = 0; i < length; ++i)
        if (body[i] == 'e') body[i] = 'E';
    }
    if (spec.alternate && precision == 0 && format == std::chars_format::fixed) body[length++] = '.';
  }
  PutField(sink, spec, prefix, body, length);
}

void PutText(utlFormatSink& sink, const utlFormatSpec& spec, const char16_t* text) {
  static const char16_t nullText[] = u"(null)";
  if (!text) text = nullText;
  int length = 0;
  while (text[length] && (spec.precision < 0 || length < spec.precision)) ++length;
  const int padding = spec.width > length ? spec.width - length : 0;
  if (!spec.leftAlign) sink.Repeat(u' ', padding);
  for (int i = 0; i < length; ++i) sink.Put(text[i]);
  if (spec.leftAlign) sink.Repeat(u' ', padding);
}

// Reads the flags, width, precision and length of one conversion; returns the character after it.
const char16_t* ParseSpec(const char16_t* p, utlFormatSpec& spec, va_list& arguments) {
  for (;; ++p) {
    if (*p == u'-') spec.leftAlign = true;
    else if (*p == u'+') spec.plus = true;
    else if (*p == u' ') spec.space = true;
    else if (*p == u'0') spec.zeroPad = true;
    else if (*p == u'#') spec.alternate = true;
    else break;
  }
  if (*p == u'*') {
    spec.width = va_arg(arguments, int);
    if (spec.width < 0) spec.leftAlign = true, spec.width = -spec.width;
    ++p;
  } else {
    while (*p >= u'0' && *p <= u'9') spec.width = spec.width * 10 + (*p++ - u'0');
  }
  if (*p == u'.') {
    ++p;
    spec.precision = 0;
    if (*p == u'*') {
      spec.precision = va_arg(arguments, int);
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') spec.precision = spec.precision * 10 + (*p++ - u'0');
    }
  }
  if (*p == u'h') {
    ++p;
    if (*p == u'h') ++p;
  } else if (*p == u'l') {
    spec.length = 1;
    if (*++p == u'l') spec.length = 2, ++p;
  } else if (*p == u'z') {
    spec.length = 3;
    ++p;
  }
  if (spec.leftAlign) spec.zeroPad = false;
  spec.conversion = *p;
  return *p ? p + 1 : p;
}

long long SignedArgument(const utlFormatSpec& spec, va_list& arguments) {
  switch (spec.length) {
    case 1: return va_arg(arguments, long);
    case 2: return va_arg(arguments, long long);
    case 3: return static_cast<long long>(va_arg(arguments, size_t));
    default: return va_arg(arguments, int);
  }
}

unsigned long long UnsignedArgument(const utlFormatSpec& spec, va_list& arguments) {
  switch (spec.length) {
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
  va_copy(list, arguments);
  for (const char16_t* p = format; p && *p;) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    utlFormatSpec spec;
    p = ParseSpec(p + 1, spec, list);
    switch (spec.conversion) {
      case u'd':
      case u'i': {
        const long long value = SignedArgument(spec, list);
        const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        PutInteger(sink, spec, magnitude, value < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': PutInteger(sink, spec, UnsignedArgument(spec, list), false); break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G': PutReal(sink, spec, va_arg(list, double)); break;
      case u's': PutText(sink, spec, va_arg(list, const char16_t*)); break;
      case u'c': {
        const char16_t text[2] = {static_cast<char16_t>(va_arg(list, int)), 0};
        utlFormatSpec whole = spec;
        whole.precision = -1;
        PutText(sink, whole, text);
        break;
      }
      case u'%': sink.Put(u'%'); break;
      case 0: break;
      default:  // an unknown conversion is copied as it stands
        sink.Put(u'%');
        sink.Put(spec.conversion);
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
