// The tile field's build against a computation that follows the definitions tile by tile (modes,
// flags, the samples each tile's points read, the detail grids): the same bits for every tile of
// random fields, with tiles that match the cells, fall between them, or cover more or less ground.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "terGeometryFixture.h"
#include "terNoiseClass.h"
#include "terTileFieldClass.h"
#include "terWideVectors.h"

namespace {

// What the reference computation gives for one tile, compared exactly with the tile's record,
// ranges and slopes after Build.
struct terExpectedTile {
  // The mode as it stands after Build: 0 and 1 keep their meaning, while a height-map tile carries
  // its image number plus 2, so image 1 reads as 3. Until the end of Expected it holds the
  // normalised mode instead.
  uint16_t mode;
  // The low byte marks the neighbours towards which the tile's own detail fades; the high byte
  // marks, with the same bits shifted by 8, the noise neighbours of a height-map tile.
  uint16_t flags;
  float highest;
  float lowest;
  // Upper bounds on how steeply the detailed surface can rise along each axis, in height per unit
  // of ground.
  float slopeX;
  float slopeY;
};

class terTileFieldBuildTest : public terGeometryFixture {
 protected:
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  terTestMaterials materials;
  terTestDetailImages images;

  // A failed ASSERT leaves a test before its own Reset calls, so the fields are released here as
  // well.
  void TearDown() override {
    heights.Reset();
    tiles.Reset();
    images.Clear();
    terGeometryFixture::TearDown();
  }

  // Mode after normalisation: 0 none, 1 noise, 2 height map.
  uint16_t NormalisedMode(const terTileRecord& tile, float detailScale) const {
    // The order of the checks decides. Without a detail scale nothing else counts; then a material
    // with a height map overrides the recorded mode, so a record of mode 0 still becomes 2. A
    // recorded mode of 2 or more without such a material falls back to 0, and only 0 and 1 pass
    // through unchanged.
    if (detailScale <= 0.0f) return terDetailNone;
    terTileMaterial material{-1, 0.0f, 0};
    materials.Material(tile.material, &material);
    if (terHeightMapImage(material) >= 0) return terDetailHeightMap;
    return tile.detailMode >= terDetailHeightMap ? uint16_t{terDetailNone} : tile.detailMode;
  }

  // Works on normalised modes, where all height maps share one value, so two neighbouring tiles
  // with different images get no flag between them. The whole array must be normalised before the
  // first call, since a tile looks at neighbours on rows after its own.
  static uint16_t FlagsOf(const std::vector<uint16_t>& modes, int width, int depth, int column, int row) {
    // Tiles on the border carry no flags. This also keeps the eight look-ups below inside the
    // array, and in a field of a single column it leaves every tile at 0.
    if (column == 0 || row == 0 || column == width - 1 || row == depth - 1) return 0;
    const struct {
      int dc, dr;
      unsigned bit;
    } neighbours[] = {{0, 1, terEdgeNextRow},
                      {0, -1, terEdgePreviousRow},
                      {1, 0, terEdgeNextColumn},
                      {-1, 0, terEdgePreviousColumn},
                      {1, 1, terEdgeNextColumnNextRow},
                      {-1, 1, terEdgePreviousColumnNextRow},
                      {1, -1, terEdgeNextColumnPreviousRow},
                      {-1, -1, terEdgePreviousColumnPreviousRow}};
    const unsigned mode = modes[static_cast<size_t>(row * width + column)];
    unsigned flags = 0;
    for (const auto& n : neighbours) {
      const unsigned other = modes[static_cast<size_t>((row + n.dr) * width + column + n.dc)];
      // The plainer side of an edge stays as it is: noise fades towards bare ground, but not
      // towards a height map.
      if (mode == terDetailNoise && other == terDetailNone) flags |= n.bit;
      if (mode == terDetailHeightMap && other != terDetailHeightMap) flags |= n.bit;
      // Comes on top of the bit set just above. A height-map tile with noise on its next row gets
      // both terEdgeNextRow and terEdgeNextRow << 8, while one next to bare ground gets the low
      // bit alone.
      if (mode == terDetailHeightMap && other == terDetailNoise) flags |= n.bit << 8;
    }
    return static_cast<uint16_t>(flags);
  }

