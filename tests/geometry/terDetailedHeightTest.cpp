// The detail build, the grid selection and lookups, the detailed height, normal and frame, and
// the tile patch.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "terGroundFixture.h"

namespace {

constexpr int fieldSamples = 21;  // 21 x 21 samples at 10: 5 x 5 tiles of 40, 4 cells each
constexpr float cell = 10.0f;
constexpr float tileSize = 40.0f;
constexpr int levels = 16;        // detail cells of 2.5

// Rows 0 and 1 of the tiles, (0, 2) and (1, 2) carry noise detail; (2, 2) the height map of set
// 1 turned once; the rest none. So (1, 1) lies among noise (no flags) and (2, 2) has noise
// neighbours above and on its left.
class terDetailedHeightTest : public terGroundFixture {
 protected:
  void SetUp() override {
    terGroundFixture::SetUp();
    MakeHeights(fieldSamples, fieldSamples, cell, [](int i, int j) { return 100 + 3 * i + 5 * j; }, 2.0f, 0.3f);
    images.Add(8, 8, [](int x, int y) { return (37 * x + 91 * y) % 256; });
    materials.materials = {{-1, 0.0f, 0}, {0, 8.0f, 0}};
    MakeTiles(5, 5, tileSize, [](int c, int r) {
      if (c == 2 && r == 2) return terTileRecord{1, 1, 2, 0, 0};
      const bool noise = r < 2 || (r == 2 && c < 2);
      return terTileRecord{0, 0, static_cast<uint16_t>(noise ? 1 : 0), 0, 0};
    });
  }
  // The world position of local (u, v) in tile (c, r).
  static double X(int c, float u) { return (c + static_cast<double>(u)) * tileSize; }
};

TEST_F(terDetailedHeightTest, TheBuildMakesTheNoiseGridOneGridPerImageAndThePatch) {
  images.Add(2, 2);                                      // image 1 did not load
  images.Add(2, 2, [](int, int) { return 255; });        // image 2: the first set naming it counts
  materials.materials = {{-1, 0.0f, 0}, {0, 8.0f, 0}, {2, 4.0f, 0}, {2, 100.0f, 0}};
  ASSERT_EQ(heights.BuildDetail(levels, tileSize, noise, materials, images), 1);
  EXPECT_EQ(heights.patchStride, 19);
  EXPECT_EQ(heights.levels, 16.0f);
  EXPECT_EQ(heights.detailCellSize, 2.5f);
  EXPECT_EQ(heights.inverseTileSize, 1.0f / 40.0f);
  EXPECT_NE(heights.patchBase, nullptr);
  EXPECT_NE(heights.patchWork, nullptr);
  EXPECT_EQ(heights.sampleCount, fieldSamples * fieldSamples);
  EXPECT_EQ(heights.currentGrid, nullptr);
  EXPECT_EQ(heights.lastPatchLayer, -1);
  ASSERT_EQ(heights.imageGrids.Count(), 3);
  EXPECT_EQ(heights.noiseGrid.layers[1], nullptr);
  EXPECT_GT(heights.noiseGrid.highestValue, 0.0f);
  EXPECT_EQ(heights.imageGrids.At(1)->highestValue, 0.0f);   // no pixels: zero
  EXPECT_EQ(heights.imageGrids.At(2)->highestValue, 191.0f * 4.0f / 256.0f);
  EXPECT_NE(heights.imageGrids.At(0)->highestValue, 0.0f);

  // Again with another L: every block is made for it.
  ASSERT_EQ(heights.BuildDetail(4, tileSize, noise, materials, images), 1);
  EXPECT_EQ(heights.patchStride, 7);
  EXPECT_EQ(heights.noiseGrid.stride, 7);
  EXPECT_EQ(heights.imageGrids.At(2)->stride, 7);
  EXPECT_EQ(heights.imageGrids.Count(), 3);

  heights.Reset();
  EXPECT_EQ(heights.patchBase, nullptr);
  EXPECT_EQ(heights.patchDetail, nullptr);
  EXPECT_EQ(heights.imageGrids.Count(), 0);
  EXPECT_EQ(heights.noiseGrid.HoldsValues(), 0);
  EXPECT_EQ(heights.lastPatchGrid, nullptr);
}

TEST_F(terDetailedHeightTest, EveryBlockTheBuildCannotHaveLeavesAGridWithoutDetailInItsPlace) {
  images.Add(4, 4, [](int, int) { return 250; });
  materials.materials = {{-1, 0.0f, 0}, {0, 8.0f, 0}, {1, 8.0f, 0}};
  for (size_t failing = 1;; ++failing) {
    terLogCapture::Clear();
    memory.FailAllocation(failing);
    const int built = heights.BuildDetail(levels, tileSize, noise, materials, images);
    memory.FailAllocation(0);
    if (built) {
      EXPECT_GT(failing, 10u);  // every block of the build has been refused once
      break;
    }
    ASSERT_EQ(Messages().size(), 1u) << failing;
    EXPECT_EQ(Messages()[0], u"error: Unable to allocate memory for the detail grids (L = 16)!");
    ASSERT_EQ(tiles.Build(levels, heights.detailScale, heights, materials), 1);
    // The images keep their places; a grid without values is none.
    EXPECT_LE(heights.imageGrids.Count(), 2);
    for (int mode = 1; mode <= 3; ++mode) {
      heights.SelectDetailGrid(static_cast<unsigned>(mode), 0);
      if (heights.currentGrid) {
        EXPECT_EQ(heights.currentGrid->HoldsValues(), 1);
      }
    }
    terTerrainSurfaceClass surface = Surface();
    float normal[3];
    for (double x = 1.0; x < 200.0; x += 13.0) {
      const float height = surface.DetailedHeightAt(x, x);
      EXPECT_TRUE(std::isfinite(height));
      surface.DetailedNormalAt(x, x, normal);
      heights.FillTilePatch(80.0, 80.0);
      heights.SelectDetailGrid(2, 1);
      heights.BuildDetailPatch(tiles, 0x0808);
      EXPECT_TRUE(std::isfinite(heights.PatchVertexWithDetail(0.5f, 0.5f, normal)));
    }
    heights.Reset();
    tiles.ReleaseRanges();
  }
}

TEST_F(terDetailedHeightTest, TheSelectionFollowsTheDetailModeAndOrientation) {
  images.Add(2, 2, [](int, int) { return 9; });
  images.Add(2, 2, [](int, int) { return 99; });
  BuildGround(levels);
  const struct {
    unsigned mode, orientation;
    const terDetailGridClass* grid;
    int layer;
  } cases[] = {
      {0, 2, nullptr, -1},
      {1, 3, &heights.noiseGrid, 0},  // noise is never turned
      {2, 1, heights.imageGrids.At(0), 1},
      {4, 3, heights.imageGrids.At(2), 3},
      {3, 7, heights.imageGrids.At(1), 0},  // an orientation above 3 reads as 0
      {5, 0, nullptr, -1},                  // no such image
  };
  for (const auto& c : cases) {
    heights.SelectDetailGrid(c.mode, c.orientation);
    EXPECT_EQ(heights.currentGrid, c.grid) << c.mode;
    if (c.layer >= 0) {
      EXPECT_EQ(heights.currentLayer, c.layer) << c.mode;
    }
  }
  heights.SelectDetailGrid(4, 0);
  EXPECT_EQ(heights.imageGrids.cursor, 2);
  heights.SelectDetailGrid(0, 0);
  EXPECT_EQ(heights.DetailAt(0.5f, 0.5f), 0.0f);
  EXPECT_EQ(heights.DetailNearest(0.5f, 0.5f), 0.0f);

  // The nearest sample: at u = v = 0 element (1, 1); at u = 0.99 column 17 (15.84 + 0.4 is 16).
  heights.SelectDetailGrid(2, 0);
  float* layer = heights.currentGrid->layers[0];
  layer[1 * 19 + 1] = 5.0f;
  layer[1 * 19 + 17] = 6.0f;
  EXPECT_EQ(heights.DetailNearest(0.0f, 0.0f), 5.0f);
  EXPECT_EQ(heights.DetailNearest(0.99f, 0.0f), 6.0f);
  EXPECT_EQ(heights.NoiseNearest(0.0f, 0.0f), heights.noiseGrid.layers[0][1 * 19 + 1]);
}

TEST_F(terDetailedHeightTest, TheDetailedHeightAddsTheTilesBlendedDetail) {
  BuildGround(levels);
  ASSERT_EQ(tiles.records[1 * 5 + 1].edgeFlags, 0);
  ASSERT_EQ(tiles.records[2 * 5 + 2].edgeFlags, 0xCAFF);
  terTerrainSurfaceClass surface = Surface();
  terDetailGridClass& image = *heights.imageGrids.At(0);
  const struct {
    const char* what;
    int column, row;
    float u, v;
    float ownWeight, noiseWeight;
  } cases[] = {
      {"noise among noise: base and noise everywhere", 1, 1, 0.05f, 0.3f, 1.0f, 0.0f},
      {"... also in the middle", 1, 1, 0.5f, 0.55f, 1.0f, 0.0f},
      {"height map at the edge with its noise neighbour on the left", 2, 2, 0.0f, 0.5f, 0.0f, 1.0f},
      {"... a tenth into the tile", 2, 2, 0.1f, 0.5f, 0.25f, 0.75f},
      {"... from 0.4 on its own detail in full", 2, 2, 0.4f, 0.5f, 1.0f, 0.0f},
      {"... and in the middle", 2, 2, 0.55f, 0.45f, 1.0f, 0.0f},
      {"no detail", 3, 3, 0.3f, 0.7f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const double x = X(c.column, c.u), y = X(c.row, c.v);
    const bool noiseTile = c.column == 1;
    const float own = noiseTile ? heights.noiseGrid.SampleInterpolated(c.u, c.v, 0) : image.SampleInterpolated(c.u, c.v, 1);
    const float borrowed = heights.noiseGrid.SampleInterpolated(c.u, c.v, 0);
    const float base = heights.HeightAt(x, y);
    const float expected = base + c.ownWeight * own + c.noiseWeight * borrowed;
    EXPECT_NEAR(surface.DetailedHeightAt(x, y), expected, 1e-4f) << c.what;
  }
  // Nearest: the detail samples themselves.
  const double x = X(2, 0.5f), y = X(2, 0.5f);
  EXPECT_FLOAT_EQ(surface.DetailedHeightNearest(x, y), heights.HeightAt(x, y) + image.SampleCell(8, 8, 1));
  // Outside the rectangle (or not a number): 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double outside[][2] = {{210.0, 50.0}, {-0.001, 50.0}, {50.0, 210.0}, {nan, 50.0}, {50.0, -HUGE_VAL}};
  for (const auto& p : outside) {
    EXPECT_EQ(surface.DetailedHeightAt(p[0], p[1]), 0.0f) << p[0] << ", " << p[1];
    EXPECT_EQ(surface.DetailedHeightNearest(p[0], p[1]), 0.0f);
  }
  EXPECT_NE(surface.DetailedHeightAt(0.0, 50.0), 0.0f);
}

// The detailed height step by step from the look-ups and weights it is made of, each making its
// state current as the steps name it: what the surface's own detailed height must match bit for
// bit.
float StepByStepDetailedHeight(terHeightFieldClass& heights, terTileFieldClass& tiles, float width, float depth,
                               bool nearest, double x, double y) {
  if (!(x >= 0.0 && x < width && y >= 0.0 && y < depth)) return 0.0f;
  const terTileRecord* tile = tiles.RecordAt(tiles.TileIndexAt(x, y));
  const float base = heights.HeightAt(x, y);
  if (!tile || tile->detailMode == 0) return base;
  float u, v;
  tiles.LocalCoordinates(&u, &v);
  heights.SelectDetailGrid(tile->detailMode, tile->orientation);
  const unsigned flags = tile->edgeFlags;
  const float detail = nearest ? heights.DetailNearest(u, v) : heights.DetailAt(u, v);
  if (flags != 0 && tiles.EdgeWeights(u, v)) {
    const float height = base + tiles.DetailWeight(u, v) * detail;
    if (!(flags & 0xFF00u)) return height;
    return height + (nearest ? heights.NoiseNearest(u, v) : heights.NoiseAt(u, v)) * tiles.NoiseWeight(u, v);
  }
  return base + detail;
}

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST_F(terDetailedHeightTest, TheDetailedHeightIsTheStepByStepOneBitForBit) {
  // 12 x 12 tiles of every kind in random orientations (some above 3), built as the load builds
  // them; then a few tiles with flags and modes as a replaced field may carry them unbuilt.
  MakeHeights(49, 49, cell, [](int i, int j) { return (i * 37 + j * 91 + i * j) % 400 + 20; }, 3.0f, 0.4f);
  images.Add(2, 2);  // image 1 did not load: its grid holds zeros
  images.Add(16, 16, [](int x, int y) { return (x * x + 7 * y) % 256; });
  materials.materials = {{-1, 0.0f, 0}, {0, 8.0f, 0}, {1, 8.0f, 0}, {2, 5.0f, 0}};
  std::mt19937 layout(11);
  MakeTiles(12, 12, tileSize, [&](int, int) {
    const uint16_t kind = static_cast<uint16_t>(layout() % 5);
    const uint16_t orientation = static_cast<uint16_t>(layout() % 6);
    return kind < 2 ? terTileRecord{0, orientation, kind, 0, 0}
                    : terTileRecord{static_cast<uint16_t>(kind - 1), orientation, 2, 0, 0};
  });
  BuildGround(levels);
  for (int k = 0; k < 12; ++k) {
    terTileRecord& tile = tiles.records[layout() % 144];
    tile.edgeFlags = static_cast<uint16_t>(layout());
    if (k % 4 == 0) tile.detailMode = static_cast<uint16_t>(layout() % 8);  // also images that are not there
  }
  terTerrainSurfaceClass surface = Surface();

  // Random points, tile edges and the bands of the weights, the rectangle's edges, and the
  // rounding neighbours of each.
  std::vector<double> along = {-0.0, 0.0, 0.001, 9.999, 10.0, 469.999, 470.0, 479.99, 480.0};
  std::uniform_real_distribution<double> anywhere(-1.0, 481.0);
  for (int c = 0; c <= 12; ++c)
    for (double part : {0.0, 0.4, 0.6, 0.999}) along.push_back((c + part) * tileSize);
  const size_t marked = along.size();
  for (size_t k = 0; k < marked; ++k) {
    along.push_back(std::nextafter(along[k], -HUGE_VAL));
    along.push_back(std::nextafter(along[k], HUGE_VAL));
  }
  int differing = 0;  // the first is reported
  auto expectSame = [&](double x, double y) {
    for (bool nearest : {false, true}) {
      const float expected = StepByStepDetailedHeight(heights, tiles, width, depth, nearest, x, y);
      const float found = nearest ? surface.DetailedHeightNearest(x, y) : surface.DetailedHeightAt(x, y);
      if (Bits(found) != Bits(expected) && differing++ == 0)
        ADD_FAILURE() << x << ", " << y << (nearest ? " nearest: " : ": ") << found << " for " << expected;
    }
  };
  for (double x : along)
    for (double y : along) expectSame(x, y);
  std::mt19937 generator(5);
  for (int n = 0; n < 40000; ++n) expectSame(anywhere(generator), anywhere(generator));

  // Noise of no finite value (an infinite detail scale): it counts only where it is borrowed.
  heights.detailScale = HUGE_VALF;
  BuildGround(levels);
  for (int n = 0; n < 5000; ++n) expectSame(anywhere(generator), anywhere(generator));

  // A tile field smaller than the terrain (its edge tiles answer beyond it), and one whose tile
  // size is 0.
  MakeTiles(7, 5, tileSize, [&](int c, int r) { return terTileRecord{static_cast<uint16_t>((c + r) % 4), 1, 1, 0, 0}; });
  BuildGround(levels);
  for (int n = 0; n < 5000; ++n) expectSame(anywhere(generator), anywhere(generator));
  MakeTiles(3, 3, 0.0f, [](int, int) { return terTileRecord{1, 0, 2, 0x0F0F, 0}; });
  for (int n = 0; n < 500; ++n) expectSame(anywhere(generator), anywhere(generator));
  for (double x : along) expectSame(x, x);
  EXPECT_EQ(differing, 0);
}

TEST_F(terDetailedHeightTest, WithoutNoiseScaleNoTileHasDetail) {
  heights.detailScale = 0.0f;
  BuildGround(levels);
  terTerrainSurfaceClass surface = Surface();
  for (double x = 3.0; x < 210.0; x += 17.0) EXPECT_EQ(surface.DetailedHeightAt(x, 77.0), heights.HeightAt(x, 77.0));
}

TEST_F(terDetailedHeightTest, PointsBeyondASmallerTileFieldTakeItsEdgeTiles) {
  MakeTiles(2, 2, tileSize, [](int, int) { return terTileRecord{1, 0, 2, 0, 0}; });
  BuildGround(levels);
  terTerrainSurfaceClass surface = Surface();
  // Tile (1, 1) answers for the ground beyond, with its detail held to the tile's far edge.
  heights.SelectDetailGrid(2, 0);
  const float edge = heights.DetailAt(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(surface.DetailedHeightAt(205.0, 195.0), heights.HeightAt(205.0, 195.0) + edge);
  EXPECT_EQ(tiles.SpotAt(205.0, 195.0).index, 3);
  // The query made no tile current.
  EXPECT_EQ(tiles.currentIndex, -1);
}

TEST_F(terDetailedHeightTest, TheDetailedNormalIsRowZOfTheDetailedFrame) {
  BuildGround(levels);
  terTerrainSurfaceClass surface = Surface();
  std::mt19937 generator(3);
  std::uniform_real_distribution<double> along(0.0, 209.999);
  for (int n = 0; n < 2000; ++n) {
    const double x = n < 4 ? (n % 2 ? 0.0 : 209.9999) : along(generator);
    const double y = n < 4 ? (n / 2 ? 0.0 : 209.9999) : along(generator);
    float normal[3], frame[9];
    surface.DetailedNormalAt(x, y, normal);
    surface.DetailedFrameAt(x, y, frame);
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(normal[i], frame[6 + i], 2e-6f) << x << ", " << y;
    EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-5f);
  }
  float normal[3], frame[9];
  surface.DetailedNormalAt(-1.0, 5.0, normal);
  EXPECT_EQ(normal[2], 1.0f);
  surface.DetailedFrameAt(5.0, 210.0, frame);
  EXPECT_EQ(frame[0] + frame[4] + frame[8], 3.0f);
}

TEST_F(terDetailedHeightTest, NearTheEdgeTheNormalSamplesInside) {
  // The heights rise 0.3 a unit along x; no tile carries detail.
  MakeTiles(5, 5, tileSize, [](int, int) { return terTileRecord{0, 0, 0, 0, 0}; });
  BuildGround(levels);
  terTerrainSurfaceClass surface = Surface();
  float inside[3], edge[3];
  surface.DetailedNormalAt(50.0, 100.0, inside);
  surface.DetailedNormalAt(0.0, 100.0, edge);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(edge[i], inside[i], 1e-6f) << i;
  const float length = std::sqrt(1.5f * 1.5f + 2.5f * 2.5f + 25.0f);
  EXPECT_NEAR(inside[0], -1.5f / length, 1e-6f);
  EXPECT_NEAR(inside[1], -2.5f / length, 1e-6f);
}

TEST_F(terDetailedHeightTest, TheTilePatchHoldsBaseHeightsAndTheBlendedDetail) {
  BuildGround(levels);
  terTerrainSurfaceClass surface = Surface();
  // Tile (2, 2) at (80, 80): base heights at every detail sample and one beyond each edge.
  heights.FillTilePatch(80.0, 80.0);
  for (int j = 0; j < 19; ++j)
    for (int i = 0; i < 19; ++i)
      ASSERT_EQ(heights.patchBase[j * 19 + i], heights.HeightAt(80.0 + (i - 1) * 2.5, 80.0 + (j - 1) * 2.5)) << i << ", " << j;

  // Its detail is the layer blended by the tile's flags, as the detailed height blends it.
  const terTileRecord& tile = tiles.records[2 * 5 + 2];
  tiles.TileIndexAt(100.0, 100.0);
  heights.SelectDetailGrid(tile.detailMode, tile.orientation);
  heights.BuildDetailPatch(tiles, tile.edgeFlags);
  ASSERT_EQ(heights.patchDetail, heights.patchWork);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      const double x = 80.0 + i * 2.5, y = 80.0 + j * 2.5;
      const float detail = surface.DetailedHeightNearest(x, y) - heights.HeightAt(x, y);
      ASSERT_NEAR(heights.patchDetail[(j + 1) * 19 + i + 1], detail, 1e-3f) << i << ", " << j;
    }
  float normal[3];
  const float height = heights.PatchVertexWithDetail(0.5f, 0.5f, normal);
  const float e = heights.patchDetail[9 * 19 + 9];
  EXPECT_EQ(height, heights.patchBase[9 * 19 + 9] + (e > 0.0f ? e : 0.0f));

  // A tile without flags uses its layer in place.
  tiles.TileIndexAt(60.0, 60.0);
  heights.SelectDetailGrid(1, 0);
  heights.BuildDetailPatch(tiles, 0);
  EXPECT_EQ(heights.patchDetail, heights.noiseGrid.layers[0]);
}

TEST_F(terDetailedHeightTest, TheSameGridOrientationAndFlagsBuildThePatchOnce) {
  BuildGround(levels);
  tiles.TileIndexAt(100.0, 100.0);
  heights.SelectDetailGrid(2, 1);
  heights.BuildDetailPatch(tiles, 0xCAFF);
  heights.patchWork[40] = 999.0f;
  tiles.TileIndexAt(140.0, 100.0);  // the next tile, with the same grid, orientation and flags
  heights.BuildDetailPatch(tiles, 0xCAFF);
  EXPECT_EQ(heights.patchDetail, heights.patchWork);
  EXPECT_EQ(heights.patchWork[40], 999.0f);
  heights.BuildDetailPatch(tiles, 0x00FF);  // other flags: built anew
  EXPECT_NE(heights.patchWork[40], 999.0f);
  EXPECT_EQ(heights.lastPatchFlags, 0x00FFu);
  EXPECT_EQ(heights.lastPatchLayer, 1);
  EXPECT_EQ(heights.lastPatchGrid, heights.imageGrids.At(0));
  heights.Reset();
  EXPECT_EQ(heights.lastPatchFlags, 0u);
  EXPECT_EQ(heights.lastPatchLayer, -1);
  EXPECT_EQ(heights.lastPatchGrid, nullptr);
  EXPECT_EQ(heights.patchDetail, nullptr);
}

TEST_F(terDetailedHeightTest, PatchVerticesTakeOnlyTheDetailThatRaisesTheGround) {
  images.Clear();
  images.Add(2, 2, [](int, int) { return 10; });  // every detail value negative
  BuildGround(levels);
  heights.FillTilePatch(80.0, 80.0);
  heights.SelectDetailGrid(2, 1);
  heights.BuildDetailPatch(tiles, 0);
  const float u[] = {0.0f, 0.3f, 0.5f, 0.97f, 1.0f};
  for (float value : u) {
    float plain[3], detailed[3];
    const float base = heights.PatchVertex(value, 0.5f, plain);
    EXPECT_EQ(heights.PatchVertexWithDetail(value, 0.5f, detailed), base);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(detailed[i], plain[i]);
  }
  // The base normal of a patch vertex: neighbours 2.5 away on the field rising 0.3 and 0.5 a unit.
  float normal[3];
  EXPECT_EQ(heights.PatchVertex(0.5f, 0.5f, normal), heights.HeightAt(100.0, 100.0));
  const float length = std::sqrt(1.5f * 1.5f + 2.5f * 2.5f + 25.0f);
  EXPECT_NEAR(normal[0], -1.5f / length, 1e-6f);
  EXPECT_NEAR(normal[1], -2.5f / length, 1e-6f);
}

}  // namespace
