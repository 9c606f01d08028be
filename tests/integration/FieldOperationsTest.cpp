// The field operations of the engine through the real module: generate, hand over, save, load
// bare and unload the height and tile fields, and the point queries on what they hold.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "terFieldFiles.h"
#include "terModuleFixture.h"
#include "terSlotCall.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

// Drives the engine of the real module through generating, handing over, saving, loading and
// unloading its height and tile fields, and checks the queries against the samples it holds. Most
// tests call the interface from Engine(); one repeats the cycle by slot number. Files go into a
// temporary directory made for the test, where one base name gives an .HFD file for heights and a
// .TFD file for tiles. Failures are provoked through the host's memory service or a blocked file
// name, and the terrain's extent then shows whether queries still reach the samples.
class FieldOperationsTest : public terModuleFixture {
 protected:
  fs::path root;

  // The base fixture comes first because it provides the module. A fatal failure here makes the
  // test framework skip the test body, so no test runs with an empty root.
  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("terFieldOps");
    ASSERT_FALSE(root.empty());
  }
  // The error_code overload keeps a directory that cannot be removed from throwing out of the
  // tear-down, so the base fixture is still taken down.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    terModuleFixture::TearDown();
  }
  std::u16string Path(const std::string& name) const { return terModulePath(root / name); }
  // Binary mode keeps the bytes free of newline translation, which the byte-for-byte comparisons
  // need. A file that cannot be opened reads as an empty string.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Returns a copy, which stays valid when the engine later replaces or releases its samples;
  // without a height field the result is empty.
  std::vector<uint16_t> Samples() {
    terITerrainEngineClass& e = Engine();
    const uint16_t* samples = e.GetHeightSamples();
    if (!samples) return {};
    return std::vector<uint16_t>(samples, samples + e.GetHeightFieldWidth() * e.GetHeightFieldDepth());
  }
  static float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
  // Field files of a plain at 800 with one sample of 1074 at (400, 400): cells of 100 under
  // 2 x 2 tiles of 400.
  void WriteHill(const std::string& name) const {
    std::vector<uint16_t> samples(81, 800);
    // Row 4, column 4 of the 9 x 9 samples, index 40; at 100 a cell that is the point (400, 400),
    // the corner shared by the four tiles.
    samples[4 * 9 + 4] = 1074;
    terWriteFile(root / (name + ".HFD"), terHeightFieldBytes(9, 9, 100.0, samples));
    terWriteFile(root / (name + ".TFD"), terTileFieldBytes(2, 2, 400.0, terTileRecord{0, 0, 0, 0, 0}));
  }
};

TEST_F(FieldOperationsTest, AGeneratedTerrainAnswersQueriesAtOnce) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(e.GetHeightFieldWidth(), 100);
  EXPECT_EQ(e.GetHeightFieldDepth(), 60);
  EXPECT_EQ(e.GetHeightFieldCellSize(), 10.0);
  // A tile spans 4 cells in each direction: 100 / 4 = 25 and 60 / 4 = 15 tiles of 4 x 10 = 40.
  EXPECT_EQ(e.GetTileFieldWidth(), 25);
  EXPECT_EQ(e.GetTileFieldDepth(), 15);
  EXPECT_EQ(e.GetTileSize(), 40.0);
  EXPECT_EQ(e.GetTerrainWidth(), 1000.0f);
  EXPECT_EQ(e.GetTerrainDepth(), 600.0f);

  const std::vector<uint16_t> samples = Samples();
  ASSERT_EQ(samples.size(), 6000u);
  // Counts samples above zero, since a flat field of zeros would pass the comparisons in the loop
  // without proving much.
  int nonZero = 0;
  // Starting at row 1 keeps y - 3.9 below from falling outside the terrain, where the answer is 0
  // whatever the sample holds.
  for (int j = 1; j < 59; j += 3)
    for (int i = 0; i < 100; i += 7) {
      const double x = i * 10.0, y = j * 10.0;
      const float sample = samples[static_cast<size_t>(j * 100 + i)];
      EXPECT_EQ(e.GetBaseHeight(x, y), sample) << i << ", " << j;
      // A generated terrain has no detail, so the ground is the base surface, also between
      // samples.
      EXPECT_EQ(e.GetGroundHeight(x + 3.0, y + 4.0), e.GetBaseHeight(x + 3.0, y + 4.0));
      // Offsets below half a cell go back to the nearest sample: for i = 7 and j = 4 the point
      // (73.9, 36.1) still reads column 7, row 4.
      EXPECT_EQ(e.GetSampleHeight(x + 3.9, y - 3.9), sample);
      float normal[3], frame[9];
      e.GetNormal(x + 1.0, y + 1.0, normal);
      e.GetFrame(x + 1.0, y + 1.0, frame);
      EXPECT_NEAR(Length(normal), 1.0f, 1e-5f);
      // The last three elements of the frame are the surface normal.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame[6 + k], normal[k], 1e-5f);
      nonZero += sample > 0;
    }
  EXPECT_GT(nonZero, 0);

  const terTileRecord* tiles = e.GetTileRecords();
  ASSERT_NE(tiles, nullptr);
  for (int k = 0; k < 25 * 15; ++k) {
    EXPECT_EQ(tiles[k].material, 0);
    EXPECT_LT(tiles[k].orientation, 4);
    EXPECT_EQ(tiles[k].detailMode, 1);
    EXPECT_EQ(tiles[k].edgeFlags, 0);
    EXPECT_EQ(tiles[k].spare, 0u);
  }
  // The edge of the terrain is outside.
  float normal[3];
  // The range is half open: x = 0 belongs to the terrain, as the loop above shows, but x = 1000,
  // its full width, does not.
  EXPECT_EQ(e.GetBaseHeight(1000.0, 300.0), 0.0f);
  EXPECT_EQ(e.GetSampleHeight(500.0, 600.0), 0.0f);
  EXPECT_EQ(e.GetTileTop(-0.001, 10.0), 0.0f);
  e.GetNormal(500.0, 600.0, normal);
  EXPECT_EQ(normal[2], 1.0f);
}

