// The point and segment queries of a terrain loaded through the real module (operation 12, with
// its detail build from the theater's height-map images): a rough field whose tiles carry noise,
// steep height-map detail (any pixel next to any) and mild height-map detail, checked for the
// agreement of line of sight, intersection and detailed height on 10^5 random segments; hostile
// segments; the intersection from outside the terrain; the water test by the set; the queries
// asked from several threads at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imgTestFiles.h"
#include "terFieldFiles.h"
#include "terModuleFixture.h"
#include "terSegmentConsistency.h"
#include "terSlotCall.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int samplesPerSide = 129;  // 32 x 32 tiles of 4 cells of 30
constexpr int tilesPerSide = 32;
constexpr int levels = 16;           // mesh level 2

// An 8-bit height-map image of the size, pixel(x, y) each.
template <class Pixel>
std::string HeightMap(int size, Pixel pixel) {
  imgBitmapLayout layout;
  layout.width = layout.height = size;
  layout.bitCount = 8;
  const int rowSize = (size + 3) / 4 * 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < rowSize; ++x) layout.rows.push_back(x < size ? pixel(x, y) : 0);
  const imgBytes bytes = imgMakeBitmap(layout);
  return std::string(bytes.begin(), bytes.end());
}

class SegmentQueriesTest : public terModuleFixture {
 protected:
  fs::path root;
  const terLoadSettings settings = {6000.0f, 2, 3, 1, 0, 1, 2, 0};
  const terDate date = {2026, 6, 21};

  // The spacing of the samples; the tiles are 4 cells wide.
  virtual double CellSize() const { return 30.0; }

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("SegmentQueriesTest");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "theaters");
    std::mt19937 roughness(7);
    std::uniform_int_distribution<int> jitter(0, 40);
    std::vector<uint16_t> samples;
    for (int j = 0; j < samplesPerSide; ++j)
      for (int i = 0; i < samplesPerSide; ++i)
        samples.push_back(static_cast<uint16_t>(2000 + 800 * std::sin(i / 9.0) * std::cos(j / 7.0) +
                                                300 * std::sin(i / 3.1 + j / 4.3) + jitter(roughness)));
    // Sets: 0 noise, 1 steep height map, 2 mild height map, 3 water everywhere without detail.
    std::mt19937 layout(5);
    std::uniform_int_distribution<int> kind(0, 19), turn(0, 3);
    std::vector<terTileRecord> tiles;
    for (int k = 0; k < tilesPerSide * tilesPerSide; ++k) {
      const int which = kind(layout);
      const uint16_t orientation = static_cast<uint16_t>(turn(layout));
      const uint16_t material = which < 8 ? 0 : which < 14 ? 1 : which < 17 ? 2 : 3;
      tiles.push_back({material, orientation, static_cast<uint16_t>(material == 0 ? 1 : material < 3 ? 2 : 0), 0, 0});
    }
    std::mt19937 pixels(11);
    std::uniform_int_distribution<int> anyPixel(0, 255);
    ASSERT_TRUE(terWriteZip(
        root / "catalogue" / "Crags.CAT",
        {{"Crags/Crags.INI", terAnsiText({"[Terrain]", "TerrainFullName=Crags", "DataFile=CragsData.ini"})},
         {"Crags/CragsData.ini",
          terUtf16Text({"[HeightField]", "DetailScale=6", "DetailFrequency=0.37", "[Texture001]", "Filename=grass.tga",
                        "[Texture002]", "Filename=rock.tga", "HeightMap=steep.bmp", "HeightMapScale=40",
                        "[Texture003]", "Filename=scree.tga", "HeightMap=mild.bmp", "HeightMapScale=12",
                        "[Texture004]", "Filename=sea.tga", "HasWater=2", "[NormalTextureMaterial]",
                        "NumTextureStages=1", "[WaterTextureMaterial]", "[SolidObjectTextureMaterial]",
                        "[AlphaObjectTextureMaterial]"})},
         {"Crags/steep.bmp", HeightMap(16, [&](int, int) { return static_cast<uint8_t>(anyPixel(pixels)); })},
         {"Crags/mild.bmp", HeightMap(8, [](int x, int y) { return static_cast<uint8_t>(64 + 8 * x + 4 * y); })},
         {"Crags/Crags.HFD", terHeightFieldBytes(samplesPerSide, samplesPerSide, CellSize(), samples)},
         {"Crags/Crags.TFD", terTileFieldBytes(tilesPerSide, tilesPerSide, 4.0 * CellSize(), tiles)}}));
    // The same fields as files of their own, for the bare load.
    terWriteFile(root / "Crags.HFD", terHeightFieldBytes(samplesPerSide, samplesPerSide, CellSize(), samples));
    terWriteFile(root / "Crags.TFD", terTileFieldBytes(tilesPerSide, tilesPerSide, 4.0 * CellSize(), tiles));
    const std::u16string catalogue = terModulePath(root / "catalogue");
    const std::u16string theaters = terModulePath(root / "theaters");
    Call<void>(2, catalogue.c_str(), theaters.c_str());
    Call<void>(0);
    ASSERT_EQ(Call<int>(9, u"crags"), 1);
    ASSERT_EQ(Call<int>(12, &settings, &date), 1);
  }
  void TearDown() override {
    Call<void>(13);
    terModuleFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  template <class Result, class... Arguments>
  Result Call(int slot, Arguments... arguments) {
    return terCallSlot<Result>(module.Engine(), slot, arguments...);
  }
};

