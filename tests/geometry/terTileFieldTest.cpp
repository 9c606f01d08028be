// The tile field: the build's modes, edge flags, ranges and sampling step, the checked look-ups,
// the blending weights, and the two ways of filling the records.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "terGeometryFixture.h"
#include "terNoiseClass.h"
#include "terTerrainEngineClass.h"
#include "terTileFieldClass.h"

namespace {

// 5 x 5 tiles of size 40 over a height field of 21 x 21 samples at 10 (4 x 4 cells per tile).
class terTileFieldTest : public terGeometryFixture {
 protected:
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  terTestMaterials materials;

  void SetUp() override {
    terGeometryFixture::SetUp();
    Fill(heights, 21, 21, 10.0f, [](int i, int j) { return 100 + i + 50 * j; });
    // 0: no height map; 1: height map 3 of scale 8 on dry land; 2: height map 1 of scale 4 with water.
    materials.materials = {{-1, 0.0f, 0}, {3, 8.0f, 0}, {1, 4.0f, 1}};
    std::vector<terTileRecord> records(25, terTileRecord{0, 0, 0, 0, 0});
    ASSERT_EQ(tiles.CreateFromRecords(5, 5, 40.0f, records.data()), 1);
  }
  void TearDown() override {
    heights.Reset();
    tiles.Reset();
    terGeometryFixture::TearDown();
  }

  terTileRecord& Tile(int column, int row) { return tiles.records[row * 5 + column]; }
  void SetAll(uint16_t material, uint16_t mode) {
    for (int k = 0; k < 25; ++k) tiles.records[k] = {material, 0, mode, 0, 0};
  }
  int Build(float detailScale, int levels = 4) { return tiles.Build(levels, detailScale, heights, materials); }
};

TEST_F(terTileFieldTest, WithoutDetailScaleNoTileKeepsDetailAndRangesBoundTheSamplesItsPointsRead) {
  SetAll(1, 2);
  Tile(2, 2).detailMode = 1;
  ASSERT_EQ(Build(0.0f), 1);
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(Tile(column, row).detailMode, 0);
      EXPECT_EQ(Tile(column, row).edgeFlags, 0);
      float highest, lowest;
      ASSERT_EQ(tiles.RangeAt(row * 5 + column, &highest, &lowest), 1);
      // The block of samples from one before the tile's first (4c, 4r) to one after its last
      // (4c + 4, 4r + 4), held to the grid; the last column and row run to the grid's edge.
      const int firstColumn = std::max(4 * column - 1, 0), lastColumn = std::min(4 * column + 5, 20);
      const int firstRow = std::max(4 * row - 1, 0), lastRow = std::min(4 * row + 5, 20);
      EXPECT_EQ(highest, 100 + lastColumn + 50 * lastRow) << column << ", " << row;
      // In the first and the last row band the base height is 0.
      const bool zeroBand = row == 0 || row == 4;
      EXPECT_EQ(lowest, zeroBand ? 0 : 100 + firstColumn + 50 * firstRow) << column << ", " << row;
    }
  EXPECT_EQ(tiles.surfaceHighest, 100 + 20 + 50 * 20);
  EXPECT_EQ(tiles.surfaceLowest, 0.0f);
}

TEST_F(terTileFieldTest, TheLastColumnAndRowTakeTheGroundBeyondTheTiles) {
  // The tiles cover 80 x 80 of the 200 x 200 of the heights: the points beyond lie on the last
  // tiles, whose ranges run to the grid's edge.
  const terTileRecord records[4] = {};
  ASSERT_EQ(tiles.CreateFromRecords(2, 2, 40.0f, records), 1);
  ASSERT_EQ(Build(0.0f), 1);
  float highest, lowest;
  ASSERT_EQ(tiles.RangeAt(3, &highest, &lowest), 1);
  EXPECT_EQ(highest, 100 + 20 + 50 * 20);
  EXPECT_EQ(lowest, 0.0f);
  ASSERT_EQ(tiles.RangeAt(0, &highest, &lowest), 1);
  EXPECT_EQ(highest, 100 + 5 + 50 * 5);
  EXPECT_EQ(tiles.TileAt(190.0, 10.0), 1);
  EXPECT_EQ(tiles.TileAt(10.0, 190.0), 2);
}

