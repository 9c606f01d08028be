// terrain make-demo and the commands that load a theater by name (info --theater, height
// --theater), run as a user runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "terFieldFiles.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class DemoCommandsTest : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    root = terMakeTemporaryDirectory("DemoCommandsTest");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // The catalogue and theaters options of an installation in root / name.
  std::string Directories(const std::string& name) const {
    return " " + terInstallationOptions(root / name);
  }
  void MakeDemo(const std::string& name) const {
    const terToolResult result = terMakeDemo(root / name);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// A theater the engine loads past a fault in: every command that loads it says so once on
// stderr and answers (exit 0); a theater whose terrain is all in its catalogue file says nothing.
TEST_F(DemoCommandsTest, ADamagedTheaterIsReportedOnceByEveryCommandThatLoadsIt) {
  MakeDemo("demo");
  const fs::path theater = root / "demo" / "theaters" / "Demo";
  const struct {
    const char* damage;
    std::function<void()> make;
    std::string message;  // on stderr, once
  } cases[] = {
      {"a missing height-map image", [&] { fs::remove(theater / "rockdetail.bmp"); },
       "terrain: warning: error logged by the engine: ...unable to open HotSpot Image file rockdetail.bmp!\n"},
      {"a missing texture", [&] { fs::remove(theater / "snow.tga"); },
       "DemoData.ini:183: the texture 'snow.tga' is not found: not in the theater's directory"},
      {"a missing tile object file", [&] { fs::remove(theater / "lowland.TOD"); },
       "DemoData.ini:170: the tile object file 'lowland.TOD' is not found in the theater's directory"},
      {"a data file of no texture sets",
       [&] { terWriteFile(theater / "DemoData.ini", terAnsiText({"[TerrainMesh]", "RenderMeshVertexCount=16384"})); },
       "terrain: warning: the theater's data file gives 0 texture sets: the terrain has no textures\n"},
      {"a duplicate section in the data file (a path in the message)",
       [&] {
         std::string wide;  // UTF-16 little-endian, as make-demo writes the file
         for (const char c : std::string("[HeightField]\r\nDetailScale=3\r\n")) wide += std::string{c, '\0'};
         terWriteFile(theater / "DemoData.ini", terReadFile(theater / "DemoData.ini") + wide);
       },
#if defined(_WIN32)
       "terrain: warning: Deleting duplicate section HeightField from .\\DemoData.ini...\n"},
#else
       "terrain: warning: Deleting duplicate section HeightField from ./DemoData.ini...\n"},
#endif
      {"a theater in its catalogue file",
       [&] {
         std::vector<std::pair<std::string, std::string>> entries;
         for (const fs::directory_entry& entry : fs::directory_iterator(theater))
           if (entry.is_regular_file()) entries.emplace_back(entry.path().filename().string(), terReadFile(entry.path()));
         ASSERT_TRUE(terWriteZip(root / "demo" / "catalogue" / "Demo.CAT", entries));
         fs::remove_all(theater);
       },
       ""},
  };
  const fs::path clean = root / "clean";
  fs::copy(root / "demo", clean, fs::copy_options::recursive);
  for (const auto& c : cases) {
    fs::remove_all(root / "demo");
    fs::copy(clean, root / "demo", fs::copy_options::recursive);
    c.make();
    for (const std::string command : {"info", "height 5000 5000", "fly --from 2000,2000,300 --to 2600,2000,300 --frames 2"}) {
      for (const std::string json : {"", " --json"}) {
        const terToolResult result = terRunTool(command + " --theater Demo" + Directories("demo") + json);
        EXPECT_EQ(result.exitCode, 0) << c.damage << ", " << command << json << ": " << result.err;
        if (c.message.empty()) {
          EXPECT_EQ(result.err, "") << c.damage << ", " << command << json;
          continue;
        }
        const size_t at = result.err.find(c.message);
        EXPECT_NE(at, std::string::npos) << c.damage << ", " << command << json << ": " << result.err;
        EXPECT_EQ(result.err.find(c.message, at + 1), std::string::npos) << c.damage << ", " << command << json << ": " << result.err;
      }
      // Scripts ask for silence.
      const terToolResult quiet = terRunTool(command + " --quiet --theater Demo" + Directories("demo"));
      EXPECT_EQ(quiet.exitCode, 0) << c.damage << ", " << command << " --quiet: " << quiet.err;
      EXPECT_EQ(quiet.err, "") << c.damage << ", " << command << " --quiet";
    }
  }
}

