// The detailed surface of generated terrains of 2048 x 2048 samples at 30 (512 x 512 tiles of 4
// cells, L = 16 detail cells a tile side; rolling hills up to 1.4 km and mountains up to 5.4 km):
// line of sight and intersection next to the plain fixed-step march over the detailed height,
// and the detailed height next to the base height, in the same run.
//
//   LineOfSight, Intersection   the engine's three stages on 100 000 seeded random segments of
//                               1 to 50 km (ground length)
//   MarchLineOfSight,           the same segments: below the highest range (the clip of stage 1),
//   MarchIntersection           every point at the engine's sampling step compared with the
//                               detailed height; no ranges
//   DetailedHeight, BaseHeight  a million seeded random points, and as many along 1024 tracks of
//                               1024 points 1 m apart (as a vehicle asks)
//   BaseHeightCalled            the base height as operation 15 runs it: an out-of-line call
//                               with the terrain check, as the detailed height is called
//
// Before timing, every segment is answered both ways; the counters report the segments whose
// answers differ (line of sight, contact or not, contact more than one step apart).

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"
#include "terDetailImageSource.h"
#include "terHeightFieldClass.h"
#include "terHotSpotImageClass.h"
#include "terNoiseClass.h"
#include "terRecords.h"
#include "terTerrainSurfaceClass.h"
#include "terTileFieldClass.h"
#include "terTileMaterialSource.h"
#include "utlBoxClass.h"
#include "utlModule.h"

namespace {

constexpr int fieldSize = 2048;
constexpr float cellSize = 30.0f;
constexpr int levels = 16;
constexpr int segmentCount = 100000;
constexpr int pointCount = 1 << 20;

// Set 0: noise detail; set 1: a height map of scale 12 (a 32 x 32 picture of smooth bumps).
class BenchMaterials : public terTileMaterialSourceClass {
 public:
  int MaterialCount() const override { return 2; }
  int Material(int index, terTileMaterial* material) const override {
    if (index < 0 || index > 1) return 0;
    *material = index == 0 ? terTileMaterial{-1, 0.0f, 0} : terTileMaterial{0, 12.0f, 0};
    return 1;
  }
  void MarkUsed(int) override {}
};

class BenchImages : public terDetailImageSourceClass {
 public:
  terHotSpotImageClass image;
  BenchImages() {
    image.width = image.height = image.rowSize = 32;
    image.pixels = static_cast<uint8_t*>(MemAlloc(32 * 32));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        image.pixels[y * 32 + x] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.7) * std::cos(y * 0.5));
  }
  int DetailImageCount() const override { return 1; }
  int DetailImageLoaded(int index) const override { return index == 0; }
  int DetailImageSample(int index, float s, float t) const override { return index == 0 ? image.SampleAt(s, t) : -1; }
};

// The host's memory and random number services, bound once for both terrains.
struct BenchServices {
  memMemoryManagerClass memory;
  rndRandomClass random;
  BenchServices() { utlBindServices(u"BEN", &memory, nullptr, &random); }
};

struct Ground {
  terNoiseClass noise;
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  BenchMaterials materials;
  BenchImages* images = nullptr;
  float width = 0.0f;
  std::vector<double> ends;  // a and b of each segment, 6 doubles
  std::vector<double> points;
  std::vector<double> tracks;  // the same number of points along tracks: 1024 of 1024 points 1 m apart

