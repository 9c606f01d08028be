// Line of sight and intersection: the clip against the extremes of the ranges, the walk over the
// tile edges, the approximate length, the march from b, the contact, the engine operations' own
// handling of their ends, and hostile segments.

#include <cmath>
#include <limits>

#include "terGroundFixture.h"
#include "utlBoxClass.h"

namespace {

struct terSegment {
  double a[3];
  double b[3];
};

// 8 x 8 tiles of 50 over 41 x 41 samples at 10, flat at 120; every range then set by hand to
// (150, 100) unless a case says otherwise.
class terSegmentStagesTest : public terGroundFixture {
 protected:
  void SetUp() override {
    terGroundFixture::SetUp();
    MakeHeights(41, 41, 10.0f, [](int, int) { return 120; });
    MakeTiles(8, 8, 50.0f, [](int, int) { return terTileRecord{0, 0, 0, 0, 0}; });
    materials.materials = {{-1, 0.0f, 0}};
    BuildGround(4);
    SetRanges(150.0f, 100.0f);
  }
  void SetRanges(float highest, float lowest) {
    for (int k = 0; k < 64; ++k) SetRange(k % 8, k / 8, highest, lowest);
    tiles.surfaceHighest = highest;
    tiles.surfaceLowest = lowest;
  }
  void SetRange(int column, int row, float highest, float lowest) {
    tiles.ranges[2 * (row * 8 + column)] = highest;
    tiles.ranges[2 * (row * 8 + column) + 1] = lowest;
  }
};

TEST_F(terSegmentStagesTest, TheClipCutsTheSegmentDownToThePartBelowTheHighestRange) {
  tiles.surfaceHighest = 200.0f;
  tiles.surfaceLowest = 50.0f;
  const struct {
    const char* what;
    terSegment s;
    int clip, clipToTop;
    double a[3], b[3];  // the clipped ends when the result is 2
  } cases[] = {
      {"both ends exactly at the highest", {{10, 10, 200}, {300, 20, 200}}, 0, 0, {}, {}},
      {"an end 1 below the lowest", {{10, 10, 49}, {300, 20, 1000}}, 1, 2, {10, 10, 49}, {300, 20, 1000}},
      {"a above, b below, one column", {{60, 70, 210}, {60, 70, 190}}, 2, 2, {60, 70, 200}, {60, 70, 190}},
      {"b above: b is cut", {{0, 0, 150}, {100, 40, 250}}, 2, 2, {0, 0, 150}, {50, 20, 200}},
      {"both below the highest", {{5, 6, 70}, {7, 8, 80}}, 2, 2, {5, 6, 70}, {7, 8, 80}},
  };
  for (const auto& c : cases) {
    double a[3], b[3];
    EXPECT_EQ(tiles.ClipSegment(c.s.a, c.s.b, a, b), c.clip) << c.what;
    if (c.clip == 2)
      for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(a[i], c.a[i]) << c.what;
        EXPECT_DOUBLE_EQ(b[i], c.b[i]) << c.what;
      }
    EXPECT_EQ(tiles.ClipSegmentToTop(c.s.a, c.s.b, a, b), c.clipToTop) << c.what;
    if (c.clipToTop == 2) {
      for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a[i], c.a[i]) << c.what;
    }
  }
  // Without ranges nothing is decided and nothing cut.
  tiles.ReleaseRanges();
  const terSegment high = {{10, 10, 5000}, {300, 20, 6000}};
  double a[3], b[3];
  EXPECT_EQ(tiles.ClipSegment(high.a, high.b, a, b), 2);
  EXPECT_EQ(a[2], 5000.0);
  EXPECT_EQ(b[2], 6000.0);
  EXPECT_EQ(tiles.ClassifySegment(high.a, high.b), 2);
}

