// Detail grids: the layers one sample beyond each tile edge, their addressing, the two-triangle
// interpolation, the height-map values and their four orientations, and the noise detail.

#include <cmath>
#include <limits>

#include "terDetailGridClass.h"
#include "terGeometryFixture.h"
#include "terNoiseClass.h"

namespace {

class terDetailGridTest : public terGeometryFixture {
 protected:
  terDetailGridClass grid;
  terTestMaterials materials;
  terTestDetailImages images;

  void TearDown() override {
    grid.FreeLayers();
    images.Clear();
    terGeometryFixture::TearDown();
  }
  float& Element(int k, int a, int b) { return grid.layers[k][b * grid.stride + a]; }
  // Fills layer 0 with element (a, b) = 100 b + a.
  void Number() {
    for (int b = 0; b < grid.stride; ++b)
      for (int a = 0; a < grid.stride; ++a) Element(0, a, b) = static_cast<float>(100 * b + a);
  }
};

TEST_F(terDetailGridTest, InitGivesZeroedLayersOneSampleBeyondEachEdge) {
  ASSERT_EQ(grid.Init(40.0f, 16), 1);
  EXPECT_EQ(grid.stride, 19);
  EXPECT_EQ(grid.levels, 16.0f);
  EXPECT_EQ(grid.extent, 40.0f);
  EXPECT_EQ(grid.cellSize, 2.5f);
  EXPECT_EQ(grid.inverseCellSize, 0.4f);
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(grid.layers[k], nullptr);
    for (int e = 0; e < 19 * 19; ++e) ASSERT_EQ(grid.layers[k][e], 0.0f);
  }
  // Layers of the same size are kept; of another size made anew.
  Element(2, 3, 4) = 7.0f;
  ASSERT_EQ(grid.Init(40.0f, 16), 1);
  EXPECT_EQ(Element(2, 3, 4), 7.0f);
  ASSERT_EQ(grid.Init(40.0f, 4), 1);
  EXPECT_EQ(grid.stride, 7);
  EXPECT_EQ(Element(2, 3, 4), 0.0f);
  ASSERT_EQ(grid.Init(10.0f, 0), 1);
  EXPECT_EQ(grid.stride, 4);
  EXPECT_EQ(grid.levels, 1.0f);
}

TEST_F(terDetailGridTest, SamplesAreAddressedOneBeyondTheTile) {
  ASSERT_EQ(grid.Init(40.0f, 16), 1);
  Number();
  const struct {
    int i, j;
    unsigned k;
    float element;
  } cases[] = {
      {-1, -1, 0, 0.0f},      // the extra sample before the tile's corner
      {0, 0, 0, 101.0f},      // detail sample (0, 0) is element (1, 1)
      {16, 16, 0, 1717.0f},   // the tile's far corner
      {17, 17, 0, 1818.0f},   // the extra sample beyond it
      {40, -9, 0, 18.0f},     // held to the layer
      {3, 4, 6, 504.0f},      // an orientation above 3 reads layer 0
  };
  for (const auto& c : cases) EXPECT_EQ(grid.SampleCell(c.i, c.j, c.k), c.element) << c.i << ", " << c.j;
  EXPECT_EQ(grid.lastLayer, grid.layers[0]);
  EXPECT_EQ(grid.SampleCell(3, 4, 1), 0.0f);
  EXPECT_EQ(grid.lastLayer, grid.layers[1]);
}

