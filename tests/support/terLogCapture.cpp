#include "terLogCapture.h"

#include "hstModuleClass.h"
#include "utlLog.h"

namespace {
void Receive(int severity, const char16_t* message) { terLogCapture::Entries().push_back({severity, message}); }
}  // namespace

void terLogCapture::Install(hstModuleClass& module) {
  Clear();
  module.SetLogHandler(&Receive);
}

void terLogCapture::InstallInProcess() {
  Clear();
  utlSetLogHandler(&Receive);
}

void terLogCapture::UninstallInProcess() { utlSetLogHandler(nullptr); }

std::vector<terLogEntry>& terLogCapture::Entries() {
  static std::vector<terLogEntry> entries;
  return entries;
}

std::vector<std::u16string> terLogCapture::Texts() {
  std::vector<std::u16string> texts;
  for (const terLogEntry& entry : Entries()) texts.push_back(entry.text);
  return texts;
}

std::vector<std::u16string> terLogCapture::Texts(int severity) {
  std::vector<std::u16string> texts;
  for (const terLogEntry& entry : Entries())
    if (entry.severity == severity) texts.push_back(entry.text);
  return texts;
}

std::vector<std::u16string> terLogCapture::Errors() { return Texts(terLogError); }

int terLogCapture::Count(const std::u16string& text) {
  int count = 0;
  for (const terLogEntry& entry : Entries()) count += entry.text == text;
  return count;
}
