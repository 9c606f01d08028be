// Properties of the detailed surface over a rough field with noise detail and steep height-map
// detail: line of sight and intersection agree, contacts lie on the segment and on the ground,
// a clear line of sight has no ground above it between its tested points, and the normal is the
// frame's third row.

#include <cmath>
#include <random>

#include "terGroundFixture.h"
#include "utlBoxClass.h"

namespace {

constexpr int samplesPerSide = 129;  // 32 x 32 tiles of 4 cells of 30
constexpr float cell = 30.0f;
constexpr int levels = 16;

class terSurfacePropertyTest : public terGroundFixture {
 protected:
  std::mt19937 generator{20260611};

  void SetUp() override {
    terGroundFixture::SetUp();
    std::mt19937 roughness(7);
    std::uniform_int_distribution<int> jitter(0, 40);
    MakeHeights(
        samplesPerSide, samplesPerSide, cell,
        [&](int i, int j) {
          return static_cast<int>(2000 + 800 * std::sin(i / 9.0) * std::cos(j / 7.0) + 300 * std::sin(i / 3.1 + j / 4.3)) +
                 jitter(roughness);
        },
        6.0f, 0.37f);
    // Set 0 carries noise, set 1 a steep height map (any pixel next to any), set 2 a mild one.
    std::mt19937 pixels(11);
    std::uniform_int_distribution<int> anyPixel(0, 255);
    images.Add(16, 16, [&](int, int) { return anyPixel(pixels); });
    images.Add(8, 8, [](int x, int y) { return 64 + 8 * x + 4 * y; });
    materials.materials = {{-1, 0.0f, 0}, {0, 40.0f, 0}, {1, 12.0f, 1}};
    std::mt19937 layout(5);
    std::uniform_int_distribution<int> kind(0, 19), turn(0, 3);
    MakeTiles(32, 32, 4 * cell, [&](int, int) {
      const int k = kind(layout);
      const uint16_t orientation = static_cast<uint16_t>(turn(layout));
      if (k < 8) return terTileRecord{0, orientation, 1, 0, 0};
      if (k < 14) return terTileRecord{1, orientation, 2, 0, 0};
      if (k < 17) return terTileRecord{2, orientation, 2, 0, 0};
      return terTileRecord{0, orientation, 0, 0, 0};
    });
    BuildGround(levels);
  }

  double Step() const { return tiles.samplingStep; }
  double Tolerance() const { return 0.01 * Step(); }

  // A point inside the terrain at a height above the detailed ground there.
  void PointAbove(terTerrainSurfaceClass& surface, double* p) {
    std::uniform_real_distribution<double> along(0.0, width - 0.001);
    std::exponential_distribution<double> clearance(1.0 / 60.0);
    p[0] = along(generator);
    p[1] = along(generator);
    p[2] = surface.DetailedHeightAt(p[0], p[1]) + 0.05 + clearance(generator);
  }
  // b, then a within reach of it (a few tiles to the whole terrain).
  void Segment(terTerrainSurfaceClass& surface, double* a, double* b) {
    PointAbove(surface, b);
    std::uniform_real_distribution<double> reach(0.0, 1.0);
    do {
      const double scale = reach(generator) < 0.5 ? 600.0 : width;
      std::uniform_real_distribution<double> offset(-scale, scale);
      a[0] = b[0] + offset(generator);
      a[1] = b[1] + offset(generator);
    } while (!surface.Inside(a[0], a[1]));
    std::exponential_distribution<double> clearance(1.0 / 60.0);
    a[2] = surface.DetailedHeightAt(a[0], a[1]) + 0.05 + clearance(generator);
  }

  // The ground distance between two points stage 3 tests on the segment from b to a.
  double TestedSpacing(const double* a, const double* b) const {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Step() * std::sqrt(d[0] * d[0] + d[1] * d[1]) / utlApproximateLength(d);
  }

