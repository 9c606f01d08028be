// A scripted flight over the demo theater that make-demo writes, through the real module and the
// reference host: the load, 50 frames along a path with a turn and a climb, the map and the close
// make exactly the graphics service calls kept in data/DemoFlightCalls.txt, with the arguments as
// they were at each call; after the close every buffer the module asked for was given back once.
// Every frame draws the vertices kept (as a digest per frame) in data/DemoFlightDraws.txt.
//
// When the module's drawing changes on purpose, the recorded calls are written beside the test
// (DemoFlightCalls.recorded.txt and DemoFlightDraws.recorded.txt in the working directory) to
// replace the expected files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "terDemoTheaterFixture.h"

namespace {

using DemoFlightCallsTest = terDemoTheaterFixture;

// What the flight below drew, frame by frame.
struct DemoFlightDraws {
  int near = 0, batchVertices = 0, objects = 0, batches = 0;
  std::vector<std::string> frames;  // per frame: its draws, the vertices they drew and their digest
};

// FNV-1a over the bytes of a block.
uint64_t Digest(uint64_t digest, const void* bytes, size_t size) {
  for (size_t k = 0; k < size; ++k) digest = (digest ^ static_cast<const unsigned char*>(bytes)[k]) * 1099511628211u;
  return digest;
}

// The draws (patches at a position, objects, batches) since snapshot first, as one line: their
// count, the vertices drawn, and a digest of each draw's slot, kind, counts, vertices and indices.
std::string DescribeDraws(const std::vector<gfxMeshSnapshot>& snapshots, size_t first) {
  uint64_t digest = 14695981039346656037u;
  size_t draws = 0, vertices = 0;
  for (size_t k = first; k < snapshots.size(); ++k) {
    const gfxMeshSnapshot& drawn = snapshots[k];
    if (drawn.slot != 8 && drawn.slot != 15) continue;
    ++draws;
    vertices += drawn.vertices.size() / 8;
    const int32_t fields[5] = {drawn.slot, drawn.header.kind, drawn.header.vertexCount, drawn.header.indexCount,
                               drawn.header.primitiveCount};
    digest = Digest(digest, fields, sizeof(fields));
    digest = Digest(digest, drawn.vertices.data(), drawn.vertices.size() * sizeof(float));
    digest = Digest(digest, drawn.indices.data(), drawn.indices.size() * sizeof(uint16_t));
  }
  char line[96];
  std::snprintf(line, sizeof(line), "%zu draws %zu vertices %016llx", draws, vertices,
                static_cast<unsigned long long>(digest));
  return line;
}

// A ring of 4 tiles of 160 (77 patches), L = 4, object radius 2, objects on, on 15 July: east for
// 1200, then north-east while climbing 500, 50 frames of 50 units.
DemoFlightDraws FlyTheDemoFlight(terITerrainEngineClass& engine, gfxRecordingGraphicsClass& graphics) {
  DemoFlightDraws drawn;
  const terLoadSettings settings = {640.0f, 0, 2, 1, 0, 1, 3, 0};
  const terDate date = {2026, 7, 15};
  EXPECT_EQ(engine.LoadTerrain(&settings, &date), 1);
  gfxRecordingCameraClass& camera = graphics.Camera();
  camera.answersFromView = true;
  camera.farDistance = 640.0;
  hstFlightPathClass path;
  path.Add({1000.0, 1000.0, 300.0});
  path.Add({2200.0, 1000.0, 300.0});
  path.Add({2200.0 + 1200.0 * 0.6, 1000.0 + 1200.0 * 0.8, 800.0});
  hstFlightClass flight(engine, graphics);
  for (int f = 0; f < 50; ++f) {
    double position[3], heading;
    path.At(50.0 * f, position, &heading);
    const size_t firstSnapshot = graphics.MeshSnapshots().size();
    const hstFrameStatistics frame = flight.Frame(position, heading, 640.0f);
    drawn.near += frame.nearPatches;
    drawn.batchVertices += frame.batchVertices;
    drawn.objects += frame.objects;
    drawn.batches += frame.batches;
    drawn.frames.push_back(DescribeDraws(graphics.MeshSnapshots(), firstSnapshot));
  }
  return drawn;
}

TEST_F(DemoFlightCallsTest, AFlightWithATurnAndAClimbDrawsTheExpectedVerticesInEveryFrame) {
  ASSERT_NO_FATAL_FAILURE(SelectDemo());
  host.graphics.keepMeshSnapshots = true;
  const DemoFlightDraws drawn = FlyTheDemoFlight(Engine(), host.graphics);
  Engine().CloseTerrain();
  const std::vector<std::string> expected = ExpectedLines("DemoFlightDraws.txt");
  if (drawn.frames != expected) {
    std::ofstream out("DemoFlightDraws.recorded.txt");
    for (const std::string& line : drawn.frames) out << line << "\n";
  }
  ASSERT_EQ(drawn.frames.size(), expected.size()) << "the frames drawn are in DemoFlightDraws.recorded.txt";
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(drawn.frames[k], expected[k]) << "frame " << k + 1;
}

TEST_F(DemoFlightCallsTest, AFlightWithATurnAndAClimbMakesTheExpectedCallsAndGivesBackEveryBuffer) {
  terITerrainEngineClass& engine = Engine();
  ASSERT_NO_FATAL_FAILURE(SelectDemo());
  gfxRecordingGraphicsClass& graphics = host.graphics;
  gfxRecordingCameraClass& camera = graphics.Camera();
  const DemoFlightDraws drawn = FlyTheDemoFlight(engine, graphics);
  EXPECT_GT(drawn.near, 0);
  EXPECT_GT(drawn.batchVertices, 0);
  EXPECT_GT(drawn.objects, 0);
  EXPECT_GT(drawn.batches, 0);
  camera.view = {60.0f, 1.5f, 800.0f};
  hstFlightClass(engine, graphics).Map();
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
