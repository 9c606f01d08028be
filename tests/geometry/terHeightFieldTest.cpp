// The height structure's queries: interpolation triangles, nearest sample with its 0.4 bias,
// normals and frames, block ranges, creation from samples and the release of everything derived.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "terGeometryFixture.h"
#include "terWideVectors.h"

namespace {

// Checks the terrain height field against fields small enough to work out by hand. Most tests
// build a field through Fill, which goes through CreateFromSamples, and then compare queries with
// heights, normals or ranges computed beside them. Two rules run through the cases: heights and
// normals exist only from the second row of samples up to the last row, and a query that cannot be
// answered gives 0, the up vector or the identity frame. Later tests change the field's own
// members to cover stale state, failed creation and the release of owned blocks.
class terHeightFieldTest : public terGeometryFixture {};

// Compares component by component, so a failure names the one that differs. The default tolerance
// suits unit vectors; callers loosen it where more rounding builds up.
void ExpectVector(const float* actual, const float* expected, int count, float tolerance = 1e-6f) {
  for (int i = 0; i < count; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The answers of the normal and frame queries where the field has no valid ground, which are also
// the true results on flat ground.
constexpr float up[3] = {0.0f, 0.0f, 1.0f};
constexpr float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Each sample spells its place, row in the tens and column in the units, so a wrong neighbour
// shows in the result. At (15, 15) the corners are 11, 12, 21 and 22, and the middle is 16.5. At x
// = -1000 the column is held to 0, and halfway between 10 and 20 gives 15.
TEST_F(terHeightFieldTest, HeightAtInterpolatesOverTwoTrianglesPerCell) {
  terHeightFieldClass field;
  Fill(field, 4, 4, 10.0f, [](int i, int j) { return 10 * j + i; });
  const struct {
    double x, y;
    float height;
  } cases[] = {
      {15.0, 15.0, 16.5f},  // upper triangle at fx = fy = 0.5
      {10.0, 10.0, 11.0f},  // corners reproduce the samples
      {20.0, 10.0, 12.0f},
      {10.0, 20.0, 21.0f},
      {5.0, 5.0, 0.0f},     // first row band
      {25.0, 9.99, 0.0f},
      {15.0, 30.0, 0.0f},   // last row band
      {15.0, 35.0, 0.0f},
      {15.0, 45.0, 0.0f},   // beyond the grid
      {-1000.0, 15.0, 15.0f},  // left of the grid: the heights of the first column
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(field.HeightAt(c.x, c.y), c.height) << c.x << ", " << c.y;
}

TEST_F(terHeightFieldTest, TheDiagonalSeparatesTheLowerAndTheUpperTriangle) {
  // Cell (0, 1) has corners h00 = 0, h10 = 10, h01 = 20 and h11 = 100: the triangles differ.
  terHeightFieldClass field;
  // The diagonal runs from h10 to h01, where fx + fy = 1. Below it the height starts from h00,
  // above it from h11, so the large h11 of 100 affects only the upper triangle.
  const int values[3][3] = {{0, 0, 0}, {0, 10, 10}, {20, 100, 100}};
  // Row 3 only fills the field up; cell (0, 1) takes its corners from rows 1 and 2.
  Fill(field, 3, 4, 10.0f, [&](int i, int j) { return j < 3 ? values[j][i] : 0; });
  const struct {
    float fx, fy, height;
  } cases[] = {
      {0.6f, 0.6f, 32.0f},   // upper: 100 - ((20 - 100)(-0.4) + (10 - 100)(-0.4))
      {0.3f, 0.6f, 15.0f},   // lower: 0 - ((0 - 10)(0.3) + (0 - 20)(0.6))
      {0.5f, 0.5f, 15.0f},   // on the diagonal both agree
      {0.49f, 0.5f, 14.9f},
      {0.0f, 1.0f, 20.0f},
      {1.0f, 0.0f, 10.0f},
  };
  // Asking for the cell directly lets fx or fy be exactly 1, which reaches the corners h10 and h01
  // from inside this cell.
  for (const auto& c : cases) EXPECT_NEAR(field.HeightInCell(0, 1, c.fx, c.fy), c.height, 1e-4f) << c.fx << ", " << c.fy;
}

TEST_F(terHeightFieldTest, OnlyTheMiddleBandOfAThreeRowFieldHasHeights) {
  terHeightFieldClass field;
  Fill(field, 3, 3, 10.0f, [](int, int) { return 50; });
  // Steps of 2.5 are exact in binary, so y meets 10 and 20 exactly and tests both ends: the band
  // includes 10 and excludes 20.
  for (double y = 0.0; y < 30.0; y += 2.5) EXPECT_EQ(field.HeightAt(12.0, y), (y >= 10.0 && y < 20.0) ? 50.0f : 0.0f) << y;
}

TEST_F(terHeightFieldTest, TheLastColumnTakesItsNeighboursFromItsOwnRow) {
  // Row 1 ends with 30 and row 2 starts with 1000: the last column must not reach across rows.
  terHeightFieldClass field;
  const int values[4][3] = {{0, 0, 0}, {10, 20, 30}, {1000, 50, 60}, {0, 0, 0}};
  Fill(field, 3, 4, 10.0f, [&](int i, int j) { return values[j][i]; });
  // With the next sample in memory, the 1000 that starts row 2, as right neighbour, this would be
  // 30 + 0.5 * 970 = 515.
  EXPECT_FLOAT_EQ(field.HeightAt(25.0, 10.0), 30.0f);
  EXPECT_FLOAT_EQ(field.HeightAt(29.0, 15.0), 45.0f);  // halfway from 30 to 60 along y, flat along x
  EXPECT_FLOAT_EQ(field.HeightInCell(2, 1, 0.9f, 0.0f), 30.0f);
  EXPECT_FLOAT_EQ(field.HeightInCell(7, 1, 0.5f, 0.5f), 45.0f);  // beyond the last column: the same

  float normal[3];
  field.NormalAtSample(1 * 3 + 2, normal);  // last column: its right neighbour is itself
  // The normal before scaling is left minus right, row before minus row after, and twice the cell
  // size. With the sample as its own right neighbour that is 20 - 30, 0 - 60 and 20.
  const float slope[3] = {20.0f - 30.0f, 0.0f - 60.0f, 20.0f};
  const float length = std::sqrt(slope[0] * slope[0] + slope[1] * slope[1] + slope[2] * slope[2]);
  const float expected[3] = {slope[0] / length, slope[1] / length, slope[2] / length};
  ExpectVector(normal, expected, 3);

  field.NormalAtSample(2 * 3 + 0, normal);  // first column of row 2: its left neighbour is itself
  // Here the left neighbour is the sample's own 1000, not the 30 that ends row 1.
  const float first[3] = {1000.0f - 50.0f, 10.0f - 0.0f, 20.0f};
  const float firstLength = std::sqrt(first[0] * first[0] + first[1] * first[1] + first[2] * first[2]);
  const float expectedFirst[3] = {first[0] / firstLength, first[1] / firstLength, first[2] / firstLength};
  ExpectVector(normal, expectedFirst, 3);
}

TEST_F(terHeightFieldTest, SampleNearestRoundsWithABiasOfFourTenths) {
  terHeightFieldClass field;
  // The added 1 keeps each sample above 0, so an answer of 0 can only mean outside.
  Fill(field, 4, 3, 10.0f, [](int i, int j) { return 100 * j + i + 1; });
  const struct {
    double x, y, sample;
  } cases[] = {
      {7.0, 0.0, 2.0},      // 0.7 cells: column 1
      {5.0, 0.0, 1.0},      // 0.5 cells: column 0
      {5.9, 5.9, 1.0},      // 0.59 + 0.4 < 1
      {6.0, 6.0, 102.0},    // 0.6 + 0.4 reaches 1
      {35.0, 25.0, 204.0},  // 3.5 + 0.4 and 2.5 + 0.4: column 3, row 2
      {36.0, 0.0, 0.0},     // column 4: outside
      {0.0, 26.0, 0.0},     // row 3: outside
      {-5.0, 0.0, 1.0},     // -0.5 + 0.4 truncates (toward zero) to 0
      {-10.0, 0.0, 1.0},
      {-14.5, 0.0, 0.0},    // -1.05: column -1
  };
  // The column is x / 10 + 0.4 cut toward zero. So -10 gives -0.6 and still column 0, while -14.5
  // gives -1.05 and falls outside.
  for (const auto& c : cases) EXPECT_EQ(field.SampleNearest(c.x, c.y), c.sample) << c.x << ", " << c.y;
}

TEST_F(terHeightFieldTest, NormalsAndFramesOfAFlatFieldAreUp) {
  terHeightFieldClass field;
  Fill(field, 5, 5, 30.0f, [](int, int) { return 1234; });
  // The x values run from the first column to the last, and y stays within 30 to 120, the rows
  // that have normals.
  for (double x : {0.0, 31.0, 75.0, 149.0})
    for (double y : {30.0, 61.0, 119.0}) {
      // Starting from values no answer can have shows that the query really writes its output.
      float normal[3] = {9, 9, 9};
      float frame[9] = {};
      field.NormalAt(x, y, normal);
      field.FrameAt(x, y, frame);
      ExpectVector(normal, up, 3);
      ExpectVector(frame, identity, 9);
    }
}

TEST_F(terHeightFieldTest, OutsideTheValidInteriorNormalsAreUpAndFramesIdentity) {
  terHeightFieldClass field;
  // The heights slope everywhere, so a normal computed from them could not pass for the up vector
  // expected here.
  Fill(field, 4, 4, 10.0f, [](int i, int j) { return 7 * i * i + 3 * j; });
  // The points cover the first row band, the last row and beyond. 1e12 is 1e11 cells, more than a
  // 32-bit int holds, and NaN fails every ordered comparison, so range checks have to come before
  // any conversion to an index.
  const double points[][2] = {{15.0, 5.0},  {15.0, 0.0}, {15.0, 30.0}, {15.0, 39.0},
                              {15.0, 1e12}, {std::numeric_limits<double>::quiet_NaN(), 15.0}};
  for (const auto& p : points) {
    float normal[3] = {9, 9, 9};
    float frame[9] = {};
    field.NormalAt(p[0], p[1], normal);
    field.FrameAt(p[0], p[1], frame);
    ExpectVector(normal, up, 3);
    ExpectVector(frame, identity, 9);
    EXPECT_EQ(field.HeightAt(p[0], p[1]), 0.0f);
  }
  float normal[3];
  // NormalAtSample returns the sample's height along with the normal. Sample 3 holds 7 * 9 = 63
  // and sample 12 holds 9, so the 0 is a refusal and not their height.
  EXPECT_EQ(field.NormalAtSample(3, normal), 0.0f);  // first row
  EXPECT_EQ(field.NormalAtSample(12, normal), 0.0f);  // last row
  EXPECT_EQ(field.NormalAtSample(-1, normal), 0.0f);
  ExpectVector(normal, up, 3);
}

TEST_F(terHeightFieldTest, NormalAndFrameOfASlopeAgree) {
  // Heights rise 10 per cell along x and 4 per cell along y, cell size 10.
  terHeightFieldClass field;
  Fill(field, 5, 5, 10.0f, [](int i, int j) { return 100 + 10 * i + 4 * j; });
  float normal[3];
  EXPECT_EQ(field.NormalAtSample(2 * 5 + 2, normal), 100.0f + 20.0f + 8.0f);
  // Left minus right is 110 - 130 at the row's offset, row before minus row after is 4 - 12, and z
  // is twice the cell size.
  const float raw[3] = {-20.0f, -8.0f, 20.0f};
  const float length = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
  const float expected[3] = {raw[0] / length, raw[1] / length, raw[2] / length};
  ExpectVector(normal, expected, 3);

  float atPoint[3];
  // The slope is even, so the four corners of this cell share one normal and the point's place
  // within the cell does not matter.
  field.NormalAt(27.0, 29.0, atPoint);  // in the cell whose corner is sample (2, 2)
  ExpectVector(atPoint, expected, 3);

  float frame[9];
  field.FrameAt(27.0, 29.0, frame);
  // The frame holds its axes one after another, three floats each: x, y, then z.
  const float* x = frame;
  const float* y = frame + 3;
  const float* z = frame + 6;
  ExpectVector(z, expected, 3, 1e-5f);
  // The x axis follows the ground along x: 20 across two cells and 20 up, so both parts are 20 /
  // sqrt(800), about 0.707.
  const float xLength = std::sqrt(2.0f * 2.0f * 100.0f + 20.0f * 20.0f);
  const float expectedX[3] = {20.0f / xLength, 0.0f, 20.0f / xLength};
  ExpectVector(x, expectedX, 3);
  // The y axis is checked by its properties: at right angles to x and z, and of length 1.
  EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], 0.0f, 1e-6f);
  EXPECT_NEAR(y[0] * z[0] + y[1] * z[1] + y[2] * z[2], 0.0f, 1e-6f);
  EXPECT_NEAR(y[0] * y[0] + y[1] * y[1] + y[2] * y[2], 1.0f, 1e-5f);
}

TEST_F(terHeightFieldTest, HeightRangeCoversTheBlockWithItsSharedEdges) {
  terHeightFieldClass field;
  const int values[3][3] = {{7, 3, 9}, {5, 5, 5}, {1, 100, 5}};
  Fill(field, 3, 3, 10.0f, [&](int i, int j) { return values[j][i]; });
  const struct {
    double x0, y0, extent;
    float highest, lowest;
  } cases[] = {
      {0.0, 0.0, 0.0, 7.0f, 7.0f},      // one sample
      {0.0, 0.0, 29.0, 100.0f, 1.0f},   // n = 2: the whole grid
      {0.0, 0.0, 10.0, 7.0f, 3.0f},     // (n + 1)^2 = 4 samples: 7, 3, 5, 5
      {10.0, 0.0, 10.0, 9.0f, 3.0f},    // shares the column of 3 and 5 with the block before
      {20.0, 20.0, 10.0, 5.0f, 5.0f},   // the part outside the grid is skipped
      {-10.0, -10.0, 10.0, 7.0f, 7.0f},
      {30.0, 0.0, 10.0, 0.0f, 0.0f},    // wholly outside
      {-50.0, -50.0, 20.0, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // A range is never -1 here, so an output left unwritten shows even where 0 is expected.
    float highest = -1.0f, lowest = -1.0f;
    // The extent is cut to n whole cells and the block takes n + 1 samples a side: 29 gives n = 2
    // and nine samples.
    field.HeightRange(c.x0, c.y0, c.extent, &highest, &lowest);
    EXPECT_EQ(highest, c.highest) << c.x0 << ", " << c.y0 << ", " << c.extent;
    EXPECT_EQ(lowest, c.lowest) << c.x0 << ", " << c.y0 << ", " << c.extent;
  }
}

TEST_F(terHeightFieldTest, CreateFromSamplesKeepsCountAndRangeInStepWithTheSamples) {
  terHeightFieldClass field;
  const uint16_t samples[6] = {0, 5, 3, 4, 4, 4};
  ASSERT_EQ(field.CreateFromSamples(3, 2, 25.0f, 1.5f, samples), 1);
  EXPECT_EQ(field.width, 3);
  EXPECT_EQ(field.depth, 2);
  EXPECT_EQ(field.cellSize, 25.0);
  EXPECT_EQ(field.inverseCellSize, 1.0 / 25.0);
  EXPECT_EQ(field.detailScale, 1.5f);
  EXPECT_EQ(field.sampleCount, 6);
  EXPECT_EQ(field.maxHeight, 5.0f);
  EXPECT_EQ(field.minHeight, 0.0f);
  // The field keeps its own copy, so the caller's array need not outlive the call.
  EXPECT_NE(field.samples, samples);

  // A smaller field afterwards: the bound of the queries shrinks with it.
  const uint16_t one[1] = {7};
  // The width is kept in 16 bits, so 65537 becomes 1. Only one sample is then read, which is all
  // the array holds.
  ASSERT_EQ(field.CreateFromSamples(65537, 1, 10.0f, 0.0f, one), 1);
  EXPECT_EQ(field.width, 1);
  EXPECT_EQ(field.sampleCount, 1);
  EXPECT_EQ(field.maxHeight, 7.0f);
  EXPECT_EQ(field.minHeight, 7.0f);
  float normal[3];
  // Index 2 lay within the old count of 6 but is beyond the new count of 1.
  EXPECT_EQ(field.NormalAtSample(2, normal), 0.0f);
}

TEST_F(terHeightFieldTest, SampleRangeIsTheSameInRunsAndInPlainOrWideVectors) {
  // Runs of every length around the vectors' lanes, extremes at either end and in the middle.
  std::mt19937 generator(25);
  std::vector<uint16_t> samples(1000);
  // Random values stay between 1000 and 60999, so the extremes planted below are the only ones
  // that can win.
  for (uint16_t& sample : samples) sample = static_cast<uint16_t>(1000 + generator() % 60000);
  samples[0] = 65535;
  samples[999] = 3;
  samples[517] = 2;
  terHeightFieldClass field;
  ASSERT_EQ(field.CreateFromSamples(1000, 1, 10.0f, 0.0f, samples.data()), 1);
  EXPECT_EQ(field.maxHeight, 65535.0f);
  EXPECT_EQ(field.minHeight, 2.0f);
  for (const bool wide : {true, false}) {
#if TER_WIDE_VECTORS
    // This switch is shared beyond the test, so it has to be set back at the end.
    terWideVectorsAllowed = wide;
#endif
    for (const int run : {1, 15, 16, 63, 64, 65, 129, 999, 1000}) {
      SCOPED_TRACE(testing::Message() << "runs of " << run << (wide ? ", wide" : ", plain"));
      // The stale -1 would remain the minimum if the run that begins at sample 0 did not start the
      // range over.
      field.maxHeight = field.minHeight = -1.0f;
      for (int first = 0; first < 1000; first += run) field.TakeSampleRange(first, std::min(run, 1000 - first));
      EXPECT_EQ(field.maxHeight, 65535.0f);
      EXPECT_EQ(field.minHeight, 2.0f);
      // Samples 600 to 998 hold none of the planted extremes, so the maximum can only come from
      // the earlier runs.
      field.TakeSampleRange(600, 399);
      EXPECT_EQ(field.maxHeight, 65535.0f) << "a later run keeps what came before";
      field.TakeSampleRange(600, 399);
      field.TakeSampleRange(0, 1);
      EXPECT_EQ(field.maxHeight, 65535.0f) << "the first sample starts over";
      EXPECT_EQ(field.minHeight, 65535.0f);
    }
  }
#if TER_WIDE_VECTORS
  terWideVectorsAllowed = true;
#endif
}

TEST_F(terHeightFieldTest, CreateFromSamplesFailsCleanly) {
  terHeightFieldClass field;
  const uint16_t samples[4] = {1, 2, 3, 4};
  const struct {
    int width, depth;
    const uint16_t* samples;
    int failAllocation;
  } cases[] = {{0, 2, samples, 0}, {2, -1, samples, 0}, {65536, 2, samples, 0}, {2, 2, nullptr, 0}, {2, 2, samples, 1}};
  for (const auto& c : cases) {
    // Each case starts from a filled field, so a failed creation has to clear what was there.
    Fill(field, 3, 3, 10.0f, [](int, int) { return 9; });
    // Set only after Fill, which allocates too and would otherwise take the refusal meant for the
    // call under test.
    memory.FailAllocation(static_cast<size_t>(c.failAllocation));
    EXPECT_EQ(field.CreateFromSamples(c.width, c.depth, 10.0f, 0.0f, c.samples), 0) << c.width << " x " << c.depth;
    memory.FailAllocation(0);
    EXPECT_EQ(field.samples, nullptr);
    EXPECT_EQ(field.sampleCount, 0);
    EXPECT_EQ(field.HeightAt(15.0, 15.0), 0.0f);
    EXPECT_EQ(field.SampleNearest(15.0, 15.0), 0.0);
  }
}

TEST_F(terHeightFieldTest, WithoutSamplesEveryQueryAnswersAsOutside) {
  terHeightFieldClass field;
  Fill(field, 4, 4, 10.0f, [](int i, int j) { return 10 + i + j; });
  // A stale count with no samples must not be trusted.
  MemFree(field.samples);
  // Width, depth and count still describe a 4 x 4 field, so only a check of the pointer itself
  // keeps the queries from reading through null. With samples, the middle of cell (1, 1) would be
  // 13.
  field.samples = nullptr;
  float normal[3], frame[9], highest, lowest;
  EXPECT_EQ(field.HeightAt(15.0, 15.0), 0.0f);
  EXPECT_EQ(field.HeightInCell(1, 1, 0.5f, 0.5f), 0.0f);
  EXPECT_EQ(field.SampleNearest(15.0, 15.0), 0.0);
  EXPECT_EQ(field.NormalAtSample(5, normal), 0.0f);
  ExpectVector(normal, up, 3);
  field.NormalAt(15.0, 15.0, normal);
  ExpectVector(normal, up, 3);
  field.FrameAt(15.0, 15.0, frame);
  ExpectVector(frame, identity, 9);
  field.HeightRange(0.0, 0.0, 30.0, &highest, &lowest);
  EXPECT_EQ(highest, 0.0f);
  EXPECT_EQ(lowest, 0.0f);
}

TEST_F(terHeightFieldTest, ResetReleasesTheSamplesAndEveryDetailBlock) {
  terHeightFieldClass field;
  Fill(field, 4, 4, 10.0f, [](int, int) { return 1; });
  field.patchBase = static_cast<float*>(MemAlloc(64));
  field.patchWork = static_cast<float*>(MemAlloc(64));
  // This aliases patchWork and owns nothing, so the block must be given back only once.
  field.patchDetail = field.patchWork;
  field.noiseGrid.layers[0] = static_cast<float*>(MemAlloc(64));
  for (int i = 0; i < 3; ++i) {
    terDetailGridClass* grid = utlNewObject<terDetailGridClass>();
    ASSERT_NE(grid, nullptr);
    for (float*& layer : grid->layers) layer = static_cast<float*>(MemAlloc(16));
    ASSERT_GE(field.imageGrids.Append(grid), 0);
  }
  // These two point at grids that the list owns; left set after Reset they would dangle.
  field.currentGrid = field.imageGrids.At(1);
  field.lastPatchGrid = field.imageGrids.At(1);
  field.lastPatchLayer = 2;

  field.Reset();
  // Cleared pointers alone would not reveal a leak, so the memory service's own count for the
  // module has to reach 0 as well.
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
  EXPECT_EQ(field.samples, nullptr);
  EXPECT_EQ(field.sampleCount, 0);
  EXPECT_EQ(field.patchBase, nullptr);
  EXPECT_EQ(field.patchWork, nullptr);
  EXPECT_EQ(field.patchDetail, nullptr);
  EXPECT_EQ(field.currentGrid, nullptr);
  EXPECT_EQ(field.lastPatchGrid, nullptr);
  EXPECT_EQ(field.lastPatchLayer, -1);
  EXPECT_EQ(field.imageGrids.Count(), 0);
  EXPECT_EQ(field.imageGrids.cursor, -1);
  EXPECT_EQ(field.imageGrids.elements, nullptr);
  for (float* layer : field.noiseGrid.layers) EXPECT_EQ(layer, nullptr);
}

}  // namespace
