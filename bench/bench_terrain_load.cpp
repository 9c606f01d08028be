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
// The theater, made at start-up in a temporary directory: a 2048 x 2048 height field (spacing 30),
// 512 x 512 tiles of 120 over 8 texture sets (one with a 256 x 256 water image of 32 bits, four
// with one of two 256 x 256 height-map images), 125 tile objects per set (100 solid, 25 alpha,
// boxes of 24 vertices and 12 triangles): 1000 objects in all.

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
#include "terRecords.h"
#include "utlPlatform.h"

namespace {

namespace fs = std::filesystem;

constexpr int heightSize = 2048;
constexpr double cellSize = 30.0;
constexpr int tileCount = 512;
constexpr double tileSize = 120.0;
constexpr int setCount = 8;
constexpr int solidPerSet = 100;
constexpr int alphaPerSet = 25;
constexpr int imageSize = 256;

template <class Value>
void Put(std::string& bytes, const Value& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof(Value));
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines joined by CR LF.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string FieldHeader(int columns, int rows, double spacing) {
  std::string bytes;
  Put(bytes, columns);
  Put(bytes, rows);
  Put(bytes, spacing);
  return bytes;
}

std::string HeightField() {
  std::string bytes = FieldHeader(heightSize, heightSize, cellSize);
  std::mt19937 generator(11);
  for (int j = 0; j < heightSize; ++j)
    for (int i = 0; i < heightSize; ++i) Put(bytes, static_cast<uint16_t>(2000 + (i + j) % 500 + (generator() & 63)));
  return bytes;
}

std::string TileField() {
  std::string bytes = FieldHeader(tileCount, tileCount, tileSize);
  std::mt19937 generator(12);
  for (int k = 0; k < tileCount * tileCount; ++k) {
    const uint16_t material = static_cast<uint16_t>(generator() % setCount);
    const terTileRecord tile = {material, static_cast<uint16_t>(generator() & 3),
                                static_cast<uint16_t>(material >= 2 && material <= 5 ? 2 : 1), 0, 0};
    Put(bytes, tile);
  }
  return bytes;
}

// A box of 24 vertices (four per face) and 12 triangles.
void PutBox(std::string& bytes, int32_t probability, int32_t extraFlag, float seed) {
  Put(bytes, probability);
  Put(bytes, int32_t{24});
  Put(bytes, int32_t{36});
  Put(bytes, int32_t{12});
  for (int v = 0; v < 24; ++v) {
    const float vertex[8] = {seed + (v & 1), static_cast<float>((v >> 1) & 1), static_cast<float>(v >> 2), 0, 0, 1,
                             static_cast<float>(v & 1), static_cast<float>((v >> 1) & 1)};
    for (float value : vertex) Put(bytes, value);
  }
  for (int face = 0; face < 6; ++face) {
    const uint16_t first = static_cast<uint16_t>(face * 4);
    const uint16_t indices[6] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                 static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 1),
                                 static_cast<uint16_t>(first + 3)};
    for (uint16_t index : indices) Put(bytes, index);
  }
  Put(bytes, extraFlag);
  if (extraFlag) {
    Put(bytes, int32_t{0});
    bytes.append(288, '\x5A');
  }
  for (int i = 0; i < 7; ++i) Put(bytes, seed * 0.5f + static_cast<float>(i));
  Put(bytes, int32_t{1});
  Put(bytes, int32_t{2});
}

std::string ObjectFile(int set) {
  std::string bytes;
  Put(bytes, int32_t{solidPerSet});
  Put(bytes, int32_t{alphaPerSet});
  for (int i = 0; i < solidPerSet + alphaPerSet; ++i) PutBox(bytes, 30 + i % 70, i % 10 == 0 ? 1 : 0, set + i * 0.01f);
  return bytes;
}

