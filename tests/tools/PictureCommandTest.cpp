// terrain picture: the demo's hillshade against reference pictures kept under data/pictures,
// and the command lines it refuses without writing anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terPictureCompare.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Runs the picture command on a demo terrain and compares the PNG files it writes with stored
// reference pictures, or checks its refusals. The demo and two path files are made once for the
// whole suite and kept in the static root, so tests must only read them and write their pictures
// under names of their own. Which tests are compiled depends on TERRAIN_TOOL_HAS_PNG; the refusal
// test runs in both builds with adjusted messages.
class PictureCommandTest : public ::testing::Test {
 protected:
  static fs::path root;

  static void SetUpTestSuite() {
    root = terMakeTemporaryDirectory("PictureCommandTest");
    // Made once per suite, not once per test, as each test only reads the demo.
    ASSERT_EQ(terMakeDemo(root / "demo").exitCode, 0);
    terWriteFile(root / "path.txt", "# a flight\n1000,1000,300\n5000,8000,300\n9000,3000,400\n");
    // The second line has a word where a number belongs, which makes the file readable but not a
    // valid path.
    terWriteFile(root / "bad-path.txt", "1000,1000,300\n5000,eight,300\n");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static std::string Demo() {
    // The name is in lower case while the theater's folder is "Demo", so the lookup must ignore
    // case.
    return "--theater demo " + terInstallationOptions(root / "demo");
  }
  static fs::path Reference(const char* name) { return fs::path(TERRAIN_TOOLS_TEST_DATA) / "pictures" / name; }
};

// A static data member that is not inline needs this one definition outside the class, or linking
// fails.
fs::path PictureCommandTest::root;

#if defined(TERRAIN_TOOL_HAS_PNG)

TEST_F(PictureCommandTest, DemoPicturesMatchTheirReferences) {
  // The first two cases share a reference: naming the theater and naming the path of its field
  // files must give the same picture.
  const struct {
    const char* name;
    std::string arguments;
    const char* reference;
  } cases[] = {
      {"hillshade", Demo() + " --size 128", "DemoHillshade.png"},
      {"field-files", (root / "demo" / "theaters" / "Demo" / "Demo").string() + " --size 128", "DemoHillshade.png"},
      {"materials-and-path", Demo() + " --size 128 --materials --path " + (root / "path.txt").string(),
       "DemoMaterialsPath.png"},
  };
  for (const auto& c : cases) {
    const fs::path out = root / (std::string(c.name) + ".png");
    const terToolResult result = terRunTool("picture " + c.arguments + " --out " + out.string());
    ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, "Wrote " + out.string() + "\n") << c.name;
    // Compared within a tolerance rather than byte by byte.
    EXPECT_TRUE(terMatchesReference(out, Reference(c.reference))) << c.name;
  }
}

TEST_F(PictureCommandTest, AnotherSunMovesThePictureBeyondTheTolerance) {
  const fs::path out = root / "evening.png";
  // Checks the comparison itself: if the tolerance were wide enough to accept light from another
  // direction, the reference test above would prove little.
  ASSERT_EQ(terRunTool("picture " + Demo() + " --size 128 --sun 135,20 --out " + out.string()).exitCode, 0);
  const terPictureDifference d =
      terComparePictures(out, Reference("DemoHillshade.png"), terPictureTolerance{}.threshold);
  // The measures below mean something only when the two pictures could be compared at all.
  ASSERT_TRUE(d.compared) << d.problem;
  EXPECT_GT(d.meanAbsolute, terPictureTolerance{}.meanAbsolute);
  EXPECT_GT(d.shareOff, terPictureTolerance{}.shareOff);
}

TEST_F(PictureCommandTest, DefaultSizeIsOnePixelASample) {
  const fs::path out = root / "full.png";
  ASSERT_EQ(terRunTool("picture " + Demo() + " --out " + out.string()).exitCode, 0);
  // The picture is compared with itself merely to read its width and height; the demo has 256
  // samples a side.
  const terPictureDifference d = terComparePictures(out, out, 0);
  ASSERT_TRUE(d.compared) << d.problem;
  EXPECT_EQ(d.width, 256);
  EXPECT_EQ(d.height, 256);
}

#else

TEST_F(PictureCommandTest, WithoutPngSupportThePictureFailsAndSaysWhy) {
  const fs::path out = root / "shade.png";
  const terToolResult result = terRunTool("picture " + Demo() + " --out " + out.string());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("no PNG support"), std::string::npos) << result.err;
  // The failure must not leave an empty or partial file under the requested name.
  EXPECT_FALSE(fs::exists(out));
}

#endif

TEST_F(PictureCommandTest, BadCommandLinesWriteNothing) {
  const fs::path out = root / "refused.png";
  const std::string o = " --out " + out.string();
  // Without PNG support the command stops before it loads the terrain.
  auto loadFailure = [](const char* message) {
#if defined(TERRAIN_TOOL_HAS_PNG)
    // With PNG support the terrain is really loaded, so the case's own message is expected.
    return message;
#else
    (void)message;
    return "no PNG support";
#endif
  };
  // Exit code 2 means the arguments were refused, 1 that something they name could not be read or
  // found. The two path file cases expect the same message in both builds, so path files must be
  // read before PNG support is checked. "nan" parses as a number in many readers, hence its own
  // case.
  const struct {
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {Demo(), 2, "no picture to write"},
      {Demo() + " --out " + (root / "shade.txt").string(), 2, "names a PNG file"},
      {Demo() + o + " --sun 315", 2, "--sun takes"},
      {Demo() + o + " --sun 315,95", 2, "--sun takes"},
      {Demo() + o + " --sun nan,45", 2, "--sun takes"},
      {Demo() + o + " --size 0", 2, "--size takes"},
      {Demo() + o + " --size 2.5", 2, "--size takes"},
      {Demo() + o + " --size 20000", 2, "--size takes"},
      {Demo() + o + " --path " + (root / "missing.txt").string(), 1, "cannot read"},
      {Demo() + o + " --path " + (root / "bad-path.txt").string(), 1, "bad-path.txt: "},
      {o, 2, "no terrain given"},
      {(root / "nothing").string() + o, 1, loadFailure("cannot read")},
      {"--theater nowhere " + terInstallationOptions(root / "demo") + o,
       1, loadFailure("no theater named 'nowhere'")},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool("picture " + c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << "\n" << result.err;
    // Checked after each case, so the first failure names the command line that wrote the file.
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

}  // namespace
