// The commands over imported terrain as a user runs them: import's summary, height and its
// batches in longitude and latitude, info's shift and georeference, and the usage errors.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gdalTestRasters.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class GeoCommandsTest : public ::testing::Test {
 protected:
  // Shared by all tests of the suite and created once. Each test writes under names of its own, so
  // one does not disturb another.
  static fs::path directory;
  static std::string theater;  // the catalogue options of the imported theater

  static void SetUpTestSuite() {
    directory = terMakeTemporaryDirectory("geocommands");
    // Only the text of the options. The theater itself exists once the import in the first test
    // has run, and the other tests do not use it.
    theater = "--theater Elev " + terInstallationOptions(directory / "install");
  }
  static void TearDownTestSuite() { fs::remove_all(directory); }
};

fs::path GeoCommandsTest::directory;
std::string GeoCommandsTest::theater;

// A number after "key": in one line of JSON.
double JsonNumber(const std::string& json, const std::string& key) {
  // The search includes both quotes, so a short key such as x does not match the end of a longer
  // one. The number starts after the key plus four characters: two quotes, the colon and the
  // space. A missing key gives NAN, which fails EXPECT_EQ and EXPECT_NEAR alike.
  const size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

TEST_F(GeoCommandsTest, ImportThenAskInLongitudeAndLatitude) {
  const terToolResult imported = terRunTool(std::string("import ") + gdalElevTiff + " --out " +
                                            (directory / "install").string() + " --theater Elev --json");
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(JsonNumber(imported.out, "shift"), 144.0);
  EXPECT_EQ(JsonNumber(imported.out, "cellSize"), 599.0);
  EXPECT_GT(JsonNumber(imported.out, "filledCells"), 0.0);  // the land outside the country has no data
  EXPECT_NEAR(JsonNumber(imported.out, "longitude"), 6.1375, 0.01);
  EXPECT_NEAR(JsonNumber(imported.out, "latitude"), 49.8167, 0.01);

  // GDAL's bilinear value of elev.tif at (6.0, 49.7) is 301.75; its four pixels span 275 to 326.
  const terToolResult point = terRunTool("height --lonlat 6.0,49.7 --json " + theater);
  ASSERT_EQ(point.exitCode, 0) << point.err;
  // The import resamples the raster onto its own grid, so the height may differ from GDAL's by up
  // to the span of the four pixels, 326 - 275 = 51, with half a unit more for rounding.
  EXPECT_NEAR(JsonNumber(point.out, "sourceHeight"), 301.75, 0.5 + 51.0);
  // Heights are stored lowered by the shift of 144 reported above, and the source height adds it
  // back.
  EXPECT_NEAR(JsonNumber(point.out, "sourceHeight"), JsonNumber(point.out, "height") + 144.0, 1e-3);
  const double x = JsonNumber(point.out, "x"), y = JsonNumber(point.out, "y");

  // One point in each accepted form: longitude and latitude with commas, plain world coordinates,
  // and longitude and latitude with spaces.
  terWriteFile(directory / "points.txt", "lonlat,6.0,49.7\n1000,2000\nlonlat 6.0 49.7\n");
  const terToolResult batch = terRunTool("height --batch " + (directory / "points.txt").string() + " " + theater);
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const std::string first = batch.out.substr(0, batch.out.find('\n'));
  EXPECT_EQ(first.rfind("lonlat,6.0,49.7,", 0), 0u) << first;
  // The echoed input "lonlat,6.0,49.7," is 16 characters long, so the number after it is x, which
  // must agree with the single query.
  EXPECT_NEAR(std::strtod(first.c_str() + 16, nullptr), x, 1e-6) << first;
  EXPECT_NE(batch.out.find("\n1000,2000,"), std::string::npos) << batch.out;
  // The third line was given with spaces and comes back with commas. The leading line break keeps
  // the search from matching the first line of the output.
  EXPECT_NE(batch.out.find("\nlonlat,6.0,49.7,"), std::string::npos) << batch.out;
  (void)y;

  const terToolResult info = terRunTool("info " + theater);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Source heights: 144 to "), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Georeference:  Local transverse Mercator, world (0, 0) at ("), std::string::npos) << info.out;

  const terToolResult check = terRunTool("check Elev " + terInstallationOptions(directory / "install"));
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("no problems found"), std::string::npos) << check.out;
}

// The ending that usage errors, those with exit code 2, carry in the table below; failures with
// exit code 1 do not have it.
std::string Help(const char* command) { return std::string(" (see 'terrain ") + command + " --help')"; }