std::string WaterTarga() {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(imageSize & 0xFF);
  bytes[13] = static_cast<char>(imageSize >> 8);
  bytes[14] = static_cast<char>(imageSize & 0xFF);
  bytes[15] = static_cast<char>(imageSize >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;
  for (int p = 0; p < imageSize * imageSize; ++p) {
    Put(bytes, uint8_t{120});
    Put(bytes, uint8_t{80});
    Put(bytes, uint8_t{30});
    Put(bytes, static_cast<uint8_t>(p % 7 == 0 ? 0 : 255));
  }
  return bytes;
}

std::string HeightMapBitmap(int seed) {
  const uint32_t pixelStart = 14 + 40 + 1024;
  std::string bytes;
  Put(bytes, uint16_t{0x4D42});
  Put(bytes, static_cast<uint32_t>(pixelStart + imageSize * imageSize));
  Put(bytes, uint32_t{0});
  Put(bytes, pixelStart);
  const uint32_t info[10] = {40, imageSize, imageSize, 1 | (8u << 16), 0, imageSize * imageSize, 2835, 2835, 0, 0};
  for (uint32_t value : info) Put(bytes, value);
  for (int i = 0; i < 256; ++i) Put(bytes, static_cast<uint32_t>(i * 0x010101));
  for (int p = 0; p < imageSize * imageSize; ++p) Put(bytes, static_cast<uint8_t>((p * 7 + seed) & 0xFF));
  return bytes;
}

std::vector<std::string> DataFile() {
  std::vector<std::string> lines = {
      "[TerrainMesh]", "LowDetailMeshThreshold=0.5", "TileToHeightGridRatio=4", "RenderMeshVertexCount=16000",
      "RenderMeshIndexCount=24000", "SolidObjectVertexCount=8000", "SolidObjectIndexCount=12000",
      "AlphaObjectVertexCount=4000", "AlphaObjectIndexCount=6000", "[HeightOffset]", "LowDetailMesh=-2",
      "BumpAmount=0.4", "[HeightField]", "DetailScale=6", "DetailFrequency=0.3",
      "[NormalTextureMaterial]", "EffectShaderName=terNormal.fx", "NumTextureStages=1", "LightEnabled=TRUE",
      "[WaterTextureMaterial]", "EffectShaderName=terWater.fx", "SpecularEnabled=TRUE", "SpecularPower=12",
      "[SolidObjectTextureMaterial]", "NumTextureStages=1", "[AlphaObjectTextureMaterial]", "NumTextureStages=1",
      "BlendOp=BLEND_SRC_ALPHA", "[BackgroundMaterial]", "NumTextureStages=1"};
  for (int set = 0; set < setCount; ++set) {
    char section[32];
    std::snprintf(section, sizeof(section), "[Texture%03d]", set + 1);
    lines.push_back(section);
    lines.push_back("Filename=set" + std::to_string(set) + ".tga");
    lines.push_back("MipMapLevels=6");
    lines.push_back("Color=0.3,0.4,0.2");
    if (set == 0) lines.push_back("HasWater=1");
    if (set >= 2 && set <= 5) {
      lines.push_back("HeightMap=detail" + std::to_string(set % 2) + ".bmp");
      lines.push_back("HeightMapScale=8");
    }
    lines.push_back("SolidObjectTexture=solid" + std::to_string(set) + ".tga");
    lines.push_back("AlphaObjectTexture=alpha" + std::to_string(set) + ".tga");
  }
  return lines;
}

struct Theater {
  fs::path root;
  std::vector<fs::path> files;  // every file the load reads

  Theater() {
    // A directory of this run's own: runs of other builds on the machine make and remove theirs.
    root = fs::temp_directory_path() / ("bench_terrain_load." + std::to_string(std::random_device()()));
    fs::remove_all(root);
    const fs::path directory = root / "theaters" / "Big";
    fs::create_directories(directory / "summer");
    fs::create_directories(root / "catalogue");
    auto add = [&](const std::string& name, const std::string& bytes) {
      Write(directory / name, bytes);
      files.push_back(directory / name);
    };
    add("Big.INI", Text({"[Terrain]", "TerrainFullName=Big Benchmark Theater", "DataFile=BigData.ini",
                         "[Season001]", "Directory=summer", "StartDate=1", "EndDate=12"}));
    add("BigData.ini", Text(DataFile()));
    add("Big.HFD", HeightField());
    add("Big.TFD", TileField());
    add("set0.tga", WaterTarga());
    add("detail0.bmp", HeightMapBitmap(0));
    add("detail1.bmp", HeightMapBitmap(1));
    for (int set = 0; set < setCount; ++set) add("set" + std::to_string(set) + ".TOD", ObjectFile(set));
  }
  ~Theater() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::u16string ModulePath(const fs::path& path) const {
    char16_t buffer[4096];
    utlModulePath(path.string().c_str(), buffer, 4096);
    return buffer;
  }
};

Theater& TheTheater() {
  static Theater theater;
  return theater;
}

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