  // The samples along an axis that tile index of count reads: one more on each side, to the end
  // of the grid for the first and the last tile; held to the grid (first > last when none).
  void SpanOf(int index, int count, int samples, int* first, int* last) const {
    // Worked case: cells of 7.5 and tiles of 37.3 put tile 1 between 4.97 and 9.95 cells, so it
    // reads samples 3 to 11.
    const double start = index * tiles.tileSize * heights.inverseCellSize;
    const double end = (index + 1) * tiles.tileSize * heights.inverseCellSize;
    const int64_t from = index == 0 ? 0 : static_cast<int64_t>(std::floor(start)) - 1;
    // The clamps that follow use different limits so that a tile past the grid gives an empty
    // span. On a grid of 2 samples with 4 cells a tile, tile 1 gets first = 2 and last = 1, and
    // loops over it do nothing.
    const int64_t to = index == count - 1 ? samples - 1 : static_cast<int64_t>(std::ceil(end)) + 1;
    *first = static_cast<int>(std::clamp<int64_t>(from, 0, samples));
    *last = static_cast<int>(std::clamp<int64_t>(to, -1, samples - 1));
  }

  // Needs the heights with their detail grids built and the tiles created, as it reads sizes and
  // materials from both. From the records it takes only the material; the mode comes from the
  // normalised array.
  terExpectedTile Expected(const std::vector<uint16_t>& modes, int column, int row) const {
    const int w = heights.width, d = heights.depth;
    const terTileRecord& record = tiles.records[row * tiles.width + column];
    terExpectedTile tile{modes[static_cast<size_t>(row * tiles.width + column)],
                         FlagsOf(modes, tiles.width, tiles.depth, column, row),
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f};
    int i0, i1, j0, j1;
    SpanOf(column, tiles.width, w, &i0, &i1);
    SpanOf(row, tiles.depth, d, &j0, &j1);
    // Starting values that any 16-bit sample replaces. They are used only when the span holds a
    // sample; for an empty span the range stays at 0 to 0.
    int high = 0, low = 65535, stepX = 0, stepY = 0;
    auto at = [&](int i, int j) { return static_cast<int>(heights.samples[j * w + i]); };
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        high = std::max(high, at(i, j));
        low = std::min(low, at(i, j));
        // Only steps between two samples of the span count, so the last column and the last row
        // start none.
        if (i < i1) stepX = std::max(stepX, std::abs(at(i + 1, j) - at(i, j)));
        if (j < j1) stepY = std::max(stepY, std::abs(at(i, j + 1) - at(i, j)));
      }
    if (i0 <= i1 && j0 <= j1) {
      tile.highest = static_cast<float>(high);
      tile.lowest = static_cast<float>(low);
      // A span that touches the first or last row of samples also takes in height 0, which pulls
      // the lowest value down to 0 there.
      if (j0 == 0 || j1 == d - 1) {
        tile.highest = std::max(tile.highest, 0.0f);
        tile.lowest = std::min(tile.lowest, 0.0f);
      }
    }
    double riseX = stepX * heights.inverseCellSize;
    double riseY = stepY * heights.inverseCellSize;
    const double fading = 2.5 * tiles.inverseTileSize;
    // Widens the range and the slopes by one detail grid; a null grid adds nothing. Slopes are
    // summed, as if ground and detail were steepest at the same place, which keeps the result an
    // upper bound.
    auto add = [&](const terDetailGridClass* grid, bool faded) {
      if (!grid) return;
      terAddDetailSpan(grid->lowestValue, grid->highestValue, faded, &tile.highest, &tile.lowest);
      const double size = std::max(std::abs(grid->lowestValue), std::abs(grid->highestValue));
      // Fading multiplies the detail by a changing weight, so its size adds to the slope too.
      // Detail reaching 6 on tiles of 40 adds 6 * 2.5 / 40 = 0.375.
      riseX += grid->steepestSlopeX + (faded ? size * fading : 0.0);
      riseY += grid->steepestSlopeY + (faded ? size * fading : 0.0);
    };
    terTileMaterial material{-1, 0.0f, 0};
    materials.Material(record.material, &material);
    if (tile.mode == terDetailNoise) add(heights.GridForMode(terDetailNoise), tile.flags != 0);
    if (tile.mode == terDetailHeightMap)
      add(heights.GridForMode(static_cast<unsigned>(terHeightMapImage(material)) + 2), tile.flags != 0);
    // A height-map tile beside noise carries that noise as well, and always faded. Noise tiles
    // never get here, because FlagsOf sets the high byte for height maps only.
    if (tile.mode != terDetailNone && (tile.flags & 0xFF00u)) add(heights.GridForMode(terDetailNoise), true);
    // The sum is enlarged by 1/1024 while still a double, then rounded to float. The build has to
    // do both in the same order to give equal bits.
    tile.slopeX = static_cast<float>(riseX * 1.0009765625);
    tile.slopeY = static_cast<float>(riseY * 1.0009765625);
    // Must stay last: the tests above compare the mode with terDetailHeightMap, which an image
    // number plus 2 would no longer match for images after the first.
    if (tile.mode == terDetailHeightMap) tile.mode = static_cast<uint16_t>(terHeightMapImage(material) + 2);
    return tile;
  }
};

