// Terrain generation (operation 43) through the real module, against a reference computation of
// its own in this file: the noise table from the reference host's random numbers (seed 0, as the
// module's initialisation fills it), the value noise, the fractal, the mapping to 16-bit heights,
// the refinement pass and the random tiles, written out step by step in the order and precision
// the generator promises. Every sample and every tile must be equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "terModuleFixture.h"

namespace {

// The reference host's "RND" service, written out from its documented mapping.
class ReferenceRandom {
 public:
  void Seed(uint32_t seed) { generator_.seed(seed); }
  // 24 random bits scaled to [0, bound).
  float Real(float bound) { return static_cast<float>(generator_() >> 8) / 16777216.0f * bound; }
  // Multiply and shift: the upper 32 bits of the 64-bit product are the result, so a bound of 4
  // just takes the top two bits of the draw (0xC0000000 gives 3). The product must be 64 bits wide
  // or the part that is kept would be lost.
  int Integer(int bound) { return static_cast<int>(static_cast<uint64_t>(generator_()) * static_cast<uint64_t>(bound) >> 32); }

 private:
  std::mt19937 generator_{0u};
};

// Value noise on a 256 x 256 lattice that repeats: a row picks an offset from permutation, and the
// column added to it picks a corner value.
struct ReferenceNoise {
  int permutation[256];
  float values[256];

  // The draws alternate, one integer and one real per entry, so splitting the loop in two would
  // change both tables. Entries of permutation are independent draws and may repeat. The generator
  // is left just past the table, where the tile draws continue.
  void Fill(ReferenceRandom& random) {
    random.Seed(0);
    for (int i = 0; i < 256; ++i) {
      permutation[i] = random.Integer(256);
      // Real(2) stays below 2, so the values lie in (-1, 1].
      values[i] = 1.0f - random.Real(2.0f);
    }
  }

  float Noise(double x, double y) const {
    int ix = static_cast<int>(x);
    // Turns truncation into floor: -1.5 truncates to -1 and becomes -2, leaving a fraction of 0.5,
    // while a whole -2.0 stays as it is.
    if (x < 0.0 && ix != x) ix -= 1;
    int iy = static_cast<int>(y);
    if (y < 0.0 && iy != y) iy -= 1;
    // The difference is taken in double and then narrowed, so a fraction just under 1 can round to
    // 1.0f; the branches below handle that end too.
    const float fx = static_cast<float>(x - ix);
    const float fy = static_cast<float>(y - iy);
    // The mask wraps negative cells as well: row -1 reads entry 255.
    const int p = permutation[iy & 255];
    const float a = values[(p + ix) & 255];
    const float b = values[(p + ix + 1) & 255];
    const int q = permutation[(iy + 1) & 255] + ix;
    const float c = values[q & 255];
    const float d = values[(q + 1) & 255];
    float r0, r1;
    if (fx <= 0.0f) {
      r0 = a;
      r1 = c;
    } else if (fx >= 1.0f) {
      // The corner is returned as it is, because a + (b - a) need not round back to b exactly.
      r0 = b;
      r1 = d;
    } else {
      r0 = a + (b - a) * fx;
      r1 = c + (d - c) * fx;
    }
    if (fy <= 0.0f) return r0;
    if (fy >= 1.0f) return r1;
    return r0 + (r1 - r0) * fy;
  }

  // Starts between 0.2 and 0.8; each of the three octaves then changes n by at most a fifth of
  // itself, so the result stays positive and below about 1.39. Coordinates are carried in double,
  // the sum in single.
  float Fractal(double x, double y) const {
    double u = 0.004 * x;
    double v = 0.004 * y;
    float n = 0.3f * Noise(u, v) + 0.5f;
    for (int octave = 0; octave < 3; ++octave) {
      u = u * 2.1180362701416016;
      v = v * 2.1180362701416016;
      const float t = 0.2f * Noise(u, v);
      n = n + n * t;
    }
    return n;
  }
};

// The generated height field: the fractal mapping, then the refinement pass.
class ReferenceField {
 public:
  ReferenceField(const ReferenceNoise& noise, int width, int depth, float cellSize, float heightScale, float frequency)
      : w_(width), d_(depth), cellSize_(cellSize), samples_(static_cast<size_t>(width) * depth) {
    for (int j = 0; j < depth; ++j)
      for (int i = 0; i < width; ++i) {
        // i x cellSize x frequency, left to right, each product a single.
        float x = static_cast<float>(i) * cellSize;
        x = x * frequency;
        float y = static_cast<float>(j) * cellSize;
        y = y * frequency;
        const float n = noise.Fractal(x, y);
        // Any n up to about 0.4 becomes height 0. An n of 0.8 gives v = 0.1, hence about 3276
        // before the height scale, and the cast drops the fraction.
        const float v = n * 0.25f - 0.1f;
        uint16_t sample = 0;
        if (v > 0.0f) {
          const float h = v >= 1.0f ? 32767.0f : (1.0f - v) * 0.0f + v * 32767.0f;
          const float scaled = h * heightScale;
          sample = static_cast<uint16_t>(static_cast<int>(scaled));
        }
        samples_[static_cast<size_t>(j) * width + i] = sample;
      }
  }

