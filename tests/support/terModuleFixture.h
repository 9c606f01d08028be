#pragma once
// The module loaded through the reference host, as a test fixture: every test starts with a
// freshly loaded, initialised module and ends with ExitDLL and the library unloaded, checking
// that the module left no block behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hstHostClass.h"
#include "hstModuleClass.h"

struct terLogEntry {
  int severity;
  std::u16string text;
};

// The messages the module logged while a fixture ran.
class terLogCapture {
 public:
  static void Install(hstModuleClass& module);
  static std::vector<terLogEntry>& Entries();
  static std::vector<std::u16string> Errors();
  static void Clear() { Entries().clear(); }
};

class terModuleFixture : public ::testing::Test {
 protected:
  static constexpr int hostValue = 0x0BADF00D;

  void SetUp() override;
  void TearDown() override;

  terITerrainEngineClass& Engine() { return *module.Engine(); }

  hstHostClass host;
  hstModuleClass module;
};
