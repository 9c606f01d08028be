// The module's entry points called in-process, where a test can reach the module-wide state.

#include <gtest/gtest.h>

#include "hstHostClass.h"
#include "hstLibrary.h"
#include "terLogCapture.h"
#include "terTerrainEngineClass.h"
#include "utlModule.h"

extern "C" void InitDLL(int hostValue, appIApplicationShellClass* shell);
extern "C" int ExitDLL();

namespace {

void CaptureLog(int severity, const char16_t* message) { terLogCapture::Entries().push_back({severity, message}); }

TEST(ModuleEntryTest, ANameThatNoLongerMatchesStopsTheExitBeforeAnyRelease) {
  hstHostClass host;
  InitDLL(5, &host.shell);
  ASSERT_NE(terCurrentEngine, nullptr);
  utlModule.moduleName[0] = u'X';
  host.journal.Clear();

  EXPECT_EQ(ExitDLL(), 0);
  EXPECT_EQ(host.journal.Entries(), (std::vector<std::string>{"unregister TER"}));
  EXPECT_EQ(host.shell.HoldCount(u"MEM"), 1);
  EXPECT_EQ(host.shell.HoldCount(u"DBG"), 1);
  EXPECT_EQ(terCurrentEngine, nullptr);

  // With the name mended, a second exit releases everything.
  utlModule.moduleName[0] = u'T';
  EXPECT_EQ(ExitDLL(), 1);
  EXPECT_EQ(host.shell.HoldCount(u"MEM"), 0);
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
}

TEST(ModuleEntryTest, InitialisationFillsTheNoiseTableFromSeedZero) {
  hstHostClass host;
  InitDLL(0, &host.shell);
  ASSERT_NE(terCurrentEngine, nullptr);
  rndRandomClass reference;
  reference.Seed(0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(terCurrentEngine->noise.permutation[i], reference.RandomInteger(256)) << i;
    ASSERT_EQ(terCurrentEngine->noise.values[i], 1.0f - reference.RandomReal(2.0f)) << i;
  }
  EXPECT_NE(terCurrentEngine->catalogue, nullptr);
  EXPECT_EQ(terCurrentEngine->currentTile, -1);
  EXPECT_EQ(terCurrentEngine->terrain.loaded, 0);
  ExitDLL();
}

TEST(ModuleEntryTest, AFailedCatalogueAllocationIsReportedAndMadeGoodWhenTheCatalogueIsUsed) {
  hstHostClass host;
  // In process the module logs through its libraries' handler, or on Windows through the
  // handler the program exports, which InitDLL installs.
  terLogCapture::InstallInProcess();
  hstSetProgramLogHandler(&CaptureLog);
  // The two module texts come first, then the catalogue.
  host.memory.FailAllocation(3);
  InitDLL(0, &host.shell);
  ASSERT_NE(terCurrentEngine, nullptr);
  terTerrainEngineClass& engine = *terCurrentEngine;
  EXPECT_EQ(engine.catalogue, nullptr);
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to allocate memory for the theater catalogue!"});
  EXPECT_EQ(engine.GetTheaterCount(), 0);
  terTheaterInfo* theater = nullptr;
  EXPECT_EQ(engine.GetCurrentTheater(&theater), 0);
  EXPECT_EQ(engine.FindTheater(u"x"), -1);
  // Setting the directories (or scanning) makes the catalogue once memory is there again.
  engine.SetCatalogueDirectories(u".", u".");
  EXPECT_NE(engine.catalogue, nullptr);
  EXPECT_EQ(engine.GetCurrentTheater(&theater), 1);
  EXPECT_EQ(terLogCapture::Errors().size(), 1u);
  ExitDLL();
  terLogCapture::UninstallInProcess();
  hstSetProgramLogHandler(nullptr);
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
}

TEST(ModuleEntryTest, FreeingWithoutTheMemoryServiceDoesNothing) {
  memMemoryManagerClass memory;
  void* block = memory.Allocate(16, 0, 0, u"TER");
  utlUnbindServices();
  MemFree(block);
  MemFreeObject(block);
  EXPECT_EQ(memory.BlocksOutstanding(u"TER"), 1u);
  EXPECT_EQ(MemAlloc(16), nullptr);
  memory.Free(block);
}

}  // namespace
