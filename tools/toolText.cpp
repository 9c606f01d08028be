/*
 * Converts text between UTF-16 and UTF-8 through buffers sized for the longest result, and gives
 * the words for log severities.
 */
#include "toolText.h"

#include <cstdio>
#include <vector>

#include "terTerrainEngine.h"
#include "utlPlatform.h"

std::string toolUtf8(const char16_t* text) {
  if (!text) return std::string();
  size_t length = 0;
  while (text[length]) ++length;
  // One UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair four for its two units;
  // the extra byte holds the terminator.
  std::vector<char> buffer(length * 3 + 1);
  utlUtf16ToUtf8(text, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

std::string toolUtf8(const std::u16string& text) { return toolUtf8(text.c_str()); }

std::u16string toolUtf16(const std::string& text) {
  std::vector<char16_t> buffer(text.size() + 1);
  utlUtf8ToUtf16(text.c_str(), buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data());
}

const char* toolSeverityName(int severity) {
  switch (severity) {
    case terLogInfo: return "info";
    case terLogNotice: return "notice";
    case terLogWarning: return "warning";
    default: return "error";
  }
}
