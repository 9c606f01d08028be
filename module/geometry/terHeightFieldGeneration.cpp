// The terrain generator of the height structure: fractal value noise, then a refinement pass that
// smooths the generated heights.

#include "terHeightFieldClass.h"
#include "terNoiseClass.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

float Maximum(float a, float b) { return a > b ? a : b; }
float Minimum(float a, float b) { return a < b ? a : b; }

// The noise coordinate of sample index i: i x cellSize x frequency, left to right, each product
// rounded to single. (Multiplying cellSize by frequency first gives other values when their
// product is not exact.)
float NoiseCoordinate(int i, float cellSize, float frequency) {
  // With cellSize 0.1 and frequency 3, index 7 is first rounded as a distance of 0.7 and then
  // multiplied; regrouping the products can shift a sample by a rounding step and so change the
  // terrain.
  const float distance = static_cast<float>(i) * cellSize;
  return distance * frequency;
}

// A fractal value mapped to a 16-bit height: 0 below the sea level of the noise, up to 32767
// times the height scale; only the low 16 bits of the integer are kept.
uint16_t FractalSample(float fractal, float heightScale) {
  // A fractal of 0.4 or less gives height 0; 1.0 gives v = 0.15, about 4915 before the height
  // scale.
  const float v = fractal * 0.25f - 0.1f;
  if (v <= 0.0f) return 0;
  const float h = v >= 1.0f ? 32767.0f : (1.0f - v) * 0.0f + v * 32767.0f;
  const double scaled = static_cast<double>(h * heightScale);
  // Converting a double outside the 64-bit range is undefined, so such values become 0. A NaN
  // fails the comparison and becomes 0 as well.
  const int64_t whole = std::fabs(scaled) < 9.0e18 ? static_cast<int64_t>(scaled) : 0;
  // A scaled height of 70000 wraps to 4464 instead of being clamped.
  return static_cast<uint16_t>(whole);
}

}  // namespace

int terHeightFieldClass::GenerateFractal(const terNoiseClass& noise, int newWidth, int newDepth, float newCellSize,
                                         float heightScale, float frequency) {
  TakeSize(newWidth, newDepth, newCellSize, heightScale);
  if (!AllocateSamples()) return 0;
  for (int j = 0; j < depth; ++j) {
    uint16_t* row = samples + j * width;
    const float y = NoiseCoordinate(j, newCellSize, frequency);
    for (int i = 0; i < width; ++i)
      row[i] = FractalSample(noise.Fractal(NoiseCoordinate(i, newCellSize, frequency), y), heightScale);
  }
  // The range depends on the finished samples, so it is taken last, here and again in Refine.
  FindSampleRange();
  return 1;
}

// Works from coarse to fine in blocks of 4, in place, so each step reads what earlier ones wrote
// and the loop order shapes the result. The first pass settles the block corners and the lines of
// row y0 and column x0.
void terHeightFieldClass::Refine() {
  if (!samples) return;
  const int w = width;
  const int d = depth;
  for (int x0 = 0; x0 < w - 4; x0 += 4)
    for (int y0 = 0; y0 < d - 4; y0 += 4) {
      Smooth(x0, y0, 4);
      RefineX(x0, y0, 4);
      RefineY(x0, y0, 4);
    }
  // Column x0 + 2 needs its own pass: RefineY reads it at rows y0 - 4 to y0 + 8, and the first
  // pass must have refined all those rows.
  for (int x0 = 0; x0 < w - 4; x0 += 4)
    for (int y0 = 0; y0 < d - 4; y0 += 4) RefineY(x0 + 2, y0, 4);
  // The do loop runs at least once, so this test keeps fields too shallow for a block untouched.
  // Rows 1 to 3, 5 to 7 and so on get their odd columns here; rows 0, 4, 8 already have them.
  if (d - 4 > 0)
    for (int x0 = 0; x0 < w - 2; x0 += 2) {
      int y = 2;
      do {
        RefineX(x0, y - 1, 2);
        RefineX(x0, y, 2);
        RefineX(x0, y + 1, 2);
        y += 4;
      } while (y < d - 2);
    }
  FindSampleRange();
}

