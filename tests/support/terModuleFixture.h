#pragma once
// The module loaded through the reference host, as a test fixture: every test starts with a
// freshly loaded, initialised module and ends with ExitDLL and the library unloaded, checking
// that the module left no block behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hstHostClass.h"
#include "hstModuleClass.h"
#include "terLogCapture.h"

class terModuleFixture : public ::testing::Test {
 protected:
  static constexpr int hostValue = 0x0BADF00D;

  void SetUp() override;
  void TearDown() override;

  terITerrainEngineClass& Engine() { return *module.Engine(); }

  hstHostClass host;
  hstModuleClass module;
};
