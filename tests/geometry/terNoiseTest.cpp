// Value noise, the fractal generator and the refinement pass.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "terGeometryFixture.h"
#include "terNoiseClass.h"

namespace {

// Checks the lattice noise, the fractal built on it and the height fields made from that fractal,
// then the smoothing and midpoint passes that refine a field. The noise tests predict results
// straight from the permutation and value tables that Seed(0) fills, or overwrite the values with
// one constant so that a fractal or height can be worked out by hand. The refinement tests fill a
// small grid with chosen samples, run one pass and compare single samples. Refine itself is
// checked only for the range it keeps and for running on small grids.
class terNoiseTest : public terGeometryFixture {
 protected:
  terNoiseClass noise;

  void SetUp() override {
    terGeometryFixture::SetUp();
    noise.Seed(0);
  }
  void SetConstant(float value) {
    for (float& v : noise.values) v = value;
  }
};

// A second generator with the same seed is drawn in step with the tables, so swapping the two
// draws or filling one table first would shift the sequence and fail. The real draw lies in [0,
// 2), which makes a value 1 at most and greater than -1.
TEST_F(terNoiseTest, SeedingAlternatesIntegerAndRealDraws) {
  rndRandomClass reference;
  reference.Seed(0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(noise.permutation[i], reference.RandomInteger(256));
    EXPECT_EQ(noise.values[i], 1.0f - reference.RandomReal(2.0f));
    EXPECT_GT(noise.values[i], -1.0f);
    EXPECT_LE(noise.values[i], 1.0f);
  }
}

TEST_F(terNoiseTest, IntegerPointsReturnTableValues) {
  // The steps of 7 and 11 start below zero and pass 256, so the masks are tried on both sides: row
  // -2 uses permutation entry 254.
  for (int x = -3; x < 300; x += 7)
    for (int y = -2; y < 300; y += 11) {
      const int p = noise.permutation[y & 255];
      EXPECT_EQ(noise.Noise(x, y), noise.values[(p + x) & 255]) << x << ", " << y;
    }
  EXPECT_EQ(noise.Noise(3, 5), noise.values[(noise.permutation[5] + 3) & 255]);
}

TEST_F(terNoiseTest, NegativeCoordinatesUseTheFloor) {
  // -0.5 lies between lattice columns -1 (index 255) and 0.
  const int p = noise.permutation[0];
  const float a = noise.values[(p - 1) & 255];
  const float b = noise.values[p & 255];
  // Truncating towards zero would put -0.5 in cell 0 with a fraction of -0.5 and extrapolate; the
  // floor gives cell -1 with a fraction of 0.5.
  EXPECT_FLOAT_EQ(noise.Noise(-0.5, 0.0), a + (b - a) * 0.5f);
  // -2 is a lattice point: no step down.
  EXPECT_EQ(noise.Noise(-2.0, 0.0), noise.values[(p - 2) & 255]);
}

TEST_F(terNoiseTest, InterpolationIsLinearAlongBothAxes) {
  const int p = noise.permutation[7];
  // Each lattice row has its own offset into the values, so row 8 needs a second permutation entry
  // and is not simply row 7 moved on.
  const int q = noise.permutation[8] + 4;
  const float a = noise.values[(p + 4) & 255], b = noise.values[(p + 5) & 255];
  const float c = noise.values[q & 255], d = noise.values[(q + 1) & 255];
  const float r0 = a + (b - a) * 0.25f;
  const float r1 = c + (d - c) * 0.25f;
  // The 0.25 weighs the columns within each row and 0.75 then weighs the two rows, so exchanged
  // axes would give another value.
  EXPECT_FLOAT_EQ(noise.Noise(4.25, 7.75), r0 + (r1 - r0) * 0.75f);
}

TEST_F(terNoiseTest, ThePatternRepeatsEvery256Units) {
  // The fractions are multiples of 1/8, which a double still holds exactly after 2^40 is added, so
  // the comparisons can ask for equality.
  const double points[][2] = {{0.25, 0.5}, {3.75, -7.125}, {-100.5, 12.5}, {255.875, 255.875}, {17.0, 1.0}};
  for (const auto& p : points) {
    const float value = noise.Noise(p[0], p[1]);
    EXPECT_EQ(noise.Noise(p[0] + 256.0, p[1]), value) << p[0] << ", " << p[1];
    EXPECT_EQ(noise.Noise(p[0], p[1] + 256.0), value) << p[0] << ", " << p[1];
    EXPECT_EQ(noise.Noise(p[0] - 512.0, p[1] + 1024.0), value) << p[0] << ", " << p[1];
    // Far out the lattice index would overflow: whole periods are taken off first.
    EXPECT_EQ(noise.Noise(p[0] + 1099511627776.0, p[1] - 1099511627776.0), value) << p[0] << ", " << p[1];
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A coordinate that is not finite is answered as if it were 0, because it has no lattice cell.
  EXPECT_EQ(noise.Noise(nan, 0.0), noise.Noise(0.0, 0.0));
  EXPECT_EQ(noise.Noise(std::numeric_limits<double>::infinity(), 0.0), noise.Noise(0.0, 0.0));
}

TEST_F(terNoiseTest, FractalAddsThreeOctavesToTheFirst) {
  const double x = 1234.5, y = -987.25;
  double u = 0.004 * x, v = 0.004 * y;
  // The first octave lies in 0.2 to 0.8, and each further one multiplies by 0.8 to 1.2. The steps
  // and float types here mirror the expected evaluation, since the result is compared bit for bit.
  float n = 0.3f * noise.Noise(u, v) + 0.5f;
  for (int octave = 0; octave < 3; ++octave) {
    u *= 2.1180362701416016;
    v *= 2.1180362701416016;
    n = n + n * (0.2f * noise.Noise(u, v));
  }
  EXPECT_EQ(noise.Fractal(x, y), n);

  // The first octave repeats every 256 / 0.004 = 64000 units, so this grid stays within one of its
  // periods. The bounds are 0.2 * 0.8^3 = 0.1024 and 0.8 * 1.2^3 = 1.3824, with a little room for
  // float rounding.
  for (double px = 0.0; px < 60000.0; px += 997.0)
    for (double py = 0.0; py < 60000.0; py += 1009.0) {
      const float value = noise.Fractal(px, py);
      EXPECT_GE(value, 0.1024f - 1e-6f);
      EXPECT_LE(value, 1.3824f + 1e-6f);
    }
  // With a constant table interpolation changes nothing, so both extremes are reached at any
  // point.
  SetConstant(1.0f);
  EXPECT_NEAR(noise.Fractal(5.0, 7.0), 0.8 * 1.2 * 1.2 * 1.2, 1e-6);
  SetConstant(-1.0f);
  EXPECT_NEAR(noise.Fractal(5.0, 7.0), 0.2 * 0.8 * 0.8 * 0.8, 1e-6);
}

TEST_F(terNoiseTest, GenerateFractalMapsTheFractalToSixteenBitHeights) {
  terHeightFieldClass field;
  const struct {
    float value, heightScale;
    uint16_t sample;
  } cases[] = {
      {1.0f, 1.0f, 8047},   // fractal 1.3824: (1.3824 / 4 - 0.1) * 32767
      {1.0f, 2.0f, 16095},
      {1.0f, 10.0f, 14939},  // 80475 keeps its low 16 bits
      {-1.0f, 1.0f, 0},      // below the noise's sea level
      {1.0f, -1.0f, 57489},  // -8047 in 16 bits
  };
  // The constant table makes all 24 samples equal, so one number checks the whole field and both
  // its extremes. For scale 10 the height 80475 less 65536 leaves 14939.
  for (const auto& c : cases) {
    SetConstant(c.value);
    ASSERT_EQ(field.GenerateFractal(noise, 6, 4, 10.0f, c.heightScale, 1.0f), 1);
    for (int k = 0; k < 24; ++k) ASSERT_EQ(field.samples[k], c.sample) << c.value << " x " << c.heightScale;
    EXPECT_EQ(field.detailScale, c.heightScale);
    EXPECT_EQ(field.sampleCount, 24);
    EXPECT_EQ(field.maxHeight, c.sample);
    EXPECT_EQ(field.minHeight, c.sample);
  }
}

TEST_F(terNoiseTest, GeneratedHeightsStayWithinTheScale) {
  terHeightFieldClass field;
  ASSERT_EQ(field.GenerateFractal(noise, 200, 150, 30.0f, 1.0f, 3.0f), 1);
  EXPECT_EQ(field.width, 200);
  EXPECT_EQ(field.depth, 150);
  EXPECT_EQ(field.cellSize, 30.0);
  int highest = 0, lowest = 65535;
  for (int k = 0; k < field.sampleCount; ++k) {
    highest = std::max<int>(highest, field.samples[k]);
    lowest = std::min<int>(lowest, field.samples[k]);
  }
  // A negative height that wrapped into 16 bits would land above 32767, so this bound catches it
  // as well as too large a height.
  EXPECT_LE(highest, 32767);
  EXPECT_GT(highest, lowest);  // not flat
  EXPECT_EQ(field.maxHeight, highest);
  EXPECT_EQ(field.minHeight, lowest);

  // The same table gives the same terrain.
  terHeightFieldClass again;
  ASSERT_EQ(again.GenerateFractal(noise, 200, 150, 30.0f, 1.0f, 3.0f), 1);
  EXPECT_EQ(std::memcmp(field.samples, again.samples, 200 * 150 * 2), 0);
}

TEST_F(terNoiseTest, GenerateFractalFailsCleanly) {
  terHeightFieldClass field;
  ASSERT_EQ(field.GenerateFractal(noise, 4, 4, 10.0f, 1.0f, 1.0f), 1);
  // The field already holds samples here, so the failure must also drop the old ones and not leave
  // them with a stale count.
  memory.FailAllocation(1);
  EXPECT_EQ(field.GenerateFractal(noise, 4, 4, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(field.samples, nullptr);
  EXPECT_EQ(field.sampleCount, 0);
  EXPECT_EQ(field.GenerateFractal(noise, 0, 4, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(field.GenerateFractal(noise, 65536, 4, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(field.samples, nullptr);
  field.Refine();  // nothing to refine
}

class terRefineTest : public terGeometryFixture {
 protected:
  terHeightFieldClass field;

  void TearDown() override {
    // The field is a member and outlives TearDown, so its samples are given back before the base
    // fixture and its memory service are taken down.
    field.Reset();
    terGeometryFixture::TearDown();
  }

  // A 9 x 9 field at cell size 25 (so that Smooth's margin for s = 4 is 5 and Midpoint's is 1),
  // all samples 1000 but the ones given.
  void Make(std::vector<std::array<int, 3>> values) {
    // The first matching entry wins, and an entry outside the grid matches no sample. That is why
    // the edge case of Smooth can list a left neighbour of 999 at column -2 without effect.
    Fill(field, 9, 9, 25.0f, [&](int i, int j) {
      for (const auto& v : values)
        if (v[0] == i && v[1] == j) return v[2];
      return 1000;
    });
  }
  int At(int i, int j) const { return field.samples[j * 9 + i]; }
};

// A centre above all four neighbours is cut to the highest plus the margin, 40 + 5 = 45, and one
// below them all is raised to the lowest less the margin, 50 - 5 = 45. A peak of 42 over 40 is
// within the margin and stays.
TEST_F(terRefineTest, SmoothFlattensLonePeaksAndPits) {
  const struct {
    const char* what;
    int centre, left, right, up, down;
    int x;
    int result;
  } cases[] = {
      {"all neighbours equal", 500, 500, 500, 500, 500, 4, 500},
      {"a peak", 100, 10, 20, 30, 40, 4, 45},
      {"a pit", 5, 50, 60, 70, 80, 4, 45},
      {"a slope", 50, 10, 90, 50, 50, 4, 50},
      {"a low peak stays", 42, 40, 39, 38, 37, 4, 42},
      {"beyond the left edge counts as 0", 100, 999, 20, 30, 40, 2, 45},
  };
  for (const auto& c : cases) {
    const int y = 4;
    Make({{c.x, y, c.centre}, {c.x - 4, y, c.left}, {c.x + 4, y, c.right}, {c.x, y - 4, c.up}, {c.x, y + 4, c.down}});
    field.Smooth(c.x, y, 4);
    EXPECT_EQ(At(c.x, y), c.result) << c.what;
  }
}

// The curve is (9 * (b + c) - (a + d)) / 16, here (360 - 20) / 16 = 21.25, and the line is (b + c)
// / 2 = 20. The value is clamped to a band that covers the curve and the margin of 1 around the
// line.
TEST_F(terRefineTest, MidpointKeepsTheValueNearTheCurve) {
  Make({});
  const struct {
    float a, b, c, d, m, result;
  } cases[] = {
      {10, 20, 20, 10, 50, 21.25f},  // curve 21.25, band 19 to 21.25
      {10, 20, 20, 10, 20.5f, 20.5f},
      {10, 20, 20, 10, 5, 19.0f},
      {0, 0, 0, 0, 7, 1.0f},         // the band reaches 1 above the line
      {0, 100, 300, 400, 100, 199.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(field.Midpoint(c.a, c.b, c.c, c.d, c.m, 4), c.result) << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.m;
  field.cellSize = 0.0;  // no band: a curve at 0 gives 0
  EXPECT_EQ(field.Midpoint(0, 0, 0, 0, 7, 4), 0.0f);
}

TEST_F(terRefineTest, RefineXVisitsTheMiddleThenTheLeftThenTheRightQuarter) {
  const int row[9] = {100, 300, 40, 250, 200, 90, 60, 10, 5};
  Make({{0, 3, row[0]}, {1, 3, row[1]}, {2, 3, row[2]}, {3, 3, row[3]}, {4, 3, row[4]},
        {5, 3, row[5]}, {6, 3, row[6]}, {7, 3, row[7]}, {8, 3, row[8]}});
  // The expected row, built in that order from the neighbours each step sees.
  float s[9];
  for (int i = 0; i < 9; ++i) s[i] = static_cast<float>(row[i]);
  // The neighbour left of column 0 counts as 0. The line between 100 and 200 is 150, so the 40 is
  // raised to 149, and the quarters below must already see that value.
  s[2] = std::trunc(field.Midpoint(0.0f, s[0], s[4], s[8], s[2], 4));
  s[1] = std::trunc(field.Midpoint(0.0f, s[0], s[2], s[4], s[1], 2));
  s[3] = std::trunc(field.Midpoint(s[0], s[2], s[4], s[6], s[3], 2));
  // Another order would give another row.
  ASSERT_NE(std::trunc(field.Midpoint(0.0f, s[0], 40.0f, s[4], 300.0f, 2)), s[1]);

  field.RefineX(0, 3, 4);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(At(i, 3), static_cast<int>(s[i])) << "column " << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(At(i, 2), 1000) << "the row above is untouched";
}

TEST_F(terRefineTest, ZeroMidpointsAreLeftAlone) {
  // The neighbours are 1000, so without the exception for zero the clamp would lift these samples
  // close to 1000.
  Make({{2, 3, 0}, {6, 5, 0}});
  field.RefineX(0, 3, 4);
  EXPECT_EQ(At(2, 3), 0);
  field.RefineY(6, 3, 4);
  EXPECT_EQ(At(6, 5), 0);
}

TEST_F(terRefineTest, RefineKeepsHeightsWithinTheirRange) {
  rndRandomClass values;
  values.Seed(3);
  // The 100 added keeps zeros out, since the midpoint steps would pass over them.
  Fill(field, 23, 17, 10.0f, [&](int, int) { return values.RandomInteger(5000) + 100; });
  // Saved beforehand because Refine brings the field's own extremes up to date.
  const float before[2] = {field.maxHeight, field.minHeight};
  field.Refine();
  EXPECT_EQ(field.sampleCount, 23 * 17);
  int highest = 0, lowest = 65535;
  for (int k = 0; k < field.sampleCount; ++k) {
    highest = std::max<int>(highest, field.samples[k]);
    lowest = std::min<int>(lowest, field.samples[k]);
  }
  EXPECT_LE(highest, before[0]);
  EXPECT_GE(lowest, before[1]);
  EXPECT_EQ(field.maxHeight, highest);
  EXPECT_EQ(field.minHeight, lowest);

  // Small fields: nothing is read or written outside the grid (the sanitizer build checks it).
  for (const auto& size : {std::array<int, 2>{1, 1}, {3, 9}, {9, 3}, {5, 5}, {6, 7}}) {
    Fill(field, size[0], size[1], 10.0f, [](int i, int j) { return 100 + 37 * i + 11 * j; });
    field.Refine();
  }
}

}  // namespace