  explicit Ground(float heightScale) {
    static BenchServices services;
    noise.Seed(0);
    images = new BenchImages;
    // As the engine generates a terrain: fractal heights, refined; random tiles of noise detail.
    heights.GenerateFractal(noise, fieldSize, fieldSize, cellSize, heightScale, 1.0f);
    heights.Refine();
    heights.detailScale = 4.0f;
    heights.detailFrequency = 0.5f;
    tiles.GenerateRandomTiles(fieldSize / 4, fieldSize / 4, 4.0f * cellSize);
    // A fifth of the tiles carry the height map instead.
    std::mt19937 layout(3);
    for (int k = 0; k < tiles.width * tiles.depth; ++k)
      if (layout() % 5 == 0) tiles.records[k] = {1, static_cast<uint16_t>(layout() % 4), 2, 0, 0};
    heights.BuildDetail(levels, static_cast<float>(tiles.tileSize), noise, materials, *images);
    tiles.Build(levels, heights.detailScale, heights, materials);
    width = static_cast<float>(fieldSize) * cellSize;
    MakeSegments();
    MakePoints();
  }

  terTerrainSurfaceClass Surface() { return terTerrainSurfaceClass(heights, tiles, width, width); }

  // b anywhere; a 1 to 50 km away in a random direction; each end 2 m to a few hundred metres
  // above the ground, one segment in ten at cruising height.
  void MakeSegments() {
    terTerrainSurfaceClass surface = Surface();
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> along(0.0, width), length(1000.0, 50000.0), angle(0.0, 6.283185307179586);
    std::exponential_distribution<double> clearance(1.0 / 300.0);
    std::uniform_real_distribution<double> cruise(9000.0, 12000.0), pick(0.0, 1.0);
    while (ends.size() < 6u * segmentCount) {
      const double b[2] = {along(generator), along(generator)};
      const double l = length(generator), w = angle(generator);
      const double a[2] = {b[0] + l * std::cos(w), b[1] + l * std::sin(w)};
      if (!surface.Inside(a[0], a[1])) continue;
      const bool high = pick(generator) < 0.1;
      const double az = high ? cruise(generator) : surface.DetailedHeightAt(a[0], a[1]) + 2.0 + clearance(generator);
      const double bz = high ? cruise(generator) : surface.DetailedHeightAt(b[0], b[1]) + 2.0 + clearance(generator);
      const double segment[6] = {a[0], a[1], az, b[0], b[1], bz};
      ends.insert(ends.end(), segment, segment + 6);
    }
  }
  void MakePoints() {
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> along(0.0, width);
    points.resize(2 * pointCount);
    for (double& coordinate : points) coordinate = along(generator);
    std::uniform_real_distribution<double> inner(2000.0, width - 2000.0), angle(0.0, 6.283185307179586);
    while (tracks.size() < points.size()) {
      const double x = inner(generator), y = inner(generator), w = angle(generator);
      for (int k = 0; k < 1024; ++k) {
        tracks.push_back(x + k * std::cos(w));
        tracks.push_back(y + k * std::sin(w));
      }
    }
  }
};

// Rolling hills (0) or mountains (1); each made once, when first used.
Ground& TheGround(int terrain) {
  static Ground* grounds[2] = {};
  if (!grounds[terrain]) grounds[terrain] = new Ground(terrain == 0 ? 0.25f : 1.0f);
  return *grounds[terrain];
}

// --- The plain march ---------------------------------------------------------------------------

int MarchSide(terTerrainSurfaceClass& surface, const double* p) {
  return surface.DetailedHeightAt(p[0], p[1]) < p[2] ? 0 : 1;
}

// From b towards a at the engine's sampling step (t = k dt, dt = step / approximate length);
// 1 with the last point on b's side and the first on the other in previous and found.
int MarchFind(terTerrainSurfaceClass& surface, double step, const double* a, const double* b, int sideB,
              double* previous, double* found) {
  for (int i = 0; i < 3; ++i) previous[i] = found[i] = b[i];
  if (MarchSide(surface, b) != sideB) return 1;
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  double dt = 0.0;
  if (step > 0.0 && !(std::fabs(d[0]) <= step && std::fabs(d[1]) <= step)) {
    const double length = utlApproximateLength(d);
    if (length > step) dt = std::fmax(step / length, 1.0 / 67108864.0);
  }
  for (double k = 1.0; dt > 0.0 && k * dt < 1.0; k += 1.0) {
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = b[i] + d[i] * (k * dt);
    if (MarchSide(surface, p) != sideB) {
      for (int i = 0; i < 3; ++i) found[i] = p[i];
      return 1;
    }
    for (int i = 0; i < 3; ++i) previous[i] = p[i];
  }
  if (MarchSide(surface, a) == sideB) return 0;
  for (int i = 0; i < 3; ++i) found[i] = a[i];
  return 1;
}

