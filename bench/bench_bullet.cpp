// Short and long rays against Bullet's height-field ray test, on the same field in the same run:
// generated terrains of 2048 x 2048 samples at 30 (rolling hills up to 1.4 km and mountains up to
// 5.4 km, 512 x 512 tiles of 4 cells, L = 16, no detail), for the engine its surface in process,
// for Bullet (Debian's libbullet-dev) a btHeightfieldTerrainShape of the same samples in a
// btCollisionWorld, whose cells it splits along the same diagonal.
//
//   EngineIntersect, BulletIntersect   the contact nearest b of 100 000 seeded random segments:
//                                      the engine's operation 33 body, Bullet's rayTest from b
//                                      towards a with the closest hit
//   EngineLineOfSight                  the engine's operation 34 body on the same segments
//
// Arguments: the terrain (0 hills, 1 mountains) and the segments' ground length (short: 10 to
// 200 m, long: 1 to 50 km). b anywhere inside (away from the first and last rows, where the
// engine's base is 0); each end 2 m to a few hundred metres above the ground. Before timing both
// answer every segment; the counters give the share of segments on which they disagree (contact
// or not) and of those with contacts more than a sampling step apart.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"
#include "terHeightFieldClass.h"
#include "terNoiseClass.h"
#include "terRecords.h"
#include "terTerrainSurfaceClass.h"
#include "terTileFieldClass.h"
#include "terTileMaterialSource.h"
#include "utlModule.h"

namespace {

constexpr int fieldSize = 2048;
constexpr float cellSize = 30.0f;
constexpr int levels = 16;
constexpr int segmentCount = 100000;

class NoMaterials : public terTileMaterialSourceClass {
 public:
  int MaterialCount() const override { return 1; }
  int Material(int index, terTileMaterial* material) const override {
    if (index != 0) return 0;
    *material = terTileMaterial{-1, 0.0f, 0};
    return 1;
  }
  void MarkUsed(int) override {}
};

struct BenchServices {
  memMemoryManagerClass memory;
  rndRandomClass random;
  BenchServices() { utlBindServices(u"BEN", &memory, nullptr, &random); }
};

// The engine's field and Bullet's copy of it.
struct Ground {
  terNoiseClass noise;
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  NoMaterials materials;
  float width = 0.0f;
  std::vector<float> bulletHeights;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  std::unique_ptr<btHeightfieldTerrainShape> shape;
  btCollisionObject object;

  explicit Ground(float heightScale) {
    static BenchServices services;
    noise.Seed(0);
    heights.GenerateFractal(noise, fieldSize, fieldSize, cellSize, heightScale, 1.0f);
    heights.Refine();
    heights.detailScale = 0.0f;
    tiles.GenerateRandomTiles(fieldSize / 4, fieldSize / 4, 4.0f * cellSize);
    tiles.Build(levels, 0.0f, heights, materials);
    width = static_cast<float>(fieldSize) * cellSize;
    MakeBulletField();
  }

  terTerrainSurfaceClass Surface() { return terTerrainSurfaceClass(heights, tiles, width, width); }

  // The samples as the engine's base answers them at the sample points (its first and last rows
  // are 0), x along the rows, y across them, z up; the shape centred on the grid as Bullet
  // places it.
  void MakeBulletField() {
    bulletHeights.resize(static_cast<size_t>(fieldSize) * fieldSize);
    float lowest = 0.0f, highest = 0.0f;
    for (int j = 0; j < fieldSize; ++j)
      for (int i = 0; i < fieldSize; ++i) {
        const float h = heights.HeightInCell(i, j, 0.0f, 0.0f);
        bulletHeights[static_cast<size_t>(j) * fieldSize + i] = h;
        lowest = std::fmin(lowest, h);
        highest = std::fmax(highest, h);
      }
    shape = std::make_unique<btHeightfieldTerrainShape>(fieldSize, fieldSize, bulletHeights.data(), lowest, highest, 2,
                                                        false);
    shape->setLocalScaling(btVector3(cellSize, cellSize, 1.0f));
    btTransform place;
    place.setIdentity();
    const float middle = (fieldSize - 1) * cellSize * 0.5f;
    place.setOrigin(btVector3(middle, middle, (lowest + highest) * 0.5f));
    object.setCollisionShape(shape.get());
    object.setWorldTransform(place);
    world.addCollisionObject(&object);
    world.updateAabbs();
  }