// A theater directory that may not be written gives the system's reason, not another call's.
TEST_F(DemoCommandsTest, MakeDemoIntoAReadOnlyTheaterSaysPermissionDenied) {
  if (!terPermissionBitsHold()) GTEST_SKIP() << "permission bits do not hold for this user";
  MakeDemo("demo");
  const fs::path theater = root / "demo" / "theaters" / "Demo";
  fs::permissions(theater, fs::perms::owner_read | fs::perms::owner_exec);
  const terToolResult result = terRunTool("make-demo " + (root / "demo").string() + " --force");
  fs::permissions(theater, fs::perms::owner_all);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(": Permission denied\n"), std::string::npos) << result.err;
}

TEST_F(DemoCommandsTest, MakeDemoWritesATheaterThatIsListedLoadsAndAnswers) {
  const terToolResult made = terRunTool("make-demo " + (root / "demo").string());
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(Has(made.out, "height field         256 x 256 samples, spacing 40")) << made.out;
  EXPECT_TRUE(Has(made.out, "tile field           64 x 64 tiles of 160: water ")) << made.out;
  const fs::path theater = root / "demo" / "theaters" / "Demo";
  EXPECT_EQ(fs::file_size(theater / "Demo.HFD"), 16u + 2u * 256u * 256u);
  EXPECT_EQ(fs::file_size(theater / "Demo.TFD"), 16u + 12u * 64u * 64u);
  for (const char* file : {"Demo.INI", "DemoData.ini", "water.tga", "lowland.tga", "rock.tga", "snow.tga",
                           "rockdetail.bmp", "map1.tga", "map2.tga", "winter/lowland.tga", "lowland.TOD", "rock.TOD",
                           "snow.TOD", "hut.tga", "tree.tga", "stone.tga"})
    EXPECT_TRUE(fs::is_regular_file(theater / file)) << file;
  EXPECT_TRUE(fs::is_directory(root / "demo" / "catalogue"));
  // The settings files are UTF-16 with CR LF line ends.
  std::ifstream settings(theater / "Demo.INI", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));
  EXPECT_TRUE(Has(bytes, std::string("\r\0\n\0", 4)));

  const terToolResult listed = terRunTool("theaters" + Directories("demo"));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("DEMO  Demo Island\n", 0), 0u) << listed.out;
  EXPECT_TRUE(Has(listed.out, "03/01-05/31 spring, 06/01-08/31 summer, 09/01-11/30 autumn, 12/01-02/28 winter"))
      << listed.out;

  const terToolResult info = terRunTool("info --theater demo" + Directories("demo"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(Has(info.out, "Theater:       DEMO  Demo Island\nTexture sets:  4\n")) << info.out;
  EXPECT_TRUE(Has(info.out, "Extent:        10240 x 10240 m (tile field: 10240 x 10240 m)")) << info.out;
  EXPECT_TRUE(Has(info.out, "(height map)")) << info.out;
  EXPECT_FALSE(Has(info.out, "Warning")) << info.out;

  const terToolResult json = terRunTool("info --theater Demo --json" + Directories("demo"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"theater\": {\"shortName\": \"DEMO\", \"fullName\": \"Demo Island\"}, \"textureSets\": 4, "
                           "\"heightField\": {\"file\": null, \"width\": 256",
                           0),
            0u)
      << json.out;

  // Heights of the theater equal those of its field files loaded bare, and the tile tops stand
  // on the tile ranges that only the theater's load builds.
  std::ofstream(root / "points.csv") << "5000,5000\n123.5,9876.25\n-1,5\n";
  const terToolResult theaterHeights =
      terRunTool("height --batch " + (root / "points.csv").string() + " --theater Demo" + Directories("demo"));
  ASSERT_EQ(theaterHeights.exitCode, 0) << theaterHeights.err;
  const terToolResult bareHeights =
      terRunTool("height --batch " + (root / "points.csv").string() + " --fields " + (theater / "Demo").string());
  ASSERT_EQ(bareHeights.exitCode, 0) << bareHeights.err;
  const std::vector<std::string> full = Lines(theaterHeights.out), bare = Lines(bareHeights.out);
  ASSERT_EQ(full.size(), 3u);
  ASSERT_EQ(bare.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    const auto fields = [](const std::string& line) {
      std::vector<std::string> parts;
      std::stringstream in(line);
      for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
      return parts;
    };
    const std::vector<std::string> f = fields(full[i]), b = fields(bare[i]);
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(f[2], b[2]) << full[i];  // height
    EXPECT_EQ(f[3], b[3]) << full[i];  // sample
    // A bare load has no detail: its tile tops bound the samples alone.
    EXPECT_GE(std::stod(b[4]), std::stod(b[3])) << bare[i];
    EXPECT_GE(std::stod(f[4]), std::stod(f[3])) << full[i];
  }
  EXPECT_EQ(full[2], "-1,5,0,0,0,0,0,1,0");

  const terToolResult point = terRunTool("height 5000 5000 --json --theater Demo" + Directories("demo"));
  ASSERT_EQ(point.exitCode, 0) << point.err;
  EXPECT_EQ(point.out.rfind("{\"x\": 5000, \"y\": 5000, \"inside\": true, ", 0), 0u) << point.out;
}

TEST_F(DemoCommandsTest, MakeDemoWritesTheSameTerrainEveryTimeAndOnlyIntoAnEmptyDirectory) {
  MakeDemo("one");
  MakeDemo("two");
  for (const char* file : {"Demo.HFD", "Demo.TFD", "DemoData.ini", "rock.tga", "lowland.TOD", "tree.tga"}) {
    std::ifstream a(root / "one" / "theaters" / "Demo" / file, std::ios::binary);
    std::ifstream b(root / "two" / "theaters" / "Demo" / file, std::ios::binary);
    const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytesA.empty()) << file;
    EXPECT_EQ(bytesA, bytesB) << file;
  }

  const terToolResult refused = terRunTool("make-demo " + (root / "one").string());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "terrain: " + (root / "one").string() + " is not empty (--force writes into it)\n");
  std::ofstream(root / "one" / "keep.txt") << "mine";
  const terToolResult forced = terRunTool("make-demo " + (root / "one").string() + " --force --json");
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.out.front(), '{');
  EXPECT_TRUE(Has(forced.out, "\"textureSets\": 4}")) << forced.out;
  EXPECT_TRUE(fs::is_regular_file(root / "one" / "keep.txt"));

  std::ofstream(root / "file") << "x";
  const terToolResult notDirectory = terRunTool("make-demo " + (root / "file").string());
  EXPECT_EQ(notDirectory.exitCode, 1);
  EXPECT_EQ(notDirectory.err, "terrain: cannot write into " + (root / "file").string() + ": Not a directory\n");
}

