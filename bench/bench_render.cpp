// Render mesh batches: the appends of one terrain pass over a ring of view distance 20 tiles
// (R = 20, low-detail radius M = 10, object radius N = 3), every patch visible: the full-detail
// patches outside the near ones (L = 16: 289 vertices, 1536 indices each) and the low-detail
// patches beyond M (25 vertices, 96 indices), spread over four terrain materials, with the
// budgets of the demo theater (16384 vertices, 49152 indices, held to 32767). Each patch has its
// own source buffer, as each ring slot has.
//
//   BatchesRecording    AppendToBatch for every patch, then FlushAll, through the reference
//                       host's recording graphics service (every call kept with its arguments;
//                       the calls are cleared after each frame, inside the timing)
//   BatchesBareService  the same through a graphics service whose buffers only hold their
//                       storage: the module's own share of the frame
//   PlainCopy           the same vertices and indices copied once (memcpy) into one block of
//                       the budgets per batch, started again when full: the bare cost of moving
//                       the bytes, without moving positions, rebasing indices, locks or draws

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gfxRecordingGraphicsClass.h"
#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"
#include "terMeshVertex.h"
#include "terRenderMeshSetClass.h"
#include "utlGraphicsService.h"
#include "utlModule.h"

namespace {

constexpr int ringRadius = 20;
constexpr int lowDetailRadius = 10;
constexpr int objectRadius = 3;
constexpr int levels = 16;
constexpr int materials = 4;
constexpr float tileSize = 200.0f;
constexpr int vertexBudget = 16384;
constexpr int indexBudget = 49152;

// A mesh buffer that only holds its header and storage, and a service that hands them out.
class BareMeshBuffer : public gfxIMeshBufferClass {
 public:
  BareMeshBuffer(int vertexCount, int indexCount)
      : vertices_(static_cast<size_t>(vertexCount) * 8), indices_(static_cast<size_t>(indexCount)) {
    header_.vertices = vertices_.data();
    header_.indices = indices_.data();
  }
  int Lock(terMeshHeader** header) override {
    *header = &header_;
    return 1;
  }
  int Commit() override { return 1; }
  int SetObjectMode(float, int, int) override { return 1; }
  int EndObjectFill() override { return 1; }
  int BeginBatch(const float*) override { return 1; }
  int DrawAt(const float*) override { return 1; }
  int DrawBatch() override {
    drawnVertices += header_.vertexCount;
    return 1;
  }
  int CommitObjects(const float*) override { return 1; }
  long drawnVertices = 0;

 private:
  std::vector<float> vertices_;
  std::vector<uint16_t> indices_;
  terMeshHeader header_ = {};
};

class BareGraphics : public gfxIGraphicsClass {
 public:
  int EndTextureLoading() override { return 1; }
  int AddTexturePath(const char16_t*) override { return 1; }
  int SetTextureDirectory(const char16_t*) override { return 1; }
  gfxIMeshBufferClass* CreateMeshBuffer(int vertexCount, int indexCount, int) override {
    buffers.push_back(std::make_unique<BareMeshBuffer>(vertexCount, indexCount));
    return buffers.back().get();
  }
  int ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) override {
    *buffer = nullptr;
    return 1;
  }
  gfxICameraClass* GetCamera() override { return nullptr; }
  int LoadTexture(const char16_t*, int, int, int) override { return -1; }
  int ReleaseTexture(int) override { return 1; }
  int ReadMaterial(gfxMaterialRecord*, cfgConfigFileClass*, const char16_t*) override { return 0; }
  int LoadEffect(gfxMaterialRecord*) override { return 0; }
  int BeginMapMaterial(int) override { return 1; }
  int EndMapMaterial() override { return 1; }
  int SetMapTexture(int, int, int, int) override { return 1; }
  int SetMapState(int) override { return 1; }
  int SetMapMode(int) override { return 1; }
  int DrawMapQuad(int, const float*) override { return 1; }
  int GetCapabilityLevel() override { return 10; }
  std::vector<std::unique_ptr<BareMeshBuffer>> buffers;
};

struct Patch {
  gfxIMeshBufferClass* source;
  int material;
  int level;
  float offset[3];
};

// A grid of n cells over a tile, as the ring fills its slot meshes.
void FillGrid(gfxIMeshBufferClass* buffer, int n, void* material) {
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  auto* vertex = static_cast<terMeshVertex*>(header->vertices);
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      vertex[a * (n + 1) + b] = {{a * tileSize / n, b * tileSize / n, 100.0f}, {0.0f, 0.0f, 1.0f},
                                 static_cast<float>(a) / n, static_cast<float>(b) / n};
  int k = 0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      const int c = a * (n + 1) + b;
      const int corners[6] = {c, c + n + 1, c + 1, c + 1, c + n + 1, c + n + 2};
      for (int corner : corners) header->indices[k++] = static_cast<uint16_t>(corner);
    }
  header->vertexCount = static_cast<int16_t>((n + 1) * (n + 1));
  header->indexCount = static_cast<int16_t>(6 * n * n);
  header->primitiveCount = static_cast<int16_t>(2 * n * n);
  header->material = material;
}

