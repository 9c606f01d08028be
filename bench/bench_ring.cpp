// The patch ring at a simulator's view distances: operations 21 and 22 of the real module (loaded
// as a host loads it, with the reference host's recording graphics service, whose camera answers
// from its level view with a 60 degree field of view) over a theater of 256 km by 256 km, in
// level flight at 1500 m and 300 m/s, sixty frames a second. Only the module's time counts (the
// frame's wall time less the time inside the graphics service).
//
// Each benchmark is one row: a tile size, a view distance and the cells along a tile side (L).
// One iteration loads the terrain (not timed), draws the first frame, flies 600 steady frames
// (10 s, 3 km: six tiles of 500 m crossed), turns about by 180 degrees in one frame and flies on
// for 120 frames. Counters:
//
//   patches        the patches of the ring
//   buffers, MB    the graphics service's mesh buffers alive after the flight, and their storage
//   module_MB      the bytes the module holds from the memory service after the flight (the
//                  terrain's fields, textures and tables as well as the ring's blocks)
//   first_ms       the first frame
//   steady_ms      the mean of the steady frames; steady_worst_ms the slowest of them;
//                  steady_calls the calls of a steady frame to the service, its camera and its
//                  buffers, steady_batch_vertices the vertices its batches drew
//   turn_ms        the frame of the turn; after_turn_worst_ms the slowest of the 120 after it
//
// The theater: a 2048 x 2048 height field (cells of 125 m) of rolling hills from 100 m to 1100 m,
// tiles over 8 texture sets (four with detail height maps, one with water), objects on within 3
// tiles, LowDetailMeshThreshold 0.25 (beyond a quarter of the view distance the ring draws at
// low detail).
//
// With TERRAIN_REFERENCE_MODULE set to another build of the module, every row runs for it too.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchBigTheater.h"
#include "hstFlightClass.h"
#include "hstHostClass.h"
#include "hstModuleClass.h"

namespace {

namespace fs = std::filesystem;
using namespace benchBigTheater;

constexpr double theaterSide = 256000.0;
constexpr double ringCellSize = 125.0;
constexpr int ringHeightSize = 2048;
constexpr double flightHeight = 1500.0;
constexpr double speed = 300.0;
constexpr double pi = 3.14159265358979323846;

std::string RollingHills() {
  std::string bytes = FieldHeader(ringHeightSize, ringHeightSize, ringCellSize);
  std::mt19937 generator(21);
  for (int j = 0; j < ringHeightSize; ++j)
    for (int i = 0; i < ringHeightSize; ++i) {
      const double hills = 600.0 + 300.0 * std::sin(i * 0.037) * std::cos(j * 0.053) + 150.0 * std::sin((i + j) * 0.011);
      Put(bytes, static_cast<uint16_t>(hills + (generator() & 31)));
    }
  return bytes;
}

// The big theater's data file with this theater's grid ratio and low-detail threshold.
std::vector<std::string> RingDataFile(int ratio) {
  std::vector<std::string> lines = DataFile();
  for (std::string& line : lines) {
    if (line.rfind("LowDetailMeshThreshold=", 0) == 0) line = "LowDetailMeshThreshold=0.25";
    if (line.rfind("TileToHeightGridRatio=", 0) == 0) line = "TileToHeightGridRatio=" + std::to_string(ratio);
  }
  return lines;
}

// A theater of the given tile size, named "RING", in a directory of this run's own.
struct RingTheater {
  fs::path root;

  explicit RingTheater(double tileSize) {
    root = fs::temp_directory_path() / ("bench_ring_theater." + std::to_string(std::random_device()()));
    const fs::path directory = root / "theaters" / "Ring";
    fs::create_directories(directory / "summer");
    fs::create_directories(root / "catalogue");
    const int tiles = static_cast<int>(theaterSide / tileSize);
    const int ratio = static_cast<int>(tileSize / ringCellSize);
    Write(directory / "Ring.INI", Text({"[Terrain]", "TerrainFullName=Ring Benchmark Theater", "DataFile=RingData.ini",
                                        "[Season001]", "Directory=summer", "StartDate=1", "EndDate=12"}));
    Write(directory / "RingData.ini", Text(RingDataFile(ratio)));
    Write(directory / "Ring.HFD", RollingHills());
    Write(directory / "Ring.TFD", TileField(tiles, tileSize, 22));
    Write(directory / "set0.tga", WaterTarga());
    Write(directory / "detail0.bmp", HeightMapBitmap(0));
    Write(directory / "detail1.bmp", HeightMapBitmap(1));
    for (int set = 0; set < setCount; ++set) Write(directory / ("set" + std::to_string(set) + ".TOD"), ObjectFile(set));
  }
  ~RingTheater() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::u16string ModulePath(const fs::path& path) const {
    char16_t buffer[4096];
    utlModulePath(path.string().c_str(), buffer, 4096);
    return buffer;
  }
};

RingTheater& TheaterOf(double tileSize) {
  static RingTheater large(2000.0), small(500.0);
  return tileSize == 2000.0 ? large : small;
}

struct LoadedModule {
  hstHostClass host;
  hstModuleClass module;
  bool ready = false;