TEST_F(DemoCommandsTest, LoadingATheaterByNameFailsWithOneLine) {
  MakeDemo("demo");
  const fs::path theater = root / "demo" / "theaters" / "Demo";
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"info --theater Nowhere" + Directories("demo"), 1,
       "terrain: no theater named 'Nowhere' in " + (root / "demo" / "theaters").string()},
      {"info --theater Demo --theaters " + (root / "none").string(), 1,
       "terrain: cannot use the theaters directory " + (root / "none").string() +
           " (--theaters): No such file or directory\n"},
      {"info --theater Demo --catalogue " + (theater / "Demo.INI").string(), 1,
       "terrain: cannot use the catalogue directory " + (theater / "Demo.INI").string() +
           " (--catalogue): Not a directory\n"},
      {"info " + (theater / "Demo").string() + " --theater Demo", 2,
       "terrain: give either field files or --theater NAME"},
      {"height 1 2 --theater", 2, "terrain: option '--theater' needs a value"},
      {"make-demo", 2, "terrain: make-demo needs DIR"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments << ": " << result.err;
  }

  // A theater whose tile field is missing names the module's reason.
  fs::remove(theater / "Demo.TFD");
  const terToolResult broken = terRunTool("height 1 2 --theater Demo" + Directories("demo"));
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_EQ(broken.err, "terrain: cannot load the theater Demo: ...unable to load Terrain Tile Field DEMO!\n");
}