// The patches one terrain pass appends, with their sources made by the service.
std::vector<Patch> MakeRing(gfxIGraphicsClass& graphics) {
  static int materialRecords[materials];
  std::vector<Patch> patches;
  const int limit = (ringRadius + 1) * (ringRadius + 1);
  for (int i = -ringRadius; i <= ringRadius; ++i)
    for (int j = -ringRadius; j <= ringRadius; ++j) {
      const int square = i * i + j * j;
      if (square > limit) continue;
      const bool near = std::abs(i) <= objectRadius && std::abs(j) <= objectRadius &&
                        square <= (objectRadius + 1) * (objectRadius + 1);
      if (near) continue;  // drawn by the near pass
      const bool far = std::abs(i) > lowDetailRadius || std::abs(j) > lowDetailRadius ||
                       square > (lowDetailRadius + 1) * (lowDetailRadius + 1);
      const int n = far ? 4 : levels;
      const int material = (i + 2 * j + 1000) % materials;
      gfxIMeshBufferClass* source = graphics.CreateMeshBuffer((n + 1) * (n + 1), 6 * n * n, 1);
      FillGrid(source, n, &materialRecords[material]);
      patches.push_back({source, material, far ? terLowDetailLevel : 0, {i * tileSize, j * tileSize, far ? -2.0f : 0.0f}});
    }
  return patches;
}

struct BenchServices {
  memMemoryManagerClass memory;
  rndRandomClass random;
  BenchServices() { utlBindServices(u"BEN", &memory, nullptr, &random); }
};

void Services() { static BenchServices services; }

void CountPatches(benchmark::State& state, const std::vector<Patch>& patches) {
  long vertices = 0;
  for (const Patch& patch : patches) vertices += patch.level == terLowDetailLevel ? 25 : (levels + 1) * (levels + 1);
  state.counters["patches"] = static_cast<double>(patches.size());
  state.counters["vertices"] = static_cast<double>(vertices);
}

template <class Graphics>
void RunBatches(benchmark::State& state, Graphics& graphics, void (*afterFrame)(Graphics&)) {
  Services();
  terGraphicsService = &graphics;
  const std::vector<Patch> patches = MakeRing(graphics);
  terRenderMeshSetClass set;
  set.Build(materials, vertexBudget, indexBudget);
  const float ringOffset[3] = {-37.5f, -12.25f, -1500.0f};
  for (auto _ : state) {
    set.SetOffset(ringOffset);
    for (const Patch& patch : patches) set.AppendToBatch(patch.material, patch.source, patch.level, patch.offset);
    set.FlushAll();
    afterFrame(graphics);
  }
  CountPatches(state, patches);
  set.Clear();
  terGraphicsService = nullptr;
}

void BatchesRecording(benchmark::State& state) {
  gfxRecordingGraphicsClass graphics;
  RunBatches<gfxRecordingGraphicsClass>(state, graphics, [](gfxRecordingGraphicsClass& g) { g.ClearCalls(); });
}

void BatchesBareService(benchmark::State& state) {
  BareGraphics graphics;
  RunBatches<BareGraphics>(state, graphics, [](BareGraphics&) {});
}

void PlainCopy(benchmark::State& state) {
  BareGraphics graphics;
  const std::vector<Patch> patches = MakeRing(graphics);
  // One block of the budgets per batch, started again when the next patch would not fit.
  constexpr int heldIndexBudget = indexBudget > 32767 ? 32767 : indexBudget;
  std::vector<std::vector<terMeshVertex>> vertices(materials * 2, std::vector<terMeshVertex>(vertexBudget));
  std::vector<std::vector<uint16_t>> indices(materials * 2, std::vector<uint16_t>(heldIndexBudget));
  std::vector<int> vertexCounts(materials * 2), indexCounts(materials * 2);
  for (auto _ : state) {
    for (const Patch& patch : patches) {
      terMeshHeader* from = nullptr;
      patch.source->Lock(&from);
      const int batch = patch.material * 2 + (patch.level == terLowDetailLevel);
      if (vertexCounts[batch] + from->vertexCount > vertexBudget ||
          indexCounts[batch] + from->indexCount > heldIndexBudget)
        vertexCounts[batch] = indexCounts[batch] = 0;
      std::memcpy(vertices[batch].data() + vertexCounts[batch], from->vertices,
                  static_cast<size_t>(from->vertexCount) * sizeof(terMeshVertex));
      std::memcpy(indices[batch].data() + indexCounts[batch], from->indices,
                  static_cast<size_t>(from->indexCount) * sizeof(uint16_t));
      vertexCounts[batch] += from->vertexCount;
      indexCounts[batch] += from->indexCount;
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  CountPatches(state, patches);
}

BENCHMARK(BatchesRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchesBareService)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