TEST_F(FieldOperationsTest, TheSameHostGeneratesTheSameTerrain) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(800.0f, 400.0f, 10.0f, 2.0f, 1.5f), 1);
  const std::vector<uint16_t> first = Samples();
  e.RefineHeightField();
  const std::vector<uint16_t> refined = Samples();
  // Runs on top of the refined samples, so an equal result shows that generation depends on
  // neither the field before it nor a random state carried over from the first run.
  ASSERT_EQ(e.GenerateTerrain(800.0f, 400.0f, 10.0f, 2.0f, 1.5f), 1);
  EXPECT_EQ(Samples(), first);
  e.RefineHeightField();
  EXPECT_EQ(Samples(), refined);
}

TEST_F(FieldOperationsTest, GenerationThatCannotAllocateReportsZero) {
  terITerrainEngineClass& e = Engine();
  EXPECT_EQ(e.GenerateTerrain(30.0f, 600.0f, 10.0f, 1.0f, 1.0f), 0);  // 3 columns: no tile row
  EXPECT_EQ(e.GetTileRecords(), nullptr);
  // The height field was made before the tiles failed, so the extent stays at 3 x 10 = 30 although
  // the call reports 0.
  EXPECT_EQ(e.GetTerrainWidth(), 30.0f);
  EXPECT_EQ(e.GenerateTerrain(100.0f, 100.0f, 0.0f, 1.0f, 1.0f), 0);  // no cell size
  // The count starts at this call: 1 fails the height samples and leaves no extent, while 2
  // further down lets them through and fails the tile records.
  host.memory.FailAllocation(1);
  EXPECT_EQ(e.GenerateTerrain(1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(e.GetHeightSamples(), nullptr);
  EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
  EXPECT_EQ(e.GetBaseHeight(10.0, 10.0), 0.0f);
  host.memory.FailAllocation(2);
  EXPECT_EQ(e.GenerateTerrain(1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(e.GetTileRecords(), nullptr);
}

TEST_F(FieldOperationsTest, SavedFieldsLoadBackByteForByte) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 1);
  const std::vector<uint16_t> samples = Samples();
  // Copied because unloading releases the engine's records; 375 is 25 x 15 tiles.
  const std::vector<terTileRecord> tiles(e.GetTileRecords(), e.GetTileRecords() + 375);
  e.SaveTerrainFields(Path("generated").c_str());
  // A 16-byte header and 2 bytes a sample make 12016 bytes; the tile file has the same header size
  // and 12 bytes a record, 4516 in all.
  EXPECT_EQ(fs::file_size(root / "generated.HFD"), 16u + 2u * 6000u);
  EXPECT_EQ(fs::file_size(root / "generated.TFD"), 16u + 12u * 375u);

  // Empties the engine first, so that the fields compared below can only come from the files.
  e.UnloadTerrain();
  EXPECT_EQ(e.GetHeightSamples(), nullptr);
  EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
  ASSERT_EQ(e.LoadTerrainFields(Path("generated").c_str()), 1);
  EXPECT_EQ(Samples(), samples);
  EXPECT_EQ(std::memcmp(e.GetTileRecords(), tiles.data(), 375 * sizeof(terTileRecord)), 0);
  EXPECT_EQ(e.GetTerrainWidth(), 1000.0f);
  EXPECT_EQ(e.GetTerrainDepth(), 600.0f);

  e.SaveTerrainFields(Path("again").c_str());
  EXPECT_EQ(ReadFile("again.HFD"), ReadFile("generated.HFD"));
  EXPECT_EQ(ReadFile("again.TFD"), ReadFile("generated.TFD"));
  EXPECT_TRUE(terLogCapture::Errors().empty());
}

TEST_F(FieldOperationsTest, AFailedBareLoadLeavesTheLoadedFlagClear) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(400.0f, 400.0f, 10.0f, 1.0f, 1.0f), 1);
  e.SaveTerrainFields(Path("whole").c_str());
  // Only the height file gets a partner under the new name, so the load succeeds with the heights
  // and then fails on the missing tile file.
  fs::copy_file(root / "whole.HFD", root / "half.HFD");

  terLogCapture::Clear();
  EXPECT_EQ(e.LoadTerrainFields(Path("half").c_str()), 0);
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to open file " + Path("half.TFD") + u"!"});
  EXPECT_NE(e.GetHeightSamples(), nullptr);  // the height field stays in memory
  EXPECT_EQ(e.GetTileRecords(), nullptr);
  EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
  // The samples are still there, but without an extent every point counts as outside and they are
  // not read.
  EXPECT_EQ(e.GetBaseHeight(100.0, 100.0), 0.0f);
  // Unloading after the failed load gives the samples back as well.
  e.UnloadTerrain();
  EXPECT_EQ(e.GetHeightSamples(), nullptr);

  ASSERT_EQ(e.LoadTerrainFields(Path("whole").c_str()), 1);
  e.UnloadTerrain();
  EXPECT_EQ(e.GetHeightSamples(), nullptr);
  EXPECT_EQ(e.GetTileRecords(), nullptr);
}