// Each case builds the detail grids, creates the tiles from random records, works out the expected
// tiles and only then runs Build, so the expectation cannot borrow anything Build writes.
TEST_F(terTileFieldBuildTest, EveryTileMatchesTheDefinitionsOverRandomFields) {
  const struct {
    int sampleWidth, sampleDepth;
    float cellSize;
    int tileWidth, tileDepth;
    float tileSize, detailScale;
    int levels;
    int materialCount = 5;
  } cases[] = {
      {61, 45, 10.0f, 15, 11, 40.0f, 2.0f, 4},       // 4 cells a tile, the grid's edge inside the last tiles
      {50, 50, 7.5f, 9, 11, 37.3f, 1.5f, 3},         // tiles between the cells, the last rows beyond the grid
      {33, 29, 10.0f, 40, 30, 8.0f, 3.0f, 2},        // tiles smaller than a cell, most beyond the grid
      {40, 40, 5.0f, 3, 4, 90.0f, 2.0f, 8},          // few large tiles
      {25, 25, 10.0f, 1, 7, 50.0f, 1.0f, 4},         // a single column
      {30, 20, 10.0f, 8, 6, 40.0f, 0.0f, 4},         // no detail
      {2, 2, 10.0f, 5, 5, 40.0f, 2.0f, 4},           // a grid of one cell
      {45, 45, 10.0f, 11, 11, 40.0f, 2.0f, 4, 300},  // more materials than the build holds looked up
  };
  std::mt19937 generator(20261223);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sampleWidth << " x " << c.sampleDepth << " samples, " << c.tileWidth << " x "
                                    << c.tileDepth << " tiles of " << c.tileSize);
    // Rough ground with flat stretches, so that the extremes and the steps come from anywhere.
    Fill(heights, c.sampleWidth, c.sampleDepth, c.cellSize, [&](int, int) {
      // A quarter of the samples share the height 500, the others spread over the full 16-bit
      // range, so a step between neighbours can be anything from 0 to nearly 65535.
      const unsigned r = generator();
      return r % 4 == 0 ? 500 : static_cast<int>(r % 65536);
    });
    heights.detailScale = c.detailScale;
    heights.detailFrequency = 0.3f;
    images.Clear();
    images.Add(4, 4, [](int x, int y) { return 40 * x + 20 * y; });
    images.Add(3, 3, [](int x, int y) { return x == y ? 255 : 0; });
    // No height map, image 0, image 1, the signed -1, and a value from 0x8000 on, in turn.
    const terTileMaterial kinds[] = {{-1, 0.0f, 0}, {0, 6.0f, 0}, {1, 3.0f, 1}, {0xFFFF, 2.0f, 0}, {0x8001, 2.0f, 0}};
    materials.materials.clear();
    for (int k = 0; k < c.materialCount; ++k) materials.materials.push_back(kinds[k % 5]);
    terNoiseClass noise;
    noise.Seed(7);
    ASSERT_EQ(heights.BuildDetail(c.levels, c.tileSize, noise, materials, images), 1);

    const int count = c.tileWidth * c.tileDepth;
    std::vector<terTileRecord> records(static_cast<size_t>(count));
    for (terTileRecord& record : records) {
      // Every mode (3: the height-map mode of an earlier build), so that every kind of neighbour occurs.
      const unsigned r = generator();
      // One draw is split into digits: r = 437 with 5 materials gives material 2, orientation 3,
      // mode 1 and 5 for the fourth field.
      record = {static_cast<uint16_t>(r % static_cast<unsigned>(c.materialCount)), static_cast<uint16_t>(r / 5 % 4),
                static_cast<uint16_t>(r / 20 % 4), static_cast<uint16_t>(r / 80), 0};
    }
    ASSERT_EQ(tiles.CreateFromRecords(c.tileWidth, c.tileDepth, c.tileSize, records.data()), 1);
    std::vector<uint16_t> modes(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
      modes[static_cast<size_t>(k)] = NormalisedMode(records[static_cast<size_t>(k)], c.detailScale);
    std::vector<terExpectedTile> expected;
    for (int row = 0; row < c.tileDepth; ++row)
      for (int column = 0; column < c.tileWidth; ++column) expected.push_back(Expected(modes, column, row));

    ASSERT_EQ(tiles.Build(c.levels, c.detailScale, heights, materials), 1);
    // The surface's extremes must equal the extremes over all tiles, including tiles beyond the
    // grid, whose range starts from 0.
    float highest = expected[0].highest, lowest = expected[0].lowest;
    for (int k = 0; k < count; ++k) {
      const terExpectedTile& e = expected[static_cast<size_t>(k)];
      const terTileRecord& built = tiles.records[k];
      SCOPED_TRACE(testing::Message() << "tile " << k % c.tileWidth << ", " << k / c.tileWidth);
      ASSERT_EQ(built.detailMode, e.mode);
      ASSERT_EQ(built.edgeFlags, e.flags);
      ASSERT_EQ(built.material, records[static_cast<size_t>(k)].material);
      ASSERT_EQ(built.orientation, records[static_cast<size_t>(k)].orientation);
      // Ranges and slopes are stored in pairs per tile: highest then lowest, and slope along x
      // then along y. The comparison allows no tolerance.
      ASSERT_EQ(tiles.ranges[2 * k], e.highest);
      ASSERT_EQ(tiles.ranges[2 * k + 1], e.lowest);
      ASSERT_EQ(tiles.slopes[2 * k], e.slopeX);
      ASSERT_EQ(tiles.slopes[2 * k + 1], e.slopeY);
      highest = std::max(highest, e.highest);
      lowest = std::min(lowest, e.lowest);
    }
    EXPECT_EQ(tiles.surfaceHighest, highest);
    EXPECT_EQ(tiles.surfaceLowest, lowest);
    tiles.Reset();
    heights.Reset();
  }
}

