#include "toolText.h"

#include <cstdio>
#include <vector>

#include "terTerrainEngine.h"
#include "utlPlatform.h"

std::string toolUtf8(const char16_t* text) {
  if (!text) return std::string();
  size_t length = 0;
  while (text[length]) ++length;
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

std::string toolJsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

const char* toolSeverityName(int severity) {
  switch (severity) {
    case terLogInfo: return "info";
    case terLogNotice: return "notice";
    case terLogWarning: return "warning";
    default: return "error";
  }
}
