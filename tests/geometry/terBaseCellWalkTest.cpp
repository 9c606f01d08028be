// The exact walk of the base cells (stage 3 over tiles without detail) against the march it
// replaces there: over generated hills and mountains whose tiles mostly lack detail, with tiles
// of noise detail between them, every segment the march calls blocked the walk calls blocked,
// with its contact no later than a tested spacing beyond the march's; a contact the walk finds
// earlier (a crossing thinner than the march's spacing) lies on the ground.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "terGroundFixture.h"
#include "utlBoxClass.h"

namespace {

constexpr int samplesPerSide = 257;  // 64 x 64 tiles of 4 cells of 30
constexpr float cell = 30.0f;
constexpr int levels = 16;

struct terSegmentEnds {
  double a[3], b[3];
};

class terBaseCellWalkTest : public terGroundFixture, public ::testing::WithParamInterface<float> {
 protected:
  std::mt19937 generator{20270104};

  void SetUp() override {
    terGroundFixture::SetUp();
    ASSERT_EQ(heights.GenerateFractal(noise, samplesPerSide, samplesPerSide, cell, GetParam(), 4.0f), 1);
    heights.Refine();
    heights.detailScale = 6.0f;
    heights.detailFrequency = 0.37f;
    width = depth = samplesPerSide * cell;
    // One tile in eight carries noise detail; the others have none.
    materials.materials = {{-1, 0.0f, 0}};
    std::mt19937 layout(3);
    std::uniform_int_distribution<int> kind(0, 7);
    MakeTiles(64, 64, 4 * cell, [&](int, int) {
      return terTileRecord{0, 0, static_cast<uint16_t>(kind(layout) == 0 ? 1 : 0), 0, 0};
    });
    BuildGround(levels);
  }

  double Step() const { return tiles.samplingStep; }
  double Tolerance() const { return 0.01 * Step(); }

  // The segment's parameter at a point on it, from b, along its longest component.
  static double ParameterOf(const terSegmentEnds& s, const double* p) {
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(s.a[i] - s.b[i]) > std::fabs(s.a[axis] - s.b[axis])) axis = i;
    const double span = s.a[axis] - s.b[axis];
    return span != 0.0 ? (p[axis] - s.b[axis]) / span : 0.0;
  }
  // The march's parameter step on the segment (1 when it tests the ends only).
  double MarchStep(const terSegmentEnds& s) const {
    const double d[3] = {s.a[0] - s.b[0], s.a[1] - s.b[1], s.a[2] - s.b[2]};
    if (std::fabs(d[0]) <= Step() && std::fabs(d[1]) <= Step()) return 1.0;
    const double length = utlApproximateLength(d);
    return length > Step() ? Step() / length : 1.0;
  }

  // 1 when p lies on the ground, or on a wall where the base height jumps (the first and last
  // row bands).
  int OnTheGround(terTerrainSurfaceClass& surface, const terSegmentEnds& s, const double* p) const {
    const double error = p[2] - surface.DetailedHeightAt(p[0], p[1]);
    if (std::fabs(error) <= Tolerance()) return 1;
    const double d[3] = {s.a[0] - s.b[0], s.a[1] - s.b[1], s.a[2] - s.b[2]};
    const double ground = std::hypot(d[0], d[1]);
    if (!(ground > 0.0)) return 0;
    const double e = 1e-3 / ground;
    const double before = surface.DetailedHeightAt(p[0] - d[0] * e, p[1] - d[1] * e);
    const double after = surface.DetailedHeightAt(p[0] + d[0] * e, p[1] + d[1] * e);
    return std::fmin(before, after) - Tolerance() <= p[2] && p[2] <= std::fmax(before, after) + Tolerance();
  }

  // Random segments from b above the ground: short and long, a above or under the ground.
  terSegmentEnds Random(terTerrainSurfaceClass& surface) {
    std::uniform_real_distribution<double> along(0.0, width), unit(0.0, 1.0);
    std::exponential_distribution<double> clearance(1.0 / 20.0);
    terSegmentEnds s;
    s.b[0] = along(generator);
    s.b[1] = along(generator);
    s.b[2] = surface.DetailedHeightAt(s.b[0], s.b[1]) + 0.01 + clearance(generator);
    const double reach = unit(generator) < 0.8 ? 200.0 : 3000.0;
    std::uniform_real_distribution<double> offset(-reach, reach);
    do {
      s.a[0] = s.b[0] + offset(generator);
      s.a[1] = s.b[1] + offset(generator);
    } while (!surface.Inside(s.a[0], s.a[1]));
    const double lift = unit(generator) < 0.25 ? -50.0 * unit(generator) : 0.01 + clearance(generator);
    s.a[2] = surface.DetailedHeightAt(s.a[0], s.a[1]) + lift;
    return s;
  }