TEST_F(terTileFieldTest, MaterialsDecideTheDetailModes) {
  const struct {
    uint16_t material, mode, built;
  } cases[] = {
      {0, 2, 0},  // height-map detail without a height map: none
      {0, 1, 1},  // noise survives on a material without a height map
      {0, 0, 0},
      {1, 0, 5},  // a height map forces height-map detail: image 3 + 2
      {1, 1, 5},
      {1, 2, 5},
      {1, 5, 5},  // the mode of an earlier build becomes height-map detail again
      {2, 9, 3},
      {0, 7, 0},  // a height-map mode on a material without a height map: none
      {3, 2, 0},  // height map 0xFFFF: the signed 16-bit -1, none
      {4, 1, 1},  // 0x8001 is negative too
  };
  materials.materials.push_back({0xFFFF, 8.0f, 0});
  materials.materials.push_back({0x8001, 8.0f, 0});
  for (const auto& c : cases) {
    SetAll(0, 0);
    Tile(2, 2) = {c.material, 1, c.mode, 0, 0};
    ASSERT_EQ(Build(2.0f), 1);
    EXPECT_EQ(Tile(2, 2).detailMode, c.built) << "material " << c.material << " mode " << c.mode;
  }
}

TEST_F(terTileFieldTest, EdgeFlagsMarkNeighboursOfAnotherKindOfDetail) {
  const struct {
    const char* what;
    uint16_t material, mode;              // every tile
    uint16_t centreMaterial, centreMode;  // tile (2, 2)
    uint16_t leftMaterial, leftMode;      // tile (1, 2)
    uint16_t flags;                       // of tile (2, 2)
  } cases[] = {
      {"noise among tiles without detail", 0, 0, 0, 1, 0, 0, 0x00FF},
      {"noise with its left neighbour without detail", 0, 1, 0, 1, 0, 0, 0x0008},
      {"noise among noise", 0, 1, 0, 1, 0, 1, 0x0000},
      {"height map with a noise neighbour on the left", 1, 0, 1, 0, 0, 1, 0x0808},
      {"height map with its left neighbour without detail", 1, 0, 1, 0, 0, 0, 0x0008},
      {"height map among noise", 0, 1, 1, 0, 0, 1, 0xFFFF},
      {"height maps of other images count as height maps", 1, 0, 2, 0, 1, 0, 0x0000},
      {"no detail has no flags", 0, 1, 0, 0, 0, 1, 0x0000},
  };
  for (const auto& c : cases) {
    SetAll(c.material, c.mode);
    Tile(2, 2) = {c.centreMaterial, 0, c.centreMode, 0, 0};
    Tile(1, 2) = {c.leftMaterial, 0, c.leftMode, 0, 0};
    ASSERT_EQ(Build(1.0f), 1) << c.what;
    EXPECT_EQ(Tile(2, 2).edgeFlags, c.flags) << c.what;
  }
}

TEST_F(terTileFieldTest, EachDirectionHasItsBit) {
  const struct {
    int column, row;
    uint16_t bit;
  } neighbours[] = {{2, 3, 0x01}, {2, 1, 0x02}, {3, 2, 0x04}, {1, 2, 0x08},
                    {3, 3, 0x10}, {1, 3, 0x20}, {3, 1, 0x40}, {1, 1, 0x80}};
  for (const auto& n : neighbours) {
    SetAll(0, 1);
    Tile(n.column, n.row).detailMode = 0;
    ASSERT_EQ(Build(1.0f), 1);
    EXPECT_EQ(Tile(2, 2).edgeFlags, n.bit) << n.column << ", " << n.row;
  }
}

TEST_F(terTileFieldTest, TheOutermostRingHasNoFlags) {
  SetAll(0, 1);
  for (int k = 0; k < 25; k += 2) tiles.records[k].detailMode = 0;
  ASSERT_EQ(Build(1.0f), 1);
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column)
      if (row == 0 || column == 0 || row == 4 || column == 4) {
        EXPECT_EQ(Tile(column, row).edgeFlags, 0) << column << ", " << row;
      }
  EXPECT_NE(Tile(1, 2).edgeFlags, 0);
}

