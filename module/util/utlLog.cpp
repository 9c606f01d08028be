/*
 * Formats log messages and hands them to the one installed handler. The log operations come from a
 * macro and differ only in name and severity; each passes its arguments to Emit, which returns
 * before formatting when no handler is installed.
 */
#include "utlLog.h"

#include <cstdarg>

#include "utlFormat.h"

namespace {

terLogHandler installedHandler = nullptr;

void Emit(int severity, const char16_t* format, va_list arguments) {
  if (!installedHandler) return;
  // Longer messages are cut to 1023 characters. The buffer ends with this call, so a handler must
  // copy what it keeps.
  char16_t message[1024];
  utlFormatList(message, sizeof(message) / sizeof(message[0]), format, arguments);
  installedHandler(severity, message);
}

}  // namespace

void utlSetLogHandler(terLogHandler handler) { installedHandler = handler; }
terLogHandler utlLogHandler() { return installedHandler; }

#define TER_DEFINE_LOG_OPERATION(name, severity) \
  void name(const char16_t* format, ...) {       \
    va_list arguments;                           \
    va_start(arguments, format);                 \
    Emit(severity, format, arguments);           \
    va_end(arguments);                           \
  }

TER_DEFINE_LOG_OPERATION(LogInfo, terLogInfo)
TER_DEFINE_LOG_OPERATION(LogNotice, terLogNotice)
TER_DEFINE_LOG_OPERATION(LogWarning, terLogWarning)
TER_DEFINE_LOG_OPERATION(LogError, terLogError)