int MarchLineOfSight(terTerrainSurfaceClass& surface, const double* a, const double* b) {
  double clippedA[3], clippedB[3];
  switch (surface.tiles.ClipSegment(a, b, clippedA, clippedB)) {
    case 0:
      return 1;
    case 1:
      return 0;
  }
  const int sideB = clippedB[2] != b[2] ? 0 : MarchSide(surface, clippedB);
  double previous[3], found[3];
  return MarchFind(surface, surface.tiles.samplingStep, clippedA, clippedB, sideB, previous, found) ? 0 : 1;
}

// 0 with the contact between the bracketing points (the straight line through their errors).
int MarchIntersection(terTerrainSurfaceClass& surface, const double* a, const double* b, double* contact) {
  double clippedA[3], clippedB[3];
  if (surface.tiles.ClipSegmentToTop(a, b, clippedA, clippedB) != 2) return 1;
  const int sideB = clippedB[2] != b[2] ? 0 : MarchSide(surface, clippedB);
  double q[3], p[3];
  if (!MarchFind(surface, surface.tiles.samplingStep, clippedA, clippedB, sideB, q, p)) return 1;
  const double eq = std::fabs(q[2] - surface.DetailedHeightAt(q[0], q[1]));
  const double ep = std::fabs(p[2] - surface.DetailedHeightAt(p[0], p[1]));
  const double t = eq + ep > 0.0 ? ep / (eq + ep) : 0.0;
  for (int i = 0; i < 3; ++i) contact[i] = p[i] + (q[i] - p[i]) * t;
  return 0;
}

// --- Benchmarks --------------------------------------------------------------------------------

struct Agreement {
  int lineOfSight = 0;
  int contact = 0;
  int contactPlace = 0;
  int clear = 0;
};

const Agreement& Compare(int terrain) {
  static Agreement agreements[2];
  static bool compared[2] = {};
  if (!compared[terrain]) {
    compared[terrain] = true;
    Ground& ground = TheGround(terrain);
    terTerrainSurfaceClass surface = ground.Surface();
    Agreement& result = agreements[terrain];
    for (int n = 0; n < segmentCount; ++n) {
      const double* a = &ground.ends[6 * n];
      const double* b = a + 3;
      const int clear = surface.IsLineOfSightClear(a, b);
      result.clear += clear;
      if (clear != MarchLineOfSight(surface, a, b)) ++result.lineOfSight;
      terHitRecord hit = {};
      double contact[3];
      const int none = surface.IntersectSegment(a, b, &hit);
      const int marchNone = MarchIntersection(surface, a, b, contact);
      if (none != marchNone) ++result.contact;
      else if (!none && std::hypot(hit.point[0] - contact[0], hit.point[1] - contact[1]) > ground.tiles.samplingStep)
        ++result.contactPlace;
    }
  }
  return agreements[terrain];
}

void Report(benchmark::State& state) {
  const Agreement& agreement = Compare(static_cast<int>(state.range(0)));
  state.counters["differ_los"] = agreement.lineOfSight;
  state.counters["differ_contact"] = agreement.contact;
  state.counters["differ_place"] = agreement.contactPlace;
  state.counters["clear"] = agreement.clear;
  state.SetItemsProcessed(state.iterations() * segmentCount);
}