TEST_F(FieldOperationsTest, EveryAllocationFailureOfTheBareLoadIsClean) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(400.0f, 200.0f, 10.0f, 1.0f, 1.0f), 1);
  e.SaveTerrainFields(Path("oom").c_str());
  e.UnloadTerrain();
  // Fails the first allocation of the load, then the second, and so on, until n passes the number
  // the load makes and it succeeds. Nothing is unloaded between rounds, so each load also has to
  // cope with what the failed one left behind.
  for (size_t n = 1;; ++n) {
    terLogCapture::Clear();
    host.memory.FailAllocation(n);
    const int loaded = e.LoadTerrainFields(Path("oom").c_str());
    // Disarms a failure that was not reached, which could otherwise strike a later allocation.
    host.memory.FailAllocation(0);
    if (loaded) break;
    EXPECT_EQ(terLogCapture::Errors().size(), 1u) << n;
    EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
    // Ends the loop if the load never succeeds.
    ASSERT_LT(n, 10u);
  }
  EXPECT_EQ(e.GetTerrainWidth(), 400.0f);
}

TEST_F(FieldOperationsTest, AFieldHandedOverAnswersWithinItsOwnSize) {
  terITerrainEngineClass& e = Engine();
  // Leaves sizes of 100 x 100 behind; a query still using them would run far past the nine samples
  // handed over next.
  ASSERT_EQ(e.GenerateTerrain(1000.0f, 1000.0f, 10.0f, 1.0f, 1.0f), 1);
  // A smaller field afterwards: the queries must not read past its samples.
  const uint16_t samples[9] = {0, 0, 0, 10, 20, 30, 0, 0, 0};
  ASSERT_EQ(e.SetHeightField(3, 3, 10.0f, 0.0f, samples), 1);
  EXPECT_EQ(e.GetTerrainWidth(), 30.0f);
  EXPECT_EQ(e.GetTerrainDepth(), 30.0f);
  // Row 1 lies at y = 10 and holds 10, 20 and 30 at x = 0, 10 and 20, so x = 15 gives the mean of
  // 20 and 30. Past the last column, at x = 25, the 30 is held up to the edge of the terrain.
  EXPECT_EQ(e.GetBaseHeight(15.0, 10.0), 25.0f);
  EXPECT_EQ(e.GetBaseHeight(25.0, 10.0), 30.0f);
  EXPECT_EQ(e.GetBaseHeight(15.0, 25.0), 0.0f);
  EXPECT_EQ(e.GetSampleHeight(20.0, 10.0), 30.0f);
  // The engine keeps its own copy, so the caller's array may go away after the call.
  EXPECT_NE(e.GetHeightSamples(), samples);
  EXPECT_EQ(e.GetHeightFieldWidth(), 3);
  float normal[3];
  e.GetNormal(25.0, 12.0, normal);  // last column: neighbours from its own row
  // The left neighbour is 20 and the missing right one counts as the sample's own 30, a difference
  // of 10; the rows on either side are both 0. Over two cells of 10 that gives the vector (-10, 0,
  // 20), whose length is the root of 500.
  EXPECT_NEAR(normal[0], -10.0f / std::sqrt(100.0f + 400.0f), 1e-6f);
  // The tile field (25 x 25 tiles) now covers more than the height field: no harm either way.
  // The ground has no detail, so the tile ranges are the samples' again.
  EXPECT_EQ(e.GetTileTop(15.0, 15.0), 30.0f);

  host.memory.FailAllocation(1);
  // A failed hand-over does not keep the field that was there before: samples and extent are both
  // gone.
  EXPECT_EQ(e.SetHeightField(3, 3, 10.0f, 0.0f, samples), 0);
  EXPECT_EQ(e.GetHeightSamples(), nullptr);
  EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
  EXPECT_EQ(e.GetBaseHeight(15.0, 10.0), 0.0f);
}