TEST_F(terTileFieldBuildTest, AnyNumberOfThreadsBuildsTheSameBitsAsOne) {
  // 61 rows of tiles: bands of 31, 21, 16 or 9 rows (the last one shorter).
  constexpr int tileWidth = 40, tileDepth = 61, levels = 4;
  std::mt19937 generator(20270104);
  // 161 by 245 samples fit the 40 by 61 tiles of 4 cells exactly.
  Fill(heights, 161, 245, 10.0f, [&](int, int) { return static_cast<int>(generator() % 4000); });
  heights.detailScale = 2.0f;
  heights.detailFrequency = 0.3f;
  images.Add(4, 4, [](int x, int y) { return 40 * x + 20 * y; });
  materials.materials = {{-1, 0.0f, 0}, {0, 6.0f, 0}, {-1, 0.0f, 1}};
  terNoiseClass noise;
  noise.Seed(7);
  ASSERT_EQ(heights.BuildDetail(levels, 40.0f, noise, materials, images), 1);
  std::vector<terTileRecord> records(tileWidth * tileDepth);
  for (terTileRecord& record : records) {
    const unsigned r = generator();
    record = {static_cast<uint16_t>(r % 3), static_cast<uint16_t>(r / 3 % 4), static_cast<uint16_t>(r / 12 % 3), 0, 0};
  }
  // A copy of one build's results, needed because the next build reuses the same tile field.
  struct Built {
    std::vector<terTileRecord> records;
    std::vector<float> ranges, slopes;
    float highest, lowest;
  };
  auto build = [&](int threads) {
    // Build changes the records in place, so each run starts again from the untouched ones. EXPECT
    // is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(tiles.CreateFromRecords(tileWidth, tileDepth, 40.0f, records.data()), 1);
    tiles.buildThreads = threads;
    EXPECT_EQ(tiles.Build(levels, heights.detailScale, heights, materials), 1);
    const size_t count = records.size();
    return Built{{tiles.records, tiles.records + count},
                 {tiles.ranges, tiles.ranges + 2 * count},
                 {tiles.slopes, tiles.slopes + 2 * count},
                 tiles.surfaceHighest,
                 tiles.surfaceLowest};
  };
  const Built one = build(1);
  auto expectSame = [&](const Built& many, const std::string& what) {
    // Comparing bytes is stricter than comparing floats: it also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(many.records.data(), one.records.data(), records.size() * sizeof(terTileRecord)), 0) << what;
    EXPECT_EQ(std::memcmp(many.ranges.data(), one.ranges.data(), one.ranges.size() * sizeof(float)), 0) << what;
    EXPECT_EQ(std::memcmp(many.slopes.data(), one.slopes.data(), one.slopes.size() * sizeof(float)), 0) << what;
    EXPECT_EQ(std::memcmp(&many.highest, &one.highest, sizeof(float)), 0) << what;
    EXPECT_EQ(std::memcmp(&many.lowest, &one.lowest, sizeof(float)), 0) << what;
  };
  // The last count exceeds the 61 rows, so there are more threads than rows to share out.
  for (const int threads : {2, 3, 4, 7, 64}) expectSame(build(threads), std::to_string(threads) + " threads");
#if TER_WIDE_VECTORS
  // The plain folds on a processor that has wide ones.
  terWideVectorsAllowed = false;
  expectSame(build(3), "3 threads, plain vectors");
  // The switch is global, so it has to be set back or later tests in the same process would run
  // without wide vectors.
  terWideVectorsAllowed = true;
#endif
}

