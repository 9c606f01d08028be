// The demo theater that make-demo writes, loaded by the real module through the reference host:
// every call of the texture and material set-up reaches the graphics service in the expected
// order with the expected arguments (kept in data/DemoSetUpCalls.txt), and the close gives
// every texture back once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terModuleFixture.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class DemoSetUpCallsTest : public terModuleFixture {
 protected:
  fs::path root;

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("DemoSetUpCallsTest");
    ASSERT_FALSE(root.empty());
    const terToolResult made = terRunTool("make-demo " + (root / "demo").string());
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    terModuleFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The recorded lines of the set-up with the theater's directory written as <THEATER>: the
  // calls of the patch ring and the batches (the camera's sectors, mesh buffers) are left out.
  std::vector<std::string> Lines() const {
    const std::string theater = terNarrow(terModulePath(root / "demo" / "theaters" / "Demo"));
    std::vector<std::string> lines;
    for (std::string line : host.graphics.CallLines()) {
      if (line.rfind("camera ", 0) == 0 || line.rfind("mesh ", 0) == 0 || line.rfind("GFX 19 ", 0) == 0 ||
          line.rfind("GFX 20 ", 0) == 0)
        continue;
      for (size_t at = line.find(theater); at != std::string::npos; at = line.find(theater))
        line.replace(at, theater.size(), "<THEATER>");
      lines.push_back(line);
    }
    return lines;
  }
};

std::vector<std::string> ExpectedLines() {
  std::ifstream in(fs::path(TERRAIN_TOOLS_TEST_DATA) / "DemoSetUpCalls.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

TEST_F(DemoSetUpCallsTest, TheSetUpCallsTheGraphicsServiceInTheExpectedOrderAndTheCloseReleasesEveryTexture) {
  terITerrainEngineClass& engine = Engine();
  const std::u16string catalogue = terModulePath(root / "demo" / "catalogue");
  const std::u16string theaters = terModulePath(root / "demo" / "theaters");
  engine.SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
  engine.LoadCatalogue();
  ASSERT_EQ(engine.SelectTheaterByName(u"Demo"), 1);
  // A summer day (the season's texture directory), water effect level 1, bump mapping, full detail.
  const terLoadSettings settings = {1600.0f, 1, 3, 1, 0, 1, 3, 0};
  const terDate date = {2026, 7, 15};
  ASSERT_EQ(engine.LoadTerrain(&settings, &date), 1);
  EXPECT_TRUE(terLogCapture::Errors().empty());
  EXPECT_EQ(host.graphics.LiveTextures(), 8);  // four sets, hut, tree, stone twice
  engine.CloseTerrain();
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(host.graphics.ReleasesOfNoTexture(), 0);

  const std::vector<std::string> expected = ExpectedLines();
  const std::vector<std::string> recorded = Lines();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(recorded, expected) << [&] {
    std::string all;
    for (const std::string& line : recorded) all += line + "\n";
    return "recorded:\n" + all;
  }();
}

}  // namespace