TEST_F(terSegmentStagesTest, TheEndsAndTheTileEdgesBetweenThemClassifyTheSegment) {
  const struct {
    const char* what;
    terSegment s;
    int result;
  } cases[] = {
      {"one tile, both above its highest", {{10, 10, 160}, {40, 30, 170}}, 0},
      {"one tile, both below its lowest", {{10, 10, 90}, {40, 30, 95}}, 0},
      {"one tile, an end within its range", {{10, 10, 120}, {40, 30, 170}}, 2},
      {"an end above, the other below", {{10, 10, 160}, {390, 30, 90}}, 1},
      {"an end exactly at the highest counts as above", {{10, 10, 150}, {390, 300, 160}}, 0},
      {"along a row above every tile", {{110, 160, 160}, {260, 160, 160}}, 0},
      {"across the terrain's diagonal", {{5, 5, 151}, {395, 390, 300}}, 0},
      {"beyond the tiles along their last column", {{390, 10, 160}, {800, 390, 160}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tiles.ClassifySegment(c.s.a, c.s.b), c.result) << c.what;
}

TEST_F(terSegmentStagesTest, TheWalkTestsTheTilesBetweenTheEnds) {
  // Along row 3 from b in column 5 to a in column 2: tiles 4 and 3 lie between.
  const terSegment level = {{110, 160, 160}, {260, 160, 160}};
  const struct {
    int column;
    int result;
  } cases[] = {{4, 2}, {3, 2}, {1, 0}, {6, 0}};
  for (const auto& c : cases) {
    SetRanges(150.0f, 100.0f);
    SetRange(c.column, 3, 170.0f, 100.0f);
    EXPECT_EQ(tiles.ClassifySegment(level.a, level.b), c.result) << c.column;
  }
  // A tile is compared where the segment enters it and where it leaves it: from b (x 75) at 300
  // down to a (x 175) at 160 the segment leaves tile 2 at x 150 at 195, within its range up to
  // 200, though it enters it at 265 above that.
  SetRanges(150.0f, 100.0f);
  SetRange(2, 0, 200.0f, 100.0f);
  const terSegment descending = {{175, 20, 160}, {75, 20, 300}};
  EXPECT_EQ(tiles.ClassifySegment(descending.a, descending.b), 2);
  SetRange(2, 0, 190.0f, 100.0f);
  EXPECT_EQ(tiles.ClassifySegment(descending.a, descending.b), 0);
  // Crossing tiles diagonally: an undecided tile under the segment is found from either edge.
  SetRanges(150.0f, 100.0f);
  SetRange(3, 2, 400.0f, 100.0f);
  const terSegment diagonal = {{390, 290, 160}, {10, 10, 160}};
  EXPECT_EQ(tiles.ClassifySegment(diagonal.a, diagonal.b), 2);
  SetRange(3, 2, 150.0f, 100.0f);
  EXPECT_EQ(tiles.ClassifySegment(diagonal.a, diagonal.b), 0);
}

TEST(terApproximateLengthTest, SortedComponentsWeighTheLength) {
  const struct {
    double v[3];
    double length;
  } cases[] = {
      {{3, 4, 0}, 0.96 * 4 + 0.4 * 3},
      {{1, 1, 1}, 1.628},
      {{-2, 0, 0}, 2.0},
      {{0, 1e-8, -7}, 7.0},                // components below the float epsilon do not count
      {{1e-7, 2, 3}, 0.96 * 3 + 0.4 * 2},
      {{5, -12, 1.2e-7}, 0.94 * 12 + 0.39 * 5 + 0.298 * 1.2e-7},
  };
  for (const auto& c : cases) EXPECT_NEAR(utlApproximateLength(c.v), c.length, 1e-12) << c.v[0] << ", " << c.v[1];
}

// A field flat at 0 with one sample of 100 at (20, 20): a pyramid one unit wide each way, under
// one tile; the sampling step is set by each case.
class terMarchTest : public terGroundFixture {
 protected:
  void SetUp() override {
    terGroundFixture::SetUp();
    MakeHeights(41, 41, 1.0f, [](int i, int j) { return i == 20 && j == 20 ? 100 : 0; });
    MakeTiles(1, 1, 41.0f, [](int, int) { return terTileRecord{0, 0, 0, 0, 0}; });
    materials.materials = {{-1, 0.0f, 0}};
    BuildGround(1);
  }
};

TEST_F(terMarchTest, TheMarchTestsPointsAtWholeStepsFromB) {
  // Level at 50 along y = 20: the pyramid stands above it for 19.5 < x < 20.5. The march misses
  // it between its points; the walk of the base cells (the tile has no detail) never does.
  tiles.samplingStep = 4.0;
  const struct {
    double bx, ax;
    int clear;  // by the march
  } cases[] = {
      {12, 28, 0},   // length 16, dt 0.25: points 16, 20, 24 and then a; 20 is in the pyramid
      {13, 29, 1},   // points 17, 21, 25: between them the pyramid is missed
      {28, 12, 0},   // from b at 28: points 24, 20, 16
      {18.5, 21.5, 1},  // shorter than a step: the ends alone decide
      {16, 32, 0},
  };
  for (int walk = 0; walk < 2; ++walk) {
    terTerrainSurfaceClass surface = Surface();
    surface.walkBaseCells = walk;
    for (const auto& c : cases) {
      const double a[3] = {c.ax, 20, 50}, b[3] = {c.bx, 20, 50};
      const int clear = walk ? 0 : c.clear;
      EXPECT_EQ(surface.SegmentClear(a, b), clear) << c.bx << " to " << c.ax << ", walk " << walk;
      EXPECT_EQ(surface.IsLineOfSightClear(a, b), clear) << c.bx << " to " << c.ax << ", walk " << walk;
      terHitRecord hit = {7, 0, {}};
      EXPECT_EQ(surface.SegmentHit(a, b, &hit), clear) << c.bx << " to " << c.ax << ", walk " << walk;
      EXPECT_EQ(hit.noContact, clear ? 7 : 0);  // untouched without contact
      // The walk's contact is exact: where the level meets the pyramid's near face.
      if (walk) {
        EXPECT_NEAR(hit.point[0], c.bx < c.ax ? 19.5 : 20.5, 1e-5) << c.bx << " to " << c.ax;
      }
    }
  }
}

TEST_F(terMarchTest, TheContactLiesOnTheGroundEvenWhereItBendsBetweenTwoPoints) {
  // From b at x 14 towards a on the pyramid's top at x 20, level at 60, step 1.5: the last point
  // in the open is x 18.5, the first in the ground a. The straight line between their errors
  // (60 and 40) would give x 19.4, 20 under the ground there; the contact is x 19.6. The walk of
  // the base cells finds the same contacts on the planes themselves, within the single-precision
  // rounding of the base height (here 1.2e-4 at 100).
  tiles.samplingStep = 1.5;
  for (int walk = 0; walk < 2; ++walk) {
    terTerrainSurfaceClass surface = Surface();
    surface.walkBaseCells = walk;
    const double rounding = walk ? 2e-4 : 1e-12;
    const double a[3] = {20, 20, 60}, b[3] = {14, 20, 60};
    terHitRecord hit = {};
    ASSERT_EQ(surface.SegmentHit(a, b, &hit), 0);
    EXPECT_EQ(hit.noContact, 0);
    EXPECT_NEAR(hit.point[0], 19.6, 0.015 / 100);
    EXPECT_EQ(hit.point[1], 20.0);
    EXPECT_EQ(hit.point[2], 60.0);
    EXPECT_LE(std::fabs(hit.point[2] - surface.DetailedHeightAt(hit.point[0], hit.point[1])), 0.015);

    // Where the ground is straight between the two points the straight line is the contact.
    const double down[3] = {30, 21, -10}, from[3] = {30, 11, 10};
    ASSERT_EQ(surface.SegmentHit(down, from, &hit), 0);
    EXPECT_NEAR(hit.point[1], 16.0, rounding);
    EXPECT_NEAR(hit.point[2], 0.0, rounding);

    // A vertical segment is decided by its ends; the contact is on the top.
    const double under[3] = {20, 20, 50}, over[3] = {20, 20, 150};
    ASSERT_EQ(surface.SegmentHit(under, over, &hit), 0);
    EXPECT_NEAR(hit.point[2], 100.0, rounding);
    EXPECT_EQ(surface.IsLineOfSightClear(under, over), 0);
  }
}

TEST_F(terMarchTest, TheOperationsHandleTheirEndsAsTheHostExpects) {
  terTerrainSurfaceClass surface = Surface();
  terHitRecord hit = {};
  // Wholly above the highest range: clear, no contact.
  const double highA[3] = {5, 5, 101}, highB[3] = {35, 35, 300};
  EXPECT_EQ(surface.IsLineOfSightClear(highA, highB), 1);
  EXPECT_EQ(surface.IntersectSegment(highA, highB, &hit), 1);
  EXPECT_EQ(hit.noContact, 1);
  // An end 1 below the lowest range: blocked, whatever the other.
  const double deep[3] = {5, 5, -1}, sky[3] = {35, 35, 1e6};
  EXPECT_EQ(surface.IsLineOfSightClear(deep, sky), 0);
  // Through the pyramid: blocked, and the contact nearest b.
  const double east[3] = {30, 20, 60}, west[3] = {10, 20, 60};
  EXPECT_EQ(surface.IsLineOfSightClear(east, west), 0);
  EXPECT_EQ(surface.IntersectSegment(east, west, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  EXPECT_NEAR(hit.point[0], 19.6, 1e-3);  // the pyramid is 60 high 0.4 from its top
  EXPECT_EQ(surface.IntersectSegment(west, east, &hit), 0);
  EXPECT_NEAR(hit.point[0], 20.4, 1e-3);

  // An end just outside: no line of sight even high above; the contact is where the segment,
  // followed from b, enters the terrain's column.
  const double outside[3] = {-0.01, 20, 500}, inside[3] = {30, 20, 500};
  EXPECT_EQ(surface.IsLineOfSightClear(inside, outside), 0);
  EXPECT_EQ(surface.IntersectSegment(inside, outside, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  EXPECT_NEAR(hit.point[0], 0.0, 1e-5);
  // On a terrain 1000 wide, from b (-10, 50, 100) to a (10, 50, 100): (0, 50, 100), t = 0.5.
  terTerrainSurfaceClass wide(heights, tiles, 1000.0f, 1000.0f);
  const double a[3] = {10, 50, 100}, b[3] = {-10, 50, 100};
  EXPECT_EQ(wide.IntersectSegment(a, b, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  EXPECT_DOUBLE_EQ(hit.point[0], 0.0);
  EXPECT_DOUBLE_EQ(hit.point[1], 50.0);
  EXPECT_DOUBLE_EQ(hit.point[2], 100.0);
  // Both beyond one side of the column: the point stays b.
  const double farA[3] = {-5, 50, 100}, farB[3] = {-10, 60, 100};
  EXPECT_EQ(wide.IntersectSegment(farA, farB, &hit), 0);
  EXPECT_EQ(hit.point[0], -10.0);
  EXPECT_EQ(hit.point[1], 60.0);
}

TEST_F(terMarchTest, HostileSegmentsAnswerWithinABound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = HUGE_VAL;
  const struct {
    const char* what;
    terSegment s;
    int clear;    // -1: either answer
    int contact;  // 1 when the intersection finds the ground, 0 when not, -1 either
  } cases[] = {
      {"NaN end", {{nan, 20, 50}, {10, 20, 50}}, 0, 0},
      {"NaN height", {{30, 20, nan}, {10, 20, 50}}, 0, 0},
      {"infinite end", {{inf, 20, 50}, {10, 20, 50}}, 0, 0},
      {"infinite height", {{30, 20, -inf}, {10, 20, 50}}, 0, 0},
      {"zero length in the open", {{10, 20, 50}, {10, 20, 50}}, 1, 0},
      {"zero length in the ground", {{20, 20, 50}, {20, 20, 50}}, -1, -1},
      {"vertical through the top", {{20, 20, -1e6}, {20, 20, 1e6}}, 0, 1},
      {"10^9 long, nearly vertical", {{3, 37, -5e8}, {38, 2, 5e8}}, 0, 1},
      {"10^9 long the other way", {{38, 2, 5e8}, {3, 37, -5e8}}, 0, 1},
      {"ends far outside", {{1e12, 20, 50}, {-1e12, 20, 50}}, 0, 0},
      {"an end far outside, below", {{20, 20, 50}, {1e15, -1e15, -1e300}}, 0, 0},
      {"huge heights inside", {{20, 20, 1e300}, {21, 21, -1e300}}, 0, -1},
  };
  terTerrainSurfaceClass surface = Surface();
  for (double step : {0.5, 0.0, -1.0, nan, inf, 1e-300}) {
    tiles.samplingStep = step;
    for (const auto& c : cases) {
      const int clear = surface.IsLineOfSightClear(c.s.a, c.s.b);
      if (c.clear >= 0) {
        EXPECT_EQ(clear, c.clear) << c.what << " at step " << step;
      }
      terHitRecord hit = {};
      const int result = surface.IntersectSegment(c.s.a, c.s.b, &hit);
      EXPECT_TRUE(result == 0 || result == 1) << c.what;
      if (c.contact == 1) {
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(hit.noContact, 0) << c.what;
        EXPECT_NEAR(hit.point[2], surface.DetailedHeightAt(hit.point[0], hit.point[1]), 1e-3) << c.what;
      }
      if (c.contact == 0) {
        EXPECT_EQ(hit.noContact, result == 1 ? 1 : 0) << c.what;
      }
    }
  }
}

TEST_F(terMarchTest, WithoutTilesOrRangesTheDetailedHeightDecides) {
  const double a[3] = {30, 20, 60}, b[3] = {10, 20, 60};
  tiles.ReleaseRanges();  // as after the records were replaced
  terTerrainSurfaceClass surface = Surface();
  terHitRecord hit = {};
  EXPECT_EQ(surface.IsLineOfSightClear(a, b), 0);
  EXPECT_EQ(surface.IntersectSegment(a, b, &hit), 0);
  EXPECT_NEAR(hit.point[0], 19.6, 1e-3);
  tiles.Reset();  // no tiles at all
  EXPECT_EQ(surface.IsLineOfSightClear(a, b), 0);
  EXPECT_EQ(surface.IntersectSegment(a, b, &hit), 0);
  EXPECT_NEAR(hit.point[0], 19.6, 1e-3);
  const double over[3] = {30, 20, 160};
  EXPECT_EQ(surface.IsLineOfSightClear(over, b), 1);
  EXPECT_EQ(surface.DetailedHeightAt(20.0, 20.0), 100.0f);
}

TEST_F(terMarchTest, AFieldOfStepZeroAnswersWithinABound) {
  // Cells and tiles of size 0: the sampling step is 0 and every look-up lands on one cell.
  const uint16_t samples[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(heights.CreateFromSamples(3, 3, 0.0f, 1.0f, samples), 1);
  const terTileRecord records[4] = {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
  ASSERT_EQ(tiles.CreateFromRecords(2, 2, 0.0f, records), 1);
  BuildGround(4);
  EXPECT_EQ(tiles.samplingStep, 0.0);
  terTerrainSurfaceClass surface(heights, tiles, 100.0f, 100.0f);
  const double a[3] = {90, 80, 3}, b[3] = {1, 2, 50};
  const int clear = surface.IsLineOfSightClear(a, b);
  EXPECT_TRUE(clear == 0 || clear == 1);
  terHitRecord hit = {};
  const int result = surface.IntersectSegment(a, b, &hit);
  EXPECT_TRUE(result == 0 || result == 1);
  float normal[3];
  surface.DetailedNormalAt(50.0, 50.0, normal);
  EXPECT_TRUE(std::isfinite(normal[0]) && std::isfinite(normal[2]));
  EXPECT_TRUE(std::isfinite(surface.DetailedHeightAt(50.0, 50.0)));
}

// Found by fuzzing: with tiles of a negative size (as a host may hand over with operation 47)
// the region a decided point lies in ends behind it, and the skip past the points decided alike
// converted a parameter of -6e32 steps to an integer.
TEST_F(terMarchTest, ARegionThatEndsBehindThePointSkipsNothing) {
  const uint16_t samples[12] = {0, 61440, 447, 0, 0, 0, 16352, 0, 0, 0, 16376, 0};
  ASSERT_EQ(heights.CreateFromSamples(4, 3, 1.0f, 0.0f, samples), 1);
  heights.detailScale = 5177.40625f;
  heights.detailFrequency = 2.5041600166075686e-29f;
  const terTileRecord records[12] = {{0, 0, 16418, 0, 0},
                                     {16396, 0, 0, 0, 16376},
                                     {0, 0, 16418, 1, 0},
                                     {0, 128, 39320, 39321, 12163481},
                                     {39320, 39321, 39321, 185, 1431655768},
                                     {21845, 85, 22528, 21845, 1431655765},
                                     {22528, 21845, 21845, 21845, 2576979968u},
                                     {39321, 47513, 38912, 39321, 3113851289u},
                                     {28672, 26214, 26214, 58982, 2576979968u},
                                     {39321, 47513, 0, 21848, 1431655765},
                                     {85, 0, 0, 0, 1718616192},
                                     {26214, 26214, 230, 39320, 2576980377u}};
  ASSERT_EQ(tiles.CreateFromRecords(1, 12, -2.888214936066148e+31f, records), 1);
  materials.materials.clear();
  heights.BuildDetail(2, static_cast<float>(tiles.tileSize), noise, materials, images);
  tiles.Build(2, heights.detailScale, heights, materials);
  terTerrainSurfaceClass surface(heights, tiles, 4.0f, 3.0f);
  const double a[3] = {3.08, 1.4999999999999998, -6144.1}, b[3] = {1.2000000000000455, 1.1400000000001227, -6144.1};
  const int clear = surface.IsLineOfSightClear(a, b);
  terHitRecord hit = {};
  const int result = surface.IntersectSegment(a, b, &hit);
  EXPECT_TRUE(clear == 0 || clear == 1);
  EXPECT_TRUE(result == 0 || result == 1);
  if (clear) {
    EXPECT_EQ(result, 1);  // a clear line of sight meets no ground
  }
}

}  // namespace

// Tiles of a size that lays no lines (negative, zero, infinite, no number) leave the segments to
// the march, which answers within its bounds; the walk would cast their crossings to indices.
TEST_F(terMarchTest, TilesOfNoUsableSizeAreMarched) {
  tiles.samplingStep = 4.0;
  for (const double size : {-41.0, 0.0, HUGE_VAL, std::numeric_limits<double>::quiet_NaN(), -2.888e31}) {
    tiles.tileSize = size;
    tiles.inverseTileSize = 1.0 / size;
    terTerrainSurfaceClass walk = Surface(), march = Surface();
    march.walkBaseCells = 0;
    for (const double bx : {12.0, 13.0, 28.0, 18.5}) {
      const double a[3] = {bx < 20 ? bx + 16 : bx - 16, 20, 50}, b[3] = {bx, 20, 50};
      EXPECT_EQ(walk.IsLineOfSightClear(a, b), march.IsLineOfSightClear(a, b)) << size << ", from " << bx;
      terHitRecord walkHit = {7, 0, {}}, marchHit = {7, 0, {}};
      EXPECT_EQ(walk.IntersectSegment(a, b, &walkHit), march.IntersectSegment(a, b, &marchHit)) << size;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(walkHit.point[i], marchHit.point[i]) << size << ", from " << bx;
    }
  }
}
