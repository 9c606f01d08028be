// A scripted flight over the demo theater that make-demo writes, through the real module and the
// reference host: the load, 50 frames along a path with a turn and a climb, the map and the close
// make exactly the graphics service calls kept in data/DemoFlightCalls.txt, with the arguments as
// they were at each call; after the close every buffer the module asked for was given back once.
//
// When the module's drawing changes on purpose, the recorded calls are written beside the test
// (DemoFlightCalls.recorded.txt in the working directory) to replace the expected file.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "terDemoTheaterFixture.h"

namespace {

using DemoFlightCallsTest = terDemoTheaterFixture;

TEST_F(DemoFlightCallsTest, AFlightWithATurnAndAClimbMakesTheExpectedCallsAndGivesBackEveryBuffer) {
  terITerrainEngineClass& engine = Engine();
  ASSERT_NO_FATAL_FAILURE(SelectDemo());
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

  const std::vector<std::string> expected = ExpectedLines("DemoFlightCalls.txt");
  const std::vector<std::string> recorded = RecordedLines();
  if (recorded != expected) {
    std::ofstream out("DemoFlightCalls.recorded.txt");
    for (const std::string& line : recorded) out << line << "\n";
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(recorded.size(), expected.size()) << "the recorded calls are in DemoFlightCalls.recorded.txt";
  for (size_t k = 0; k < recorded.size(); ++k)
    ASSERT_EQ(recorded[k], expected[k]) << "call " << k << "; the recorded calls are in DemoFlightCalls.recorded.txt";
}

// Flights along each edge and through each corner of the terrain and outside it, with a ring of
// radius 1 (whose object radius 2 reaches past the ring) and of radius 3, objects on: every draw
// lies over the terrain, and under the sanitizers nothing is read outside a block.
TEST_F(DemoFlightCallsTest, FlightsAlongTheEdgesAndOutsideDrawOnlyOverTheTerrain) {
  terITerrainEngineClass& engine = Engine();
  ASSERT_NO_FATAL_FAILURE(SelectDemo());
  const double e = 10240.0, t = 160.0;
  const std::vector<std::vector<hstFlightPoint>> paths = {
      {{0.0, 0.0, 200.0}, {e, 0.0, 200.0}},            // the south edge
      {{e - 1.0, 0.0, 200.0}, {e - 1.0, e, 300.0}},    // the east edge
      {{e, e - 1.0, 200.0}, {0.0, e - 1.0, 200.0}},    // the north edge
      {{0.0, e, 200.0}, {0.0, 0.0, 900.0}},            // the west edge, climbing
      {{-3 * t, -3 * t, 200.0}, {3 * t, 3 * t, 200.0}},              // through the corners
      {{e + 3 * t, -3 * t, 200.0}, {e - 3 * t, 3 * t, 200.0}},
      {{e + 3 * t, e + 3 * t, 200.0}, {e - 3 * t, e - 3 * t, 200.0}},
      {{-3 * t, e + 3 * t, 200.0}, {3 * t, e - 3 * t, 200.0}},
      {{-2 * t, e / 2, 200.0}, {-2 * t, e / 4, 200.0}},             // outside, along an edge
      {{-1.0e6, -1.0e6, 200.0}, {-1.0e6, 1.0e6, 200.0}},            // far outside
  };
  gfxRecordingGraphicsClass& graphics = host.graphics;
  gfxRecordingCameraClass& camera = graphics.Camera();
  for (const float viewDistance : {200.0f, 500.0f}) {
    const terLoadSettings settings = {viewDistance, 2, 3, 2, 0, 1, 3, 0};
    const terDate date = {2026, 1, 15};
    ASSERT_EQ(engine.LoadTerrain(&settings, &date), 1);
    hstFlightClass flight(engine, graphics);
    for (const bool fromView : {false, true}) {
      camera.answersFromView = fromView;
      camera.farDistance = viewDistance;
      for (const auto& points : paths) {
        hstFlightPathClass path;
        for (const hstFlightPoint& point : points) path.Add(point);
        const double length = path.Length();
        for (int f = 0; f <= 40; ++f) {
          double position[3], heading;
          path.At(length * f / 40.0, position, &heading);
          graphics.ClearCalls();
          flight.Frame(position, heading, viewDistance);
          // Every patch drawn at a position lies over a tile of the terrain.
          for (const gfxRecordedCall& call : graphics.Calls()) {
            if (call.slot != 8 || call.object.rfind("mesh ", 0) != 0) continue;
            const double x = position[0] + call.arguments[0], y = position[1] + call.arguments[1];
            EXPECT_TRUE(x > -1.0 && x < e + 1.0 && y > -1.0 && y < e + 1.0) << x << "," << y;
          }
        }
      }
      flight.Map();
    }
    engine.CloseTerrain();
    EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
    EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
  }
}

}  // namespace
