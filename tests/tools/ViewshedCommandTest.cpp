// terrain viewshed: the sweep against operation 34 asked cell by cell (--per-cell) on the demo
// theater and its field files, from observers inside, low over the ground, at the edge and
// outside the terrain; and the command lines it refuses without writing anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terPictureCompare.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// The tests share one pair of generated theaters, since making them is done once for the suite.
// They never change those theaters, and each test names its own output files, so they can run in
// any order.
class ViewshedCommandTest : public ::testing::Test {
 protected:
  // Static because the suite's set-up and tear-down run without a fixture object.
  static fs::path root;

  static void SetUpTestSuite() {
    root = terMakeTemporaryDirectory("ViewshedCommandTest");
    ASSERT_EQ(terMakeDemo(root / "demo").exitCode, 0);
    // The same theater with every tile of the set without detail (lowland): the ground is the
    // base surface, which the sweep follows exactly.
    ASSERT_EQ(terMakeDemo(root / "plain").exitCode, 0);
    const fs::path tiles = root / "plain" / "theaters" / "Demo" / "Demo.TFD";
    std::string bytes = terReadFile(tiles);
    // A file of 16 bytes or fewer holds no record for the loop to change, and "plain" would then
    // be the same theater as "demo".
    ASSERT_GT(bytes.size(), 16u);
    // Records of 12 bytes follow the first 16 bytes. In a 40-byte file the loop changes those at
    // 16 and 28, and a tail shorter than a record is left as it is.
    for (size_t record = 16; record + 12 <= bytes.size(); record += 12) {
      // Four bytes of the record are overwritten in place. Bytes 2, 3 and 6 to 11 keep their
      // values and the file keeps its length.
      bytes[record] = 1;
      bytes[record + 1] = bytes[record + 4] = bytes[record + 5] = 0;
    }
    terWriteFile(tiles, bytes);
  }
  static void TearDownTestSuite() {
    // With an error code remove_all does not throw, so a file that cannot be deleted does not turn
    // into a test failure.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Both installations hold a theater of the same name, so only the installation directory tells
  // "plain" from "demo".
  static std::string Demo(const char* installation = "demo") {
    return "--theater demo " + terInstallationOptions(root / installation);
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

fs::path ViewshedCommandTest::root;

#if defined(TERRAIN_TOOL_HAS_PNG)

// The pictures show each cell's answer as a colour over the same hillshade, so the share of
// pixels that differ at all is the share of cells on which the two answers differ.
TEST_F(ViewshedCommandTest, TheSweepAgreesWithTheLineOfSightAskedCellByCell) {
  // The theater with its detail, without it ("plain"), and its field files loaded bare (no
  // detail, and the bare load's longer sampling step).
  const std::string demo = Demo("demo"), plain = Demo("plain");
  // The path ends in a file stem without an extension, the one Demo.TFD also has.
  const std::string fields = "--fields " + (root / "demo" / "theaters" / "Demo" / "Demo").string();
  // The border belongs to the terrain: "edge" stands at x = 0 and must see something, while
  // "outside" at x = -100 must see no cell at all.
  const struct {
    const char* name;
    std::string source;
    const char* request;
    bool allHidden;
  } cases[] = {
      {"high", demo, "--observer 5000,5000,1500 --radius 6000", false},
      {"low", demo, "--observer 5200,4400,675 --radius 20000 --target-height 2", false},
      {"edge", demo, "--observer 0,3000,900 --radius 8000 --target-height 10", false},
      {"outside", demo, "--observer -100,5000,2000 --radius 20000", true},
      {"plain-low", plain, "--observer 5200,4400,675 --radius 20000 --target-height 2", false},
      {"plain-shore", plain, "--observer 7000,3000,240 --radius 20000 --target-height 2", false},
      {"fields-high", fields, "--observer 5000,5000,1500 --radius 6000", false},
      {"fields-corner", fields, "--observer 10200,10200,1200 --radius 20000", false},
  };
  for (const auto& c : cases) {
    const fs::path sweep = root / (std::string(c.name) + "-sweep.png");
    const fs::path perCell = root / (std::string(c.name) + "-per-cell.png");
    // The two command lines of a case differ only in --per-cell and the output file, so a
    // difference between the pictures comes from the way visibility was worked out.
    const terToolResult swept = terRunTool("viewshed " + c.source + " " + c.request + " --out " + sweep.string());
    // A failed run leaves no picture to compare, so the test stops here instead of going on with
    // the remaining cases.
    ASSERT_EQ(swept.exitCode, 0) << c.name << ": " << swept.err;
    const terToolResult asked =
        terRunTool("viewshed " + c.source + " " + c.request + " --per-cell --out " + perCell.string());
    ASSERT_EQ(asked.exitCode, 0) << c.name << ": " << asked.err;
    // A tolerance of 0 makes the smallest colour difference count, as the share is meant to count
    // cells and not to measure how far colours are apart.
    const terPictureDifference d = terComparePictures(sweep, perCell, 0);
    ASSERT_TRUE(d.compared) << c.name << ": " << d.problem;
    // At most one cell in a thousand may differ. In a picture of 256 x 256 pixels, 65 differing
    // pixels pass and 66 fail.
    EXPECT_LE(d.shareOff, 0.001) << c.name << ": " << d.shareOff * 100.0 << " % of the cells differ";
    // Compared with allHidden in both directions, so a visible count of 0 also fails the cases
    // that should see something. The two spaces before the 0 keep a count such as 10 from
    // matching.
    EXPECT_EQ(Has(swept.out, "Viewshed:  0 of "), c.allHidden) << c.name << ": " << swept.out;
    // The warning is tied to the same flag: it has to appear for the outside observer and stay
    // away for the others.
    EXPECT_EQ(Has(swept.err, "outside the terrain"), c.allHidden) << c.name << ": " << swept.err;
  }
}

TEST_F(ViewshedCommandTest, JsonSaysWhatWasDecided) {
  const fs::path out = root / "json.png";
  const terToolResult result =
      terRunTool("viewshed " + Demo() + " --observer 5000,5000,1500 --radius 3000 --json --out " + out.string());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The text is searched, not parsed, so the spacing around the colon matters. Only the width is
  // checked with its value, 256, which the command line does not ask for and is therefore the
  // default.
  for (const char* key : {"\"cellsInRange\":", "\"visibleCells\":", "\"askedCells\":", "\"width\": 256"})
    EXPECT_TRUE(Has(result.out, key)) << key << "\n" << result.out;
  // --json changes what is printed; the picture must still be written.
  EXPECT_TRUE(fs::is_regular_file(out));
}

#endif

#if defined(TERRAIN_TOOL_HAS_GDAL)

TEST_F(ViewshedCommandTest, AGeoTiffIsWritten) {
  const fs::path out = root / "vis.tif";
  const terToolResult result =
      terRunTool("viewshed " + Demo() + " --observer 5000,5000,1500 --radius 3000 --out " + out.string());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string bytes = terReadFile(out);
  ASSERT_GE(bytes.size(), 4u);
  // The signature of a little-endian classic TIFF. The length 4 is needed because the literal ends
  // in a zero byte, at which a plain C string would stop after three characters.
  EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
}

#else

TEST_F(ViewshedCommandTest, WithoutGdalAGeoTiffIsRefusedWithTheReason) {
  const fs::path out = root / "vis.tif";
  const terToolResult result =
      terRunTool("viewshed " + Demo() + " --observer 5000,5000,1500 --radius 3000 --out " + out.string());
  // The command line itself is valid, so the exit code is 1 and not the 2 given for faulty
  // arguments.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.err, "no GDAL support")) << result.err;
  EXPECT_FALSE(fs::exists(out));
}

#endif

TEST_F(ViewshedCommandTest, BadCommandLinesWriteNothing) {
  // All rows that name this file share it, so a file left by one of them would also fail the rows
  // after it.
  const fs::path out = root / "refused.png";
  const std::string o = " --out " + out.string();
  // A valid observer and radius, so that a row using them has just the one mistake it adds.
  const std::string observer = " --observer 5000,5000,1500 --radius 3000";
  // Exit code 2 stands for arguments that are wrong in themselves, 1 for a well-formed request
  // that cannot be carried out. The rows with code 2 expect the same message with and without PNG
  // support, so argument checks must come before the check for that support. The unknown theater
  // is named only in a build that can write PNG.
  const struct {
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {Demo() + " --radius 3000" + o, 2, "no observer given"},
      {Demo() + " --observer 5000,5000 --radius 3000" + o, 2, "--observer takes three finite numbers"},
      {Demo() + " --observer 5000,5000,inf --radius 3000" + o, 2, "--observer takes three finite numbers"},
      {Demo() + " --observer 5000,5000,1500,1 --radius 3000" + o, 2, "--observer takes three finite numbers"},
      {Demo() + " --observer 5000,5000,1500" + o, 2, "no radius given"},
      {Demo() + " --observer 5000,5000,1500 --radius 0" + o, 2, "--radius takes a positive number"},
      {Demo() + " --observer 5000,5000,1500 --radius -5" + o, 2, "--radius takes a positive number"},
      {Demo() + observer + " --target-height 0" + o, 2, "--target-height takes a number above 0"},
      {Demo() + observer + " --threads 0" + o, 2, "--threads takes a whole number"},
      {Demo() + observer, 2, "no output given"},
      {Demo() + observer + " --out " + (root / "vis.jpg").string(), 2, "names a GeoTIFF (FILE.tif) or a PNG"},
      {observer + o, 2, "no terrain given"},
      {"--theater nowhere " + terInstallationOptions(root / "demo") + observer + o,
       1,
#if defined(TERRAIN_TOOL_HAS_PNG)
       "no theater named 'nowhere'"
#else
       "no PNG support"
#endif
      },
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool("viewshed " + c.arguments);
    // EXPECT instead of ASSERT lets the remaining rows run after a failure, and the arguments in
    // the message tell which row it was.
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.err;
    EXPECT_TRUE(Has(result.err, c.message)) << c.arguments << "\n" << result.err;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

}  // namespace
