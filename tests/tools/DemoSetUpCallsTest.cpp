// The demo theater that make-demo writes, loaded by the real module through the reference host:
// every call of the texture and material set-up reaches the graphics service in the expected
// order with the expected arguments (kept in data/DemoSetUpCalls.txt), and the close gives
// every texture back once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terDemoTheaterFixture.h"

namespace {

using DemoSetUpCallsTest = terDemoTheaterFixture;

// The calls of the patch ring and the batches (the camera's sectors, mesh buffers) are left out.
bool IsRingOrBatchCall(const std::string& line) {
  return line.rfind("camera ", 0) == 0 || line.rfind("mesh ", 0) == 0 || line.rfind("GFX 19 ", 0) == 0 ||
         line.rfind("GFX 20 ", 0) == 0;
}

TEST_F(DemoSetUpCallsTest, TheSetUpCallsTheGraphicsServiceInTheExpectedOrderAndTheCloseReleasesEveryTexture) {
  terITerrainEngineClass& engine = Engine();
  ASSERT_NO_FATAL_FAILURE(SelectDemo());
  // A summer day (the season's texture directory), water effect level 1, bump mapping, full detail.
  const terLoadSettings settings = {1600.0f, 1, 3, 1, 0, 1, 3, 0};
  const terDate date = {2026, 7, 15};
  ASSERT_EQ(engine.LoadTerrain(&settings, &date), 1);
  EXPECT_TRUE(terLogCapture::Errors().empty());
  EXPECT_EQ(host.graphics.LiveTextures(), 8);  // four sets, hut, tree, stone twice
  engine.CloseTerrain();
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(host.graphics.ReleasesOfNoTexture(), 0);

  const std::vector<std::string> expected = ExpectedLines("DemoSetUpCalls.txt");
  const std::vector<std::string> recorded = RecordedLines(IsRingOrBatchCall);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(recorded, expected) << [&] {
    std::string all;
    for (const std::string& line : recorded) all += line + "\n";
    return "recorded:\n" + all;
  }();
}

}  // namespace
