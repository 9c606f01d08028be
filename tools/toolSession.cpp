#include "toolSession.h"

#include <cstdio>

#include "toolFields.h"
#include "toolText.h"

namespace {
toolSession* activeSession = nullptr;
}  // namespace

toolSession::toolSession() : host_(std::make_unique<hstHostClass>()) {
  host_->shell.ProvideService(u"FMG", static_cast<fmgIFileManagerClass*>(&files_));
  // Like a renderer, the graphics service loads a material's effect as it reads the material.
  host_->graphics.effectsWithMaterials = true;
}

// Runs Close even after an explicit one, so Close must bear a second call.
toolSession::~toolSession() {
  Close();
  if (activeSession == this) activeSession = nullptr;
}

bool toolSession::Open(const toolArguments& arguments) {
  return Open(arguments.Value("module", hstDefaultModulePath()), arguments.Has("verbose"));
}

bool toolSession::Open(const std::string& path, bool verbose) {
  verbose_ = verbose;
  if (!module_.Load(path)) {
    toolFail("cannot load the module: " + module_.Error());
    return false;
  }
  activeSession = this;
  module_.SetLogHandler(&toolSession::Receive);
  if (!module_.Initialise(hostValue, host_->shell)) {
    toolFail("the module did not start: " + module_.Error());
    return false;
  }
  return true;
}

void toolSession::ReportUnreadableCatalogues() {
  const std::vector<std::string>& lines = files_.UnreadableCatalogues();
  // The counter survives between calls, so each line is warned of once.
  for (; catalogueWarnings_ < lines.size(); ++catalogueWarnings_) toolWarn(lines[catalogueWarnings_]);
}

int toolSession::Close() {
  ReportUnreadableCatalogues();
  const int result = module_.Exit();
  // Detached only after Exit, so messages logged while exiting still arrive.
  if (module_.IsLoaded()) module_.SetLogHandler(nullptr);
  module_.Unload();
  return result;
}

std::string toolSession::LastError() const {
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
    if (it->severity == terLogError) return it->text;
  return std::string();
}

void toolSession::Note(int severity, const std::string& text) {
  for (const Message& note : notes_)
    if (note.text == text) return;
  notes_.push_back({severity, text});
  toolWarn(severity == terLogError ? "error logged by the engine: " + text : text);
}

// Called from inside the module: nothing may leave it (the module has no way to pass an exception
// on), so a message that cannot be kept for want of memory is only reported as lost.
void toolSession::Receive(int severity, const char16_t* message) noexcept {
  if (!activeSession) return;
  try {
    activeSession->messages_.push_back({severity, toolUtf8(message)});
    if (activeSession->verbose_)
      std::fprintf(stderr, "[%s] %s\n", toolSeverityName(severity),
                   toolShownMessage(activeSession->messages_.back().text).c_str());
  } catch (...) {
    std::fputs("[error] a message of the module was lost: out of memory\n", stderr);
  }
}