// Pulls a lone peak or pit to within e of its nearest neighbour height. With cellSize 10 and s =
// 4, e is 2: a centre of 150 whose highest neighbour is 100 becomes 102, while 101 stays.
void terHeightFieldClass::Smooth(int x, int y, int s) {
  if (!samples || x < 0 || x >= width || y < 0 || y >= depth) return;
  const int c = SampleOrZero(x, y);
  const int neighbours[4] = {SampleOrZero(x - s, y), SampleOrZero(x + s, y), SampleOrZero(x, y - s),
                             SampleOrZero(x, y + s)};
  int highest = neighbours[0];
  int lowest = neighbours[0];
  for (int n : neighbours) {
    highest = n > highest ? n : highest;
    lowest = n < lowest ? n : lowest;
  }
  const float e = static_cast<float>(cellSize) * 0.05f * static_cast<float>(s);
  const float centre = static_cast<float>(c);
  if (highest < c) SetSample(x, y, Minimum(static_cast<float>(highest) + e, centre));
  else if (c < lowest) SetSample(x, y, Maximum(static_cast<float>(lowest) - e, centre));
}

// Adjusts the middle of the span, then recurses into the left half and loops on the right. With s
// = 4 the order is x + 2, x + 1, x + 3, so each finer step uses settled ends.
void terHeightFieldClass::RefineX(int x, int y, int s) {
  for (;;) {
    const int h = s / 2;
    const int m = SampleOrZero(x + h, y);
    // A sample of 0 stays 0, which keeps flat ground at the zero level flat.
    if (m != 0) {
      // Neighbours beyond the grid count as 0.
      const float a = static_cast<float>(SampleOrZero(x - s, y));
      const float b = static_cast<float>(SampleOrZero(x, y));
      const float c = static_cast<float>(SampleOrZero(x + s, y));
      const float d = static_cast<float>(SampleOrZero(x + 2 * s, y));
      SetSample(x + h, y, Midpoint(a, b, c, d, static_cast<float>(m), s));
    }
    if (h <= 1) return;
    RefineX(x, y, h);
    x += h;
    s = h;
  }
}

// The same subdivision as RefineX, along a column.
void terHeightFieldClass::RefineY(int x, int y, int s) {
  for (;;) {
    const int h = s / 2;
    const int m = SampleOrZero(x, y + h);
    if (m != 0) {
      const float a = static_cast<float>(SampleOrZero(x, y - s));
      const float b = static_cast<float>(SampleOrZero(x, y));
      const float c = static_cast<float>(SampleOrZero(x, y + s));
      const float d = static_cast<float>(SampleOrZero(x, y + 2 * s));
      SetSample(x, y + h, Midpoint(a, b, c, d, static_cast<float>(m), s));
    }
    if (h <= 1) return;
    RefineY(x, y, h);
    y += h;
    s = h;
  }
}

// Limits m to the band between the straight middle of b and c, widened by e, and the cubic through
// a, b, c, d at its middle, (9b + 9c - a - d) / 16. For 0, 100, 100, 0 with e = 0.4 the band is
// 99.6 to 112.5, so 150 becomes 112.5 and 105 stays.
float terHeightFieldClass::Midpoint(float a, float b, float c, float d, float m, int s) const {
  const float e = static_cast<float>(cellSize) * 0.01f * static_cast<float>(s);
  const float t = 0.5f;
  const float curve =
      b + t * ((c - a) * 0.5f + t * ((2.0f * c + (a - 2.5f * b)) - 0.5f * d + t * ((b - c) * 1.5f + (d - a) * 0.5f)));
  const float middle = (c - b) * 0.5f + b;
  const float high = Maximum(middle + e, curve);
  float low = Minimum(middle - e, curve);
  if (high <= 0.0f) return 0.0f;
  // Heights are stored unsigned, so the lower limit may not fall below 0.
  low = Maximum(low, 0.0f);
  if (m <= low) return low;
  return m < high ? m : high;
}
