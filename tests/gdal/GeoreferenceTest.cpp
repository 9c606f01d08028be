// The georeference kept beside the fields: its file read back as written, refused with the line
// that is wrong, the raster transform of a field, and longitude and latitude through it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <ogr_spatialref.h>

#include "terTestFiles.h"
#include "toolGeoreference.h"
#include "toolLonLat.h"
#include "toolLonLatPoints.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so every test asks for its own directory.
// TearDown also runs after a failed ASSERT, which only returns from the test body, so the files go
// either way.
class GeoreferenceTest : public ::testing::Test {
 protected:
  fs::path directory = terMakeTemporaryDirectory("georeference");
  void TearDown() override { fs::remove_all(directory); }
  std::string File(const char* name) { return (directory / name).string(); }
};

// UTM zone 32 north on WGS 84.
std::string UtmProjection() {
  OGRSpatialReference reference;
  reference.importFromEPSG(32632);
  // exportToWkt allocates the string and leaves it to the caller, so it is copied before CPLFree
  // releases it.
  char* wkt = nullptr;
  reference.exportToWkt(&wkt);
  std::string text = wkt;
  CPLFree(wkt);
  return text;
}

TEST_F(GeoreferenceTest, ReadsBackWhatItWrote) {
  toolGeoreference written;
  written.projection = UtmProjection();
  // The fractions here are exact in binary, so the reads below can compare with EXPECT_EQ. The
  // northing needs ten significant digits: a writer that kept the usual six would fail.
  written.originX = 712400.5;
  written.originY = 4067200.125;
  written.heightShift = -1437;
  written.verticalScale = 0.25;
  written.dataColumn = 1;
  written.dataRow = 1;
  written.dataColumns = 403;
  written.dataRows = 344;
  std::string problem;
  ASSERT_TRUE(toolWriteGeoreference(File("Fields.GEO"), written, &problem)) << problem;
  // A successful write must leave nothing under the name with the tilde.
  EXPECT_FALSE(fs::exists(directory / "Fields.GEO~"));

  toolGeoreference read;
  ASSERT_EQ(toolReadGeoreference(File("Fields.GEO"), &read, &problem), toolGeoreferenceState::read) << problem;
  EXPECT_EQ(read.projection, written.projection);
  EXPECT_EQ(read.originX, written.originX);
  EXPECT_EQ(read.originY, written.originY);
  EXPECT_EQ(read.heightShift, written.heightShift);
  EXPECT_EQ(read.verticalScale, written.verticalScale);
  EXPECT_EQ(read.dataColumn, 1);
  EXPECT_EQ(read.dataRow, 1);
  EXPECT_EQ(read.dataColumns, 403);
  EXPECT_EQ(read.dataRows, 344);
  EXPECT_EQ(toolGeoreferenceFile(File("Fields.HFD")), File("Fields.GEO"));
}

