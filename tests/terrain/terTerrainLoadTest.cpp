// The full load of a theater's terrain in process: the mesh settings with their clamps and
// defaults, the low-detail offset rule, the extents and their mismatch warning, the terrain
// directory and the fallback beside the catalogue file, every failure path, and the engine's
// load operation on top of it (tile field build, object budgets, detail levels).

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terFieldFiles.h"
#include "terHeightFieldFile.h"
#include "terServicesTest.h"
#include "terTerrainClass.h"
#include "terTerrainEngineClass.h"
#include "terTheaterCatalogClass.h"
#include "terTestFiles.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

namespace fs = std::filesystem;

// A 4 x 4 height field at spacing 10 under a 2 x 2 tile field of tiles 20 large: both 40 x 40.
const terTileRecord plainTile = {0, 1, 0, 0, 0};

// Gives each test an engine with an empty catalogue and helpers that write a theater to disk,
// select it and load it. Load and LoadSelected call the terrain directly and leave its data file
// open on success, so tests that load again close it first. LoadOperation goes through the engine,
// which closes the file itself.
class terTerrainLoadTest : public terServicesTest {
 protected:
  terTerrainEngineClass engine;
  terTerrainClass& terrain = engine.terrain;

  static std::vector<std::u16string> Messages(int severity) { return terLogCapture::Texts(severity); }

  void SetUp() override {
    // The base comes first: the directories are made below root, and the catalogue is created once
    // the services are set up.
    terServicesTest::SetUp();
    fs::create_directories(root / "theaters");
    fs::create_directories(root / "catalogue");
    engine.catalogue = utlNewObject<terTheaterCatalogClass>();
    ASSERT_NE(engine.catalogue, nullptr);
  }
  void TearDown() override {
    // A failed load can leave the height field in memory with the loaded flag clear. Setting the
    // flag makes the unload treat such leftovers like a loaded terrain.
    terrain.loaded = 1;
    engine.UnloadTerrain();
    terrain.CloseDataFile();
    engine.catalogue->Clear();
    utlDeleteObject(engine.catalogue);
    // Every load gives back the directory it started in.
    EXPECT_EQ(fs::current_path(), root);
    EXPECT_TRUE(files.Catalogues().empty());
    terServicesTest::TearDown();
  }


  // theaters/<name>/: the entry file naming <name>Data.ini, the data file with the lines, and the
  // two field files (unless left out).
  void WriteTheater(const std::string& name, const std::vector<std::string>& dataLines, bool heights = true,
                    bool tiles = true) const {
    // Rewriting a theater replaces its files, but a false flag only skips the writing: a field
    // file from an earlier call stays on disk. The height samples are all 100, which the tile top
    // check relies on.
    const fs::path directory = root / "theaters" / name;
    terWriteFile(directory / (name + ".INI"),
                 terAnsiText({"[Terrain]", "TerrainFullName=" + name + " Land", "DataFile=" + name + "Data.ini"}));
    terWriteFile(directory / (name + "Data.ini"), terAnsiText(dataLines));
    if (heights) terWriteFile(directory / (name + ".HFD"), terHeightFieldBytes(4, 4, 10.0, 100));
    if (tiles) terWriteFile(directory / (name + ".TFD"), terTileFieldBytes(2, 2, 20.0, plainTile));
  }

  // Scans the catalogue, selects the theater and runs the full load of its terrain.
  int Load(const std::string& name) {
    Select(name);
    return LoadSelected();
  }
  // Loads without a new scan, so a test can remove or change files after the theater was selected.
  int LoadSelected() { return terrain.LoadFull(*engine.catalogue, engine.catalogue->SelectedShortName()); }
  // The scan finds theaters by their files, so WriteTheater must run before this. SelectByName
  // answers 1 when the name is known.
  void Select(const std::string& name) {
    const std::u16string catalogue = Path("catalogue"), theaters = Path("theaters");
    engine.catalogue->SetDirectories(catalogue.c_str(), theaters.c_str());
    engine.catalogue->Scan();
    ASSERT_EQ(engine.catalogue->SelectByName(terWide(name).c_str()), 1) << name;
  }
  // Widens byte by byte, which is right for ASCII text only.
  static std::u16string terWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  // The engine's load operation with the given mesh level and detail level.
  int LoadOperation(int meshLevel, int detailLevel) {
    // Only the second and seventh values vary between tests; the fixed date keeps runs alike.
    const terLoadSettings settings = {4000.0f, meshLevel, 3, 1, 0, 0, detailLevel, 0};
    const terDate date = {2026, 6, 21};
    return engine.LoadTerrain(&settings, &date);
  }
};

