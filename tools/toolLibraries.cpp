/*
 * Binds the module's libraries to this object's host for its lifetime, and turns their log
 * messages into a stored last error and optional stderr lines.
 */
#include "toolLibraries.h"

#include <cstdio>

#include "toolText.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {
std::string lastError;
bool printMessages = false;
}  // namespace

toolLibraries::toolLibraries(bool verbose) {
  utlBindServices(u"HST", &host_.memory, &files_, &host_.random);
  lastError.clear();
  printMessages = verbose;
  utlSetLogHandler(&toolLibraries::Receive);
}

// The handler goes first, then the services, while host_ and files_ still exist: members are
// destroyed only after this body.
toolLibraries::~toolLibraries() {
  utlSetLogHandler(nullptr);
  utlUnbindServices();
}

std::string toolLibraries::LastError() { return lastError; }

// Called from inside the libraries' code, which passes no exception on: nothing may leave it.
void toolLibraries::Receive(int severity, const char16_t* message) noexcept {
  try {
    if (severity == terLogError) lastError = toolUtf8(message);
    if (printMessages) std::fprintf(stderr, "[%s] %s\n", toolSeverityName(severity), toolUtf8(message).c_str());
  } catch (...) {
    std::fputs("[error] a message of the libraries was lost: out of memory\n", stderr);
  }
}