TEST_F(terTileFieldTest, RangesMakeRoomForWhatTheDetailGridsCanAddOrTakeAway) {
  // Noise detail of scale 2.5, and two height-map images: image 1 spans pixels 0 to 255, image
  // 3 only 64 to 128 (materials 1 and 2 use them).
  heights.detailScale = 2.5f;
  heights.detailFrequency = 0.7f;
  terNoiseClass noise;
  noise.Seed(0);
  terTestDetailImages images;
  images.Add(2, 2, [](int x, int) { return 64 + 64 * x; });  // used by no set: stays zero
  images.Add(2, 2, [](int x, int y) { return x + y == 0 ? 0 : 255; });
  images.Add(1, 1);  // did not load
  images.Add(2, 2, [](int x, int) { return 64 + 64 * x; });
  materials.materials = {{-1, 0.0f, 0}, {1, 8.0f, 1}, {3, 4.0f, 0}};
  ASSERT_EQ(heights.BuildDetail(4, 40.0f, noise, materials, images), 1);
  const terDetailGridClass& noiseGrid = heights.noiseGrid;
  const terDetailGridClass& steep = *heights.imageGrids.At(1);
  const terDetailGridClass& mild = *heights.imageGrids.At(3);
  ASSERT_GT(noiseGrid.lowestValue, 0.0f);
  ASSERT_LE(noiseGrid.highestValue, 2.5f);
  ASSERT_EQ(steep.lowestValue, -2.0f);  // the water of the set does not matter
  ASSERT_EQ(steep.highestValue, 5.96875f);
  ASSERT_EQ(mild.lowestValue, 0.0f);
  ASSERT_EQ(heights.imageGrids.At(0)->highestValue, 0.0f);

  SetAll(0, 0);
  Tile(1, 1) = {0, 0, 1, 0, 0};  // noise among tiles without detail: flags, so 0 to the noise's highest
  Tile(1, 3) = {0, 0, 1, 0, 0};  // noise among noise: no flags, the noise's own extremes
  Tile(0, 3) = {0, 0, 1, 0, 0};
  Tile(2, 3) = {0, 0, 1, 0, 0};
  Tile(1, 4) = {0, 0, 1, 0, 0};
  Tile(0, 4) = {0, 0, 1, 0, 0};
  Tile(2, 4) = {0, 0, 1, 0, 0};
  Tile(0, 2) = {0, 0, 1, 0, 0};
  Tile(2, 2) = {0, 0, 1, 0, 0};
  Tile(1, 2) = {0, 0, 1, 0, 0};
  Tile(3, 1) = {1, 0, 2, 0, 0};  // steep height map with noise diagonally below
  Tile(4, 0) = {1, 0, 2, 0, 0};  // steep height map in the outermost ring: no flags
  Tile(3, 2) = {2, 0, 2, 0, 0};  // mild height map beside noise (2, 2): borrows noise
  ASSERT_EQ(Build(2.5f), 1);
  ASSERT_EQ(Tile(1, 3).edgeFlags, 0);
  ASSERT_EQ(Tile(3, 2).edgeFlags & 0xFF00, 0x2800);  // (2, 2) and (2, 3) are noise
  const struct {
    int column, row;
    float raise, lower;
  } cases[] = {
      {0, 1, 0.0f, 0.0f},
      {1, 1, noiseGrid.highestValue, 0.0f},
      {1, 3, noiseGrid.highestValue, noiseGrid.lowestValue},
      {3, 1, 5.96875f + noiseGrid.highestValue, -2.0f},
      {4, 0, 5.96875f, -2.0f},
      {3, 2, mild.highestValue + noiseGrid.highestValue, 0.0f},
  };
  for (const auto& c : cases) {
    float built[2];
    ASSERT_EQ(tiles.RangeAt(c.row * 5 + c.column, &built[0], &built[1]), 1);
    const int lastColumn = std::min(4 * c.column + 5, 20), lastRow = std::min(4 * c.row + 5, 20);
    const int firstColumn = std::max(4 * c.column - 1, 0), firstRow = std::max(4 * c.row - 1, 0);
    EXPECT_EQ(built[0], static_cast<float>(100 + lastColumn + 50 * lastRow) + c.raise) << c.column << ", " << c.row;
    const float low = c.row == 0 ? 0.0f : static_cast<float>(100 + firstColumn + 50 * firstRow);
    EXPECT_EQ(built[1], low + c.lower) << c.column << ", " << c.row;
  }
  heights.Reset();
}

