// The demo theater drawn by the OpenGL renderer through the tool, headless, next to the reference
// pictures kept in data/: four cameras and the map. A picture matches when the mean absolute
// difference of its channels stays within 3 (of 255) and at most 2 % of its pixels differ by more
// than 24 in some channel; probed regions must show sky, water or ground by their colour.
//
// To take new references after a change that is meant to move the pictures:
//   TERRAIN_UPDATE_PICTURES=1 ctest --preset default -R pictures

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "terPictureCompare.h"
#include "terPngReader.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

constexpr double meanTolerance = 3.0;
constexpr int pixelTolerance = 24;
constexpr double shareTolerance = 0.02;

struct Scene {
  const char* name;
  const char* camera;  // the render command's camera options
};
const Scene scenes[] = {
    {"water_low", "--at 300,5000,60 --look 90,-3"},
    {"hills", "--at 1000,1500,700 --look 60,-12"},
    {"high_down", "--at 3000,7000,1800 --look 120,-65"},
    {"horizon_level", "--at 9800,5000,500 --look 270,0"},
};

enum class Kind { sky, water, ground };

struct Probe {
  const char* scene;
  double left, top, right, bottom;  // shares of the picture's width and height
  Kind kind;
};
const Probe probes[] = {
    {"water_low", 0.30, 0.75, 0.60, 0.95, Kind::water},
    {"water_low", 0.05, 0.05, 0.30, 0.30, Kind::sky},
    {"water_low", 0.75, 0.60, 0.95, 0.80, Kind::ground},
    {"hills", 0.30, 0.50, 0.50, 0.70, Kind::ground},
    {"hills", 0.05, 0.80, 0.30, 0.95, Kind::ground},
    {"high_down", 0.70, 0.30, 0.95, 0.70, Kind::water},
    {"high_down", 0.30, 0.10, 0.50, 0.30, Kind::ground},
    {"horizon_level", 0.40, 0.05, 0.55, 0.20, Kind::sky},
    {"horizon_level", 0.40, 0.70, 0.60, 0.95, Kind::ground},
};

// Blue above the rest: sky when bright, water when dark; anything else is ground.
Kind KindOf(double red, double green, double blue) {
  const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
  if (blue > red + 15.0 && blue > green) return luminance > 140.0 ? Kind::sky : Kind::water;
  return Kind::ground;
}

const char* NameOf(Kind kind) { return kind == Kind::sky ? "sky" : kind == Kind::water ? "water" : "ground"; }

struct Difference {
  double mean = 0.0;
  double shareOff = 0.0;
};

// The colour channels alone: the renderer's alpha carries nothing a person sees.
Difference Compare(const gfxPicture& a, const gfxPicture& b) {
  const terPictureDifference d = terCompareRgba(a.rgba.data(), b.rgba.data(), a.width, a.height, 3, pixelTolerance);
  return {d.meanAbsolute, d.shareOff};
}

class PictureReferenceTest : public ::testing::Test {
 protected:
  static fs::path root;

