// The terrain load: operation 12 of the real module (loaded as a host loads it, with the reference
// host's services and its recording graphics service) on a large theater, next to reading every
// file of that theater once into memory, in the same run.
//
//   LoadTerrain        operation 12, then (not timed) operation 13
//   LoadTerrainPlainHeap  the same with a memory service that only calls calloc and free: what
//                      the reference host's accounting costs
//   ReadEveryFileOnce  each file of the theater read whole into a fresh block with one read
//   LoadFieldsOnly     operation 40 on the same field files: the share of the two fields
//
// The theater: benchBigTheater.h.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hstHostClass.h"
#include "hstModuleClass.h"
#include "benchBigTheater.h"
#include "terRecords.h"

namespace {

namespace fs = std::filesystem;
using benchBigTheater::TheTheater;
using benchBigTheater::Theater;
using benchBigTheater::setCount;

// A memory service without accounting, to show what the host's per-owner bookkeeping costs.
class PlainMemory : public memIMemoryManagerClass {
 public:
  void* Allocate(unsigned int size, int, int, const char16_t*) override { return std::calloc(1, size ? size : 1); }
  int Free(void* block) override {
    std::free(block);
    return 1;
  }
  int FreeAll(const char16_t*) override { return 0; }
};

// The module with the theater scanned and selected, for one benchmark (the module has one engine
// per process, so each benchmark loads its own and gives it back): with the reference host's
// memory service, or with the one given.
struct LoadedModule {
  hstHostClass host;
  hstModuleClass module;
  bool ready = false;

  explicit LoadedModule(memIMemoryManagerClass* memory = nullptr) {
    Theater& theater = TheTheater();
    if (memory) host.shell.ProvideService(u"MEM", memory);
    if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(0, host.shell)) return;
    terITerrainEngineClass* engine = module.Engine();
    const std::u16string catalogue = theater.ModulePath(theater.root / "catalogue");
    const std::u16string theaters = theater.ModulePath(theater.root / "theaters");
    engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine->LoadCatalogue();
    ready = engine->SelectTheaterByName(u"BIG") == 1;
  }
  ~LoadedModule() {
    if (module.IsInitialised()) module.Exit();
    module.Unload();
  }
};

// A ring of 20 tiles around the viewer.
const terLoadSettings settings = {2400.0f, 1, 3, 1, 0, 1, 3, 0};
const terDate date = {2026, 7, 1};

void RunLoadTerrain(benchmark::State& state, memIMemoryManagerClass* memory) {
  LoadedModule loaded(memory);
  if (!loaded.ready) {
    state.SkipWithError("the module or the theater did not load");
    return;
  }
  terITerrainEngineClass* engine = loaded.module.Engine();
  for (auto _ : state) {
    if (engine->LoadTerrain(&settings, &date) != 1) {
      state.SkipWithError("operation 12 failed");
      break;
    }
    state.PauseTiming();
    const bool complete = engine->GetTextureCount() == setCount && loaded.host.graphics.LiveTextures() == 3 * setCount;
    engine->CloseTerrain();
    loaded.host.graphics.ClearCalls();
    if (!complete) {
      state.SkipWithError("the texture sets were not all set up");
      break;
    }
    state.ResumeTiming();
  }
}

void LoadTerrain(benchmark::State& state) { RunLoadTerrain(state, nullptr); }

void LoadTerrainPlainHeap(benchmark::State& state) {
  PlainMemory memory;
  RunLoadTerrain(state, &memory);
}

void ReadEveryFileOnce(benchmark::State& state) {
  const Theater& theater = TheTheater();
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    std::vector<void*> blocks;
    const char* failure = nullptr;
    for (const fs::path& path : theater.files) {
      std::FILE* file = std::fopen(path.string().c_str(), "rb");
      if (!file) {
        failure = "a file did not open";
        break;
      }
      std::fseek(file, 0, SEEK_END);
      const long size = std::ftell(file);
      std::fseek(file, 0, SEEK_SET);
      void* block = std::malloc(static_cast<size_t>(size));
      if (!block || std::fread(block, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
        failure = "a file did not read";
      std::fclose(file);
      blocks.push_back(block);
      bytes += size;
    }
    benchmark::DoNotOptimize(blocks.data());
    state.PauseTiming();
    for (void* block : blocks) std::free(block);
    if (failure) {
      state.SkipWithError(failure);
      break;
    }
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void LoadFieldsOnly(benchmark::State& state) {
  LoadedModule loaded;
  if (!loaded.ready) {
    state.SkipWithError("the module or the theater did not load");
    return;
  }
  terITerrainEngineClass* engine = loaded.module.Engine();
  const std::u16string base = TheTheater().ModulePath(TheTheater().root / "theaters" / "Big" / "Big");
  for (auto _ : state) {
    if (engine->LoadTerrainFields(base.c_str()) != 1) {
      state.SkipWithError("operation 40 failed");
      break;
    }
    state.PauseTiming();
    engine->UnloadTerrain();
    state.ResumeTiming();
  }
}

BENCHMARK(LoadTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTerrainPlainHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadEveryFileOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFieldsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