TEST_F(terTileFieldTest, TheSamplingStepIsHalfADetailCellOfTheHeightField) {
  Fill(heights, 3, 3, 30.0f, [](int, int) { return 0; });
  ASSERT_EQ(Build(0.0f, 16), 1);
  EXPECT_EQ(tiles.samplingStep, 0.9375);
}

TEST_F(terTileFieldTest, ABuildThatCannotFinishChangesNothing) {
  SetAll(0, 1);
  Tile(3, 3).material = 7;  // no texture set
  EXPECT_EQ(Build(1.0f), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], u"error: Unable to build tile field: tile (3, 3) has material 7 without a texture set!");
  EXPECT_EQ(tiles.ranges, nullptr);
  EXPECT_EQ(Tile(2, 2).detailMode, 1);
  EXPECT_EQ(Tile(2, 2).edgeFlags, 0);

  // Without detail the materials are not needed.
  EXPECT_EQ(Build(0.0f), 1);

  tiles.ReleaseRanges();
  SetAll(0, 1);
  terLogCapture::Clear();
  memory.FailAllocation(1);
  EXPECT_EQ(Build(1.0f), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], u"error: Unable to allocate memory for tile height ranges (size 5 x 5)!");
  EXPECT_EQ(tiles.ranges, nullptr);
  EXPECT_EQ(Tile(1, 2).edgeFlags, 0);
}