TEST_F(SegmentQueriesTest, SegmentsAgreeWithEachOtherAndWithTheDetailedHeightOverSteepDetail) {
  const terSegmentConsistency report = terCheckSegmentConsistency(module.Engine(), levels, 100000, 8, 20261223);
  EXPECT_EQ(report.segments, 100000);
  EXPECT_GT(report.clear, 20000);
  EXPECT_GT(report.contacts, 40000);
  // Ground narrower than the tested spacing standing above a segment is rare.
  EXPECT_LT(report.narrowDips, report.finelyMarched / 100);
  RecordProperty("walls", report.walls);
  RecordProperty("narrowDips", report.narrowDips);
}

// At cell 49 the tiles' sample spans do not come out whole (4 cells are 3.9999999999999996 of
// them), so the tile ranges the segments trust must still hold every sample.
class SegmentQueriesAtCell49Test : public SegmentQueriesTest {
 protected:
  double CellSize() const override { return 49.0; }
};

TEST_F(SegmentQueriesAtCell49Test, SegmentsAgreeWithEachOtherAndWithTheDetailedHeight) {
  const terSegmentConsistency report = terCheckSegmentConsistency(module.Engine(), levels, 100000, 8, 20261225);
  EXPECT_EQ(report.segments, 100000);
  EXPECT_GT(report.clear, 20000);
  EXPECT_GT(report.contacts, 40000);
  EXPECT_LT(report.narrowDips, report.finelyMarched / 100);
}

TEST_F(SegmentQueriesTest, SegmentsOverTheSameFieldsLoadedBareAgree) {
  // Loaded bare after the load: the ground is the base height, stepped at the load's levels.
  ASSERT_EQ(Call<int>(40, terModulePath(root / "Crags").c_str()), 1);
  const terSegmentConsistency report = terCheckSegmentConsistency(module.Engine(), levels, 100000, 8, 20261226);
  EXPECT_EQ(report.segments, 100000);
  EXPECT_GT(report.clear, 20000);
  EXPECT_GT(report.contacts, 40000);
  EXPECT_LT(report.narrowDips, report.finelyMarched / 100);
}

TEST_F(SegmentQueriesTest, TheDetailBuiltAtLoadShapesTheGround) {
  // Somewhere on the steep tiles the detailed height stands well away from the base.
  double largest = 0.0;
  for (double y = 1.0; y < 3870.0; y += 13.0)
    for (double x = 1.0; x < 3870.0; x += 13.0)
      largest = std::fmax(largest, std::fabs(Call<float>(17, x, y) - Call<float>(15, x, y)));
  EXPECT_GT(largest, 20.0);
  EXPECT_LE(largest, 0.75 * 40.0 + 0.01);
}

