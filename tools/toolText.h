#pragma once
// Text between the module's UTF-16 and the terminal's UTF-8.

#include <string>

std::string toolUtf8(const char16_t* text);
std::string toolUtf8(const std::u16string& text);
std::u16string toolUtf16(const std::string& text);
// "info", "notice", "warning" or "error": how a module message is shown.
const char* toolSeverityName(int severity);