  // Works in place, so each step reads what earlier ones stored and the order of the loops is part
  // of the result. The bound w_ - 4 keeps x0 + 4 inside the field.
  void Refine() {
    for (int x0 = 0; x0 < w_ - 4; x0 += 4)
      for (int y0 = 0; y0 < d_ - 4; y0 += 4) {
        Smooth(x0, y0, 4);
        RefineX(x0, y0, 4);
        RefineY(x0, y0, 4);
      }
    // Column x0 + 2 waits for the whole first pass, since its interpolation also reads that column
    // in the following blocks, which RefineX has to have set first.
    for (int x0 = 0; x0 < w_ - 4; x0 += 4)
      for (int y0 = 0; y0 < d_ - 4; y0 += 4) RefineY(x0 + 2, y0, 4);
    // Rows 1, 2, 3, 5, 6, 7 and so on get their odd columns here; rows at multiples of 4 had
    // theirs in the first pass. The loop tests at its end, so this guard is what ensures that row
    // 3 exists for the first round.
    if (d_ - 4 > 0)
      for (int x0 = 0; x0 < w_ - 2; x0 += 2)
        for (int y = 2;; y += 4) {
          RefineX(x0, y - 1, 2);
          RefineX(x0, y, 2);
          RefineX(x0, y + 1, 2);
          if (!(y + 4 < d_ - 2)) break;
        }
  }

  const std::vector<uint16_t>& Samples() const { return samples_; }

 private:
  int At(int x, int y) const { return samples_.at(static_cast<size_t>(y) * w_ + x); }
  // Truncates toward zero, so a value of 168.75 is stored as 168.
  void Store(int x, int y, float value) {
    samples_.at(static_cast<size_t>(y) * w_ + x) = static_cast<uint16_t>(static_cast<int>(value));
  }

  // Changes a sample only if it is strictly above or strictly below all four neighbours s away,
  // and then limits how far it stands out. With cells of 30 and s = 4, e is 6: a peak of 500 over
  // a highest neighbour of 480 becomes 486, one of 483 stays. Neighbours before the first column
  // or row count as 0, so no pit is found there.
  void Smooth(int x, int y, int s) {
    const int c = At(x, y);
    const int l = x >= s ? At(x - s, y) : 0;
    const int r = At(x + s, y);
    const int u = y >= s ? At(x, y - s) : 0;
    const int d = At(x, y + s);
    const float e = cellSize_ * 0.05f * static_cast<float>(s);
    if (l < c && r < c && u < c && d < c) {
      const int highest = std::max(std::max(l, r), std::max(u, d));
      Store(x, y, std::min(static_cast<float>(highest) + e, static_cast<float>(c)));
    } else if (c < l && c < r && c < u && c < d) {
      const int lowest = std::min(std::min(l, r), std::min(u, d));
      Store(x, y, std::max(static_cast<float>(lowest) - e, static_cast<float>(c)));
    }
  }

  // Adjusts the sample halfway between x and x + s, then recurses into both halves, which use the
  // new midpoint as an end: s = 4 sets x + 2, then x + 1 and x + 3. A midpoint of 0 stays 0, but
  // its halves are still visited. Outer neighbours beyond the field count as 0.
  void RefineX(int x, int y, int s) {
    const int h = s / 2;
    const int m = At(x + h, y);
    if (m != 0) {
      const int a = x >= s ? At(x - s, y) : 0;
      const int b = At(x, y);
      const int c = At(x + s, y);
      const int d = x < w_ - 2 * s ? At(x + 2 * s, y) : 0;
      Store(x + h, y, Midpoint(a, b, c, d, m, s));
    }
    if (h <= 1) return;
    RefineX(x, y, h);
    RefineX(x + h, y, h);
  }

  // The same scheme as RefineX along a column, with d_ as the limit.
  void RefineY(int x, int y, int s) {
    const int h = s / 2;
    const int m = At(x, y + h);
    if (m != 0) {
      const int a = y >= s ? At(x, y - s) : 0;
      const int b = At(x, y);
      const int c = At(x, y + s);
      const int d = y < d_ - 2 * s ? At(x, y + 2 * s) : 0;
      Store(x, y + h, Midpoint(a, b, c, d, m, s));
    }
    if (h <= 1) return;
    RefineY(x, y, h);
    RefineY(x, y + h, h);
  }