TEST_F(FieldOperationsTest, ATileFieldHandedOverIsCopied) {
  terITerrainEngineClass& e = Engine();
  const terTileRecord records[4] = {{1, 2, 0, 0, 11}, {3, 0, 0, 0, 12}, {0, 1, 0, 0, 13}, {2, 3, 0, 0, 14}};
  ASSERT_EQ(e.SetTileField(2, 2, 500.0f, records), 1);
  EXPECT_EQ(e.GetTileFieldWidth(), 2);
  EXPECT_EQ(e.GetTileSize(), 500.0);
  EXPECT_NE(e.GetTileRecords(), records);
  EXPECT_EQ(std::memcmp(e.GetTileRecords(), records, sizeof(records)), 0);
  // Without a height field the terrain has no extent: every point is outside.
  EXPECT_EQ(e.GetTerrainWidth(), 0.0f);
  EXPECT_EQ(e.GetTileTop(100.0, 100.0), 0.0f);

  host.memory.FailAllocation(1);
  EXPECT_EQ(e.SetTileField(2, 2, 500.0f, records), 0);
  // As with the heights, the earlier records are lost when the new ones cannot be allocated.
  EXPECT_EQ(e.GetTileRecords(), nullptr);
  EXPECT_EQ(e.SetTileField(-1, 2, 500.0f, records), 0);
}

TEST_F(FieldOperationsTest, AFailedSaveLeavesThePreviousFiles) {
  terITerrainEngineClass& e = Engine();
  ASSERT_EQ(e.GenerateTerrain(200.0f, 200.0f, 10.0f, 1.0f, 1.0f), 1);
  { std::ofstream(root / "blocked.HFD") << "previous heights"; }
  { std::ofstream(root / "blocked.TFD") << "previous tiles"; }
  // A directory of that name stands in the way of the file that saving writes before it replaces
  // the .TFD.
  fs::create_directories(root / "blocked.TF~");  // the tile field's temporary file cannot be created
  terLogCapture::Clear();
  e.SaveTerrainFields(Path("blocked").c_str());
  // Both files or neither: the height field, written first, does not replace its file either.
  EXPECT_EQ(ReadFile("blocked.HFD"), "previous heights");
  EXPECT_EQ(ReadFile("blocked.TFD"), "previous tiles");
  // The temporary height file was already written by then and must be removed again. The message
  // names the final .TFD, not the temporary name.
  EXPECT_FALSE(fs::exists(root / "blocked.HF~"));
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to create file " + Path("blocked.TFD") + u"!"});
  // With the directory gone the same save goes through and replaces both files: 20 x 20 samples
  // and 5 x 5 tiles.
  fs::remove(root / "blocked.TF~");
  e.SaveTerrainFields(Path("blocked").c_str());
  EXPECT_EQ(fs::file_size(root / "blocked.HFD"), 16u + 2u * 400u);
  EXPECT_EQ(fs::file_size(root / "blocked.TFD"), 16u + 12u * 25u);
}

