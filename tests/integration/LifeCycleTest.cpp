// The module's life cycle through the real host: the library is opened, InitDLL and ExitDLL
// run, and the library is closed again.

#include <gtest/gtest.h>

#include "terModuleFixture.h"

namespace {

const std::vector<std::string> expectedInitialisation = {
    "acquire DBG", "acquire MEM", "acquire APP", "acquire DLL", "acquire FMG",
    "acquire RND", "APP 24",      "APP 23",      "APP 25",      "register TER"};

// Services go back in the reverse of the order they were acquired in. The free-all has to come
// before MEM is released, because it is a call on that service.
const std::vector<std::string> expectedExit = {"unregister TER", "release RND",      "release FMG", "release DLL",
                                               "release APP",    "MEM free-all TER", "release MEM", "release DBG"};

// Holds its own host and module instead of using terModuleFixture, so that each test decides when
// to load, initialise and exit. The host is declared first and therefore outlives the module. The
// memory checks in TearDown follow the unload, so they also cover whatever the library does while
// closing.
class LifeCycleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    module.Unload();
    EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
    EXPECT_EQ(host.memory.DoubleFrees(), 0u);
    EXPECT_EQ(host.memory.ForeignFrees(), 0u);
  }

  void Start() {
    ASSERT_TRUE(module.Load(TERRAIN_MODULE_PATH)) << module.Error();
    // Installed between loading and initialising, so that the message logged during initialisation
    // is captured.
    terLogCapture::Install(module);
    ASSERT_TRUE(module.Initialise(hostValue, host.shell)) << module.Error();
  }

  static constexpr int hostValue = -12345;
  hstHostClass host;
  hstModuleClass module;
};

TEST_F(LifeCycleTest, InitialisationAcquiresServicesInOrderAndRegistersTheEngine) {
  // Must precede Start, or the requests made during initialisation would go unrecorded.
  host.memory.RecordRequests(true);
  Start();
  EXPECT_EQ(host.journal.Entries(), expectedInitialisation);

  const auto* registration = host.shell.Find(u"TER");
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->hostValue, hostValue);
  EXPECT_EQ(registration->object, module.Engine());

  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(host.memory.Requests().empty());
  for (const auto& request : host.memory.Requests()) EXPECT_EQ(request.owner, u"TER");

  const std::vector<std::u16string> expectedLog = {u"TerrainEngine DLL Initialized..."};
  ASSERT_EQ(terLogCapture::Entries().size(), 1u);
  EXPECT_EQ(terLogCapture::Entries()[0].text, expectedLog[0]);
  EXPECT_EQ(terLogCapture::Entries()[0].severity, terLogInfo);
  module.Exit();
}

TEST_F(LifeCycleTest, ExitReleasesServicesInReverseOrderAndReturnsTheDebugRelease) {
  Start();
  // An arbitrary result for the DBG release, the last one, which Exit is expected to hand back.
  host.shell.SetReleaseResult(u"DBG", 4242);
  // Drops the entries of initialisation, so the comparison sees those of the exit alone.
  host.journal.Clear();
  terLogCapture::Clear();

  EXPECT_EQ(module.Exit(), 4242);
  EXPECT_EQ(host.journal.Entries(), expectedExit);
  ASSERT_EQ(terLogCapture::Entries().size(), 1u);
  EXPECT_EQ(terLogCapture::Entries()[0].text, u"TerrainEngine DLL Deinitialized...");
  for (const char16_t* tag : {u"DBG", u"MEM", u"APP", u"DLL", u"FMG", u"RND"})
    EXPECT_EQ(host.shell.HoldCount(tag), 0);
}

TEST_F(LifeCycleTest, BlocksLeftByTheModuleAreReclaimedByTheFreeAllAndNeverFreedAgain) {
  Start();
  // The catalogue and the two module texts stay allocated until ExitDLL.
  const size_t held = host.memory.BlocksOutstanding(u"TER");
  // A lower bound, so further blocks held by the module do not fail the test.
  EXPECT_GE(held, 3u);
  // Taken before the exit as the base for the last check: from here on, each held block may be
  // freed singly at most once.
  const size_t freedOneByOne = host.memory.Account(u"TER").frees;
  module.Exit();
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
  // Unloading runs the engine's destructor; with the memory service released it frees nothing.
  module.Unload();
  EXPECT_EQ(host.memory.DoubleFrees(), 0u);
  EXPECT_EQ(host.memory.ForeignFrees(), 0u);
  EXPECT_LE(host.memory.Account(u"TER").frees, freedOneByOne + held);
}

// The host stays the same across both rounds, so anything left registered or held by the first
// would meet the second. The journal is cleared in between to compare the second initialisation
// alone.
TEST_F(LifeCycleTest, TheModuleCanBeLoadedAndInitialisedAgainAfterExit) {
  Start();
  module.Exit();
  module.Unload();
  host.journal.Clear();
  Start();
  EXPECT_EQ(host.journal.Entries(), expectedInitialisation);
  EXPECT_EQ(module.Engine()->GetTheaterCount(), 0);
  module.Exit();
}

TEST_F(LifeCycleTest, AMissingServiceDoesNotStopTheModule) {
  // Withdrawn before Start, so the module already lacks the service while initialising; Start
  // still requires that to succeed.
  host.shell.WithdrawService(u"APP");
  Start();
  EXPECT_EQ(module.Engine()->GetTextureCount(), 0);
  // Only a nonzero result is required here, not a particular value.
  EXPECT_NE(module.Exit(), 0);
}

}  // namespace
