// A scripted flight over the demo theater that make-demo writes, through the real module and the
// reference host: the load, 50 frames along a path with a turn and a climb, the map and the close
// make exactly the graphics service calls kept in data/DemoFlightCalls.txt, with the arguments as
// they were at each call; after the close every buffer the module asked for was given back once.
//
// When the module's drawing changes on purpose, the recorded calls are written beside the test
// (DemoFlightCalls.recorded.txt in the working directory) to replace the expected file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "terModuleFixture.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class DemoFlightCallsTest : public terModuleFixture {
 protected:
  fs::path root;

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("DemoFlightCallsTest");
    ASSERT_FALSE(root.empty());
    const terToolResult made = terRunTool("make-demo " + (root / "demo").string());
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    terModuleFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::vector<std::string> Lines() const {
    const std::string theater = terNarrow(terModulePath(root / "demo" / "theaters" / "Demo"));
    std::vector<std::string> lines;
    for (std::string line : host.graphics.CallLines()) {
      for (size_t at = line.find(theater); at != std::string::npos; at = line.find(theater))
        line.replace(at, theater.size(), "<THEATER>");
      lines.push_back(line);
    }
    return lines;
  }
};

std::vector<std::string> ExpectedLines() {
  std::ifstream in(fs::path(TERRAIN_TOOLS_TEST_DATA) / "DemoFlightCalls.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

TEST_F(DemoFlightCallsTest, AFlightWithATurnAndAClimbMakesTheExpectedCallsAndGivesBackEveryBuffer) {
  terITerrainEngineClass& engine = Engine();
  const std::u16string catalogue = terModulePath(root / "demo" / "catalogue");
  const std::u16string theaters = terModulePath(root / "demo" / "theaters");
  engine.SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
  engine.LoadCatalogue();
  ASSERT_EQ(engine.SelectTheaterByName(u"Demo"), 1);
  // A ring of 4 tiles of 160 (77 patches), L = 4, object radius 2, objects on, on 15 July.
  const terLoadSettings settings = {640.0f, 0, 2, 1, 0, 1, 3, 0};
  const terDate date = {2026, 7, 15};
  ASSERT_EQ(engine.LoadTerrain(&settings, &date), 1);

  gfxRecordingGraphicsClass& graphics = host.graphics;
  gfxRecordingCameraClass& camera = graphics.Camera();
  camera.answersFromView = true;
  camera.farDistance = 640.0;
  // East for 1200, then north-east while climbing 500: 50 frames of 50 units.
  hstFlightPathClass path;
  path.Add({1000.0, 1000.0, 300.0});
  path.Add({2200.0, 1000.0, 300.0});
  path.Add({2200.0 + 1200.0 * 0.6, 1000.0 + 1200.0 * 0.8, 800.0});
  hstFlightClass flight(engine, graphics);
  int near = 0, far = 0, objects = 0, batches = 0;
  for (int f = 0; f < 50; ++f) {
    double position[3], heading;
    path.At(50.0 * f, position, &heading);
    const hstFrameStatistics drawn = flight.Frame(position, heading, 640.0f);
    near += drawn.nearPatches;
    far += drawn.farPatches;
    objects += drawn.objects;
    batches += drawn.batches;
  }
  EXPECT_GT(near, 0);
  EXPECT_GT(far, 0);
  EXPECT_GT(objects, 0);
  EXPECT_GT(batches, 0);
  camera.view = {60.0f, 1.5f, 800.0f};
  flight.Map();
  EXPECT_GT(graphics.CallsTo("GFX", 61).size(), 0u);
  const int created = graphics.MeshBuffersCreated();
  engine.CloseTerrain();

  // Every buffer the module asked for was released once.
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
  EXPECT_EQ(static_cast<int>(graphics.CallsTo("GFX", 20).size()), created);
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());

  const std::vector<std::string> expected = ExpectedLines();
  const std::vector<std::string> recorded = Lines();
  if (recorded != expected) {
    std::ofstream out("DemoFlightCalls.recorded.txt");
    for (const std::string& line : recorded) out << line << "\n";
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(recorded.size(), expected.size()) << "the recorded calls are in DemoFlightCalls.recorded.txt";
  for (size_t k = 0; k < recorded.size(); ++k)
    ASSERT_EQ(recorded[k], expected[k]) << "call " << k << "; the recorded calls are in DemoFlightCalls.recorded.txt";
}

}  // namespace