TEST_F(GeoCommandsTest, FailuresAndUsageErrors) {
  const std::string out = (directory / "bad").string();
  const std::string generated = (directory / "plain").string();
  // Generated fields have no georeference file, which the case with --lonlat and --fields needs in
  // order to fail.
  ASSERT_EQ(terRunTool("generate " + generated + " --width 400 --depth 400 --cell 20").exitCode, 0);
  const struct {
    std::string arguments;
    int exitCode;
    std::string err;
  } cases[] = {
      {std::string("import ") + gdalElevTiff + " --out " + out + " --theater Elev --bands 200:grass,100:rock", 2,
       "terrain: --bands must rise: 100 follows 200" + Help("import")},
      {std::string("import ") + gdalElevTiff + " --out " + out + " --theater Elev --bands 200:lava", 2,
       "terrain: unknown material 'lava' (the materials are water, sand, grass, forest, scrub, rock, snow)" +
           Help("import")},
      {std::string("import ") + gdalElevTiff + " --out " + out + " --theater ../Elev", 1,
       "terrain: the theater name '../Elev' must be 1 to 64 letters, digits, '_' or '-'"},
      {std::string("import ") + gdalElevTiff + " --out " + out + " --theater Elev --no-data guess", 2,
       "terrain: --no-data takes fill or refuse, not 'guess'" + Help("import")},
      {"height --lonlat 6.0,49.7 --fields " + generated, 1,
       "terrain: the fields have no georeference (" + generated + ".GEO, which terrain import writes) to place "
       "longitudes and latitudes"},
      {"height --lonlat 6.0 --fields " + generated, 2, "terrain: --lonlat takes LON,LAT in degrees: 6.0" + Help("height")},
      {"export " + generated + " --out " + out + ".jpg", 2,
       "terrain: cannot tell the format of " + out + ".jpg: name it FILE.tif, FILE.png or FILE.asc" + Help("export")},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    // Only the first line of the error output is compared, so text after it may change freely.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err) << c.arguments;
    // A refused command must leave nothing at its output path. The check runs after each case, so
    // it names the command that broke the rule.
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

// Runs a copy of the tool that lies in a directory of its own, so that the GDAL plug-in beside
// it is whatever the test puts there.
terToolResult RunToolIn(const fs::path& directory, const std::string& arguments) {
  const fs::path out = directory / "out.txt", err = directory / "err.txt";
  const std::string command =
      (directory / "terrain").string() + " " + arguments + " >" + out.string() + " 2>" + err.string();
  terToolResult result;
  const int status = std::system(command.c_str());
  // A tool ended by a signal has no exit status; -1 keeps a crash from passing for one of the
  // expected codes.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream outFile(out), errFile(err);
  result.out.assign(std::istreambuf_iterator<char>(outFile), {});
  result.err.assign(std::istreambuf_iterator<char>(errFile), {});
  return result;
}

TEST_F(GeoCommandsTest, ThePluginIsOpenedOnlyWhenNeededAndItsAbsenceIsClear) {
  const fs::path tool = directory / "lonely";
  fs::create_directories(tool);
  fs::copy_file(TERRAIN_TOOL_PATH, tool / "terrain");
  const std::string plugin = (tool / "terrain-gdal.so").string();
  const std::string fields = (directory / "lonely-fields").string();
  ASSERT_EQ(terRunTool("generate " + fields + " --width 400 --depth 400 --cell 20").exitCode, 0);
  // The copied tool stands alone in its directory, so the commands that work through the engine
  // are told where its module lies.
  const std::string module = std::string(" --module ") + TERRAIN_MODULE_PATH;
  // One command for each use of GDAL: reading a raster, writing one, converting longitude and
  // latitude, and writing a viewshed.
  const std::string needGdal[] = {
      std::string("import ") + gdalElevTiff + " --out " + (directory / "lonely-install").string() + " --theater Elev",
      "export " + fields + " --out " + (directory / "lonely.tif").string(),
      "height --lonlat 6.0,49.7 --fields " + fields + module,
      "viewshed --fields " + fields + " --observer 200,200,300 --radius 150 --out " +
          (directory / "lonely-vis.tif").string() + module,
  };
  const struct {
    // The text given below has 67 characters, more than the 64 bytes of a 64-bit ELF header. The
    // loader would report a shorter file as too short instead of naming an invalid header.
    const char* plugin;  // the file's text; null: no file
    const char* reason;  // what the system says of it
  } plugins[] = {
      {nullptr, "No such file or directory"},
      {"only a text where the plug-in should be, not a library of any kind\n", "invalid ELF header"},
  };
  for (const auto& p : plugins) {
    // Clears what the previous turn left; removing a file that is not there is no error, so the
    // first turn passes too.
    fs::remove(plugin);
    if (p.plugin) terWriteFile(plugin, p.plugin);
    // A command that does not need GDAL runs without the plug-in.
    EXPECT_EQ(RunToolIn(tool, "version").exitCode, 0);
    for (const std::string& arguments : needGdal) {
      const terToolResult result = RunToolIn(tool, arguments);
      EXPECT_EQ(result.exitCode, 1) << arguments;
      // The message must give the full path of the plug-in beside the copied tool, which shows
      // that it was looked for there and not next to the original.
      EXPECT_NE(result.err.find("cannot open the GDAL plug-in " + plugin + ": "), std::string::npos)
          << arguments << "\n" << result.err;
      EXPECT_NE(result.err.find(p.reason), std::string::npos) << arguments << "\n" << result.err;
    }
  }
  // The commands failed before they created any output, so no half-written install or raster is
  // left behind.
  EXPECT_FALSE(fs::exists(directory / "lonely-install"));
  EXPECT_FALSE(fs::exists(directory / "lonely.tif"));
  EXPECT_FALSE(fs::exists(directory / "lonely-vis.tif"));
}

}  // namespace