// The columns (or rows) of samples the base height reads at the points of tile index along an
// axis: the cells of its first and its last point by the look-ups' own arithmetic, and the far
// sample of the last cell, held to the grid.
void ReadSpan(const terTileFieldClass& tiles, const terHeightFieldClass& heights, int index, int samples, int* first,
              int* last) {
  // Both axes go through the column arithmetic at y = 0, which works because the tiles are square
  // and the field has as many rows as columns.
  auto tileOf = [&](double x) { return tiles.TileAt(x, 0.0); };
  // The computed edges are only starting guesses. The loops move them one double at a time to the
  // first and last values that TileAt still places in this tile, so index must have a tile on
  // either side. With cells of 8 and 4 cells a tile, tile 2 runs from 64 to just below 96, giving
  // samples 8 to 12.
  double low = index * tiles.tileSize, high = (index + 1) * tiles.tileSize;
  while (tileOf(low) >= index) low = std::nextafter(low, -HUGE_VAL);
  while (tileOf(low) < index) low = std::nextafter(low, HUGE_VAL);
  while (tileOf(high) <= index) high = std::nextafter(high, HUGE_VAL);
  while (tileOf(high) > index) high = std::nextafter(high, -HUGE_VAL);
  *first = std::clamp(static_cast<int>(low * heights.inverseCellSize), 0, samples - 1);
  *last = std::clamp(static_cast<int>(high * heights.inverseCellSize) + 1, 0, samples - 1);
}