void LineOfSight(benchmark::State& state) {
  Ground& ground = TheGround(static_cast<int>(state.range(0)));
  terTerrainSurfaceClass surface = ground.Surface();
  for (auto _ : state) {
    int clear = 0;
    for (int n = 0; n < segmentCount; ++n) clear += surface.IsLineOfSightClear(&ground.ends[6 * n], &ground.ends[6 * n + 3]);
    benchmark::DoNotOptimize(clear);
  }
  Report(state);
}

void MarchLineOfSight(benchmark::State& state) {
  Ground& ground = TheGround(static_cast<int>(state.range(0)));
  terTerrainSurfaceClass surface = ground.Surface();
  for (auto _ : state) {
    int clear = 0;
    for (int n = 0; n < segmentCount; ++n) clear += MarchLineOfSight(surface, &ground.ends[6 * n], &ground.ends[6 * n + 3]);
    benchmark::DoNotOptimize(clear);
  }
  Report(state);
}

void Intersection(benchmark::State& state) {
  Ground& ground = TheGround(static_cast<int>(state.range(0)));
  terTerrainSurfaceClass surface = ground.Surface();
  for (auto _ : state) {
    double sum = 0.0;
    for (int n = 0; n < segmentCount; ++n) {
      terHitRecord hit = {};
      if (!surface.IntersectSegment(&ground.ends[6 * n], &ground.ends[6 * n + 3], &hit)) sum += hit.point[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  Report(state);
}

void MarchIntersection(benchmark::State& state) {
  Ground& ground = TheGround(static_cast<int>(state.range(0)));
  terTerrainSurfaceClass surface = ground.Surface();
  for (auto _ : state) {
    double sum = 0.0;
    for (int n = 0; n < segmentCount; ++n) {
      double contact[3];
      if (!MarchIntersection(surface, &ground.ends[6 * n], &ground.ends[6 * n + 3], contact)) sum += contact[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  Report(state);
}

template <bool alongTracks>
void DetailedHeight(benchmark::State& state) {
  Ground& ground = TheGround(0);
  terTerrainSurfaceClass surface = ground.Surface();
  const std::vector<double>& points = alongTracks ? ground.tracks : ground.points;
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); i += 2) sum += surface.DetailedHeightAt(points[i], points[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}

template <bool alongTracks>
void BaseHeight(benchmark::State& state) {
  Ground& ground = TheGround(0);
  const terHeightFieldClass& heights = ground.heights;
  const std::vector<double>& points = alongTracks ? ground.tracks : ground.points;
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); i += 2) sum += heights.HeightAt(points[i], points[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}

// Operation 15's body as the module runs it: a call of its own, with the terrain check.
[[gnu::noinline]] float BaseHeightCall(const terTerrainSurfaceClass& surface, const terHeightFieldClass& heights,
                                       double x, double y) {
  return surface.Inside(x, y) ? heights.HeightAt(x, y) : 0.0f;
}

template <bool alongTracks>
void BaseHeightCalled(benchmark::State& state) {
  Ground& ground = TheGround(0);
  const terTerrainSurfaceClass surface = ground.Surface();
  const std::vector<double>& points = alongTracks ? ground.tracks : ground.points;
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); i += 2)
      sum += BaseHeightCall(surface, ground.heights, points[i], points[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * pointCount);
}

BENCHMARK(LineOfSight)->ArgName("mountains")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MarchLineOfSight)->ArgName("mountains")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Intersection)->ArgName("mountains")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MarchIntersection)->ArgName("mountains")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DetailedHeight<false>)->Name("DetailedHeight")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseHeight<false>)->Name("BaseHeight")->Unit(benchmark::kMillisecond);
BENCHMARK(DetailedHeight<true>)->Name("DetailedHeightAlongTracks")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseHeight<true>)->Name("BaseHeightAlongTracks")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseHeightCalled<false>)->Name("BaseHeightCalled")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseHeightCalled<true>)->Name("BaseHeightCalledAlongTracks")->Unit(benchmark::kMillisecond);

}  // namespace
