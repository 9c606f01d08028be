// A full theater load through the real module, as a host runs it: the demo installation that
// `terrain make-demo` writes is scanned and its theater selected, then every iteration loads the
// terrain (engine operation 12: settings files, both fields, textures, materials, height-map
// images, detail grids, the ring and the mesh batches) and closes it again (operation 13). Once
// with the reference host's MEM service, once with a MEM service that only calls calloc/free,
// in the same run, to show what the host's accounting costs on real work.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchDemoInstallation.h"
#include "hstHostClass.h"
#include "hstModuleClass.h"

namespace {

namespace fs = std::filesystem;

using benchDemo::DemoInstallation;
using benchDemo::ModulePath;

// A memory service without accounting.
class PlainMemory : public memIMemoryManagerClass {
 public:
  void* Allocate(unsigned int size, int, int, const char16_t*) override { return std::calloc(1, size ? size : 1); }
  int Free(void* block) override {
    std::free(block);
    return 1;
  }
  int FreeAll(const char16_t*) override { return 0; }
};

void LoadTheater(benchmark::State& state, memIMemoryManagerClass* plain) {
  DemoInstallation& demo = DemoInstallation::Instance();
  if (!demo.made) {
    state.SkipWithError("terrain make-demo failed");
    return;
  }
  hstHostClass host;
  if (plain) host.shell.ProvideService(u"MEM", plain);
  hstModuleClass module;
  if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(0x54455252, host.shell)) {
    state.SkipWithError("the module did not load");
    return;
  }
  terITerrainEngineClass& engine = *module.Engine();
  const std::u16string catalogue = ModulePath(demo.directory / "demo" / "catalogue");
  const std::u16string theaters = ModulePath(demo.directory / "demo" / "theaters");
  engine.SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
  engine.LoadCatalogue();
  // The settings of the tool's commands: full mesh and object detail.
  terLoadSettings settings = {};
  settings.viewDistance = 20000.0f;
  settings.meshLevel = 2;
  settings.objectRadius = 3;
  settings.waterEffectLevel = 2;
  settings.bumpMapping = 1;
  settings.detailLevel = 3;
  const terDate date = {2026, 6, 21};
  if (!engine.SelectTheaterByName(u"Demo")) state.SkipWithError("no demo theater");
  const size_t before = host.memory.Account(u"TER").allocations;
  for (auto _ : state) {
    if (!engine.LoadTerrain(&settings, &date)) {
      state.SkipWithError("the terrain did not load");
      break;
    }
    engine.CloseTerrain();
    state.PauseTiming();
    host.graphics.ClearCalls();
    state.ResumeTiming();
  }
  // The blocks one load takes (counted by the host's service only).
  if (!plain && state.iterations() > 0)
    state.counters["blocks"] = static_cast<double>(host.memory.Account(u"TER").allocations - before) /
                               static_cast<double>(state.iterations());
  module.Exit();
  module.Unload();
}

void BM_TheaterLoad(benchmark::State& state) { LoadTheater(state, nullptr); }
BENCHMARK(BM_TheaterLoad)->Unit(benchmark::kMillisecond);

void BM_TheaterLoad_PlainHeap(benchmark::State& state) {
  PlainMemory memory;
  LoadTheater(state, &memory);
}
BENCHMARK(BM_TheaterLoad_PlainHeap)->Unit(benchmark::kMillisecond);

}  // namespace