TEST_F(FieldOperationsTest, FieldOperationsThroughTheirSlots) {
  // Repeats the cycle by number, with the result and argument types written out as the slots need
  // them: generate 43, save 42, unload 41, load 40, refine 44, and the hand-overs 45 and 47.
  const void* engine = module.Engine();
  ASSERT_EQ(terCallSlot<int>(engine, 43, 1000.0f, 600.0f, 10.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(terCallSlot<int>(engine, 27), 100);
  EXPECT_EQ(terCallSlot<int>(engine, 31), 15);
  terCallSlot<void>(engine, 42, Path("slots").c_str());
  terCallSlot<void>(engine, 41);
  EXPECT_EQ(terCallSlot<uint16_t*>(engine, 46), nullptr);
  EXPECT_EQ(terCallSlot<int>(engine, 40, Path("slots").c_str()), 1);
  EXPECT_NE(terCallSlot<terTileRecord*>(engine, 48), nullptr);
  EXPECT_EQ(terCallSlot<float>(engine, 25), 1000.0f);
  terCallSlot<void>(engine, 44);
  const uint16_t samples[9] = {};
  EXPECT_EQ(terCallSlot<int>(engine, 45, 3, 3, 10.0f, 0.0f, samples), 1);
  const terTileRecord records[1] = {};
  EXPECT_EQ(terCallSlot<int>(engine, 47, 1, 1, 30.0f, records), 1);
}

}  // namespace

namespace {

TEST_F(FieldOperationsTest, SegmentsOverABareLoadAreDecidedByTheGroundBetweenTheirEnds) {
  terITerrainEngineClass& e = Engine();
  WriteHill("hill");
  ASSERT_EQ(e.LoadTerrainFields(Path("hill").c_str()), 1);
  // Both ends above the plain, the middle under the hill.
  const double a[3] = {150.0, 400.0, 1000.0}, b[3] = {750.0, 400.0, 900.0};
  // At x = 400 the segment has dropped to 1000 - 100 x 250 / 600, about 958, well below the hill's
  // 1074, though both ends clear the plain at 800. Testing the ends alone would call it clear.
  EXPECT_EQ(e.IsLineOfSightClear(a, b), 0);
  terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
  EXPECT_EQ(e.IntersectSegment(a, b, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  // On the hill's side towards b, on the ground (within 1 % of the step of 4 cells a tile).
  EXPECT_GT(hit.point[0], 400.0);
  EXPECT_LT(hit.point[0], 750.0);
  // The tolerance works out at 0.125, since the point is found by narrowing down a step and not by
  // an exact solution.
  EXPECT_NEAR(hit.point[2], e.GetDetailedHeight(hit.point[0], hit.point[1]), 0.01 * 100.0 * 0.5 / 4);
  // Without detail, the tile tops are the highest samples the tiles' points read.
  EXPECT_EQ(e.GetTileTop(350.0, 350.0), 1074.0f);

  // Wholly inside the hill (above the plain): blocked, and b is the first point under the ground.
  const double underA[3] = {380.0, 400.0, 950.0}, underB[3] = {420.0, 400.0, 960.0};
  // At x = 380 and x = 420 the ground is 1074 - 0.2 x 274, about 1019, so both ends lie beneath it
  // although they are above the plain.
  EXPECT_EQ(e.IsLineOfSightClear(underA, underB), 0);
  // Reset, because the first query already left 0 in noContact and a stale record could pass.
  hit = {7, 0, {0.0, 0.0, 0.0}};
  EXPECT_EQ(e.IntersectSegment(underA, underB, &hit), 0);
  EXPECT_EQ(hit.noContact, 0);
  // Compared exactly: b is handed back as given, with no search along the segment.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hit.point[i], underB[i]) << i;
  e.UnloadTerrain();
}

}  // namespace
