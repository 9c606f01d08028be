// terrain fly over the demo theater: the per-frame table and JSON, the call log, and the problems
// it reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Runs the fly command of the terrain tool and checks its exit code, standard output and error
// text. SetUp gives each test its own temporary directory with a demo installation in it, so the
// flights, path files and logs of one test never meet those of another. Demo() supplies the
// options that point the tool at that installation, and Count tallies how often a text occurs in
// the output. Expected positions follow from speed and frame number, so a change to the frame rate
// or the demo terrain shows up here first.
class FlyCommandTest : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    root = terMakeTemporaryDirectory("FlyCommandTest");
    // An empty root would turn root / "demo" into a relative path and put the demo in the working
    // directory. A failed assertion here also makes GoogleTest skip the test body, while TearDown
    // still runs.
    ASSERT_FALSE(root.empty());
    const terToolResult made = terMakeDemo(root / "demo");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    // The error_code overload reports failure without throwing, so a file that cannot be removed
    // does not fail the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string Demo() const {
    // Starts with a space because callers append it straight to "fly".
    return " --theater Demo " + terInstallationOptions(root / "demo");
  }
  static size_t Count(const std::string& text, const std::string& word) {
    size_t count = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
  }
};

TEST_F(FlyCommandTest, AStraightFlightPrintsOneLinePerFrameAndTheMeanTime) {
  // High enough to clear the hill on the way.
  const terToolResult flown = terRunTool("fly" + Demo() + " --from 2000,2000,800 --to 2600,2000,800 --view-distance 800");
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  // Any warning would go to this stream, so the flight must stay above the ground, inside the
  // terrain and within its view distance.
  EXPECT_EQ(flown.err, "");
  // 600 units at 300 a second: 121 frames of 5 units.
  EXPECT_NE(flown.out.find("   121              2600,2000,800"), std::string::npos) << flown.out;
  EXPECT_NE(flown.out.find("121 frames; time in the module per frame: mean "), std::string::npos);

  // At 60 frames a second a speed of 6000 moves the camera 100 units a frame, so frame 4 is at
  // 2000 + 3 * 100 = 2300. The frame limit ends the flight before it reaches 2600.
  const terToolResult json =
      terRunTool("fly" + Demo() + " --from 2000,2000,800 --to 2600,2000,800 --speed 6000 --frames 4 --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(Count(json.out, "\"frame\": "), 4u);
  EXPECT_NE(json.out.find("\"position\": [2300, 2000, 800]"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"buffersLeft\": 0"), std::string::npos);
  // rfind with position 0 can match only at the start, which makes this a "begins with" check.
  EXPECT_EQ(json.out.rfind("{\"theater\": \"DEMO\", ", 0), 0u) << json.out;  // as the catalogue lists it
  for (const char* key : {"\"nearPatches\": ", "\"batchVertices\": ", "\"batches\": ", "\"objects\": ", "\"calls\": "})
    EXPECT_EQ(Count(json.out, key), 4u) << key;
}

TEST_F(FlyCommandTest, RecordWritesTheCallsOfTheLoadTheFramesAndTheClose) {
  const fs::path pathFile = root / "path.txt";
  // Covers what a path file may hold besides points: a comment line, spaces after commas and an
  // empty line. The temporary stream closes at the end of the statement, so the file is complete
  // before the tool reads it.
  std::ofstream(pathFile) << "# east, then north\n2000,2000,300\n2100, 2000, 300\n\n2100,2100,400\n";
  const fs::path log = root / "calls.txt";
  const terToolResult flown =
      terRunTool("fly" + Demo() + " --path " + pathFile.string() + " --record " + log.string() + " --frames 3");
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string calls = text.str();
  EXPECT_EQ(calls.rfind("# load\nGFX 26 -> 1\n", 0), 0u);
  // The line breaks on both sides make each heading a whole line, so "# frame 1" cannot be
  // satisfied by "# frame 10".
  for (const char* heading : {"\n# frame 1\n", "\n# frame 2\n", "\n# frame 3\n", "\n# close\n"})
    EXPECT_NE(calls.find(heading), std::string::npos) << heading;
  // The space after the number keeps longer numbers that begin with 19 or 20 out of the count.
  EXPECT_EQ(Count(calls, "GFX 19 "), Count(calls, "GFX 20 "));
  EXPECT_GT(Count(calls, "camera 24 "), 0u);
}