TEST_F(terTileFieldTest, LookUpsHoldThePointToTheTiles) {
  ASSERT_EQ(Build(0.0f), 1);
  EXPECT_EQ(tiles.TileIndexAt(60.0, 100.0), 2 * 5 + 1);
  EXPECT_EQ(tiles.currentColumn, 1);
  EXPECT_EQ(tiles.currentRow, 2);
  float u, v;
  tiles.LocalCoordinates(&u, &v);
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(v, 0.5f);

  // Beyond the tiles the nearest tile answers; a coordinate that is no finite number has none.
  const struct {
    double x, y;
    int index;
  } cases[] = {{200.0, 10.0, 4}, {10.0, 200.0, 20}, {-0.5, 10.0, 0}, {10.0, -1e30, 0}, {1e300, 1e300, 24},
               {199.99999999, 10.0, 4}, {std::numeric_limits<double>::quiet_NaN(), 10.0, -1},
               {10.0, std::numeric_limits<double>::infinity(), -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(tiles.TileIndexAt(c.x, c.y), c.index) << c.x << ", " << c.y;
    EXPECT_EQ(tiles.currentIndex, c.index);
    EXPECT_EQ(tiles.TileAt(c.x, c.y), c.index) << c.x << ", " << c.y;
    float highest, lowest;
    if (c.index < 0) {
      EXPECT_EQ(tiles.CurrentFlags(), 0u);
      EXPECT_EQ(tiles.TileTopAt(c.x, c.y), 0.0f);
      EXPECT_EQ(tiles.RangeAround(c.x, c.y, &highest, &lowest), 0);
    } else {
      ASSERT_EQ(tiles.RangeAt(c.index, &highest, &lowest), 1);
      EXPECT_EQ(tiles.TileTopAt(c.x, c.y), highest);
    }
  }
  float highest, lowest;
  EXPECT_EQ(tiles.RangeAt(25, &highest, &lowest), 0);
  EXPECT_EQ(tiles.RangeAt(-1, &highest, &lowest), 0);
  EXPECT_EQ(tiles.RecordAt(25), nullptr);
  EXPECT_EQ(tiles.RecordAt(-1), nullptr);
  EXPECT_EQ(tiles.RecordAt(24), &tiles.records[24]);

  // The top of a tile is the highest value of its range; the current tile stays.
  tiles.TileIndexAt(60.0, 100.0);
  ASSERT_EQ(tiles.RangeAt(3 * 5 + 4, &highest, &lowest), 1);
  EXPECT_EQ(tiles.TileTopAt(199.0, 120.0), highest);
  EXPECT_EQ(tiles.currentIndex, 2 * 5 + 1);

  // Without ranges the top is undecided.
  tiles.ReleaseRanges();
  EXPECT_EQ(tiles.TileTopAt(60.0, 100.0), 0.0f);
  EXPECT_EQ(tiles.RangeAt(0, &highest, &lowest), 0);
}

TEST_F(terTileFieldTest, NearATileEdgeTheRangeJoinsTheTileTheDetailedHeightReads) {
  ASSERT_EQ(Build(0.0f), 1);
  // 79.999999 / 40 rounds to 2 in single precision: the exact look-up gives column 1, the
  // detailed height's look-up column 2; the range around the point joins both.
  const double x = 79.999999, y = 100.0;
  int exact, rounded;
  tiles.TilePairAt(x, y, &exact, &rounded);
  EXPECT_EQ(exact, 2 * 5 + 1);
  EXPECT_EQ(rounded, 2 * 5 + 2);
  EXPECT_EQ(tiles.TileIndexAt(x, y), rounded);
  float highest, lowest, left[2], right[2];
  ASSERT_EQ(tiles.RangeAround(x, y, &highest, &lowest), 1);
  tiles.RangeAt(exact, &left[0], &left[1]);
  tiles.RangeAt(rounded, &right[0], &right[1]);
  EXPECT_EQ(highest, std::max(left[0], right[0]));
  EXPECT_EQ(lowest, std::min(left[1], right[1]));
  tiles.TilePairAt(60.0, y, &exact, &rounded);
  EXPECT_EQ(exact, rounded);
}

TEST_F(terTileFieldTest, EdgeWeightsFadeOverTheOuterFortyPercent) {
  const struct {
    float u, v;
    int inBand;
    float weightU, weightV;
  } cases[] = {
      {0.2f, 0.5f, 1, 0.5f, 1.0f},  {0.5f, 0.5f, 0, 1.0f, 1.0f},  {0.7f, 0.9f, 1, 0.75f, 0.25f},
      {-0.3f, 1.4f, 1, 0.0f, 0.0f}, {0.4f, 0.6f, 0, 1.0f, 1.0f},  {0.0f, 0.0f, 1, 0.0f, 0.0f},
      {1.0f, 0.5f, 1, 0.0f, 1.0f},  {0.5f, 0.39f, 1, 1.0f, 0.975f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tiles.EdgeWeights(c.u, c.v), c.inBand) << c.u << ", " << c.v;
    EXPECT_NEAR(tiles.weightU, c.weightU, 1e-6f) << c.u << ", " << c.v;
    EXPECT_NEAR(tiles.weightV, c.weightV, 1e-6f) << c.u << ", " << c.v;
  }
}

struct terWeightCase {
  uint16_t flags;
  float u, v;
  float factor;
};

TEST_F(terTileFieldTest, DetailWeightFadesTowardsNeighboursWithoutThisDetail) {
  // At u = 0.2, v = 0.1: wu = 0.5, wv = 0.25; at u = 0.9, v = 0.8: wu = 0.25, wv = 0.5.
  const terWeightCase cases[] = {
      {0x0000, 0.2f, 0.1f, 1.0f},   {0x00FF, 0.5f, 0.5f, 1.0f},
      {0x0008, 0.2f, 0.5f, 0.5f},   {0x0004, 0.2f, 0.5f, 1.0f},   // low u reads the left bit
      {0x0004, 0.9f, 0.5f, 0.25f},  {0x0002, 0.5f, 0.1f, 0.25f},
      {0x0001, 0.5f, 0.8f, 0.5f},   {0x0002, 0.5f, 0.8f, 1.0f},
      {0x0080, 0.2f, 0.1f, 0.5f},   // diagonal only: max(wu, wv)
      {0x000A, 0.2f, 0.1f, 0.25f},  // both sides: min(wu, wv)
      {0x0008, 0.2f, 0.1f, 0.5f},   {0x0002, 0.2f, 0.1f, 0.25f},
      {0x0040, 0.9f, 0.1f, 0.25f},  {0x0020, 0.2f, 0.8f, 0.5f},
      {0x0010, 0.9f, 0.8f, 0.5f},   {0x0070, 0.2f, 0.1f, 1.0f},   // other diagonals do not count
  };
  for (const terWeightCase& c : cases) {
    tiles.records[12].edgeFlags = c.flags;
    tiles.currentIndex = 12;
    tiles.EdgeWeights(c.u, c.v);
    EXPECT_FLOAT_EQ(tiles.DetailWeight(c.u, c.v), c.factor) << std::hex << c.flags << " at " << c.u << ", " << c.v;
  }
}

TEST_F(terTileFieldTest, NoiseWeightBorrowsNoiseFromNoiseNeighbours) {
  // At u = 0.2, v = 0.1: wu = 0.5, wv = 0.25.
  const terWeightCase cases[] = {
      {0x00FF, 0.2f, 0.1f, 0.0f},   {0x00FF, 0.5f, 0.5f, 0.0f},   {0x0000, 0.9f, 0.9f, 0.0f},
      {0xFF00, 0.5f, 0.5f, 0.0f},   // the middle keeps its own detail
      {0x0800, 0.2f, 0.5f, 0.5f},   {0x0100, 0.5f, 0.9f, 0.75f},
      {0x0A00, 0.2f, 0.1f, 0.75f},  // both sides: 1 - min(wu, wv)
      {0x0A80, 0.2f, 0.1f, 0.5f},   // ... with a diagonal lacking this detail but not noisy
      {0x0800, 0.2f, 0.1f, 0.5f},   {0x0802, 0.2f, 0.1f, 0.25f},
      {0x0200, 0.2f, 0.1f, 0.75f},  {0x0208, 0.2f, 0.1f, 0.5f},
      {0x8000, 0.2f, 0.1f, 0.5f},   {0x8008, 0.2f, 0.1f, 0.0f},
      {0x8880, 0.2f, 0.1f, 0.5f},   // a noisy diagonal does not widen the side
  };
  for (const terWeightCase& c : cases) {
    tiles.records[12].edgeFlags = c.flags;
    tiles.currentIndex = 12;
    tiles.EdgeWeights(c.u, c.v);
    EXPECT_FLOAT_EQ(tiles.NoiseWeight(c.u, c.v), c.factor) << std::hex << c.flags << " at " << c.u << ", " << c.v;
  }
  // Off the tiles there are no flags.
  tiles.records[12].edgeFlags = 0x0800;
  tiles.currentIndex = -1;
  tiles.EdgeWeights(0.2f, 0.5f);
  EXPECT_EQ(tiles.NoiseWeight(0.2f, 0.5f), 0.0f);
  EXPECT_EQ(tiles.DetailWeight(0.2f, 0.5f), 1.0f);
}

TEST_F(terTileFieldTest, CreateFromRecordsCopiesAndReleasesTheRanges) {
  ASSERT_EQ(Build(0.0f), 1);
  ASSERT_NE(tiles.ranges, nullptr);
  const terTileRecord records[2] = {{1, 2, 3, 4, 0xDEADBEEF}, {5, 6, 7, 8, 9}};
  ASSERT_EQ(tiles.CreateFromRecords(65538, 1, 12.5f, records), 1);
  EXPECT_EQ(tiles.width, 2);
  EXPECT_EQ(tiles.depth, 1);
  EXPECT_EQ(tiles.tileSize, 12.5);
  EXPECT_EQ(tiles.inverseTileSize, 1.0 / 12.5);
  EXPECT_EQ(tiles.ranges, nullptr);
  EXPECT_EQ(std::memcmp(tiles.records, records, sizeof(records)), 0);

  const struct {
    int width, depth;
    const terTileRecord* records;
    int failAllocation;
  } failures[] = {{0, 1, records, 0}, {1, -2, records, 0}, {2, 1, nullptr, 0}, {2, 1, records, 1}};
  for (const auto& f : failures) {
    memory.FailAllocation(static_cast<size_t>(f.failAllocation));
    EXPECT_EQ(tiles.CreateFromRecords(f.width, f.depth, 10.0f, f.records), 0);
    memory.FailAllocation(0);
    EXPECT_EQ(tiles.records, nullptr);
    EXPECT_EQ(tiles.TileIndexAt(1.0, 1.0), -1);
  }
}

TEST_F(terTileFieldTest, RandomTilesCarryNoiseDetailAndARandomOrientation) {
  ASSERT_EQ(Build(0.0f), 1);
  random.Seed(77);
  rndRandomClass reference;
  reference.Seed(77);
  EXPECT_EQ(tiles.GenerateRandomTiles(4, 3, 40.0f), 3);
  EXPECT_EQ(tiles.ranges, nullptr);
  EXPECT_EQ(tiles.tileSize, 40.0);
  for (int k = 0; k < 12; ++k) {
    const terTileRecord& tile = tiles.records[k];
    EXPECT_EQ(tile.material, 0);
    EXPECT_EQ(tile.orientation, reference.RandomInteger(4)) << k;
    EXPECT_EQ(tile.detailMode, 1);
    EXPECT_EQ(tile.edgeFlags, 0);
    EXPECT_EQ(tile.spare, 0u);
  }
  memory.FailAllocation(1);
  EXPECT_EQ(tiles.GenerateRandomTiles(4, 3, 40.0f), 0);
  EXPECT_EQ(tiles.records, nullptr);
  EXPECT_EQ(tiles.GenerateRandomTiles(0, 3, 40.0f), 0);
}

}  // namespace