  static void SetUpTestSuite() {
    root = terMakeTemporaryDirectory("PictureReferenceTest");
    ASSERT_FALSE(root.empty());
    const terToolResult made = terMakeDemo(root / "demo");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The demo theater, and with the date of the references.
  static std::string Demo() {
    return "--theater Demo " + terInstallationOptions(root / "demo");
  }
  static std::string Theater() { return Demo() + " --date 07/01"; }
  static fs::path Reference(const std::string& name) { return fs::path(TERRAIN_PICTURES_DATA) / (name + ".png"); }

  // Runs the tool to write the picture; it must succeed with nothing to warn of (every buffer,
  // texture and GL object given back, no GL error).
  static gfxPicture Draw(const std::string& command, const std::string& name) {
    const fs::path out = root / (name + ".png");
    const terToolResult run = terRunTool(command + " " + Theater() + " --out " + out.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Wrote " + out.string() + "\n");
    gfxPicture picture;
    std::string problem;
    EXPECT_TRUE(terReadPng(out.string(), &picture, &problem)) << problem;
    return picture;
  }

  // The probe's region, by its mean colour, shows what the probe expects.
  static void ExpectRegionShows(const gfxPicture& picture, const Probe& probe) {
    double sum[3] = {};
    int count = 0;
    const int w = picture.width, h = picture.height;
    for (int y = static_cast<int>(probe.top * h); y < static_cast<int>(probe.bottom * h); ++y)
      for (int x = static_cast<int>(probe.left * w); x < static_cast<int>(probe.right * w); ++x, ++count)
        for (int c = 0; c < 3; ++c) sum[c] += picture.rgba[(static_cast<size_t>(y) * w + x) * 4 + c];
    ASSERT_GT(count, 0);
    const Kind seen = KindOf(sum[0] / count, sum[1] / count, sum[2] / count);
    EXPECT_EQ(NameOf(seen), std::string(NameOf(probe.kind)))
        << "region " << probe.left << "," << probe.top << " to " << probe.right << "," << probe.bottom << ": mean colour "
        << sum[0] / count << " " << sum[1] / count << " " << sum[2] / count;
  }

  static void ExpectLikeReference(const gfxPicture& picture, const std::string& name) {
    if (std::getenv("TERRAIN_UPDATE_PICTURES")) {
      std::error_code error;
      fs::copy_file(root / (name + ".png"), Reference(name), fs::copy_options::overwrite_existing, error);
      ASSERT_FALSE(error) << error.message();
      GTEST_SKIP() << "reference " << name << " taken anew";
    }
    gfxPicture reference;
    std::string problem;
    ASSERT_TRUE(terReadPng(Reference(name).string(), &reference, &problem)) << problem;
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    const Difference difference = Compare(picture, reference);
    EXPECT_LE(difference.mean, meanTolerance) << name;
    EXPECT_LE(difference.shareOff, shareTolerance) << name;
  }
};

fs::path PictureReferenceTest::root;

TEST_F(PictureReferenceTest, FourCamerasMatchTheirReferencesAndShowSkyWaterAndGround) {
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const gfxPicture picture = Draw(std::string("render --size 320x180 ") + scene.camera, scene.name);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 180);
    for (const Probe& probe : probes)
      if (std::string(probe.scene) == scene.name) ExpectRegionShows(picture, probe);
    ExpectLikeReference(picture, scene.name);
  }
}

TEST_F(PictureReferenceTest, TheMapMatchesItsReference) {
  const gfxPicture picture = Draw("map --size 128", "map");
  ASSERT_EQ(picture.width, 128);
  ExpectLikeReference(picture, "map");
}

// The engine builds a limited number of newly seen patches a frame; render draws the view until
// the ring is filled, so that a far view shows its ground and water rather than haze.
TEST_F(PictureReferenceTest, AFarViewIsDrawnWhole) {
  const Probe far[] = {
      {"", 0.02, 0.45, 0.20, 0.85, Kind::ground},
      {"", 0.19, 0.62, 0.28, 0.76, Kind::water},
  };
  for (const char* distance : {"8000", "20000"}) {
    SCOPED_TRACE(distance);
    const gfxPicture picture = Draw(std::string("render --size 320x180 --at 5000,8000,3500 --look 180,-40 --view-distance ") +
                                        distance,
                                    std::string("far") + distance);
    ASSERT_EQ(picture.width, 320);
    for (const Probe& probe : far) ExpectRegionShows(picture, probe);
  }
}

// fly's first picture is as whole as render's picture of the same view.
TEST_F(PictureReferenceTest, FlysFirstFrameIsRendersPictureOfItsView) {
  const std::string far = " --size 320x180 --view-distance 8000";
  const gfxPicture rendered = Draw("render --at 9800,5000,500 --look 270,0" + far, "far_level");
  const fs::path frames = root / "far_flight";
  const terToolResult flown = terRunTool("fly " + Theater() + " --from 9800,5000,500 --to 8800,5000,500 --frames 1" +
                                         far + " --frames-dir " + frames.string());
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  gfxPicture first;
  std::string problem;
  ASSERT_TRUE(terReadPng((frames / "frame000001.png").string(), &first, &problem)) << problem;
  ASSERT_EQ(first.width, rendered.width);
  const Difference difference = Compare(first, rendered);
  EXPECT_LE(difference.mean, meanTolerance);
  EXPECT_LE(difference.shareOff, shareTolerance);
}