  // Where the ground stands above the segment by more than the tolerance at points an eighth of
  // the sampling step apart (ground distance), from b up to the parameter `until`: the deepest
  // such place, 0 when there is none, and the widest stretch (ground distance) over which the
  // ground stands above the segment at all around such a place.
  struct terDip {
    double depth = 0.0;
    double width = 0.0;
  };
  terDip GroundAbove(terTerrainSurfaceClass& surface, const double* a, const double* b, double until) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double ground = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const double fine = Step() / 8.0;
    const int64_t count = static_cast<int64_t>(ground * until / fine) + 1;
    auto above = [&](int64_t k) {
      const double t = until * static_cast<double>(k) / static_cast<double>(count);
      return surface.DetailedHeightAt(b[0] + d[0] * t, b[1] + d[1] * t) - (b[2] + d[2] * t);
    };
    terDip dip;
    for (int64_t k = 0; k <= count; ++k) {
      const double depth = above(k);
      if (depth <= Tolerance()) continue;
      int64_t first = k, last = k;
      while (first > 0 && above(first - 1) > 0.0) --first;
      while (last < count && above(last + 1) > 0.0) ++last;
      dip.depth = std::fmax(dip.depth, depth);
      dip.width = std::fmax(dip.width, (last - first + 2) * ground * until / static_cast<double>(count));
      k = last;
    }
    return dip;
  }

  // 1 when the contact lies on a wall of the ground: the detailed height jumps past its height
  // within a thousandth of a unit along the segment.
  int OnAWall(terTerrainSurfaceClass& surface, const double* contact, const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const double e = 1e-3 / length;
    const float before = surface.DetailedHeightAt(contact[0] - d[0] * e, contact[1] - d[1] * e);
    const float after = surface.DetailedHeightAt(contact[0] + d[0] * e, contact[1] + d[1] * e);
    const double low = std::fmin(before, after), high = std::fmax(before, after);
    return high - low > 2.0 * Tolerance() && low - Tolerance() <= contact[2] && contact[2] <= high + Tolerance();
  }
};

TEST_F(terSurfacePropertyTest, LineOfSightAndIntersectionAgreeAndContactsLieOnTheGround) {
  terTerrainSurfaceClass surface = Surface();
  int clearCount = 0, contactCount = 0, wallCount = 0, missedCount = 0;
  for (int n = 0; n < 1500; ++n) {
    double a[3], b[3];
    Segment(surface, a, b);
    const int clear = surface.IsLineOfSightClear(a, b);
    terHitRecord hit = {};
    const int noContact = surface.IntersectSegment(a, b, &hit);
    ASSERT_EQ(clear, noContact) << "segment " << n;
    ASSERT_EQ(hit.noContact, noContact) << "segment " << n;
    // Stage 3 tests points one sampling step apart: ground standing above the segment between
    // two of them is seen when it is wider than the step, and may be missed when narrower.
    const double spacing = TestedSpacing(a, b);
    double until = 1.0;
    if (!clear) {
      ++contactCount;
      // On the segment: the point's parameter from b along the ground, and its height there.
      const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      const double ground = d[0] * d[0] + d[1] * d[1];
      const double t = ((hit.point[0] - b[0]) * d[0] + (hit.point[1] - b[1]) * d[1]) / ground;
      ASSERT_GE(t, -1e-12) << "segment " << n;
      ASSERT_LE(t, 1.0 + 1e-12) << "segment " << n;
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(hit.point[i], b[i] + d[i] * t, 1e-6 * (1.0 + std::fabs(d[i])));
      // On the ground, or on a wall where the detail of two tiles meets.
      const double error = std::fabs(hit.point[2] - surface.DetailedHeightAt(hit.point[0], hit.point[1]));
      if (error > Tolerance()) {
        ASSERT_TRUE(OnAWall(surface, hit.point, a, b)) << "segment " << n << ": " << error << " off the ground";
        ++wallCount;
      }
      // The contact nearest b: before it (short of the last fine step) no ground above the segment.
      until = t - Step() / 8.0 / std::sqrt(ground);
    } else {
      ++clearCount;
    }
    if (until <= 0.0) continue;
    const terDip dip = GroundAbove(surface, a, b, until);
    if (dip.depth > 0.0) {
      ++missedCount;
      ASSERT_LT(dip.width, spacing + Step() / 4.0) << "segment " << n << ": " << dip.depth << " deep";
    }
  }
  // Both kinds of answers were seen; what the sampling misses is rare.
  EXPECT_GT(clearCount, 300);
  EXPECT_GT(contactCount, 300);
  EXPECT_LT(missedCount, 15);
  RecordProperty("walls", wallCount);
  RecordProperty("missed", missedCount);
}

