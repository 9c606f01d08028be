#include "toolFields.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "toolText.h"
#include "utlPath.h"
#include "utlPlatform.h"

bool toolReadFieldSource(const toolArguments& arguments, const std::string& positionalBase, toolFieldSource* source,
                         std::string* problem) {
  source->fieldsBase = arguments.Value("fields", positionalBase);
  if (source->fieldsBase.empty()) {
    *problem = "no field files given (--fields BASE)";
    return false;
  }
  return true;
}

bool toolLoadFieldSource(toolSession& session, const toolFieldSource& source, std::string* problem) {
  const std::u16string base = toolModulePath(source.fieldsBase);
  if (session.Engine().LoadTerrainFields(base.c_str())) return true;
  const std::string reason = session.LastError();
  *problem = "cannot load the fields at " + source.fieldsBase + (reason.empty() ? "" : ": " + reason);
  return false;
}

std::u16string toolModulePath(const std::string& systemPath) {
  std::vector<char16_t> buffer(systemPath.size() + 8);
  if (!utlModulePath(systemPath.c_str(), buffer.data(), static_cast<int>(buffer.size()))) return u"";
  return buffer.data();
}

std::string toolFieldFileName(const std::string& base, const char* extension) {
  // The module's rule on the file name part; the directory part stays as the user wrote it.
  const size_t slash = base.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : base.substr(0, slash + 1);
  const std::u16string name = toolUtf16(base.substr(directory.size()));
  char16_t replaced[PATH_MAX];
  utlReplaceExtension(replaced, name.c_str(), toolUtf16(extension).c_str(), PATH_MAX);
  return directory + toolUtf8(replaced);
}

bool toolParseNumber(const std::string& text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, *value);
  return error == std::errc() && end == last && first != last && std::isfinite(*value);
}

std::string toolNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string toolNumber(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}