// --- Mesh settings -------------------------------------------------------------------------

TEST_F(terTerrainLoadTest, TheMeshSettingsComeFromTheDataFileWithTheirClampsAndDefaults) {
  struct Expected {
    float threshold;
    int ratio, renderVertices, renderIndices, solidVertices, solidIndices, alphaVertices, alphaIndices;
  };
  // Without a [TerrainMesh] section the defaults apply, and the section name matches in either
  // case. The ratio keeps its low 16 bits as a signed number: 65537 gives 1, 65535 gives -1 and
  // 98304 gives -32768. The object budgets are clamped to 0..16383, so -5 becomes 0 and 16384
  // becomes 16383, while the render mesh budgets pass through unclamped, even -7.
  const struct {
    std::vector<std::string> lines;
    Expected expected;
  } cases[] = {
      {{"[Other]", "RenderMeshVertexCount=5"}, {0.5f, 0, 0, 0, 0, 0, 0, 0}},
      {{"[TerrainMesh]", "LowDetailMeshThreshold=0.25", "TileToHeightGridRatio=4", "RenderMeshVertexCount=100000",
        "RenderMeshIndexCount=-7", "SolidObjectVertexCount=16382", "SolidObjectIndexCount=16383",
        "AlphaObjectVertexCount=100000", "AlphaObjectIndexCount=1"},
       {0.25f, 4, 100000, -7, 16382, 16383, 16383, 1}},
      {{"[TerrainMesh]", "TileToHeightGridRatio=65537", "SolidObjectVertexCount=0", "SolidObjectIndexCount=-5",
        "AlphaObjectVertexCount=16384", "AlphaObjectIndexCount=2"},
       {0.5f, 1, 0, 0, 0, 0, 16383, 2}},
      {{"[terrainmesh]", "TileToHeightGridRatio=65535"}, {0.5f, -1, 0, 0, 0, 0, 0, 0}},
      {{"[TerrainMesh]", "TileToHeightGridRatio=98304"}, {0.5f, -32768, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    WriteTheater("Delta", c.lines);
    ASSERT_EQ(Load("Delta"), 1);
    const Expected& e = c.expected;
    const std::string where = c.lines.size() > 1 ? c.lines[1] : c.lines[0];
    EXPECT_EQ(terrain.mesh.lowDetailThreshold, e.threshold) << where;
    EXPECT_EQ(terrain.mesh.tileToHeightRatio, e.ratio) << where;
    EXPECT_EQ(terrain.mesh.renderMeshVertexBudget, e.renderVertices) << where;
    EXPECT_EQ(terrain.mesh.renderMeshIndexBudget, e.renderIndices) << where;
    EXPECT_EQ(terrain.mesh.solidObjectVertexBudget, e.solidVertices) << where;
    EXPECT_EQ(terrain.mesh.solidObjectIndexBudget, e.solidIndices) << where;
    EXPECT_EQ(terrain.mesh.alphaObjectVertexBudget, e.alphaVertices) << where;
    EXPECT_EQ(terrain.mesh.alphaObjectIndexBudget, e.alphaIndices) << where;
    EXPECT_EQ(terrain.waterPass, 1);
    EXPECT_NE(terrain.dataFile, nullptr);
    // The full load leaves the data file open for its caller, and the next round rewrites that
    // file.
    terrain.CloseDataFile();
  }
}

TEST_F(terTerrainLoadTest, TheLowDetailOffsetLiesAtLeastAQuarterOfTheDetailScaleDown) {
  // The offset is the lower of -|LowDetailMesh| and -DetailScale / 4, with 1 standing in for a
  // missing key. For 3 and 20 that is the lower of -3 and -5, so -5; for -2 and 4.4 it is the
  // lower of -2 and -1.1, so -2. Dividing a float by four is exact here, so the results can be
  // compared with EXPECT_EQ.
  const struct {
    const char* lowDetailMesh;  // null: no key
    const char* detailScale;
    float offset;
  } cases[] = {
      {"3", "0", -3.0f},    {"3", "20", -5.0f}, {"-10", "20", -10.0f}, {nullptr, "0", -1.0f},
      {nullptr, "20", -5.0f}, {"0", "0", 0.0f},   {"-2", "4.4", -2.0f},   {"0.5", "4.4", -1.1f},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = {"[HeightField]", std::string("DetailScale=") + c.detailScale, "[HeightOffset]"};
    if (c.lowDetailMesh) lines.push_back(std::string("LowDetailMesh=") + c.lowDetailMesh);
    WriteTheater("Delta", lines);
    ASSERT_EQ(Load("Delta"), 1);
    EXPECT_EQ(terrain.mesh.lowDetailHeightOffset, c.offset) << (c.lowDetailMesh ? c.lowDetailMesh : "none") << " "
                                                      << c.detailScale;
    EXPECT_EQ(terModuleDetailScale, terrain.heightField.detailScale);
    terrain.CloseDataFile();
  }
  // The offset keys are in "HeightOffset", not in "TerrainMesh".
  WriteTheater("Delta", {"[TerrainMesh]", "LowDetailMesh=-7", "BumpAmount=0.9"});
  ASSERT_EQ(Load("Delta"), 1);
  EXPECT_EQ(terrain.mesh.lowDetailHeightOffset, -1.0f);
  // BumpAmount in the wrong section is ignored too, and 0.35 is its default.
  EXPECT_EQ(terModuleBumpAmount, 0.35f);
  terrain.CloseDataFile();
  WriteTheater("Delta", {"[HeightOffset]", "BumpAmount=0.9"});
  ASSERT_EQ(Load("Delta"), 1);
  EXPECT_EQ(terModuleBumpAmount, 0.9f);
}

// --- Extents -------------------------------------------------------------------------------

TEST_F(terTerrainLoadTest, FieldsThatCoverOtherGroundAreReportedAndStillLoad) {
  WriteTheater("Delta", {"[TerrainMesh]"}, false, false);
  const fs::path directory = root / "theaters" / "Delta";
  // 512 samples at 100 and 256 tiles at 200 both span 51200, and the depths are 200 each, so no
  // warning is due.
  terWriteFile(directory / "Delta.HFD", terHeightFieldBytes(512, 2, 100.0, 7));
  terWriteFile(directory / "Delta.TFD", terTileFieldBytes(256, 1, 200.0, plainTile));
  ASSERT_EQ(Load("Delta"), 1);
  EXPECT_EQ(terrain.terrainWidth, 51200.0f);
  EXPECT_EQ(terrain.terrainDepth, 200.0f);
  EXPECT_TRUE(Messages(terLogWarning).empty());
  terrain.CloseDataFile();

  terWriteFile(directory / "Delta.TFD", terTileFieldBytes(256, 1, 199.99, plainTile));
  ASSERT_EQ(Load("Delta"), 1);
  EXPECT_EQ(terrain.loaded, 1);
  EXPECT_EQ(terrain.terrainWidth, 51200.0f);
  // The expected text goes through float first, because 199.99 has no exact float value and %f
  // prints enough digits to show the difference. The terrain's own extents still come from the
  // height map.
  const float tile = static_cast<float>(199.99);
  char expected[160];
  std::snprintf(expected, sizeof(expected), "...height map (%f x %f) and tile map (%f x %f) sizes do not match!",
                51200.0, 200.0, static_cast<double>(256.0f * tile), static_cast<double>(tile));
  EXPECT_EQ(Messages(terLogWarning), std::vector<std::u16string>{terWide(expected)});
}

// --- Where the files are found -------------------------------------------------------------

TEST_F(terTerrainLoadTest, WithoutATerrainDirectoryTheTheatersDirectoryServes) {
  // The theater is known from its catalogue file; its terrain lies loose in the theaters directory.
  ASSERT_TRUE(terWriteZip(root / "catalogue" / "Flat.CAT", {{"Flat.INI", terAnsiText({"[Terrain]", "TerrainFullName=Flat"})}}));
  // The settings inside the .CAT file name no data file; this loose entry file does. The index
  // budget of 9 below shows that it was followed.
  terWriteFile(root / "theaters" / "Flat.INI", terAnsiText({"[Terrain]", "DataFile=FlatData.ini"}));
  terWriteFile(root / "theaters" / "FlatData.ini", terAnsiText({"[TerrainMesh]", "RenderMeshIndexCount=9"}));
  terWriteFile(root / "theaters" / "Flat.HFD", terHeightFieldBytes(4, 4, 10.0, 3));
  terWriteFile(root / "theaters" / "Flat.TFD", terTileFieldBytes(2, 2, 20.0, plainTile));
  ASSERT_EQ(Load("Flat"), 1);
  EXPECT_EQ(terrain.mesh.renderMeshIndexBudget, 9);
  EXPECT_EQ(terrain.terrainWidth, 40.0f);
  // The fallback is only a warning, and it names the theater by its short name in capitals.
  EXPECT_EQ(Messages(terLogWarning), std::vector<std::u16string>{u"terrain path FLAT not found!"});
}

TEST_F(terTerrainLoadTest, FieldFilesMissingUnderTheTerrainNameAreTakenFromBesideTheCatalogueFile) {
  WriteTheater("Delta", {"[TerrainMesh]"}, false, false);
  // These fields are 6 and 3 wide instead of the usual 4 and 2, so the widths below tell which
  // files were read. Both cover 60 x 40, which keeps the extents matched.
  terWriteFile(root / "catalogue" / "DELTA.HFD", terHeightFieldBytes(6, 4, 10.0, 5));
  terWriteFile(root / "catalogue" / "DELTA.TFD", terTileFieldBytes(3, 2, 20.0, plainTile));
  ASSERT_EQ(Load("Delta"), 1);
  EXPECT_EQ(terrain.heightField.width, 6);
  EXPECT_EQ(terrain.tileField.width, 3);
  EXPECT_TRUE(Messages(terLogError).empty());
}

TEST_F(terTerrainLoadTest, TheBareLoadReadsTheFieldsAloneAndNoDataFile) {
  // The vertex count and the texture section would both show after a full load, so the zeros below
  // prove that the data file was not read.
  WriteTheater("Delta", {"[TerrainMesh]", "RenderMeshVertexCount=50", "[Texture001]"});
  const std::u16string base = Path("theaters/Delta/Delta");
  EXPECT_EQ(terrain.LoadFields(base.c_str()), 1);
  EXPECT_EQ(terrain.dataFile, nullptr);
  EXPECT_EQ(terrain.mesh.renderMeshVertexBudget, 0);
  EXPECT_EQ(terrain.textureList.Count(), 0);
  EXPECT_EQ(terrain.waterPass, 0);
  EXPECT_EQ(terrain.terrainWidth, 40.0f);
}

// --- Failures ------------------------------------------------------------------------------

TEST_F(terTerrainLoadTest, EveryFailedLoadRestoresTheDirectoryAndLeavesNoDataFile) {
  const fs::path directory = root / "theaters" / "Delta";
  // The cases follow the order in which the load needs the files. Earlier messages may precede the
  // expected one, so only the last error is compared.
  const struct {
    const char* what;
    fs::path removed;
    std::u16string error;
  } cases[] = {
      {"entry file", directory / "Delta.INI", u"Unable to find terrain .ini file !"},
      {"data file", directory / "DeltaData.ini", u"Unable to find terrain .ini file DeltaData.ini!"},
      {"height field", directory / "Delta.HFD", u"...unable to load Terrain Height Field DELTA!"},
      {"tile field", directory / "Delta.TFD", u"...unable to load Terrain Tile Field DELTA!"},
  };
  for (const auto& c : cases) {
    WriteTheater("Delta", {"[TerrainMesh]", "RenderMeshVertexCount=50", "[Texture001]", "Filename=a.tga"});
    ASSERT_EQ(Load("Delta"), 1) << c.what;
    // The handle from the successful load must be closed here, or it would count in the check for
    // open handles below.
    terrain.CloseDataFile();
    // The entry file is the theater's settings file: it goes after the theater was selected.
    fs::remove(c.removed);
    terLogCapture::Clear();
    // Taken with a whole terrain in memory, so the failed load may hold at most as much as a
    // complete one.
    const size_t blocksBefore = memory.BlocksOutstanding(u"TST");

    EXPECT_EQ(LoadSelected(), 0) << c.what;
    EXPECT_EQ(terrain.loaded, 0) << c.what;
    EXPECT_EQ(terrain.dataFile, nullptr) << c.what;
    EXPECT_EQ(fs::current_path(), root) << c.what;
    EXPECT_EQ(files.OpenHandles(), 0) << c.what;
    // The extents of the earlier successful load must not survive the failure.
    EXPECT_EQ(terrain.terrainWidth, 0.0f) << c.what;
    const std::vector<std::u16string> errors = Messages(terLogError);
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(errors.back(), c.error) << c.what;
    // What was read before the failing step stays until the next load; nothing more.
    EXPECT_LE(memory.BlocksOutstanding(u"TST"), blocksBefore) << c.what;

    // Once the file is back, the next load behaves as the first did.
    WriteTheater("Delta", {"[TerrainMesh]", "RenderMeshVertexCount=50", "[Texture001]", "Filename=a.tga"});
    EXPECT_EQ(LoadSelected(), 1) << c.what;
    EXPECT_EQ(terrain.mesh.renderMeshVertexBudget, 50) << c.what;
    // Still 1 after repeated loads: the texture list is rebuilt, not appended to.
    EXPECT_EQ(terrain.textureList.Count(), 1) << c.what;
    terrain.CloseDataFile();
  }
  // The tile field's failure left the height field in memory, with the loaded flag clear.
  fs::remove(directory / "Delta.TFD");
  EXPECT_EQ(LoadSelected(), 0);
  EXPECT_NE(terrain.heightField.samples, nullptr);
  EXPECT_EQ(terrain.tileField.records, nullptr);
}

// --- The engine's load operation -----------------------------------------------------------

TEST_F(terTerrainLoadTest, TheLoadOperationBuildsTheTileFieldWithTheMeshLevelsCells) {
  WriteTheater("Delta", {"[HeightField]", "DetailScale=2", "[Texture001]", "Filename=a.tga"});
  // Written after WriteTheater, so these records replace the plain tiles it stored.
  terWriteFile(root / "theaters" / "Delta" / "Delta.TFD", terTileFieldBytes(2, 2, 20.0, terTileRecord{0, 1, 1, 0, 0}));
  Select("Delta");
  // The mesh level is held to -2..4 and the cell count is 2 to the power of level + 2: level 3
  // gives 32, -50 is held at -2 and gives 1, and 5 is held at 4 and gives 64. For level 0 the step
  // is 10 × 0.5 / 4 = 1.25, the detail cell 20 / 4 = 5 and the noise stride 4 + 3 = 7.
  const struct {
    int meshLevel, levels;
    int held;
  } cases[] = {{0, 4, 0}, {1, 8, 1}, {3, 32, 3}, {-1, 2, -1}, {-2, 1, -2}, {-50, 1, -2}, {4, 64, 4}, {5, 64, 4},
               {INT_MAX, 64, 4}};
  for (const auto& c : cases) {
    // A stale tile number, so that the -1 below can only come from the load.
    engine.currentTile = 7;
    ASSERT_EQ(LoadOperation(c.meshLevel, 3), 1) << c.meshLevel;
    EXPECT_EQ(terrain.tileField.samplingStep, 10.0 * 0.5 / c.levels) << c.meshLevel;
    EXPECT_EQ(engine.loadSettings.meshLevel, c.held);
    // The detail grids were built before the tile field, with the same L.
    EXPECT_EQ(terrain.heightField.levels, static_cast<float>(c.levels));
    EXPECT_EQ(terrain.heightField.detailCellSize, 20.0f / static_cast<float>(c.levels));
    EXPECT_EQ(terrain.heightField.noiseGrid.stride, c.levels + 3);
    EXPECT_EQ(engine.currentTile, -1);
    EXPECT_EQ(engine.ring.centreSet, 0);
    // The data file is closed once the sets have been read; the tiles have noise detail.
    EXPECT_EQ(terrain.dataFile, nullptr);
    EXPECT_NE(terrain.tileField.ranges, nullptr);
    EXPECT_EQ(terrain.tileField.records[0].detailMode, 1);
    // The tile top bounds what the tile's noise grid can add (at most the detail scale).
    const float noiseHighest = terrain.heightField.noiseGrid.highestValue;
    EXPECT_GT(noiseHighest, 0.0f);
    EXPECT_LE(noiseHighest, 2.0f);
    EXPECT_EQ(terrain.tileField.TileTopAt(5.0, 5.0), 100.0f + noiseHighest);
  }
}

TEST_F(terTerrainLoadTest, TheSamplingStepFollowsTheFieldThatIsLoadedOrHandedOver) {
  WriteTheater("Delta", {"[HeightField]", "DetailScale=2", "[Texture001]", "Filename=a.tga"});
  terWriteFile(root / "theaters" / "Delta" / "Delta.TFD", terTileFieldBytes(2, 2, 20.0, terTileRecord{0, 1, 1, 0, 0}));
  const std::u16string base = Path("theaters/Delta/Delta");
  // Before any load: the settings' mesh level 0, 4 detail cells a tile side.
  ASSERT_EQ(engine.LoadTerrainFields(base.c_str()), 1);
  EXPECT_EQ(terrain.tileField.samplingStep, 10.0 * 0.5 / 4);
  Select("Delta");
  ASSERT_EQ(LoadOperation(1, 3), 1);
  EXPECT_EQ(terrain.tileField.samplingStep, 10.0 * 0.5 / 8);
  // Each field operation after it: the step of its height field at the load's 8 cells, and
  // tile ranges again wherever the ground has no detail (a new height field has no grids).
  const uint16_t samples[16] = {0, 0, 0, 0, 5, 900, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
  const terTileRecord tiles[4] = {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
  const struct {
    const char* what;
    std::function<int()> operation;
    double step;
    bool ranges;
  } cases[] = {
      {"45", [&] { return engine.SetHeightField(4, 4, 1000.0f, 0.0f, samples); }, 1000.0 * 0.5 / 8, true},
      {"47", [&] { return engine.SetTileField(2, 2, 2000.0f, tiles); }, 1000.0 * 0.5 / 8, true},
      {"44", [&] { engine.RefineHeightField(); return 1; }, 1000.0 * 0.5 / 8, true},
      {"40", [&] { return engine.LoadTerrainFields(base.c_str()); }, 10.0 * 0.5 / 8, true},
      {"43", [&] { return engine.GenerateTerrain(400.0f, 400.0f, 20.0f, 1.0f, 1.0f); }, 20.0 * 0.5 / 8, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.operation(), 1) << c.what;
    EXPECT_EQ(terrain.tileField.samplingStep, c.step) << c.what;
    EXPECT_EQ(terrain.tileField.ranges != nullptr, c.ranges) << c.what;
  }
  // A new tile field over a ground with detail: its ranges stay undecided.
  ASSERT_EQ(LoadOperation(1, 3), 1);
  ASSERT_EQ(engine.SetTileField(2, 2, 20.0f, tiles), 1);
  EXPECT_EQ(terrain.tileField.ranges, nullptr);
  EXPECT_EQ(terrain.tileField.samplingStep, 10.0 * 0.5 / 8);
  engine.UnloadTerrain();
}

TEST_F(terTerrainLoadTest, DetailLevelsArePowersOfTwoOfTheMeshLevel) {
  // The function itself does not stop at level 4 as the load does. Its limits are those of int:
  // level 28 gives 1 << 30, the largest power of two an int holds, and higher levels stay there.
  // INT_MAX + 2 would overflow, so the level has to be bounded before the shift is worked out.
  const struct {
    int meshLevel, levels;
  } cases[] = {{0, 4}, {1, 8}, {3, 32}, {-2, 1}, {-1, 2}, {INT_MIN, 1}, {27, 1 << 29}, {28, 1 << 30},
               {29, 1 << 30}, {INT_MAX, 1 << 30}};
  for (const auto& c : cases) EXPECT_EQ(terTerrainEngineClass::DetailLevels(c.meshLevel), c.levels) << c.meshLevel;
}

TEST_F(terTerrainLoadTest, ObjectBudgetsScaleByTheDetailLevel) {
  // Level 3 keeps the budgets whole, level 2 takes three quarters and other levels take half, with
  // fractions dropped: 1001 becomes 750 from 750.75 and 500 from 500.5, and 3 becomes 2 or 1.
  const struct {
    int level;
    int budgets[4];
  } cases[] = {{2, {750, 750, 2, 0}}, {0, {500, 500, 1, 0}}, {1, {500, 500, 1, 0}},
               {7, {500, 500, 1, 0}}, {-1, {500, 500, 1, 0}}, {3, {1000, 1001, 3, 0}}};
  for (const auto& c : cases) {
    // Scaling works in place and would compound, so each case starts from fresh budgets.
    terMeshSettings mesh;
    mesh.solidObjectVertexBudget = 1000;
    mesh.solidObjectIndexBudget = 1001;
    mesh.alphaObjectVertexBudget = 3;
    mesh.alphaObjectIndexBudget = 0;
    mesh.ScaleObjectBudgets(c.level);
    const int scaled[4] = {mesh.solidObjectVertexBudget, mesh.solidObjectIndexBudget, mesh.alphaObjectVertexBudget,
                           mesh.alphaObjectIndexBudget};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scaled[i], c.budgets[i]) << c.level << " " << i;
  }
}

TEST_F(terTerrainLoadTest, WithoutObjectsTheObjectBudgetsAndTheDetailLevelAreZero) {
  WriteTheater("Delta", {"[TerrainMesh]", "SolidObjectVertexCount=1000", "SolidObjectIndexCount=1001",
                         "AlphaObjectVertexCount=3", "AlphaObjectIndexCount=8", "RenderMeshVertexCount=4000",
                         "RenderMeshIndexCount=6000", "[Texture001]", "Filename=a.tga"});
  Select("Delta");
  // Detail level 3 would leave the object budgets whole, so the zeros below come from the texture
  // list having no objects. The level kept in the engine's settings drops from 3 to 0 as well.
  ASSERT_EQ(LoadOperation(1, 3), 1);
  EXPECT_EQ(terrain.textureList.hasObjects, 0);
  EXPECT_EQ(terrain.mesh.solidObjectVertexBudget, 0);
  EXPECT_EQ(terrain.mesh.solidObjectIndexBudget, 0);
  EXPECT_EQ(terrain.mesh.alphaObjectVertexBudget, 0);
  EXPECT_EQ(terrain.mesh.alphaObjectIndexBudget, 0);
  EXPECT_EQ(engine.loadSettings.detailLevel, 0);
  // The render mesh budgets are never scaled.
  EXPECT_EQ(terrain.mesh.renderMeshVertexBudget, 4000);
  EXPECT_EQ(terrain.mesh.renderMeshIndexBudget, 6000);
}

TEST_F(terTerrainLoadTest, ATileFieldThatCannotBeBuiltUnloadsTheTerrain) {
  // Detail on tiles whose material has no texture set.
  WriteTheater("Delta", {"[HeightField]", "DetailScale=5"});
  Select("Delta");
  // Here the fields load and the later tile build fails. Unlike a failed LoadFull, which can leave
  // the height field behind, the engine's load then releases both fields and clears the extents.
  EXPECT_EQ(LoadOperation(1, 3), 0);
  EXPECT_EQ(terrain.loaded, 0);
  EXPECT_EQ(terrain.heightField.samples, nullptr);
  EXPECT_EQ(terrain.tileField.records, nullptr);
  EXPECT_EQ(terrain.dataFile, nullptr);
  EXPECT_EQ(terrain.terrainWidth, 0.0f);
  EXPECT_EQ(Messages(terLogError),
            std::vector<std::u16string>{u"Unable to build tile field: tile (0, 0) has material 0 without a texture set!"});
  // Without detail the same tiles need no texture set.
  WriteTheater("Delta", {"[HeightField]", "DetailScale=0"});
  // No new selection is needed: the load reads the rewritten data file again.
  EXPECT_EQ(LoadOperation(1, 3), 1);
}

}  // namespace
