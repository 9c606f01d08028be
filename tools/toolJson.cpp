/*
 * Builds a tree of values and turns it into text. Scalars become finished JSON text on
 * construction, while Set and Add hang child values under a container. Text then walks the tree
 * depth first through Write, which appends to one shared string and escapes the keys on the way.
 */
#include "toolJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

template <class Number>
std::string Shortest(Number value) {
  if (!std::isfinite(value)) return "null";
  // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
  // the conversion fits and its error code is not looked at.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none does.
size_t SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  unsigned value = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  return value < minimum || value > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

toolJson::toolJson(float value) : literal_(Shortest(value)) {}
toolJson::toolJson(double value) : literal_(Shortest(value)) {}
toolJson::toolJson(const char* text) : literal_(text ? toolJsonString(text) : "null") {}
toolJson::toolJson(const std::string& text) : literal_(toolJsonString(text)) {}

toolJson toolJson::Object() {
  toolJson value;
  value.kind_ = Kind::Object;
  return value;
}

toolJson toolJson::Array() {
  toolJson value;
  value.kind_ = Kind::Array;
  return value;
}

// A repeated key is not merged: both members are written, in the order they were set.
toolJson& toolJson::Set(const std::string& key, toolJson value) {
  members_.emplace_back(key, std::move(value));
  return *this;
}

toolJson& toolJson::Add(toolJson value) {
  members_.emplace_back(std::string(), std::move(value));
  return *this;
}

std::string toolJson::Text() const {
  std::string out;
  Write(out);
  return out;
}

void toolJson::Write(std::string& out) const {
  if (kind_ == Kind::Literal) {
    out += literal_;
    return;
  }
  out += kind_ == Kind::Object ? '{' : '[';
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i) out += ", ";
    if (kind_ == Kind::Object) out += toolJsonString(members_[i].first) + ": ";
    members_[i].second.Write(out);
  }
  out += kind_ == Kind::Object ? '}' : ']';
}

std::string toolJsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (const size_t length = SequenceLength(text, i)) {
      out.append(text, i, length);
      // The loop's own ++i steps over the last byte.
      i += length - 1;
    } else {
      // Only one byte is consumed, so a cut-off E2 82 at the end yields two replacements.
      out += "\\ufffd";
    }
  }
  return out + "\"";
}

void toolPrintJson(const toolJson& value) { std::printf("%s\n", value.Text().c_str()); }
