// Frames of a steady flight: operations 21 and 22 of the real module (loaded as a host loads it,
// with the reference host's recording graphics service, whose camera answers from its level
// view) over the large theater of benchBigTheater.h, at 300 units a second and 60 frames a
// second, with a view distance of 20 tiles (2400), L = 16, object radius 3 and objects on; next
// to filling the same vertices and indices once, in the same run.
//
//   Frame           one frame (operation 21, then 22) of the flight; counters: worst frame,
//                   the share of the frame spent in the module (outside the graphics service),
//                   the calls, the patches drawn near, the vertices and indices drawn
//   FillOnce        writing the vertices and indices a frame drew (the mean counts of Frame)
//                   into a buffer once, as plain stores: the bare cost of the data a frame moves

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "benchBigTheater.h"
#include "hstFlightClass.h"
#include "hstHostClass.h"
#include "hstModuleClass.h"

namespace {

using benchBigTheater::TheTheater;

constexpr float viewDistance = 2400.0f;
constexpr double speed = 300.0;

struct FlyingModule {
  hstHostClass host;
  hstModuleClass module;
  bool ready = false;

  FlyingModule() {
    benchBigTheater::Theater& theater = TheTheater();
    if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(0, host.shell)) return;
    terITerrainEngineClass* engine = module.Engine();
    const std::u16string catalogue = theater.ModulePath(theater.root / "catalogue");
    const std::u16string theaters = theater.ModulePath(theater.root / "theaters");
    engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine->LoadCatalogue();
    if (engine->SelectTheaterByName(u"BIG") != 1) return;
    // L = 2^(2 + 2) = 16.
    const terLoadSettings settings = {viewDistance, 2, 3, 1, 0, 1, 3, 0};
    const terDate date = {2026, 7, 1};
    if (engine->LoadTerrain(&settings, &date) != 1) return;
    gfxRecordingCameraClass& camera = host.graphics.Camera();
    camera.answersFromView = true;
    camera.farDistance = viewDistance;
    ready = true;
  }
  ~FlyingModule() {
    if (module.IsInitialised()) {
      module.Engine()->CloseTerrain();
      module.Exit();
    }
    module.Unload();
  }
};

FlyingModule& Module() {
  static FlyingModule flying;
  return flying;
}

// The mean vertices and indices a frame drew through its batches, from the last Frame run.
double meanVertices = 0.0, meanIndices = 0.0;

void Frame(benchmark::State& state) {
  FlyingModule& flying = Module();
  if (!flying.ready) {
    state.SkipWithError("the module or the theater did not load");
    return;
  }
  gfxRecordingGraphicsClass& graphics = flying.host.graphics;
  hstFlightClass flight(*flying.module.Engine(), graphics);
  // Across the terrain to the north-east, over the middle: 5 units a frame.
  hstFlightPathClass path;
  path.Add({15000.0, 12000.0, 350.0});
  path.Add({45000.0, 42000.0, 350.0});
  const double step = speed / hstFlightClass::framesPerSecond;
  double position[3], heading;
  // The first frame at the start builds the whole ring; the flight's frames after it are steady.
  path.At(0.0, position, &heading);
  flight.Frame(position, heading, viewDistance);
  graphics.ClearCalls();

  int64_t frames = 0;
  int64_t worstFrame = 0, slowFrames = 0;
  double worst = 0.0, frameSeconds = 0.0, moduleSeconds = 0.0;
  double calls = 0.0, nearPatches = 0.0, vertices = 0.0, indices = 0.0;
  for (auto _ : state) {
    path.At(step * static_cast<double>(++frames), position, &heading);
    const hstFrameStatistics drawn = flight.Frame(position, heading, viewDistance);
    state.PauseTiming();
    if (drawn.frameSeconds > worst) worstFrame = frames;
    worst = std::max(worst, drawn.frameSeconds);
    slowFrames += drawn.frameSeconds > 0.004;
    frameSeconds += drawn.frameSeconds;
    moduleSeconds += drawn.moduleSeconds;
    calls += drawn.calls;
    nearPatches += drawn.nearPatches;
    for (const gfxRecordedCall& call : graphics.Calls()) {
      if (call.slot != 15 || call.arguments.size() != 3) continue;
      vertices += call.arguments[0];
      indices += call.arguments[1];
    }
    graphics.ClearCalls();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(frames);
  state.counters["frame_ms"] = frameSeconds / n * 1000.0;
  state.counters["worst_ms"] = worst * 1000.0;
  state.counters["worst_frame"] = static_cast<double>(worstFrame);
  state.counters["frames_over_4ms"] = static_cast<double>(slowFrames);
  state.counters["module_share"] = frameSeconds > 0.0 ? moduleSeconds / frameSeconds : 0.0;
  state.counters["module_ms"] = moduleSeconds / n * 1000.0;
  state.counters["calls"] = calls / n;
  state.counters["near"] = nearPatches / n;
  state.counters["vertices"] = vertices / n;
  state.counters["indices"] = indices / n;
  meanVertices = vertices / n;
  meanIndices = indices / n;
}

void FillOnce(benchmark::State& state) {
  const size_t vertexCount = static_cast<size_t>(meanVertices);
  const size_t indexCount = static_cast<size_t>(meanIndices);
  if (vertexCount == 0) {
    state.SkipWithError("run Frame first");
    return;
  }
  std::vector<float> vertices(vertexCount * 8);
  std::vector<uint16_t> indices(indexCount);
  float seed = 0.0f;
  for (auto _ : state) {
    seed += 1.0f;
    for (size_t v = 0; v < vertexCount; ++v) {
      float* vertex = &vertices[v * 8];
      vertex[0] = seed + static_cast<float>(v);
      vertex[1] = seed;
      vertex[2] = 1.0f;
      vertex[3] = 0.0f;
      vertex[4] = 0.0f;
      vertex[5] = 1.0f;
      vertex[6] = 0.5f;
      vertex[7] = 0.5f;
    }
    for (size_t k = 0; k < indexCount; ++k) indices[k] = static_cast<uint16_t>(k + static_cast<size_t>(seed));
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices"] = static_cast<double>(vertexCount);
  state.counters["indices"] = static_cast<double>(indexCount);
}

BENCHMARK(Frame)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(FillOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