// The date picks the season's textures: the lowland of the first camera is green in summer and
// grey-white under snow (and a low sun) in winter. A camera under the ground is warned of.
TEST_F(PictureReferenceTest, TheDatePicksTheSeasonAndACameraUnderTheGroundIsWarnedOf) {
  const auto lowland = [](const gfxPicture& picture) {
    double sum[3] = {};
    int count = 0;
    for (int y = 108; y < 144; ++y)
      for (int x = 240; x < 304; ++x, ++count)
        for (int c = 0; c < 3; ++c) sum[c] += picture.rgba[(static_cast<size_t>(y) * 320 + x) * 4 + c];
    return std::vector<double>{sum[0] / count, sum[1] / count, sum[2] / count};
  };
  const std::string camera = std::string("render --size 320x180 ") + scenes[0].camera + " " + Demo();
  const struct {
    const char* date;
    bool snow;
  } seasons[] = {{"07/01", false}, {"01/15", true}};
  for (const auto& season : seasons) {
    const fs::path out = root / (season.snow ? "winter.png" : "summer.png");
    const terToolResult run = terRunTool(camera + " --date " + season.date + " --out " + out.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    gfxPicture picture;
    std::string problem;
    ASSERT_TRUE(terReadPng(out.string(), &picture, &problem)) << problem;
    const std::vector<double> colour = lowland(picture);
    const bool green = colour[1] > colour[0] + 15.0 && colour[1] > colour[2] + 15.0;
    EXPECT_EQ(green, !season.snow)
        << season.date << ": " << colour[0] << " " << colour[1] << " " << colour[2];
  }
  const terToolResult under = terRunTool("render --size 32x18 --at 5120,5120,-50 --look 0,0 " + Theater() +
                                         " --out " + (root / "under.png").string());
  EXPECT_EQ(under.exitCode, 0) << under.err;
  EXPECT_NE(under.err.find("warning: the camera is below the ground at frame 1 (5120,5120: ground "), std::string::npos)
      << under.err;
}

// fly draws with the renderer when asked for pictures: every K-th frame into the directory,
// and a window under a virtual display that shows the same picture as the headless frames.
TEST_F(PictureReferenceTest, FlyWritesEveryKthFrameAndItsWindowShowsTheHeadlessPicture) {
  const std::string flight = "fly " + Demo() +
                             " --from 300,5000,60 --to 3000,5000,60 --size 320x180";
  const fs::path headless = root / "headless", windowed = root / "windowed";
  const terToolResult flown = terRunTool(flight + " --frames 4 --every 2 --frames-dir " + headless.string());
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  EXPECT_EQ(flown.err, "");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(headless)) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"frame000001.png", "frame000003.png"}));

#ifdef TERRAIN_XVFB_RUN
  const std::string command = std::string(TERRAIN_XVFB_RUN) + " -a " + TERRAIN_TOOL_PATH + " " + flight +
                              " --frames 1 --window --frames-dir " + windowed.string() + " > " +
                              (root / "window.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  gfxPicture window, expected;
  std::string problem;
  ASSERT_TRUE(terReadPng((windowed / "frame000001.png").string(), &window, &problem)) << problem;
  ASSERT_TRUE(terReadPng((headless / "frame000001.png").string(), &expected, &problem)) << problem;
  ASSERT_EQ(window.width, expected.width);
  const Difference difference = Compare(window, expected);
  EXPECT_LE(difference.mean, meanTolerance);
  EXPECT_LE(difference.shareOff, shareTolerance);
#else
  GTEST_SKIP() << "xvfb-run was not found: the window is not tested";
#endif
}