  // Segments that touch the base surface: tangent to a triangle's plane a hair above, on or
  // below it, level or leaning along a cell edge or a diagonal, vertical, of no length, ending on
  // the ground, leaving the terrain, with huge and tiny coordinates.
  std::vector<terSegmentEnds> Special(terTerrainSurfaceClass& surface) {
    std::vector<terSegmentEnds> made;
    std::uniform_real_distribution<double> along(cell, width - cell), unit(0.0, 1.0), angle(0.0, 6.283185307179586);
    const double hairs[] = {-1e-3, -1e-6, 0.0, 1e-9, 1e-6, 1e-4, 1e-2};
    for (int n = 0; n < 2000; ++n) {
      const double hair = hairs[n % 7];
      const double m[2] = {along(generator), along(generator)};
      double direction[2] = {std::cos(angle(generator)), std::sin(angle(generator))};
      const int kind = n / 7 % 5;
      if (kind == 1) direction[0] = 1.0, direction[1] = 0.0;                                 // along a row of cells
      if (kind == 2) direction[0] = 0.0, direction[1] = -1.0;                                // along a column
      if (kind == 3) direction[0] = 0.7071067811865476, direction[1] = -0.7071067811865476;  // a diagonal
      double c[2] = {m[0], m[1]};
      if (kind == 1) c[1] = std::floor(m[1] / cell) * cell;  // on a cell edge
      if (kind == 2) c[0] = std::floor(m[0] / cell) * cell;
      if (kind == 3) {
        // On the diagonal of the cell: x + y = (column + row + 1) cell.
        const double sum = (std::floor(m[0] / cell) + std::floor(m[1] / cell) + 1.0) * cell;
        c[0] = sum - c[1];
      }
      // Tangent to the ground through c: the slope of the base surface there along the direction.
      const double e = 0.01;
      const double slope = (heights.HeightAt(c[0] + direction[0] * e, c[1] + direction[1] * e) -
                            heights.HeightAt(c[0] - direction[0] * e, c[1] - direction[1] * e)) /
                           (2.0 * e);
      const double half = kind == 4 ? 2.0 + 40.0 * unit(generator) : 1.0 + 150.0 * unit(generator);
      const double h = heights.HeightAt(c[0], c[1]) + hair;
      terSegmentEnds s = {{c[0] + direction[0] * half, c[1] + direction[1] * half, h + slope * half},
                          {c[0] - direction[0] * half, c[1] - direction[1] * half, h - slope * half}};
      if (kind == 4) s.a[2] = s.b[2] = h + 0.5 * unit(generator);  // level over a bend
      if (surface.Inside(s.a[0], s.a[1]) && surface.Inside(s.b[0], s.b[1])) made.push_back(s);
    }
    for (int n = 0; n < 300; ++n) {
      const double p[2] = {along(generator), along(generator)};
      const double ground = surface.DetailedHeightAt(p[0], p[1]);
      const double q[2] = {p[0] + 100.0 * unit(generator), p[1] - 100.0 * unit(generator)};
      const double atQ = surface.DetailedHeightAt(q[0], q[1]);
      made.push_back({{p[0], p[1], ground - 1.0}, {p[0], p[1], ground + 1.0}});               // vertical, through
      made.push_back({{p[0], p[1], ground + 0.5}, {p[0], p[1], ground + 3.0}});               // vertical, above
      made.push_back({{p[0], p[1], ground}, {p[0], p[1], ground}});                           // no length, on it
      made.push_back({{p[0], p[1], ground + 1e-3}, {p[0], p[1], ground + 1e-3}});             // no length, above
      made.push_back({{q[0], q[1], atQ}, {p[0], p[1], ground + 20.0}});                       // ending on the ground
      made.push_back({{q[0], q[1], -1e20}, {p[0], p[1], ground + 20.0}});                     // a huge depth
      made.push_back({{q[0], q[1], 1e20}, {p[0], p[1], ground + 2.0}});                       // a huge height
      made.push_back({{q[0], q[1], atQ - 5.0}, {p[0], p[1], 1e15}});                          // from far above
      made.push_back({{q[0], q[1], atQ + 1.0}, {p[0], p[1], ground + 1e-300}});               // a tiny lift
      made.push_back({{1e-300, q[1], atQ}, {p[0], 4e-300, ground + 1.0}});                    // tiny coordinates
      made.push_back({{width - 1e-9, q[1], atQ + 0.2}, {p[0], depth - 1e-9, ground + 0.3}});  // far edges
      made.push_back({{-10.0, q[1], atQ}, {p[0], p[1], ground + 5.0}});                       // leaving the terrain
      made.push_back({{q[0], q[1], atQ + 5.0}, {p[0], p[1], ground - 5.0}});                  // b under the ground
      made.push_back({{q[0], 10.0, 3.0}, {p[0], 45.0, 4.0}});                                 // into the band of 0
    }
    return made;
  }