  // Bullet's contact nearest b: 1 with the point, or 0 when the ray meets nothing.
  int BulletContact(const double* a, const double* b, double* contact) {
    const btVector3 from(static_cast<btScalar>(b[0]), static_cast<btScalar>(b[1]), static_cast<btScalar>(b[2]));
    const btVector3 to(static_cast<btScalar>(a[0]), static_cast<btScalar>(a[1]), static_cast<btScalar>(a[2]));
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    world.rayTest(from, to, result);
    if (!result.hasHit()) return 0;
    for (int i = 0; i < 3; ++i) contact[i] = result.m_hitPointWorld[i];
    return 1;
  }
};

// Rolling hills (0) or mountains (1); each made once, when first used.
Ground& TheGround(int terrain) {
  static Ground* grounds[2] = {};
  if (!grounds[terrain]) grounds[terrain] = new Ground(terrain == 0 ? 0.25f : 1.0f);
  return *grounds[terrain];
}

// The segments of one terrain and length: a and b of each, 6 doubles.
const std::vector<double>& Segments(int terrain, bool longRays) {
  static std::vector<double> made[2][2];
  std::vector<double>& ends = made[terrain][longRays];
  if (!ends.empty()) return ends;
  Ground& ground = TheGround(terrain);
  terTerrainSurfaceClass surface = ground.Surface();
  std::mt19937 generator(longRays ? 17 : 23);
  const double margin = 4.0 * cellSize;
  std::uniform_real_distribution<double> along(margin, ground.width - margin), angle(0.0, 6.283185307179586);
  std::uniform_real_distribution<double> length(longRays ? 1000.0 : 10.0, longRays ? 50000.0 : 200.0);
  std::exponential_distribution<double> clearance(longRays ? 1.0 / 300.0 : 1.0 / 30.0);
  while (ends.size() < 6u * segmentCount) {
    const double b[2] = {along(generator), along(generator)};
    const double l = length(generator), w = angle(generator);
    const double a[2] = {b[0] + l * std::cos(w), b[1] + l * std::sin(w)};
    if (!(a[0] > margin && a[0] < ground.width - margin && a[1] > margin && a[1] < ground.width - margin)) continue;
    const double az = surface.DetailedHeightAt(a[0], a[1]) + 2.0 + clearance(generator);
    const double bz = surface.DetailedHeightAt(b[0], b[1]) + 2.0 + clearance(generator);
    const double segment[6] = {a[0], a[1], az, b[0], b[1], bz};
    ends.insert(ends.end(), segment, segment + 6);
  }
  return ends;
}

struct Agreement {
  int contact = 0;       // contact for one and not the other
  int contactPlace = 0;  // both, more than a sampling step apart
  int contacts = 0;      // the engine's
};

const Agreement& Compare(int terrain, bool longRays) {
  static Agreement agreements[2][2];
  static bool compared[2][2] = {};
  Agreement& result = agreements[terrain][longRays];
  if (compared[terrain][longRays]) return result;
  compared[terrain][longRays] = true;
  Ground& ground = TheGround(terrain);
  terTerrainSurfaceClass surface = ground.Surface();
  const std::vector<double>& ends = Segments(terrain, longRays);
  for (int n = 0; n < segmentCount; ++n) {
    const double* a = &ends[6 * n];
    const double* b = a + 3;
    terHitRecord hit = {};
    const int engineContact = surface.IntersectSegment(a, b, &hit) == 0;
    double contact[3];
    const int bulletContact = ground.BulletContact(a, b, contact);
    result.contacts += engineContact;
    if (engineContact != bulletContact)
      ++result.contact;
    else if (engineContact &&
             std::hypot(hit.point[0] - contact[0], hit.point[1] - contact[1]) > ground.tiles.samplingStep)
      ++result.contactPlace;
  }
  return result;
}

void Report(benchmark::State& state, int terrain, bool longRays) {
  const Agreement& agreement = Compare(terrain, longRays);
  state.counters["disagree_%"] = 100.0 * agreement.contact / segmentCount;
  state.counters["apart_%"] = 100.0 * agreement.contactPlace / segmentCount;
  state.counters["contacts_%"] = 100.0 * agreement.contacts / segmentCount;
  state.SetItemsProcessed(state.iterations() * segmentCount);
}

// Times answerAll(ground, ends) over the segments of the benchmark's terrain and length, which
// the counters compare between the engine and Bullet first.
template <typename AnswerAll>
void TimeSegments(benchmark::State& state, const AnswerAll& answerAll) {
  const int terrain = static_cast<int>(state.range(0));
  const bool longRays = state.range(1) != 0;
  Ground& ground = TheGround(terrain);
  const std::vector<double>& ends = Segments(terrain, longRays);
  Compare(terrain, longRays);
  for (auto _ : state) benchmark::DoNotOptimize(answerAll(ground, ends));
  Report(state, terrain, longRays);
}

void EngineIntersect(benchmark::State& state) {
  TimeSegments(state, [](Ground& ground, const std::vector<double>& ends) {
    terTerrainSurfaceClass surface = ground.Surface();
    double sum = 0.0;
    for (int n = 0; n < segmentCount; ++n) {
      terHitRecord hit = {};
      if (surface.IntersectSegment(&ends[6 * n], &ends[6 * n + 3], &hit) == 0) sum += hit.point[2];
    }
    return sum;
  });
}

void EngineLineOfSight(benchmark::State& state) {
  TimeSegments(state, [](Ground& ground, const std::vector<double>& ends) {
    terTerrainSurfaceClass surface = ground.Surface();
    int clear = 0;
    for (int n = 0; n < segmentCount; ++n) clear += surface.IsLineOfSightClear(&ends[6 * n], &ends[6 * n + 3]);
    return clear;
  });
}

void BulletIntersect(benchmark::State& state) {
  TimeSegments(state, [](Ground& ground, const std::vector<double>& ends) {
    double sum = 0.0;
    for (int n = 0; n < segmentCount; ++n) {
      double contact[3];
      if (ground.BulletContact(&ends[6 * n], &ends[6 * n + 3], contact)) sum += contact[2];
    }
    return sum;
  });
}

void Arguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"mountains", "long"});
  for (int longRays : {0, 1})
    for (int terrain : {0, 1}) benchmark->Args({terrain, longRays});
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(EngineIntersect)->Apply(Arguments);
BENCHMARK(BulletIntersect)->Apply(Arguments);
BENCHMARK(EngineLineOfSight)->Apply(Arguments);

}  // namespace