TEST_F(FlyCommandTest, AViewDistanceBeyondWhatTheHostCanHoldDrawsNothingAndSaysSo) {
  // A ring of radius 3125 tiles of 160: far more than a 32-bit host can hold.
  const terToolResult flown =
      terRunTool("fly" + Demo() + " --from 2000,2000,300 --to 2100,2000,300 --frames 2 --view-distance 500000");
  // The engine's error is passed on as a warning: the flight still runs to its end, counts its 2
  // frames and succeeds.
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  EXPECT_EQ(flown.err,
            "terrain: warning: error logged by the engine: A ring of radius 3125 tiles is too large to be held; "
            "nothing will be drawn.\n");
  EXPECT_NE(flown.out.find("2 frames;"), std::string::npos) << flown.out;
}

TEST_F(FlyCommandTest, ProblemsAreReportedOnOneLine) {
  const fs::path badPath = root / "bad.txt";
  // Binary mode keeps the bytes as written; in text mode Windows would turn each \n into \r\n and
  // double the CR. The expected message ends in "4,5" with no CR, so the reader must strip it.
  std::ofstream(badPath, std::ios::binary) << "1,2,3\r\n4,5\r\n";  // CR LF line ends, as on Windows
  // Exit code 2 stands for a command line that cannot be used, 1 for a path file that cannot be
  // read or parsed.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {" --from 1,2,3 --to 4,5,6", 2, "terrain: no theater given (--theater NAME) (see 'terrain fly --help')\n"},
      {Demo(), 2, "terrain: give either --path FILE or --from X,Y,Z and --to X,Y,Z (see 'terrain fly --help')\n"},
      {Demo() + " --from 1,2,3", 2, "terrain: a straight flight needs both --from and --to (see 'terrain fly --help')\n"},
      {Demo() + " --from 1,2 --to 4,5,6", 2,
       "terrain: --from and --to take three finite numbers X,Y,Z (see 'terrain fly --help')\n"},
      {Demo() + " --from 1,2,3 --to 4,5,6 --speed 0", 2, "terrain: --speed takes a positive number (see 'terrain fly --help')\n"},
      {Demo() + " --from 1,2,3 --to 4,5,6 --frames 2.5", 2,
       "terrain: --frames takes a whole number from 1 to 1000000 (see 'terrain fly --help')\n"},
      {Demo() + " --path " + badPath.string(), 1,
       "terrain: " + badPath.string() + ": line 2 is not a point x,y,z of finite numbers: 4,5\n"},
      {Demo() + " --path " + (root / "missing.txt").string(), 1,
       "terrain: cannot read " + (root / "missing.txt").string() + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool("fly" + c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err, c.message) << c.arguments;
    // Nothing of the frame table may appear before the problem is found.
    EXPECT_EQ(result.out, "") << c.arguments;
  }
}

}  // namespace

namespace {

// The ground under the camera per frame, and one warning each when the camera goes below the
// ground, leaves the terrain, or sees less than one tile.
TEST_F(FlyCommandTest, FramesShowTheGroundAndWarnOnceOfCamerasBelowItOutsideOrShortSighted) {
  // With the ground at 0, the height above it equals the camera's own 60 in both frames.
  const terToolResult json = terRunTool("fly" + Demo() + " --from 300,5000,60 --to 400,5000,60 --frames 2 --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(Count(json.out, "\"ground\": 0"), 2u) << json.out;  // over the sea
  EXPECT_EQ(Count(json.out, "\"heightAboveGround\": 60"), 2u) << json.out;

  // The second flight moves 100 units a frame, through 10200, 10300 and 10400, so frame 2 is the
  // first one outside the terrain. Frames 2 and 3 are both outside, yet one warning is expected;
  // the first flight likewise stays below the ground for all 3 frames.
  const struct {
    const char* flight;
    const char* warning;
  } cases[] = {
      {" --from 5120,5120,-50 --to 5200,5120,-50 --frames 3", "the camera is below the ground at frame 1 "},
      {" --from 10200,5000,900 --to 10600,5000,900 --speed 6000 --frames 3", "the camera leaves the terrain at frame 2 "},
      {" --from 2000,2000,300 --to 2100,2000,300 --frames 2 --view-distance 100",
       "the view distance 100 is smaller than one tile (160): nothing far is drawn"},
      {" --from 300,5000,4000 --to 400,5000,4000 --frames 2 --view-distance 3000",
       "the camera is 4000 above the ground at frame 1, farther than the view distance 3000: the ground lies beyond it"},
  };
  for (const auto& c : cases) {
    const terToolResult flown = terRunTool("fly" + Demo() + c.flight);
    EXPECT_EQ(flown.exitCode, 0) << c.flight << flown.err;
    EXPECT_EQ(Count(flown.err, c.warning), 1u) << c.flight << ": " << flown.err;
    // Counting the bare word as well proves that no second, different warning comes with the
    // expected one.
    EXPECT_EQ(Count(flown.err, "warning"), 1u) << c.flight << ": " << flown.err;
  }
}

}  // namespace