  // The march and the walk on one segment; counts the thin crossings the walk finds alone.
  void Compare(const terSegmentEnds& s, int n, int* thin, int* contacts) {
    terTerrainSurfaceClass march = Surface(), walk = Surface();
    march.walkBaseCells = 0;
    const int marchClear = march.IsLineOfSightClear(s.a, s.b);
    const int walkClear = walk.IsLineOfSightClear(s.a, s.b);
    terHitRecord marchHit = {7, 0, {}}, walkHit = {7, 0, {}};
    const int marchMiss = march.IntersectSegment(s.a, s.b, &marchHit);
    const int walkMiss = walk.IntersectSegment(s.a, s.b, &walkHit);
    const bool inside = BothInside(s);
    if (!marchClear) {
      ASSERT_EQ(walkClear, 0) << "segment " << n;
    }
    if (inside) {
      ASSERT_EQ(walkClear, walkMiss) << "segment " << n;
    }
    if (marchMiss == 0) {
      ASSERT_EQ(walkMiss, 0) << "segment " << n;
    }
    if (walkMiss != 0) return;
    ASSERT_EQ(walkHit.noContact, 0) << "segment " << n;
    *contacts += 1;
    const double tWalk = ParameterOf(s, walkHit.point);
    const double dt = MarchStep(s);
    if (marchMiss == 0) {
      const double tMarch = ParameterOf(s, marchHit.point);
      ASSERT_LE(tWalk, tMarch + dt + 1e-9) << "segment " << n << Describe(s);
      if (tWalk >= tMarch - dt - 1e-9) return;
    }
    // A contact the march missed, or found later than its spacing: on the ground.
    if (!inside) return;
    ++*thin;
    ASSERT_TRUE(OnTheGround(walk, s, walkHit.point))
        << "segment " << n << Describe(s) << ": "
        << walkHit.point[2] - walk.DetailedHeightAt(walkHit.point[0], walkHit.point[1]) << " off the ground";
  }
  static std::string Describe(const terSegmentEnds& s) {
    std::ostringstream text;
    text << std::setprecision(17) << " from b (" << s.b[0] << ", " << s.b[1] << ", " << s.b[2] << ") to a (" << s.a[0]
         << ", " << s.a[1] << ", " << s.a[2] << ")";
    return text.str();
  }
  bool BothInside(const terSegmentEnds& s) {
    terTerrainSurfaceClass surface = Surface();
    return surface.Inside(s.a[0], s.a[1]) && surface.Inside(s.b[0], s.b[1]);
  }
};

TEST_P(terBaseCellWalkTest, TheWalkFindsEveryContactTheMarchFinds) {
  terTerrainSurfaceClass surface = Surface();
  int thin = 0, contacts = 0;
  for (int n = 0; n < 20000; ++n) {
    Compare(Random(surface), n, &thin, &contacts);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(contacts, 5000);
  RecordProperty("thin", thin);
}

TEST_P(terBaseCellWalkTest, SegmentsTouchingTheBaseSurfaceFindTheMarchsContacts) {
  terTerrainSurfaceClass surface = Surface();
  const std::vector<terSegmentEnds> segments = Special(surface);
  int thin = 0, contacts = 0;
  for (size_t n = 0; n < segments.size(); ++n) {
    Compare(segments[n], static_cast<int>(n), &thin, &contacts);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(contacts, 1000);
  RecordProperty("thin", thin);
}

INSTANTIATE_TEST_SUITE_P(HillsAndMountains, terBaseCellWalkTest, ::testing::Values(0.25f, 1.0f));

}  // namespace