TEST_F(SegmentQueriesTest, TheEdgesOfTheTerrainAndTheHighestSample) {
  const double width = Call<float>(25), depth = Call<float>(26);
  // x = width exactly is outside; x = 0 is inside.
  EXPECT_EQ(Call<float>(17, width, 100.0), 0.0f);
  EXPECT_EQ(Call<float>(17, 100.0, depth), 0.0f);
  EXPECT_EQ(Call<int>(35, width, 100.0), 0);
  float normal[3];
  Call<void>(19, width, 100.0, normal);
  EXPECT_EQ(normal[0], 0.0f);
  EXPECT_EQ(normal[1], 0.0f);
  EXPECT_EQ(normal[2], 1.0f);
  EXPECT_GT(Call<float>(17, 0.0, 100.0), 0.0f);
  // Points within half a single-precision step of the far edges (they round onto it) take the
  // normal and the frame of the last single-precision point inside.
  const double lastX = std::nextafter(static_cast<float>(width), 0.0f);
  const double lastY = std::nextafter(static_cast<float>(depth), 0.0f);
  const struct {
    double x, y, insideX, insideY;
  } nearEdges[] = {{width - 0.0001, 1234.5, lastX, 1234.5}, {1234.5, depth - 0.0001, 1234.5, lastY}};
  for (const auto& p : nearEdges) {
    float atEdge[3], inside[3], frameAtEdge[9], frameInside[9];
    Call<void>(19, p.x, p.y, atEdge);
    Call<void>(19, p.insideX, p.insideY, inside);
    Call<void>(20, p.x, p.y, frameAtEdge);
    Call<void>(20, p.insideX, p.insideY, frameInside);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(atEdge[k], inside[k]) << p.x << ", " << p.y << ": " << k;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(frameAtEdge[k], frameInside[k]) << p.x << ", " << p.y << ": " << k;
  }
  const struct {
    double a[3], b[3];
    int clear, result, noContact;
  } cases[] = {
      // Wholly above every range: clear, no contact.
      {{10.0, 100.0, 9000.0}, {3800.0, 3000.0, 9000.0}, 1, 1, 1},
      // One end just outside, high above the ground: blocked, and the record's flag 0.
      {{10.0, 100.0, 9000.0}, {width, 3000.0, 9000.0}, 0, 0, 0},
      {{-0.001, 100.0, 9000.0}, {30.0, 3000.0, 9000.0}, 0, 0, 0},
      // An end below the lowest range: blocked, with a contact.
      {{10.0, 100.0, 9000.0}, {3800.0, 3000.0, -1.0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call<int>(34, c.a, c.b), c.clear) << c.b[0];
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    EXPECT_EQ(Call<int>(33, c.a, c.b, &hit), c.result) << c.b[0];
    EXPECT_EQ(hit.noContact, c.noContact) << c.b[0];
  }
}

TEST_F(SegmentQueriesTest, HostileSegmentsAnswerWithinABound) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double high = 1e9;
  const struct {
    double a[3], b[3];
    int clear;  // line of sight; -1: either answer
  } cases[] = {
      {{nan, 100.0, 3000.0}, {200.0, 100.0, 3000.0}, 0},
      {{100.0, 100.0, 3000.0}, {200.0, nan, 3000.0}, 0},
      {{100.0, 100.0, nan}, {200.0, 100.0, 3000.0}, 0},
      {{100.0, 100.0, inf}, {200.0, 100.0, 3000.0}, 0},
      {{inf, 100.0, 3000.0}, {200.0, 100.0, 3000.0}, 0},
      {{100.0, 100.0, 2600.0}, {100.0, 100.0, 2600.0}, -1},   // zero length
      {{100.0, 100.0, 5000.0}, {100.0, 100.0, -5000.0}, 0},   // vertical, through the ground
      {{100.0, 100.0, high}, {3800.0, 3800.0, -high}, 0},     // 10^9 high and low
      {{-high, 100.0, 3000.0}, {high, 100.0, 3000.0}, 0},     // 10^9 long, ends far outside
      {{1.0, 1.0, 2500.0}, {3869.0, 3869.0, 2550.0}, -1},     // across the whole field
      {{1.0, 1.0, 2300.0 - high}, {3869.0, 3869.0, 2300.0 + high}, 0},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const int clear = Call<int>(34, c.a, c.b);
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    const int noContact = Call<int>(33, c.a, c.b, &hit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.clear >= 0) {
      EXPECT_EQ(clear, c.clear) << c.a[0] << " " << c.a[2];
    }
    EXPECT_TRUE(noContact == 0 || noContact == 1);
    EXPECT_EQ(hit.noContact, noContact == 1 ? 1 : 0);
    // Bounded: a segment takes at most 2^26 tested points (a generous wall-clock bound).
    EXPECT_LT(seconds, 60.0);
  }
}