// The march skips tested points whose side is certain (by a range, by the samples, or by how fast
// the ground can rise); it must answer exactly as the plain march that compares every tested
// point t = k dt with the detailed height, and find its contact between the same two points.
TEST_F(terSurfacePropertyTest, StageThreeAnswersAsThePlainMarch) {
  terTerrainSurfaceClass surface = Surface();
  surface.walkBaseCells = 0;  // the march on every tile (the walk's own test is terBaseCellWalkTest)
  auto side = [&](const double* p) { return surface.DetailedHeightAt(p[0], p[1]) < p[2] ? 0 : 1; };
  // The march from b: 1 with the parameters of the last point on b's side and the first beyond.
  auto march = [&](const double* a, const double* b, double* before, double* beyond) {
    const int sideB = side(b);
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    *before = *beyond = 0.0;
    double dt = 0.0;
    if (!(std::fabs(d[0]) <= Step() && std::fabs(d[1]) <= Step()) && utlApproximateLength(d) > Step())
      dt = Step() / utlApproximateLength(d);
    for (double k = 1.0; dt > 0.0 && k * dt < 1.0; k += 1.0) {
      const double p[3] = {b[0] + d[0] * (k * dt), b[1] + d[1] * (k * dt), b[2] + d[2] * (k * dt)};
      if (side(p) != sideB) {
        *beyond = k * dt;
        return 1;
      }
      *before = k * dt;
    }
    *beyond = 1.0;
    return side(a) != sideB ? 1 : 0;
  };
  std::uniform_real_distribution<double> lean(-0.02, 0.02);
  int crossings = 0;
  for (int n = 0; n < 3000; ++n) {
    double a[3], b[3];
    Segment(surface, a, b);
    // Half of them lean into the ground, so that both ends may lie on either side.
    if (n % 2) a[2] -= 40.0 + 600.0 * std::fabs(lean(generator));
    double before, beyond;
    const int crosses = march(a, b, &before, &beyond);
    crossings += crosses;
    ASSERT_EQ(surface.SegmentClear(a, b), crosses ? 0 : 1) << "segment " << n;
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    ASSERT_EQ(surface.SegmentHit(a, b, &hit), crosses ? 0 : 1) << "segment " << n;
    if (!crosses) {
      ASSERT_EQ(hit.noContact, 7);
      continue;
    }
    // The contact's parameter from b lies between the two points of the march.
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double ground = d[0] * d[0] + d[1] * d[1];
    const double t = ground > 0.0 ? ((hit.point[0] - b[0]) * d[0] + (hit.point[1] - b[1]) * d[1]) / ground : before;
    ASSERT_GE(t, before - 1e-9) << "segment " << n;
    ASSERT_LE(t, beyond + 1e-9) << "segment " << n;
  }
  EXPECT_GT(crossings, 1000);
  EXPECT_LT(crossings, 2900);
}

TEST_F(terSurfacePropertyTest, TheNormalIsTheThirdRowOfTheFrameEverywhere) {
  terTerrainSurfaceClass surface = Surface();
  std::uniform_real_distribution<double> along(0.0, width);
  for (int n = 0; n < 20000; ++n) {
    const double x = along(generator), y = along(generator);
    float normal[3], frame[9];
    surface.DetailedNormalAt(x, y, normal);
    surface.DetailedFrameAt(x, y, frame);
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(normal[i], frame[6 + i], 4e-6f) << x << ", " << y;
    // The frame is orthonormal.
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) {
        const float dot = frame[3 * r] * frame[3 * s] + frame[3 * r + 1] * frame[3 * s + 1] + frame[3 * r + 2] * frame[3 * s + 2];
        ASSERT_NEAR(dot, r == s ? 1.0f : 0.0f, 1e-5f);
      }
  }
}

TEST_F(terSurfacePropertyTest, TheRangesBoundTheDetailedSurface) {
  terTerrainSurfaceClass surface = Surface();
  std::uniform_real_distribution<double> along(0.0, width);
  for (int n = 0; n < 200000; ++n) {
    const double x = along(generator), y = along(generator);
    float highest, lowest;
    ASSERT_EQ(tiles.RangeAround(x, y, &highest, &lowest), 1);
    const float height = surface.DetailedHeightAt(x, y);
    ASSERT_LE(height, highest) << x << ", " << y;
    ASSERT_GE(height, lowest) << x << ", " << y;
    ASSERT_LE(height, tiles.surfaceHighest);
    ASSERT_GE(height, tiles.surfaceLowest);
  }
}

}  // namespace
