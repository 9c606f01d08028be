// The terrain load through the real module, as a host runs it: a theater that exists only as a
// catalogue file is scanned, selected and loaded with operation 12, answers queries, and is
// closed again with every block given back, also when memory runs out anywhere in the load.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imgTestFiles.h"
#include "terFieldFiles.h"
#include "terModuleFixture.h"
#include "terSlotCall.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

// A 4 x 4 height-map image of 8 bits.
std::string RockHeightMap() {
  imgBitmapLayout layout;
  layout.width = 4;
  layout.height = 4;
  layout.bitCount = 8;
  for (int i = 0; i < 16; ++i) layout.rows.push_back(static_cast<uint8_t>(16 * i));
  const imgBytes bytes = imgMakeBitmap(layout);
  return std::string(bytes.begin(), bytes.end());
}

constexpr int columns = 8, rows = 8;

class TerrainLoadTest : public terModuleFixture {
 protected:
  fs::path root;
  std::vector<uint16_t> samples;
  // A ring of radius 3 (tiles of 100).
  const terLoadSettings settings = {300.0f, 1, 3, 1, 0, 1, 2, 0};
  const terDate date = {2026, 6, 21};

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("TerrainLoadTest");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "theaters");
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) samples.push_back(static_cast<uint16_t>(100 + 10 * i + j));
    // Materials 0, 1, 2 and 5; the last names no texture set.
    const std::vector<terTileRecord> tiles = {{0, 0, 1, 0, 11}, {1, 1, 0, 0, 12}, {2, 2, 2, 0, 13}, {5, 3, 1, 0, 14}};
    ASSERT_TRUE(terWriteZip(
        root / "catalogue" / "Hills.CAT",
        {{"Hills/Hills.INI", terAnsiText({"[Terrain]", "TerrainFullName=Rolling Hills", "DataFile=HillsData.ini",
                                           "[Season001]", "Directory=winter", "StartDate=12/1", "EndDate=2",
                                           "[Season002]", "Directory=summer", "StartDate=3", "EndDate=11"})},
         {"Hills/HillsData.ini",
          terUtf16Text({"[TerrainMesh]", "RenderMeshVertexCount=4000", "SolidObjectVertexCount=900", "[HeightField]",
                        "DetailScale=4", "DetailFrequency=0.5", "[Texture001]", "Filename=low.tga", "[Texture002]",
                        "Filename=rock.tga", "HeightMap=rock.bmp", "HeightMapScale=6", "[Texture003]",
                        "Filename=water.tga", "HasWater=2", "[NormalTextureMaterial]", "NumTextureStages=1",
                        "[WaterTextureMaterial]", "[SolidObjectTextureMaterial]", "[AlphaObjectTextureMaterial]"})},
         {"Hills/rock.bmp", RockHeightMap()},
         {"Hills/Hills.HFD", terHeightFieldBytes(columns, rows, 25.0, samples)},
         {"Hills/Hills.TFD", terTileFieldBytes(2, 2, 100.0, tiles)}}));
  }
  void TearDown() override {
    terModuleFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  template <class Result, class... Arguments>
  Result Call(int slot, Arguments... arguments) {
    return terCallSlot<Result>(module.Engine(), slot, arguments...);
  }
  void ScanAndSelect() {
    const std::u16string catalogue = terModulePath(root / "catalogue");
    const std::u16string theaters = terModulePath(root / "theaters");
    Call<void>(2, catalogue.c_str(), theaters.c_str());
    Call<void>(0);
    ASSERT_EQ(Call<int>(9, u"hills"), 1);
  }
  int Load() { return Call<int>(12, &settings, &date); }
  size_t Blocks() const { return host.memory.BlocksOutstanding(u"TER"); }
};