TEST_F(SegmentQueriesTest, HeightsFarBeyondAnyFieldKeepTheirPrecision) {
  const double x = 1234.5, y = 2345.5;
  const double ground = Call<float>(17, x, y);
  const double tolerance = 0.01 * Call<double>(29) * 0.5 / levels;
  const struct {
    double a[3], b[3];
  } cases[] = {
      {{x, y, 1e20}, {x, y, -1e20}},          // vertical, through the ground
      {{x, y, -1e20}, {x, y, 1e20}},
      {{x, y, 1e20}, {x, y, ground - 35.0}},  // from far above to under the ground
      {{x, y, ground - 35.0}, {x, y, 1e20}},
      {{x, y, 1e300}, {x, y, ground - 35.0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call<int>(34, c.a, c.b), 0) << c.a[2] << " to " << c.b[2];
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    EXPECT_EQ(Call<int>(33, c.a, c.b, &hit), 0) << c.a[2] << " to " << c.b[2];
    EXPECT_EQ(hit.noContact, 0);
    EXPECT_EQ(hit.point[0], x);
    EXPECT_EQ(hit.point[1], y);
    EXPECT_NEAR(hit.point[2], ground, tolerance) << c.a[2] << " to " << c.b[2];
  }
}

TEST_F(SegmentQueriesTest, FromOutsideTheContactIsWhereTheSegmentEntersTheTerrain) {
  const double width = Call<float>(25);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double a[3], b[3], point[3];
  } cases[] = {
      {{10.0, 50.0, 100.0}, {-10.0, 50.0, 100.0}, {0.0, 50.0, 100.0}},
      {{width - 10.0, 50.0, 300.0}, {width + 10.0, 50.0, 100.0}, {width, 50.0, 200.0}},
      // Followed from b, the segment never meets the column: the point stays b.
      {{-10.0, 50.0, 100.0}, {-20.0, 60.0, 100.0}, {-20.0, 60.0, 100.0}},
      // b inside, a outside: the column is met at b.
      {{-10.0, 50.0, 100.0}, {10.0, 50.0, 100.0}, {10.0, 50.0, 100.0}},
      // The same with a coordinate of a that is no finite number.
      {{inf, 50.0, 100.0}, {10.0, 50.0, 100.0}, {10.0, 50.0, 100.0}},
      {{-10.0, nan, 100.0}, {10.0, 50.0, 100.0}, {10.0, 50.0, 100.0}},
      {{-10.0, 50.0, -inf}, {10.0, 50.0, 100.0}, {10.0, 50.0, 100.0}},
  };
  for (const auto& c : cases) {
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    EXPECT_EQ(Call<int>(33, c.a, c.b, &hit), 0);
    EXPECT_EQ(hit.noContact, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit.point[i], c.point[i], 1e-3) << c.b[0] << " " << i;
    EXPECT_EQ(Call<int>(34, c.a, c.b), 0);
  }
}

TEST_F(SegmentQueriesTest, WaterIsWhereTheSetSaysAndTheNormalFollowsTheDetail) {
  const terTileRecord* tiles = Call<terTileRecord*>(48);
  ASSERT_NE(tiles, nullptr);
  const double tileSize = Call<double>(32);
  const float d = static_cast<float>(tileSize) / levels;  // one detail cell
  int seaTiles = 0, detailTiles = 0;
  for (int k = 0; k < tilesPerSide * tilesPerSide; ++k) {
    const float x = static_cast<float>((k % tilesPerSide + 0.5) * tileSize);
    const float y = static_cast<float>((k / tilesPerSide + 0.3) * tileSize);
    // Set 3 is water everywhere; set 0 has neither a water image nor a height map.
    if (tiles[k].material == 3) {
      EXPECT_EQ(Call<int>(35, double{x}, double{y}), 1) << k;
      ++seaTiles;
    } else if (tiles[k].material == 0) {
      EXPECT_EQ(Call<int>(35, double{x}, double{y}), 0) << k;
    }
    if (tiles[k].detailMode == 0) continue;
    // On tiles with detail the normal is that of the detailed heights one cell to either side.
    ++detailTiles;
    auto h = [&](float px, float py) { return Call<float>(17, double{px}, double{py}); };
    float expected[3] = {h(x - d, y) - h(x + d, y), h(x, y - d) - h(x, y + d), 2.0f * d};
    const float length = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
    float normal[3];
    Call<void>(19, double{x}, double{y}, normal);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal[i], expected[i] / length, 1e-5f) << k;
  }
  EXPECT_GT(seaTiles, 50);
  EXPECT_GT(detailTiles, 500);
}

}  // namespace