namespace {

class terEngineTileQueryTest : public terGeometryFixture {};

TEST_F(terEngineTileQueryTest, TheTileTopIsTheBuiltRangeInsideTheTerrainAndZeroOutside) {
  terTerrainEngineClass engine;
  ASSERT_EQ(engine.GenerateTerrain(400.0f, 200.0f, 10.0f, 1.0f, 1.0f), 1);
  terTestMaterials materials;
  materials.materials = {{-1, 0.0f, 0}};
  ASSERT_EQ(engine.terrain.tileField.Build(4, 0.0f, engine.terrain.heightField, materials), 1);
  float highest, lowest;
  ASSERT_EQ(engine.terrain.tileField.RangeAt(1 * 10 + 2, &highest, &lowest), 1);
  EXPECT_EQ(engine.GetTileTop(85.0, 45.0), highest);
  EXPECT_EQ(engine.GetTileTop(400.0, 45.0), 0.0f);
  EXPECT_EQ(engine.GetTileTop(85.0, -1.0), 0.0f);

  // A tile field that covers less ground than the height field: its one tile answers for all.
  const terTileRecord one[1] = {{0, 0, 1, 0, 0}};
  ASSERT_EQ(engine.SetTileField(1, 1, 40.0f, one), 1);
  ASSERT_EQ(engine.terrain.tileField.Build(4, 0.0f, engine.terrain.heightField, materials), 1);
  ASSERT_EQ(engine.terrain.tileField.RangeAt(0, &highest, &lowest), 1);
  EXPECT_EQ(engine.GetTileTop(85.0, 45.0), highest);
  EXPECT_EQ(engine.GetTileTop(20.0, 20.0), highest);
  float normal[3], base[3];
  engine.GetNormal(85.0, 45.0, normal);
  engine.terrain.heightField.NormalAt(85.0, 45.0, base);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(normal[k], base[k]);
  EXPECT_EQ(engine.terrain.tileField.SpotAt(85.0, 45.0).index, 0);
  // The queries made no tile current.
  EXPECT_EQ(engine.terrain.tileField.currentIndex, -1);
  engine.terrain.loaded = 1;
  engine.UnloadTerrain();
}

}  // namespace
