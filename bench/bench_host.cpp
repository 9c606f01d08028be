// The reference host's recording graphics service giving back the buffers of a patch ring, in
// the order the ring made them (its release walks the slots in order): N buffers created, then
// all released. The peer is the same work on a vector searched and erased from, as the service
// kept its buffers before: its time per buffer grows with N, the service's stays flat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gfxRecordingGraphicsClass.h"

namespace {

void BM_RecordingServiceReleasesARing(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<gfxIMeshBufferClass*> buffers(static_cast<size_t>(count));
  for (auto _ : state) {
    gfxRecordingGraphicsClass graphics;
    for (gfxIMeshBufferClass*& buffer : buffers) buffer = graphics.CreateMeshBuffer(0, 0, 1);
    for (gfxIMeshBufferClass*& buffer : buffers) graphics.ReleaseMeshBuffer(&buffer);
    benchmark::DoNotOptimize(graphics.LiveMeshBuffers());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordingServiceReleasesARing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peer: owned buffers in a vector, each release a linear search and an erase.
void BM_VectorSearchAndEraseReleasesARing(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<int>> owned;
    std::vector<int*> handed;
    for (int k = 0; k < count; ++k) {
      owned.push_back(std::make_unique<int>(k));
      handed.push_back(owned.back().get());
    }
    for (int* buffer : handed) {
      auto found = std::find_if(owned.begin(), owned.end(), [&](const auto& kept) { return kept.get() == buffer; });
      owned.erase(found);
    }
    benchmark::DoNotOptimize(owned.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VectorSearchAndEraseReleasesARing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
