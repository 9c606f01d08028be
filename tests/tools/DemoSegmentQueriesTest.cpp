// The segment queries over the demo theater (terrain make-demo), loaded through the real module
// as a host loads it: line of sight, intersection and detailed height agree on 10^5 random
// segments.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terModuleFixture.h"
#include "terSegmentConsistency.h"
#include "terSlotCall.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Writes a new demo theater into a temporary directory for each test and drives the engine through
// numbered slots. The test passes the catalogue and theater paths to slot 2, then calls slot 0,
// names the theater through slot 9 and loads it through slot 12; the segment check runs on that
// loaded state. TearDown calls slot 13 before the base class takes its turn, and the files go
// last.
class DemoSegmentQueriesTest : public terModuleFixture {
 protected:
  fs::path root;

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("DemoSegmentQueriesTest");
    ASSERT_FALSE(root.empty());
    const terToolResult made = terMakeDemo(root / "demo");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    terCallSlot<void>(module.Engine(), 13);
    terModuleFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

TEST_F(DemoSegmentQueriesTest, SegmentsAgreeWithEachOtherAndWithTheDetailedHeight) {
  const std::u16string catalogue = terModulePath(root / "demo" / "catalogue");
  const std::u16string theaters = terModulePath(root / "demo" / "theaters");
  const void* engine = module.Engine();
  terCallSlot<void>(engine, 2, catalogue.c_str(), theaters.c_str());
  terCallSlot<void>(engine, 0);
  ASSERT_EQ(terCallSlot<int>(engine, 9, u"Demo"), 1);
  const terLoadSettings settings = {8000.0f, 2, 3, 1, 0, 1, 3, 0};  // L = 16
  const terDate date = {2026, 7, 1};
  ASSERT_EQ(terCallSlot<int>(engine, 12, &settings, &date), 1);

  const terSegmentConsistency report = terCheckSegmentConsistency(engine, 16, 100000, 16, 20261224);
  EXPECT_EQ(report.segments, 100000);
  EXPECT_GT(report.clear, 20000);
  EXPECT_GT(report.contacts, 40000);
  // The division is between integers: a finelyMarched of 250 gives 250 / 100 + 1 = 3, so 2 dips
  // pass; below 100 the limit is 1 and none may occur.
  EXPECT_LT(report.narrowDips, report.finelyMarched / 100 + 1);
  RecordProperty("walls", report.walls);
  RecordProperty("narrowDips", report.narrowDips);
}

}  // namespace
