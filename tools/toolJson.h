#pragma once
// The one JSON writer of the tool. Values are built as a tree and written in one form: members
// and elements separated by ", ", keys by ": ", all on one line. Numbers that are not finite
// (NaN, infinities) have no JSON form and are written as null; texts are escaped, and bytes that
// are not UTF-8 become U+FFFD, so that the output is always valid JSON.
//
//   toolPrintJson(toolJson::Object().Set("width", 3).Set("names", toolJson::Array().Add("a")));

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class toolJson {
 public:
  toolJson() : literal_("null") {}  // null
  toolJson(std::nullptr_t) : toolJson() {}
  toolJson(bool value) : literal_(value ? "true" : "false") {}
  toolJson(int value) : literal_(std::to_string(value)) {}
  toolJson(unsigned value) : literal_(std::to_string(value)) {}
  toolJson(long value) : literal_(std::to_string(value)) {}
  toolJson(unsigned long value) : literal_(std::to_string(value)) {}
  toolJson(long long value) : literal_(std::to_string(value)) {}
  toolJson(unsigned long long value) : literal_(std::to_string(value)) {}
  // The shortest text that reads back as the same single or double; null when not finite.
  toolJson(float value);
  toolJson(double value);
  toolJson(const char* text);  // null for a null pointer
  toolJson(const std::string& text);

  static toolJson Object();
  static toolJson Array();

  // Adds a member to an object (in order) or an element to an array; returns the container.
  toolJson& Set(const std::string& key, toolJson value);
  toolJson& Add(toolJson value);
  bool IsEmpty() const { return members_.empty(); }

  std::string Text() const;

 private:
  enum class Kind { Literal, Object, Array };
  Kind kind_ = Kind::Literal;
  std::string literal_;                                     // a literal's JSON text
  std::vector<std::pair<std::string, toolJson>> members_;  // keys are empty in arrays

  void Write(std::string& out) const;
};

// A text as a JSON string literal, quotes included.
std::string toolJsonString(const std::string& text);
// Writes the value and a line end on standard output.
void toolPrintJson(const toolJson& value);
