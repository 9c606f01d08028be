// The commands that only ask questions of the ground load a theater without the graphics service
// and without tile objects (toolLoadForQueries): every answer must be the one the load for
// drawing gives (toolLoadFieldSource), on the demo theater with its water, height-map detail and
// objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "terTestFiles.h"
#include "terToolRun.h"
#include "toolFields.h"
#include "toolSession.h"

namespace {

namespace fs = std::filesystem;

// Every answer of the engine's ground queries over a grid of points and short and long
// segments, as bit patterns, with what the answers cover.
struct terGroundAnswers {
  std::vector<uint64_t> bits;
  int water = 0, detailed = 0, blocked = 0, contacts = 0;
  size_t graphicsCalls = 0;  // the graphics service's calls during the load
};

uint64_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

void AskPoint(terITerrainEngineClass& engine, double x, double y, terGroundAnswers* answers) {
  const float base = engine.GetBaseHeight(x, y), detailed = engine.GetDetailedHeight(x, y);
  float normal[3], frame[9];
  engine.GetNormal(x, y, normal);
  engine.GetFrame(x, y, frame);
  const int water = engine.IsWater(x, y);
  for (float value : {base, detailed, engine.GetSampleHeight(x, y), engine.GetTileTop(x, y)})
    answers->bits.push_back(Bits(value));
  for (float value : normal) answers->bits.push_back(Bits(value));
  for (float value : frame) answers->bits.push_back(Bits(value));
  answers->bits.push_back(static_cast<uint32_t>(water));
  answers->water += water != 0;
  answers->detailed += detailed != base;
}

// From a point above the ground at A to one near the ground at B, so that some are blocked.
void AskSegment(terITerrainEngineClass& engine, const double* a, const double* b, terGroundAnswers* answers) {
  const int clear = engine.IsLineOfSightClear(a, b);
  terHitRecord hit = {1, 0, {b[0], b[1], b[2]}};
  const int result = engine.IntersectSegment(a, b, &hit);
  answers->bits.push_back(static_cast<uint32_t>(clear));
  answers->bits.push_back(static_cast<uint32_t>(result));
  answers->bits.push_back(static_cast<uint32_t>(hit.noContact));
  for (double value : hit.point) answers->bits.push_back(Bits(value));
  answers->blocked += clear == 0;
  answers->contacts += hit.noContact == 0;
}

terGroundAnswers Answers(const fs::path& demo, bool forQueries) {
  terGroundAnswers answers;
  toolSession session;
  if (!session.Open(TERRAIN_MODULE_PATH, false)) {
    ADD_FAILURE() << "the module does not start";
    return answers;
  }
  toolFieldSource source;
  source.theater = "Demo";
  source.date = "07/15";
  source.directories.catalogue = (demo / "catalogue").string();
  source.directories.theaters = (demo / "theaters").string();
  source.directories.catalogueModule = toolModulePath(source.directories.catalogue);
  source.directories.theatersModule = toolModulePath(source.directories.theaters);
  std::string problem;
  const bool loaded = forQueries ? toolLoadForQueries(session, source, &problem)
                                 : toolLoadFieldSource(session, source, &problem);
  if (!loaded) {
    ADD_FAILURE() << problem;
    return answers;
  }
  answers.graphicsCalls = session.Host().graphics.CallLines().size();
  terITerrainEngineClass& engine = session.Engine();
  const double width = engine.GetTerrainWidth(), depth = engine.GetTerrainDepth();
  constexpr int steps = 48;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      // A little past every edge, off the grid of samples.
      const double x = -50.0 + (width + 100.0) * i / steps + 0.37, y = -50.0 + (depth + 100.0) * j / steps + 0.61;
      AskPoint(engine, x, y, &answers);
      const double length = 10.0 + 390.0 * ((i * 7 + j * 3) % 11) / 10.0;
      const double a[3] = {x, y, engine.GetDetailedHeight(x, y) + 2.0 + (i + j) % 5 * 20.0};
      const double b[3] = {x + length * 0.6, y + length * 0.8, engine.GetDetailedHeight(x + length * 0.6, y + length * 0.8) - 1.0 + j % 3};
      AskSegment(engine, a, b, &answers);
    }
  return answers;
}

}  // namespace

TEST(QueryLoadTest, TheLoadForQuestionsAnswersAsTheLoadForDrawing) {
  const fs::path root = terMakeTemporaryDirectory("QueryLoadTest");
  ASSERT_FALSE(root.empty());
  const terToolResult made = terMakeDemo(root / "demo");
  ASSERT_EQ(made.exitCode, 0) << made.err;

  const terGroundAnswers drawing = Answers(root / "demo", false);
  const terGroundAnswers questions = Answers(root / "demo", true);
  // The load for drawing builds the ring and the textures; the one for questions nothing to draw.
  EXPECT_GT(drawing.graphicsCalls, 0u);
  EXPECT_EQ(questions.graphicsCalls, 0u);
  // The grid meets water, detail, blocked segments and contacts.
  EXPECT_GT(drawing.water, 0);
  EXPECT_GT(drawing.detailed, 0);
  EXPECT_GT(drawing.blocked, 0);
  EXPECT_GT(drawing.contacts, 0);
  ASSERT_EQ(questions.bits.size(), drawing.bits.size());
  EXPECT_TRUE(questions.bits == drawing.bits);
  EXPECT_EQ(questions.water, drawing.water);

  std::error_code ignored;
  fs::remove_all(root, ignored);
}
