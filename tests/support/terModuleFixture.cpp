#include "terModuleFixture.h"

namespace {
void Receive(int severity, const char16_t* message) { terLogCapture::Entries().push_back({severity, message}); }
}  // namespace

void terLogCapture::Install(hstModuleClass& module) {
  Clear();
  module.SetLogHandler(&Receive);
}

std::vector<terLogEntry>& terLogCapture::Entries() {
  static std::vector<terLogEntry> entries;
  return entries;
}

std::vector<std::u16string> terLogCapture::Errors() {
  std::vector<std::u16string> errors;
  for (const terLogEntry& entry : Entries())
    if (entry.severity == terLogError) errors.push_back(entry.text);
  return errors;
}

void terModuleFixture::SetUp() {
  ASSERT_TRUE(module.Load(TERRAIN_MODULE_PATH)) << module.Error();
  terLogCapture::Install(module);
  ASSERT_TRUE(module.Initialise(hostValue, host.shell)) << module.Error();
}

void terModuleFixture::TearDown() {
  if (module.IsInitialised()) module.Exit();
  module.Unload();
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
  EXPECT_EQ(host.memory.DoubleFrees(), 0u);
  EXPECT_EQ(host.memory.ForeignFrees(), 0u);
}
