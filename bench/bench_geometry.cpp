// Terrain fields: the height query and the height field load, each next to the plainest code that
// does the same work, in the same run.
//
//   HeightAt            the height structure's interpolated height at a million points
//   PlainInterpolation  the same two-triangle interpolation as a bare loop over the same samples
//   LoadHeightField     the height field file reader on a 4096 x 4096 field (32 MiB)
//   ReadOneBlock        the same file read whole into a fresh block in one read

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fmgFileManagerClass.h"
#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"
#include "terHeightFieldClass.h"
#include "terHeightFieldFile.h"
#include "utlModule.h"
#include "utlPlatform.h"

namespace {

constexpr int fieldSize = 4096;
constexpr float cellSize = 30.0f;
constexpr int pointCount = 1 << 20;

struct BenchServices {
  memMemoryManagerClass memory;
  fmgFileManagerClass files;
  rndRandomClass random;
  BenchServices() { utlBindServices(u"BEN", &memory, &files, &random); }
};

BenchServices& Services() {
  static BenchServices services;
  return services;
}

std::vector<uint16_t>& Samples() {
  static std::vector<uint16_t> samples = [] {
    std::vector<uint16_t> s(static_cast<size_t>(fieldSize) * fieldSize);
    std::mt19937 generator(5);
    for (uint16_t& value : s) value = static_cast<uint16_t>(generator() & 0x3FFF);
    return s;
  }();
  return samples;
}

// Points spread over the whole field, the same for both height benchmarks.
std::vector<double>& Points() {
  static std::vector<double> points = [] {
    std::vector<double> p(2 * pointCount);
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> along(0.0, fieldSize * cellSize);
    for (double& coordinate : p) coordinate = along(generator);
    return p;
  }();
  return points;
}

terHeightFieldClass& Field() {
  static terHeightFieldClass* field = [] {
    Services();
    auto* f = new terHeightFieldClass;
    f->CreateFromSamples(fieldSize, fieldSize, cellSize, 0.0f, Samples().data());
    return f;
  }();
  return *field;
}

void HeightAt(benchmark::State& state) {
  const terHeightFieldClass& field = Field();
  const std::vector<double>& points = Points();
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); i += 2) sum += field.HeightAt(points[i], points[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}

// The interpolation on its own: cell, fractions, first/last row check, lower or upper triangle.
inline float PlainHeight(const uint16_t* samples, int width, int depth, double inverse, double x, double y) {
  const double gx = x * inverse, gy = y * inverse;
  const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
  const float fx = static_cast<float>(gx - ix), fy = static_cast<float>(gy - iy);
  if (iy < 1 || iy >= depth - 1) return 0.0f;
  const uint16_t* corner = samples + iy * width + ix;
  const int h00 = corner[0], h10 = corner[1], h01 = corner[width], h11 = corner[width + 1];
  if (fx < 1.0f - fy) return h00 - ((h00 - h10) * fx + (h00 - h01) * fy);
  return h11 - ((h01 - h11) * (fx - 1.0f) + (h10 - h11) * (fy - 1.0f));
}

void PlainInterpolation(benchmark::State& state) {
  const uint16_t* samples = Field().samples;  // the same block the height structure reads
  const std::vector<double>& points = Points();
  const double inverse = 1.0 / cellSize;
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); i += 2)
      sum += PlainHeight(samples, fieldSize, fieldSize, inverse, points[i], points[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}

const std::string& FieldFile() {
  static std::string path = [] {
    const std::string base = (std::filesystem::temp_directory_path() / "bench_geometry_field").string();
    std::ofstream out(base + ".HFD", std::ios::binary);
    const int size[2] = {fieldSize, fieldSize};
    const double spacing = cellSize;
    out.write(reinterpret_cast<const char*>(size), sizeof(size));
    out.write(reinterpret_cast<const char*>(&spacing), sizeof(spacing));
    out.write(reinterpret_cast<const char*>(Samples().data()), static_cast<std::streamsize>(Samples().size() * 2));
    return base;
  }();
  return path;
}

void LoadHeightField(benchmark::State& state) {
  Services();
  char16_t base[4096];
  utlModulePath(FieldFile().c_str(), base, 4096);
  terHeightFieldClass field;
  for (auto _ : state) {
    if (!terReadHeightField(field, base, nullptr, nullptr)) state.SkipWithError("the field did not load");
    benchmark::DoNotOptimize(field.samples);
    state.PauseTiming();
    field.Reset();  // every load starts from an empty field, as the peer starts without a block
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (16 + 2LL * fieldSize * fieldSize));
}

void ReadOneBlock(benchmark::State& state) {
  const std::string path = FieldFile() + ".HFD";
  const size_t bytes = 16 + 2ULL * fieldSize * fieldSize;
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    void* block = std::malloc(bytes);
    if (!file || !block || std::fread(block, 1, bytes, file) != bytes) state.SkipWithError("the file did not read");
    if (file) std::fclose(file);
    benchmark::DoNotOptimize(block);
    state.PauseTiming();
    std::free(block);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(HeightAt)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainInterpolation)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOneBlock)->Unit(benchmark::kMillisecond);

}  // namespace