TEST_F(GeoreferenceTest, MissingFileIsAbsentAndBadLinesAreNamed) {
  toolGeoreference read;
  std::string problem;
  // A missing file has its own state, apart from invalid, so a caller can tell fields without a
  // georeference from a damaged one.
  EXPECT_EQ(toolReadGeoreference(File("none.GEO"), &read, &problem), toolGeoreferenceState::absent);

  const struct {
    const char* text;
    // Matched as a substring, so whatever precedes the line number is free. Lines count from 1 and
    // comment lines count too; the missing Origin belongs to no line and has no number.
    const char* expected;  // in the problem
  } cases[] = {
      {"Origin = 1,2\nHeightShift = ten\n", ":2: expected a finite height shift"},
      {"Origin = 1\n", ":1: expected an origin"},
      {"Origin = 1,2\nVerticalScale = 0\n", ":2: expected a positive vertical scale"},
      {"Origin = 1,2\nColour = red\n", ":2: expected one of the keys"},
      {"# no key\nProjection\n", ":2: expected \"Key = value\""},
      {"Origin = 1,2\nData = 1,1,2.5,4\n", ":2: expected a window"},
      {"HeightShift = 3\n", "no Origin"},
  };
  for (const auto& c : cases) {
    terWriteFile(directory / "bad.GEO", c.text);
    // Without this, a message left by the previous case could satisfy the search.
    problem.clear();
    EXPECT_EQ(toolReadGeoreference(File("bad.GEO"), &read, &problem), toolGeoreferenceState::invalid) << c.text;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

TEST_F(GeoreferenceTest, RasterTransformCentresPixelsOnSamplesWithNorthUp) {
  toolGeoreference georeference;
  georeference.originX = 1000.0;
  georeference.originY = 5000.0;
  double transform[6];
  // Three rows of 30: the corner lies half a cell outside the outer samples, so west is 1000 - 15
  // = 985 and north is 5060 + 15 = 5075.
  toolRasterTransform(georeference, 3, 30.0, transform);
  // The top row of pixels is the field's row 2: its centre is at y = 5000 + 2 x 30.
  EXPECT_DOUBLE_EQ(transform[0], 985.0);
  EXPECT_DOUBLE_EQ(transform[1], 30.0);
  EXPECT_DOUBLE_EQ(transform[3], 5075.0);
  EXPECT_DOUBLE_EQ(transform[5], -30.0);
  EXPECT_EQ(transform[2], 0.0);
  EXPECT_EQ(transform[4], 0.0);
  georeference.heightShift = -20.0;
  georeference.verticalScale = 2.0;
  // The scale is undone before the shift is added: 50 / 2 - 20 = 5.
  EXPECT_DOUBLE_EQ(toolSourceHeight(georeference, 50.0), 5.0);
}

TEST_F(GeoreferenceTest, LongitudeAndLatitudeGoThroughTheProjectionAndTheOrigin) {
  toolGeoreference georeference;
  georeference.projection = UtmProjection();
  // World coordinates are projected ones less the origin, so the point (500000, 0) must come out
  // as (1000, 2000).
  georeference.originX = 500000.0 - 1000.0;
  georeference.originY = 0.0 - 2000.0;
  toolLonLatTransform transform;
  std::string problem;
  ASSERT_TRUE(transform.Open(georeference, &problem)) << problem;
  // Zone 32's central meridian (9 E) on the equator is (500000, 0).
  double x, y;
  ASSERT_TRUE(transform.ToWorld(9.0, 0.0, &x, &y));
  EXPECT_NEAR(x, 1000.0, 1e-6);
  EXPECT_NEAR(y, 2000.0, 1e-6);
  double longitude, latitude;
  // 110574 m is about one degree of latitude on the ground at the equator. UTM's scale of 0.9996
  // on the central meridian makes the result about 1.0004, hence the wider tolerance for latitude.
  ASSERT_TRUE(transform.ToLonLat(1000.0, 2000.0 + 110574.0, &longitude, &latitude));
  EXPECT_NEAR(longitude, 9.0, 1e-9);
  EXPECT_NEAR(latitude, 1.0, 1e-3);

  toolLonLatTransform none;
  EXPECT_FALSE(none.Open(toolGeoreference(), &problem));
  EXPECT_EQ(problem, "the fields have no projection");
}

TEST(LonLatTextTest, TakesTwoFiniteNumbersInRange) {
  // Longitude comes first: 91 fails as a latitude, 400 as a longitude. Spaces around the numbers
  // are allowed, a third number is not.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"8.5,46.25", true}, {" -122.4 , 37.8 ", true}, {"8.5", false}, {"8.5,46,1", false},
               {"8.5,91", false}, {"400,0", false}, {"nan,0", false}, {"east,north", false}};
  for (const auto& c : cases) {
    double longitude, latitude;
    EXPECT_EQ(toolReadLonLat(c.text, &longitude, &latitude), c.valid) << c.text;
  }
}

}  // namespace