// Every path below a directory, relative to it.
std::vector<std::string> Tree(const fs::path& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    paths.push_back(fs::relative(entry.path(), directory).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST_F(DemoCommandsTest, MakeDemoLoadsTheModuleBeforeWritingAndRemovesWhatItMadeOnAFailure) {
  const terToolResult noModule = terRunTool("make-demo " + (root / "fresh").string() + " --module " +
                                            (root / "missing.so").string());
  EXPECT_EQ(noModule.exitCode, 1);
  EXPECT_EQ(noModule.err.rfind("terrain: cannot load the module: ", 0), 0u) << noModule.err;
  EXPECT_FALSE(fs::exists(root / "fresh"));

  // A texture's name taken by a directory stops the run half-way: what it made goes again,
  // what was there stays.
  fs::create_directories(root / "used" / "theaters" / "Demo" / "rock.tga");
  std::ofstream(root / "used" / "notes.txt") << "mine";
  const std::vector<std::string> before = Tree(root / "used");
  const terToolResult blocked = terRunTool("make-demo " + (root / "used").string() + " --force");
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_EQ(blocked.err, "terrain: cannot write " + (root / "used" / "theaters" / "Demo" / "rock.tga").string() +
                             ": Is a directory\n");
  EXPECT_EQ(Tree(root / "used"), before);
}

TEST_F(DemoCommandsTest, InfoListsTheTextureSetsAsTheEngineSetsThemUp) {
  MakeDemo("demo");
  const terToolResult info = terRunTool("info --theater Demo" + Directories("demo"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* line : {
           "Terrain materials (effects):\n  normal       terTerrain.fx\n  water        terWaterEffect2.fx\n"
           "  background   terBackground.fx\n  solid        terObject.fx\n  alpha        terObject.fx\n",
           "  texture      water.tga (mip levels 4)\n  colour       0.1, 0.25, 0.45\n"
           "  water        by its water image: water.tga, 64 x 64, 32 bits\n  height map   none\n"
           "  objects      none\n",
           "  objects      1 solid (hut.tga), 3 alpha (tree.tga)\n",
           // Rock and snow name one height map in two spellings and share its image.
           "  height map   rockdetail.bmp, 64 x 64, 8 bits, scale 12, image 0\n"
           "  objects      2 solid (stone.tga), 0 alpha (no texture)\n",
           "  height map   RockDetail.BMP, 64 x 64, 8 bits, scale 6, image 0\n",
       })
    EXPECT_TRUE(Has(info.out, line)) << line << "\n" << info.out;

  const terToolResult json = terRunTool("info --theater Demo --json" + Directories("demo"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  for (const char* part : {
           "\"terrainMaterials\": {\"normal\": \"terTerrain.fx\", \"water\": \"terWaterEffect2.fx\"",
           "\"sets\": [{\"index\": 0, \"section\": \"Texture001\", \"tiles\": ",
           "\"hasWater\": 1, \"waterImage\": {\"file\": \"water.tga\", \"loaded\": true, \"width\": 64, "
           "\"height\": 64, \"bits\": 32}, \"heightMap\": null",
           "\"solidObjects\": {\"count\": 1, \"texture\": \"hut.tga\"}, \"alphaObjects\": {\"count\": 3, "
           "\"texture\": \"tree.tga\"}",
           "\"heightMap\": {\"file\": \"RockDetail.BMP\", \"loaded\": true, \"width\": 64, \"height\": 64, "
           "\"bits\": 8, \"scale\": 6, \"image\": 0}",
           "\"hasObjects\": true}",
       })
    EXPECT_TRUE(Has(json.out, part)) << part << "\n" << json.out;
}

TEST_F(DemoCommandsTest, InfoShowsThatASetNoTileUsesGetsNothing) {
  const fs::path theater = root / "small" / "theaters" / "Small";
  fs::create_directories(root / "small" / "catalogue");
  terWriteFile(theater / "Small.INI", terAnsiText({"[Terrain]", "TerrainFullName=Small", "DataFile=SmallData.ini"}));
  terWriteFile(theater / "SmallData.ini",
               terAnsiText({"[NormalTextureMaterial]", "[WaterTextureMaterial]", "[SolidObjectTextureMaterial]",
                            "[AlphaObjectTextureMaterial]", "[Texture001]", "Filename=grass.tga", "HasWater=2",
                            "[Texture002]", "Filename=sand.tga", "HeightMap=sand.bmp"}));
  terWriteFile(theater / "Small.HFD", terHeightFieldBytes(8, 8, 10.0, 100));
  terWriteFile(theater / "Small.TFD", terTileFieldBytes(2, 2, 40.0, terTileRecord{0, 0, 1, 0, 0}));
  const terToolResult info = terRunTool("info --theater Small" + Directories("small"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(Has(info.out, "Texture set 1 (Texture001): 4 tiles\n  texture      grass.tga (mip levels 1)\n"
                            "  colour       0, 0, 0\n  water        everywhere\n"))
      << info.out;
  EXPECT_TRUE(Has(info.out, "Texture set 2 (Texture002): no tiles, not set up\n")) << info.out;
  // The materials give no effect: the fallback effect of the reference host's capability level.
  EXPECT_TRUE(Has(info.out, "  normal       qzNormal1.fx\n")) << info.out;

  // The same theater inside a catalogue file: its files are read from the archive.
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* file : {"Small.INI", "SmallData.ini", "Small.HFD", "Small.TFD"})
    entries.push_back({std::string("Packed/") + file, terReadFile(theater / file)});
  entries[0].second = terAnsiText({"[Terrain]", "TerrainFullName=Packed", "DataFile=SmallData.ini"});
  entries[0].first = "Packed/Packed.INI";
  entries[2].first = "Packed/Packed.HFD";
  entries[3].first = "Packed/Packed.TFD";
  ASSERT_TRUE(terWriteZip(root / "small" / "catalogue" / "Packed.CAT", entries));
  const terToolResult packed = terRunTool("info --theater Packed" + Directories("small"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_TRUE(Has(packed.out, "Texture set 1 (Texture001): 4 tiles\n  texture      grass.tga")) << packed.out;
  EXPECT_TRUE(Has(packed.out, "Texture set 2 (Texture002): no tiles, not set up\n")) << packed.out;
}

TEST_F(DemoCommandsTest, MakeDemoHasHelp) {
  const terToolResult result = terRunTool("make-demo --help");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("usage: terrain make-demo DIR", 0), 0u);
}

}  // namespace