namespace {

// Everything the point queries (15 to 20, 35) answer at a point, and the segment queries (33, 34)
// for the segment from there.
struct terQueryAnswers {
  float base, sample, detailed, tileTop, normal[3], frame[9];
  int water, clear, noContact;
  terHitRecord hit;
};

struct terQueryCase {
  double a[3], b[3];
};

// count segments from b, anywhere over the field widened by margin on every side, to a within
// 400 of it across; both ends 1000 to 3500 high.
std::vector<terQueryCase> RandomCases(unsigned seed, size_t count, double width, double depth, double margin) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> alongX(-margin, width + margin), alongY(-margin, depth + margin);
  std::uniform_real_distribution<double> height(1000.0, 3500.0), offset(-400.0, 400.0);
  std::vector<terQueryCase> cases(count);
  for (terQueryCase& c : cases) {
    c.b[0] = alongX(generator);
    c.b[1] = alongY(generator);
    c.b[2] = height(generator);
    c.a[0] = c.b[0] + offset(generator);
    c.a[1] = c.b[1] + offset(generator);
    c.a[2] = height(generator);
  }
  return cases;
}

terQueryAnswers Answer(const void* engine, const terQueryCase& c) {
  terQueryAnswers answers;
  const double x = c.b[0], y = c.b[1];
  answers.base = terCallSlot<float>(engine, 15, x, y);
  answers.sample = terCallSlot<float>(engine, 16, x, y);
  answers.detailed = terCallSlot<float>(engine, 17, x, y);
  answers.tileTop = terCallSlot<float>(engine, 18, x, y);
  terCallSlot<void>(engine, 19, x, y, answers.normal);
  terCallSlot<void>(engine, 20, x, y, answers.frame);
  answers.water = terCallSlot<int>(engine, 35, x, y);
  answers.clear = terCallSlot<int>(engine, 34, c.a, c.b);
  answers.hit = {7, 0, {0.0, 0.0, 0.0}};
  answers.noContact = terCallSlot<int>(engine, 33, c.a, c.b, &answers.hit);
  return answers;
}

// Bit for bit, member by member (the record has padding).
bool SameAnswers(const terQueryAnswers& p, const terQueryAnswers& q) {
  auto same = [](const auto& u, const auto& v) { return std::memcmp(&u, &v, sizeof(u)) == 0; };
  return same(p.base, q.base) && same(p.sample, q.sample) && same(p.detailed, q.detailed) &&
         same(p.tileTop, q.tileTop) && same(p.normal, q.normal) && same(p.frame, q.frame) && p.water == q.water &&
         p.clear == q.clear && p.noContact == q.noContact && same(p.hit, q.hit);
}

}  // namespace

TEST_F(SegmentQueriesTest, QueriesFromSeveralThreadsAtOnceAnswerAsFromOne) {
  const std::vector<terQueryCase> cases = RandomCases(31, 1000, Call<float>(25), Call<float>(26), 10.0);
  std::vector<terQueryAnswers> expected;
  for (const terQueryCase& c : cases) expected.push_back(Answer(module.Engine(), c));

  // Each thread starts elsewhere in the cases, so that they ask about other tiles at the same time.
  // (Scratch state shared by the queries shows in the answers at once in the unoptimised build,
  // where nothing keeps it in registers.)
  constexpr int threadCount = 4;
  std::vector<int> differences(threadCount, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([&, t] {
      const size_t count = cases.size();
      for (int round = 0; round < 2; ++round)
        for (size_t n = 0; n < count; ++n) {
          const size_t k = (n + static_cast<size_t>(t) * count / threadCount) % count;
          const terQueryAnswers answers = Answer(module.Engine(), cases[k]);
          if (!SameAnswers(answers, expected[k])) ++differences[static_cast<size_t>(t)];
        }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < threadCount; ++t) EXPECT_EQ(differences[static_cast<size_t>(t)], 0) << "thread " << t;
}

TEST_F(SegmentQueriesTest, WithoutAGraphicsServiceTheLoadBuildsTheSameGround) {
  const std::vector<terQueryCase> cases = RandomCases(37, 3000, Call<float>(25), Call<float>(26), 0.0);
  std::vector<terQueryAnswers> withGraphics;
  for (const terQueryCase& c : cases) withGraphics.push_back(Answer(module.Engine(), c));
  Call<void>(13);
  // A server host: the shell has no graphics service to give.
  host.shell.WithdrawService(u"GFX");
  ASSERT_EQ(Call<int>(12, &settings, &date), 1);
  int differences = 0;
  for (size_t k = 0; k < cases.size(); ++k)
    if (!SameAnswers(Answer(module.Engine(), cases[k]), withGraphics[k])) ++differences;
  EXPECT_EQ(differences, 0);
}