TEST_F(TerrainLoadTest, ATheaterInsideItsCatalogueFileLoadsAndAnswers) {
  ScanAndSelect();
  const size_t blocksBefore = Blocks();
  const fs::path directoryBefore = fs::current_path();
  terLogCapture::Clear();
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(fs::current_path(), directoryBefore);
  EXPECT_TRUE(terLogCapture::Errors().empty());

  EXPECT_EQ(Call<float>(25), 200.0f);
  EXPECT_EQ(Call<float>(26), 200.0f);
  EXPECT_EQ(Call<int>(27), columns);
  EXPECT_EQ(Call<double>(32), 100.0);
  EXPECT_EQ(Call<int>(49), 3);
  EXPECT_EQ(Call<float>(16, 50.0, 75.0), 100.0f + 10 * 2 + 3);
  EXPECT_EQ(Call<float>(15, 50.0, 75.0), 123.0f);
  EXPECT_EQ(Call<float>(36, 60.0, 80.0), Call<float>(15, 60.0, 80.0));
  // The tile field was built: material 5 became 0, the rock tile has height-map detail with its
  // set's first (and only) height map, the water set's tile without a height map none, and the
  // tile tops bound the ground each tile's points can reach: the samples one beyond the tile
  // (to the grid's edge for the last column and row), plus what the tile's detail grid can add:
  // nothing on the water set's tile, which has no detail; above the detailed ground elsewhere.
  const terTileRecord* tiles = Call<terTileRecord*>(48);
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles[3].material, 0);
  EXPECT_EQ(tiles[1].detailMode, 2);
  EXPECT_EQ(tiles[2].detailMode, 0);
  EXPECT_EQ(tiles[3].detailMode, 1);
  EXPECT_EQ(tiles[2].spare, 13u);
  EXPECT_EQ(Call<float>(18, 10.0, 110.0), 100.0f + 10 * 5 + 7);
  EXPECT_GT(Call<float>(18, 10.0, 10.0), 100.0f + 10 * 5 + 5);
  EXPECT_GT(Call<float>(18, 110.0, 10.0), 100.0f + 10 * 7 + 5);
  EXPECT_GT(Call<float>(18, 110.0, 110.0), 100.0f + 10 * 7 + 7);
  for (double y = 0.5; y < 200.0; y += 7.0)
    for (double x = 0.5; x < 200.0; x += 7.0) {
      const float detailed = Call<float>(17, x, y);
      EXPECT_LE(detailed, Call<float>(18, x, y)) << x << ", " << y;
      // The base and the detail differ only where the tile has detail.
      if (x < 100.0 && y >= 100.0) {
        EXPECT_EQ(detailed, Call<float>(15, x, y)) << x << ", " << y;
      }
    }

  const std::vector<terLogEntry>& log = terLogCapture::Entries();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().text, u"terrain path HILLS not found!");
  // The camera was fetched once the terrain had loaded; the graphics service is held.
  EXPECT_EQ(host.graphics.CallsTo("GFX", 26).size(), 1u);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 1);
  // The textures of the three used sets (the tile of material 5 draws with set 0), with the
  // date's season directory among the places to look.
  EXPECT_EQ(host.graphics.LiveTextureNames(), (std::vector<std::u16string>{u"low.tga", u"rock.tga", u"water.tga"}));
  ASSERT_EQ(host.graphics.TexturePaths().size(), 1u);
  EXPECT_EQ(host.graphics.TexturePaths()[0], terModulePath(root / "theaters" / "Hills" / "summer"));

  // Loading again over the loaded terrain holds the service still once: one close gives it back.
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 1);
  Call<void>(13);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  // Every texture of both loads went back once: the second load's unload gave back the first's.
  EXPECT_EQ(host.graphics.Textures().size(), 6u);
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(Call<float>(25), 0.0f);
  EXPECT_EQ(Call<int>(49), 0);
  EXPECT_EQ(Call<uint16_t*>(46), nullptr);
  EXPECT_EQ(Blocks(), blocksBefore);
  // A second close has nothing to give back.
  host.journal.Clear();
  Call<void>(13);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  EXPECT_TRUE(host.journal.Entries().empty());
}

