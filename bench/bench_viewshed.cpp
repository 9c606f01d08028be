// The viewshed over a generated 512 x 512 field (cells of 30, the engine's generator at height
// scale 0.2), from an observer 100 above its middle, target height 1, every cell within range: the
// sweep of toolComputeViewshed next to operation 34 asked for every cell, on every core and in
// one thread, in the same run, in process (no process start, no load). The whole commands next to
// gdal_viewshed's: bench/viewshed/compare.py.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "hstHostClass.h"
#include "hstModuleClass.h"
#include "toolViewshed.h"

namespace {

struct GeneratedField {
  hstHostClass host;
  hstModuleClass module;
  terITerrainEngineClass* engine = nullptr;

  GeneratedField() {
    if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(0, host.shell)) return;
    engine = module.Engine();
    if (!engine->GenerateTerrain(512 * 30.0f, 512 * 30.0f, 30.0f, 0.2f, 1.0f)) engine = nullptr;
  }
  ~GeneratedField() {
    if (module.IsInitialised()) module.Exit();
    module.Unload();
  }
};

void RunViewshed(benchmark::State& state, bool perCell, int threads) {
  GeneratedField field;
  if (!field.engine) {
    state.SkipWithError("the module did not load or generate");
    return;
  }
  toolViewshedRequest request;
  request.observer[0] = 256 * 30.0;
  request.observer[1] = 256 * 30.0;
  request.observer[2] = field.engine->GetDetailedHeight(request.observer[0], request.observer[1]) + 1000.0;
  request.radius = 1.0e6;
  request.targetHeight = 1.0;
  request.samplingStep = toolLineOfSightStep(30.0, false);
  request.groundMayHaveDetail = false;  // generated fields have none
  request.perCell = perCell;
  request.threads = threads;
  toolViewshed result;
  std::string problem;
  for (auto _ : state) {
    if (!toolComputeViewshed(*field.engine, request, &result, &problem)) {
      state.SkipWithError(problem.c_str());
      return;
    }
    benchmark::DoNotOptimize(result.cells.data());
  }
  state.counters["cells"] = static_cast<double>(result.cellsInRange);
  state.counters["visible"] = static_cast<double>(result.visibleCells);
  state.counters["asked"] = static_cast<double>(result.askedCells);
}

void Sweep(benchmark::State& state) { RunViewshed(state, false, 0); }
void SweepOneThread(benchmark::State& state) { RunViewshed(state, false, 1); }
void PerCell(benchmark::State& state) { RunViewshed(state, true, 0); }
void PerCellOneThread(benchmark::State& state) { RunViewshed(state, true, 1); }

}  // namespace

BENCHMARK(Sweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerCell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SweepOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerCellOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