TEST_F(terTileFieldBuildTest, RangesHoldEverySampleTheirPointsReadWhateverTheCellSize) {
  struct terSizeCase {
    double cellSize;
    int cellsPerTile;
  };
  std::vector<terSizeCase> cases;
  for (int cell = 1; cell <= 200; ++cell)
    for (int perTile : {2, 4, 8}) cases.push_back({static_cast<double>(cell), perTile});
  for (double cell : {0.3, 7.5, 12.7, 33.33, 49.3, 103.1})
    for (int perTile : {2, 4, 8}) cases.push_back({cell, perTile});
  constexpr int tileCount = 5;
  for (const terSizeCase& c : cases) {
    // One sample more than there are cells, so the grid ends where the last tile ends: 21 samples
    // for 5 tiles of 4 cells.
    const int samples = tileCount * c.cellsPerTile + 1;
    const float cellSize = static_cast<float>(c.cellSize);
    // Rising and falling across both axes, so that a column or row left out at either end of a
    // span shows in the highest or the lowest value.
    for (int rising = 0; rising < 2; ++rising) {
      SCOPED_TRACE(testing::Message() << "cell " << c.cellSize << ", " << c.cellsPerTile << " cells a tile, "
                                      << (rising ? "rising" : "falling"));
      Fill(heights, samples, samples, cellSize, [&](int i, int j) {
        // At most 40 * 1000 + 40 * 10 = 40400 with 8 cells a tile, so both the rising values and
        // 60000 minus them fit in 16 bits.
        const int value = 1000 * i + 10 * j;
        return rising ? value : 60000 - value;
      });
      std::vector<terTileRecord> records(tileCount * tileCount, terTileRecord{0, 0, 0, 0, 0});
      ASSERT_EQ(tiles.CreateFromRecords(tileCount, tileCount, cellSize * static_cast<float>(c.cellsPerTile),
                                        records.data()),
                1);
      materials.materials = {{-1, 0.0f, 0}};
      // A detail scale of 0 leaves the ranges to the samples alone.
      ASSERT_EQ(tiles.Build(c.cellsPerTile, 0.0f, heights, materials), 1);
      // Inner tiles only: ReadSpan needs a neighbour on both sides, and border tiles read on to
      // the end of the grid anyway.
      for (int row = 1; row < tileCount - 1; ++row)
        for (int column = 1; column < tileCount - 1; ++column) {
          int i0, i1, j0, j1;
          ReadSpan(tiles, heights, column, samples, &i0, &i1);
          ReadSpan(tiles, heights, row, samples, &j0, &j1);
          float highest, lowest;
          ASSERT_EQ(tiles.RangeAt(row * tileCount + column, &highest, &lowest), 1);
          // The heights change in one direction along both axes, so these two opposite corners
          // hold the extremes of the whole span. The range may be wider, as the build takes in an
          // extra sample on each side, hence the inequalities.
          const float corners[] = {static_cast<float>(heights.samples[j0 * samples + i0]),
                                   static_cast<float>(heights.samples[j1 * samples + i1])};
          ASSERT_GE(highest, std::max(corners[0], corners[1])) << "tile " << column << ", " << row;
          ASSERT_LE(lowest, std::min(corners[0], corners[1])) << "tile " << column << ", " << row;
        }
      tiles.Reset();
      heights.Reset();
    }
  }
}

}  // namespace