TEST_F(terDetailGridTest, InterpolationUsesTheTwoTrianglesOfTheDetailCell) {
  // Detail cell (1, 1) of L = 4: corners h00 = 0, h10 = 10, h01 = 20, h11 = 100.
  ASSERT_EQ(grid.Init(4.0f, 4), 1);
  Element(0, 2, 2) = 0.0f;
  Element(0, 3, 2) = 10.0f;
  Element(0, 2, 3) = 20.0f;
  Element(0, 3, 3) = 100.0f;
  const struct {
    float u, v, value;
  } cases[] = {
      {0.25f + 0.6f / 4, 0.25f + 0.6f / 4, 32.0f},  // upper: 100 - ((20 - 100)(-0.4) + (10 - 100)(-0.4))
      {0.25f + 0.3f / 4, 0.25f + 0.6f / 4, 15.0f},  // lower: 0 - ((0 - 10) 0.3 + (0 - 20) 0.6)
      {0.375f, 0.375f, 15.0f},                      // the diagonal: both agree
      {0.25f, 0.25f, 0.0f},                         // corners give the elements
      {0.5f, 0.25f, 10.0f},
      {0.25f, 0.5f, 20.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(grid.SampleInterpolated(c.u, c.v, 0), c.value, 1e-4f) << c.u << ", " << c.v;
  // Positions are held to the tile: beyond it (or not a number) the edge's value.
  Element(0, 5, 5) = 9.0f;
  EXPECT_EQ(grid.SampleInterpolated(1.0f, 1.0f, 0), 9.0f);
  EXPECT_EQ(grid.SampleInterpolated(3.5f, 1e30f, 0), 9.0f);
  Element(0, 1, 1) = 4.0f;
  EXPECT_EQ(grid.SampleInterpolated(-2.0f, std::numeric_limits<float>::quiet_NaN(), 0), 4.0f);
}

TEST_F(terDetailGridTest, HeightMapPixelsGiveDetailAboutSixtyFour) {
  const struct {
    int pixel;
    float scale, value;
  } cases[] = {{64, 8.0f, 0.0f}, {255, 8.0f, 5.96875f}, {0, 8.0f, -2.0f}, {128, 8.0f, 2.0f}, {200, 0.5f, 0.265625f}};
  for (const auto& c : cases) {
    images.Clear();
    images.Add(3, 3, [&](int, int) { return c.pixel; });
    materials.materials = {{0, c.scale, 0}};
    ASSERT_EQ(grid.Init(40.0f, 4), 1);
    grid.FillFromImage(materials, images, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(grid.SampleCell(1, 2, static_cast<unsigned>(k)), c.value) << c.pixel;
    EXPECT_EQ(grid.lowestValue, c.value);
    EXPECT_EQ(grid.highestValue, c.value);
  }
}

TEST_F(terDetailGridTest, EachOrientationIsAQuarterTurnOfThePrevious) {
  // A 4 x 4 picture of pixels 16 y + x (y = 0 the top row), scale 256: detail = pixel - 64.
  images.Add(4, 4, [](int x, int y) { return 16 * y + x; });
  materials.materials = {{0, 256.0f, 0}};
  ASSERT_EQ(grid.Init(40.0f, 4), 1);
  grid.FillFromImage(materials, images, 0);
  // Detail sample (0, 0), at a = b = 1/8: orientation 0 reads (a, 1 - b), the picture's
  // bottom-left pixel; 1 reads (1 - b, 1 - a), bottom-right; 2 (1 - a, b), top-right; 3 (b, a),
  // top-left.
  const float corner[4] = {16 * 3 + 0, 16 * 3 + 3, 16 * 0 + 3, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(grid.SampleCell(0, 0, static_cast<unsigned>(k)), corner[k] - 64) << k;
  // The samples beyond the tile read the picture's edge.
  EXPECT_EQ(grid.SampleCell(-1, -1, 0), corner[0] - 64);
  // Element (i, j) of orientation k + 1 is element (N - 2 - j, i) of orientation k.
  const int n = grid.stride;
  for (int k = 0; k < 3; ++k)
    for (int j = 1; j < n - 1; ++j)
      for (int i = 0; i < n - 1; ++i)
        ASSERT_EQ(Element(k + 1, i, j), Element(k, n - 2 - j, i)) << k << ": " << i << ", " << j;
  EXPECT_EQ(grid.lowestValue, -64.0f);
  EXPECT_EQ(grid.highestValue, 51.0f - 64);
}

TEST_F(terDetailGridTest, WithoutAnImageWithPixelsTheLayersStayAsTheyAre) {
  images.Add(4, 4);  // did not load
  images.Add(4, 4, [](int, int) { return 200; });
  materials.materials = {{-1, 8.0f, 0}, {0, 8.0f, 0}, {7, 8.0f, 0}};
  ASSERT_EQ(grid.Init(40.0f, 4), 1);
  for (int set : {0, 1, 2, 3}) {
    grid.FillFromImage(materials, images, set);
    for (int k = 0; k < 4; ++k)
      for (int e = 0; e < grid.stride * grid.stride; ++e) ASSERT_EQ(grid.layers[k][e], 0.0f) << set;
  }
}

TEST_F(terDetailGridTest, NoiseDetailLiesInLayerZeroAndIsTheSameOnEveryTile) {
  terNoiseClass noise;
  noise.Seed(0);
  ASSERT_EQ(grid.Init(40.0f, 16), 1);
  grid.FillNoise(noise, 3.0f, 0.5f);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(grid.layers[k], nullptr);
  // Sample (0, 0) lies at noise coordinates (0, 0): (0.3 n + 0.5) + 0.2 n, times the amplitude.
  const float n = noise.values[noise.permutation[0] & 255];
  EXPECT_EQ(grid.SampleCell(0, 0, 0), ((0.3f * n + 0.5f) + 0.2f * n) * 3.0f);
  // Sample (i, j) at ((i cellSize) f, (cellSize j) f), f = frequency 256 / extent.
  const float f = 0.5f * 256.0f / 40.0f;
  const float u = (3.0f * 2.5f) * f, v = (2.5f * 5.0f) * f;
  const float expected = ((0.3f * noise.Noise(u, v) + 0.5f) + 0.2f * noise.Noise(4.0f * u, 4.0f * v)) * 3.0f;
  EXPECT_EQ(grid.SampleCell(3, 5, 0), expected);
  EXPECT_GT(grid.lowestValue, 0.0f);
  EXPECT_LE(grid.highestValue, 3.0f);
  // An amplitude of 0 gives no detail.
  grid.FillNoise(noise, 0.0f, 0.5f);
  EXPECT_EQ(grid.lowestValue, 0.0f);
  EXPECT_EQ(grid.highestValue, 0.0f);
}

TEST_F(terDetailGridTest, AGridWhoseLayersCannotBeHadIsEmpty) {
  for (size_t failing = 1; failing <= 4; ++failing) {
    grid.FreeLayers();
    memory.FailAllocation(failing);
    EXPECT_EQ(grid.Init(40.0f, 8), 0) << failing;
    memory.FailAllocation(0);
    EXPECT_EQ(grid.HoldsValues(), 0);
    EXPECT_EQ(grid.SampleCell(0, 0, 0), 0.0f);
    EXPECT_EQ(grid.SampleInterpolated(0.5f, 0.5f, 2), 0.0f);
  }
  EXPECT_EQ(grid.Init(40.0f, 1 << 20), 0);  // too many cells to address
  EXPECT_EQ(grid.HoldsValues(), 0);
}

}  // namespace
