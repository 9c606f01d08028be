/*
 * Loads and initialises the module before each test, then shuts it down and checks the host's
 * memory counts.
 */
#include "terModuleFixture.h"

void terModuleFixture::SetUp() {
  ASSERT_TRUE(module.Load(TERRAIN_MODULE_PATH)) << module.Error();
  terLogCapture::Install(module);
  ASSERT_TRUE(module.Initialise(hostValue, host.shell)) << module.Error();
}

void terModuleFixture::TearDown() {
  // TearDown also runs when SetUp failed, possibly before initialisation.
  if (module.IsInitialised()) module.Exit();
  module.Unload();
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
  EXPECT_EQ(host.memory.DoubleFrees(), 0u);
  EXPECT_EQ(host.memory.ForeignFrees(), 0u);
}