// The water of effect level 2 moves from frame to frame; the sky of a camera that stands still
// does not.
TEST_F(PictureReferenceTest, WaterMovesWhileTheCameraStandsStill) {
  const fs::path frames = root / "still";
  const terToolResult flown = terRunTool("fly " + Demo() +
                                         " --from 300,5000,60 --to 300,5000,60 --frames 31 --every 30 --size 320x180"
                                         " --frames-dir " + frames.string());
  ASSERT_EQ(flown.exitCode, 0) << flown.err;
  gfxPicture first, last;
  std::string problem;
  ASSERT_TRUE(terReadPng((frames / "frame000001.png").string(), &first, &problem)) << problem;
  ASSERT_TRUE(terReadPng((frames / "frame000031.png").string(), &last, &problem)) << problem;
  const auto rows = [](const gfxPicture& picture, int top, int bottom) {
    gfxPicture part;
    part.width = picture.width;
    part.height = bottom - top;
    part.rgba.assign(picture.rgba.begin() + static_cast<long>(top) * picture.width * 4,
                     picture.rgba.begin() + static_cast<long>(bottom) * picture.width * 4);
    return part;
  };
  EXPECT_EQ(Compare(rows(first, 0, 20), rows(last, 0, 20)).mean, 0.0);        // the sky
  EXPECT_GT(Compare(rows(first, 150, 180), rows(last, 150, 180)).mean, 0.5);  // the sea
}

TEST_F(PictureReferenceTest, FlyWithoutADisplayRefusesTheWindow) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");
  const terToolResult flown =
      terRunTool("fly " + Demo() + " --from 300,5000,60 --to 3000,5000,60 --window");
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_EQ(flown.exitCode, 1);
  EXPECT_EQ(flown.err, "terrain: cannot open a window: no display to open a window on (DISPLAY is not set)\n");
}

// A picture command with a bad option says so (exit 2) and writes nothing.
TEST_F(PictureReferenceTest, BadOptionsWriteNoPicture) {
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"render --look 90,-3", "--at takes"},
      {"render --at 1,2 --look 90,-3", "--at takes"},
      {"render --at 300,5000,60", "--look takes"},
      {"render --at 300,5000,60 --look 90,95", "--look takes"},
      {"render --at 300,5000,60 --look 90,-3 --size 0x100", "--size takes"},
      {"render --at 300,5000,60 --look 90,-3 --size 320", "--size takes"},
      {"render --at 300,5000,60 --look 90,-3 --fov 0", "--fov takes"},
      {"render --at 300,5000,60 --look 90,-3 --date 02/30", "--date takes"},
      {"render --at 300,5000,60 --look 90,-3 --view-distance -5", "--view-distance takes"},
      {"map --size 2.5", "--size takes"},
      {"map --at 5", "--at takes"},
      {"fly --from 1,2,3 --to 4,5,6 --every 2", "--every says how often --frames-dir writes"},
      {"fly --from 1,2,3 --to 4,5,6 --window --record r.txt", "--record keeps the calls"},
      {"fly --from 1,2,3 --to 4,5,6 --size 320x180", "--size is the size of the frames"},
  };
  const fs::path out = root / "bad.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // The suite's date comes before the case's options, so that a case's own --date counts.
    const std::string options = c.options;
    const size_t space = options.find(' ');
    const std::string command = options.substr(0, space);
    const bool fly = command == "fly";
    const terToolResult run = terRunTool(command + " " + (fly ? Demo() : Theater()) + options.substr(space) +
                                         (fly ? "" : " --out " + out.string()));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  // A picture is written as PNG only, under a name that says so.
  for (const char* name : {"bad.jpg", "bad", "bad.png.tif"}) {
    for (const char* command : {"render --at 300,5000,60 --look 90,-3", "map"}) {
      SCOPED_TRACE(std::string(command) + " " + name);
      const terToolResult run = terRunTool(std::string(command) + " " + Theater() + " --out " + (root / name).string());
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_NE(run.err.find("--out names a PNG file (FILE.png)"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(root / name));
    }
  }
}

}  // namespace