  // Keeps m if it lies in a band around the straight midpoint, widened to include the Catmull-Rom
  // value cr, and otherwise moves it to the nearer end. For a, b, c, d = 0, 100, 200, 0 with cells
  // of 30 and s = 4, mid is 150, e is 1.2 and cr is 168.75: the band is 148.8 to 168.75, so 160
  // stays and 180 becomes 168.75.
  float Midpoint(float a, float b, float c, float d, float m, int s) const {
    const float e = cellSize_ * 0.01f * static_cast<float>(s);
    const float t = 0.5f;
    const float cr =
        b + t * ((c - a) * 0.5f + t * ((2.0f * c + (a - 2.5f * b)) - 0.5f * d + t * ((b - c) * 1.5f + (d - a) * 0.5f)));
    const float mid = (c - b) * 0.5f + b;
    const float hi = std::max(mid + e, cr);
    float lo = std::min(mid - e, cr);
    // Both ends are held at 0 or above, as Store converts to an unsigned type.
    if (hi <= 0.0f) return 0.0f;
    lo = std::max(lo, 0.0f);
    if (m <= lo) return lo;
    if (m < hi) return m;
    return hi;
  }

  int w_;
  int d_;
  float cellSize_;
  std::vector<uint16_t> samples_;
};

class GeneratedTerrainReferenceTest : public terModuleFixture {
 protected:
  // One stream for the whole test: it fills the noise table, then supplies the tile orientations,
  // so no extra draw may come in between.
  ReferenceRandom random;
  ReferenceNoise noise;

  void SetUp() override {
    terModuleFixture::SetUp();
    noise.Fill(random);
  }
};

TEST_F(GeneratedTerrainReferenceTest, EverySampleAndTileMatchesTheReference) {
  // Cell size x frequency pairs whose product is not exact in single precision, so that the
  // order of the multiplications shows.
  const struct {
    float width, depth, cellSize, heightScale, frequency;
  } cases[] = {
      {7680.0f, 7680.0f, 30.0f, 1.0f, 0.37f},
      {1400.0f, 1050.0f, 7.0f, 1.0f, 0.11f},
      {2660.0f, 2128.0f, 13.3f, 2.5f, 0.051f},
      {3000.0f, 1700.0f, 17.0f, 0.7f, 0.29f},
  };
  terITerrainEngineClass& e = Engine();
  // The cases depend on their order, since each one continues the random stream where the last one
  // stopped.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cellSize << " x " << c.frequency);
    ASSERT_EQ(e.GenerateTerrain(c.width, c.depth, c.cellSize, c.heightScale, c.frequency), 1);
    const int width = static_cast<int>(c.width / c.cellSize);
    const int depth = static_cast<int>(c.depth / c.cellSize);
    ASSERT_EQ(e.GetHeightFieldWidth(), width);
    ASSERT_EQ(e.GetHeightFieldDepth(), depth);

    ReferenceField reference(noise, width, depth, c.cellSize, c.heightScale, c.frequency);
    reference.Refine();
    const uint16_t* samples = e.GetHeightSamples();
    ASSERT_NE(samples, nullptr);
    int differing = 0;
    for (int k = 0; k < width * depth; ++k) {
      if (samples[k] == reference.Samples()[static_cast<size_t>(k)]) continue;
      // Reports the first five differences in detail; the total is checked after the loop.
      if (++differing <= 5)
        ADD_FAILURE() << "column " << k % width << ", row " << k / width << ": " << samples[k] << " instead of "
                      << reference.Samples()[static_cast<size_t>(k)];
    }
    EXPECT_EQ(differing, 0) << "of " << width * depth << " samples";

    // The tiles draw their orientations from the same stream, after the noise table (and the
    // tiles of the cases before).
    ASSERT_EQ(e.GetTileFieldWidth(), width / 4);
    // A tile covers 4 x 4 cells and an incomplete one is dropped: 150 rows give 37 tiles.
    ASSERT_EQ(e.GetTileFieldDepth(), depth / 4);
    const terTileRecord* tiles = e.GetTileRecords();
    ASSERT_NE(tiles, nullptr);
    for (int k = 0; k < (width / 4) * (depth / 4); ++k) {
      // One draw per tile, row by row. After one mismatch the later draws would say little, so the
      // test stops here.
      ASSERT_EQ(tiles[k].orientation, random.Integer(4)) << "tile " << k;
      ASSERT_EQ(tiles[k].material, 0);
      ASSERT_EQ(tiles[k].detailMode, 1);
      ASSERT_EQ(tiles[k].edgeFlags, 0);
    }
  }
}

}  // namespace