  LoadedModule(const char* modulePath, double tileSize, float viewDistance, int meshLevel) {
    RingTheater& theater = TheaterOf(tileSize);
    if (!module.Load(modulePath) || !module.Initialise(0, host.shell)) return;
    terITerrainEngineClass* engine = module.Engine();
    const std::u16string catalogue = theater.ModulePath(theater.root / "catalogue");
    const std::u16string theaters = theater.ModulePath(theater.root / "theaters");
    engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine->LoadCatalogue();
    if (engine->SelectTheaterByName(u"RING") != 1) return;
    const terLoadSettings settings = {viewDistance, meshLevel, 3, 1, 0, 1, 3, 0};
    const terDate date = {2026, 7, 1};
    if (engine->LoadTerrain(&settings, &date) != 1) return;
    gfxRecordingCameraClass& camera = host.graphics.Camera();
    camera.answersFromView = true;
    camera.farDistance = viewDistance;
    camera.view = {60.0f, 1.0f, viewDistance};
    ready = true;
  }
  ~LoadedModule() {
    if (module.IsInitialised()) {
      module.Engine()->CloseTerrain();
      module.Exit();
    }
    module.Unload();
  }
};

// The live buffers' storage in bytes: 32 per vertex, 2 per index.
double BufferStorage(const gfxRecordingGraphicsClass& graphics) {
  double bytes = 0.0;
  for (int id = 1; id <= graphics.MeshBuffersCreated(); ++id)
    if (const gfxRecordingMeshBufferClass* buffer = graphics.MeshBuffer(id))
      bytes += 32.0 * buffer->VertexCapacity() + 2.0 * buffer->IndexCapacity();
  return bytes;
}

int64_t PatchesOf(double tileSize, float viewDistance) {
  const int R = static_cast<int>(std::floor(viewDistance / tileSize));
  int64_t count = 0;
  for (int i = -R; i <= R; ++i)
    for (int j = -R; j <= R; ++j) count += i * i + j * j <= (R + 1) * (R + 1);
  return count;
}

void Ring(benchmark::State& state, const char* modulePath, double tileSize, float viewDistance, int meshLevel) {
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<LoadedModule>(modulePath, tileSize, viewDistance, meshLevel);
    if (!loaded->ready) {
      state.SkipWithError("the module or the theater did not load");
      return;
    }
    gfxRecordingGraphicsClass& graphics = loaded->host.graphics;
    hstFlightClass flight(*loaded->module.Engine(), graphics);
    // North-east over the middle of the theater.
    const double heading = pi / 4.0;
    const double step = speed / hstFlightClass::framesPerSecond;
    double position[3] = {70000.0, 60000.0, flightHeight};
    double calls = 0.0, batchVertices = 0.0;
    auto fly = [&](double direction) {
      position[0] += step * std::cos(direction);
      position[1] += step * std::sin(direction);
      const hstFrameStatistics frame = flight.Frame(position, direction, viewDistance);
      calls += frame.calls;
      for (const gfxRecordedCall& call : graphics.Calls())
        if (call.slot == 15 && call.arguments.size() == 3) batchVertices += call.arguments[0];
      graphics.ClearCalls();
      return frame.moduleSeconds * 1000.0;
    };
    const double first = flight.Frame(position, heading, viewDistance).moduleSeconds * 1000.0;
    graphics.ClearCalls();
    double steady = 0.0, steadyWorst = 0.0;
    constexpr int steadyFrames = 600;
    for (int f = 0; f < steadyFrames; ++f) {
      const double ms = fly(heading);
      steady += ms;
      steadyWorst = std::max(steadyWorst, ms);
    }
    const double steadyCalls = calls / steadyFrames, steadyVertices = batchVertices / steadyFrames;
    const double turn = fly(heading + pi);
    double afterTurnWorst = 0.0;
    for (int f = 0; f < 120; ++f) afterTurnWorst = std::max(afterTurnWorst, fly(heading + pi));
    state.counters["patches"] = static_cast<double>(PatchesOf(tileSize, viewDistance));
    state.counters["buffers"] = graphics.LiveMeshBuffers();
    state.counters["MB"] = BufferStorage(graphics) / 1.0e6;
    state.counters["module_MB"] = static_cast<double>(loaded->host.memory.Account(u"TER").bytes) / 1.0e6;
    state.counters["first_ms"] = first;
    state.counters["steady_ms"] = steady / steadyFrames;
    state.counters["steady_worst_ms"] = steadyWorst;
    state.counters["steady_calls"] = steadyCalls;
    state.counters["steady_batch_vertices"] = steadyVertices;
    state.counters["turn_ms"] = turn;
    state.counters["after_turn_worst_ms"] = afterTurnWorst;
    loaded.reset();
    state.ResumeTiming();
  }
}

struct Row {
  const char* name;
  double tileSize;
  float viewDistance;
  int meshLevel;
};
constexpr Row rows[] = {{"Tile2km_View80km_L16", 2000.0, 80000.0f, 2},
                        {"Tile2km_View80km_L64", 2000.0, 80000.0f, 4},
                        {"Tile500m_View40km_L16", 500.0, 40000.0f, 2},
                        {"Tile500m_View80km_L16", 500.0, 80000.0f, 2}};

// Every row for this build's module, and again as "Reference/..." for the module that the
// environment variable TERRAIN_REFERENCE_MODULE names (another build of the module, to compare
// in the same run).
const int registered = [] {
  auto add = [](const std::string& prefix, const char* path) {
    for (const Row& row : rows)
      benchmark::RegisterBenchmark((prefix + row.name).c_str(), Ring, path, row.tileSize, row.viewDistance,
                                   row.meshLevel)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  };
  add("Ring/", TERRAIN_MODULE_PATH);
  if (const char* reference = std::getenv("TERRAIN_REFERENCE_MODULE")) add("Reference/", reference);
  return 0;
}();

}  // namespace