TEST_F(TerrainLoadTest, ExitWithATerrainLoadedGivesBackItsBuffersTexturesAndTheGraphicsService) {
  ScanAndSelect();
  ASSERT_EQ(Load(), 1);
  ASSERT_EQ(Load(), 1);
  host.graphics.Camera().position[0] = 100.0;
  host.graphics.Camera().position[1] = 100.0;
  host.graphics.Camera().position[2] = 150.0;
  Call<void>(21, 300.0f);
  Call<void>(22);
  ASSERT_GT(host.graphics.LiveMeshBuffers(), 0);
  host.journal.Clear();
  module.Exit();
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  ASSERT_FALSE(host.journal.Entries().empty());
  EXPECT_EQ(host.journal.Entries().front(), "release GFX");
  EXPECT_EQ(host.graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(host.graphics.MeshReleaseErrors().empty());
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
}

TEST_F(TerrainLoadTest, TheUnloadGivesTheTexturesBackBeforeTheRingAndBatchBuffers) {
  ScanAndSelect();
  ASSERT_EQ(Load(), 1);
  host.graphics.Camera().position[2] = 150.0;
  Call<void>(21, 300.0f);
  Call<void>(22);
  host.graphics.ClearCalls();
  Call<void>(41);
  const std::vector<std::string> calls = host.graphics.CallLines("GFX");
  const auto firstBuffer = std::find_if(calls.begin(), calls.end(),
                                        [](const std::string& line) { return line.rfind("GFX 20 ", 0) == 0; });
  const auto lastTexture = std::find_if(calls.rbegin(), calls.rend(),
                                        [](const std::string& line) { return line.rfind("GFX 34 ", 0) == 0; });
  ASSERT_NE(firstBuffer, calls.end());
  ASSERT_NE(lastTexture, calls.rend());
  EXPECT_LT(lastTexture.base() - calls.begin(), firstBuffer - calls.begin() + 1);
  EXPECT_EQ(host.graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
}

TEST_F(TerrainLoadTest, RunningOutOfMemoryAnywhereInTheLoadLeavesNoBlockBehind) {
  ScanAndSelect();
  const size_t baseline = Blocks();
  host.memory.ResetAllocationRequests();
  ASSERT_EQ(Load(), 1);
  const size_t requests = host.memory.AllocationRequests();
  Call<void>(13);
  ASSERT_EQ(Blocks(), baseline);
  ASSERT_GT(requests, 5u);

  int failed = 0;
  for (size_t n = 1; n <= requests; ++n) {
    host.memory.FailAllocation(n);
    const int loaded = Load();
    host.memory.FailAllocation(0);
    if (!loaded) {
      ++failed;
      EXPECT_EQ(Call<float>(25), 0.0f) << n;
      // The next load after a failed one behaves like the first.
      Call<void>(13);
      ASSERT_EQ(Load(), 1) << n;
      EXPECT_EQ(Call<float>(15, 50.0, 75.0), 123.0f) << n;
    }
    Call<void>(13);
    EXPECT_EQ(Blocks(), baseline) << n;
    EXPECT_EQ(host.files.OpenHandles(), 0) << n;
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  EXPECT_TRUE(host.graphics.EveryTextureReleasedOnce());
}

TEST_F(TerrainLoadTest, WithoutAGraphicsServiceTheFieldsLoadAndNothingIsDrawn) {
  host.shell.WithdrawService(u"GFX");
  ScanAndSelect();
  const size_t blocksBefore = Blocks();
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(Call<int>(49), 3);
  EXPECT_EQ(Call<float>(15, 50.0, 75.0), 123.0f);
  // Drawing has nothing to draw with and does nothing.
  Call<void>(21, 1000.0f);
  Call<void>(22);
  Call<void>(24);
  Call<void>(13);
  EXPECT_EQ(Blocks(), blocksBefore);
  EXPECT_TRUE(host.graphics.Calls().empty());
}

}  // namespace
