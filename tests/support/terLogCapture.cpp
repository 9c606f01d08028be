/*
 * Gathers log messages in one list for the whole process, whether they come from a loaded module
 * or from the libraries linked into the test. Both ways of installing empty the list first and
 * register the same receiver; the queries then filter or format what has arrived since.
 */
#include "terLogCapture.h"

#include "hstModuleClass.h"
#include "utlLog.h"

namespace {
// The handler gets no context argument, so it has to reach the list through a static function. The
// text is copied into the entry.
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

std::u16string terLogCapture::SeverityPrefix(int severity) {
  switch (severity) {
    case terLogInfo: return u"info: ";
    case terLogNotice: return u"notice: ";
    case terLogWarning: return u"warning: ";
    case terLogError: return u"error: ";
    default: return u"unknown severity: ";
  }
}

std::vector<std::u16string> terLogCapture::Messages() {
  std::vector<std::u16string> messages;
  for (const terLogEntry& entry : Entries()) messages.push_back(SeverityPrefix(entry.severity) + entry.text);
  return messages;
}

std::vector<std::u16string> terLogCapture::Texts(int severity) {
  std::vector<std::u16string> texts;
  for (const terLogEntry& entry : Entries())
    if (entry.severity == severity) texts.push_back(entry.text);
  return texts;
}

int terLogCapture::Count(int severity, const std::u16string& text) {
  int count = 0;
  // The comparison adds 1 for a match and 0 otherwise; both severity and full text must agree.
  for (const terLogEntry& entry : Entries()) count += entry.severity == severity && entry.text == text;
  return count;
}
