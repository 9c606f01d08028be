// The field commands run as a user runs them: generate, info, height and height --batch.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class FieldCommandsTest : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "terFieldToolXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string Base(const std::string& name) const { return (root / name).string(); }
  void Generate(const std::string& name) const {
    const terToolResult result = terRunTool("generate " + Base(name) + " --width 1000 --depth 600 --cell 10");
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(FieldCommandsTest, GenerateWritesBothFieldFiles) {
  const terToolResult result = terRunTool("generate " + Base("demo.hfd") + " --width 1000 --depth 600 --cell 10 --refine");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(fs::file_size(root / "demo.HFD"), 16u + 2u * 100u * 60u);
  EXPECT_EQ(fs::file_size(root / "demo.TFD"), 16u + 12u * 25u * 15u);
  EXPECT_TRUE(Has(result.out, "Wrote " + Base("demo.HFD") + ": 100 x 60 samples, spacing 10")) << result.out;
  EXPECT_TRUE(Has(result.out, "Wrote " + Base("demo.TFD") + ": 25 x 15 tiles, tile size 40")) << result.out;
  EXPECT_TRUE(result.err.empty()) << result.err;  // no progress bar when stderr is not a terminal

  const terToolResult json = terRunTool("generate " + Base("again") + " --width 1000 --depth 600 --cell 10 --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(Has(json.out, "\"heightField\": {\"width\": 100, \"depth\": 60, \"cellSize\": 10}")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"refined\": false")) << json.out;
}

TEST_F(FieldCommandsTest, InfoDescribesTheFields) {
  Generate("demo");
  const terToolResult text = terRunTool("info " + Base("demo"));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "Height field:  100 x 60 samples, spacing 10")) << text.out;
  EXPECT_TRUE(Has(text.out, "Tile field:    25 x 15 tiles, tile size 40")) << text.out;
  EXPECT_TRUE(Has(text.out, "Extent:        1000 x 600 (tile field: 1000 x 600)")) << text.out;
  EXPECT_TRUE(Has(text.out, "375 tiles (noise)")) << text.out;
  EXPECT_FALSE(Has(text.out, "Warning")) << text.out;

  const terToolResult json = terRunTool("info " + Base("demo") + " --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.front(), '{');
  EXPECT_TRUE(Has(json.out, "\"materials\": [{\"material\": 0, \"tiles\": 375}]")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"detailModes\": [{\"mode\": 1, \"tiles\": 375}]")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"warnings\": []")) << json.out;
}

TEST_F(FieldCommandsTest, InfoWarnsWhenTheFieldsCoverDifferentGround) {
  Generate("demo");
  // A tile field of 2 x 1 tiles of 100 beside the generated height field.
  std::string tiles(16 + 24, '\0');
  const int size[2] = {2, 1};
  const double tileSize = 100.0;
  std::memcpy(&tiles[0], size, 8);
  std::memcpy(&tiles[8], &tileSize, 8);
  std::ofstream(root / "demo.TFD", std::ios::binary) << tiles;
  const terToolResult result = terRunTool("info " + Base("demo"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.out, "Warning: height map (1000 x 600) and tile map (200 x 100) sizes do not match"))
      << result.out;
}

TEST_F(FieldCommandsTest, HeightAnswersForOnePoint) {
  Generate("demo");
  const terToolResult text = terRunTool("height 500 300 --fields " + Base("demo"));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Point:          500, 300");
  EXPECT_EQ(lines[1].rfind("Base height:    ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Normal:         (", 0), 0u);

  const terToolResult outside = terRunTool("height -5 300 --fields " + Base("demo") + " --json");
  ASSERT_EQ(outside.exitCode, 0) << outside.err;
  EXPECT_EQ(outside.out,
            "{\"x\": -5, \"y\": 300, \"inside\": false, \"height\": 0, \"sample\": 0, \"tileTop\": 0, \"normal\": [0, 0, 1], "
            "\"frame\": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}\n");
}

TEST_F(FieldCommandsTest, BatchAnswersEveryPointLikeTheSingleQuery) {
  Generate("demo");
  std::ofstream(root / "points.csv") << "500,300\n\n# a comment\n 123.5 , 77.25 \r\n-1,5\n999.9,599";
  const terToolResult batch = terRunTool("height --batch " + (root / "points.csv").string() + " --fields " + Base("demo"));
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const std::vector<std::string> lines = Lines(batch.out);
  ASSERT_EQ(lines.size(), 4u) << batch.out;
  EXPECT_EQ(lines[0].rfind("500,300,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("123.5,77.25,", 0), 0u);
  EXPECT_EQ(lines[2], "-1,5,0,0,0,0,0,1");
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ','), 7);

  const terToolResult single = terRunTool("height 123.5 77.25 --json --fields " + Base("demo"));
  ASSERT_EQ(single.exitCode, 0);
  const std::string height = lines[1].substr(std::strlen("123.5,77.25,"), lines[1].find(',', 12) - 12);
  EXPECT_TRUE(Has(single.out, "\"height\": " + height + ",")) << single.out << " / " << lines[1];
}

TEST_F(FieldCommandsTest, FailuresPrintOneLine) {
  Generate("demo");
  std::ofstream(root / "bad.csv") << "1,2\n3;4\n";
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"info " + Base("missing"), "terrain: cannot load the fields at " + Base("missing") + ": Unable to open file"},
      {"height 1 2", "terrain: no terrain given (--fields BASE or --theater NAME)"},
      {"height 1 --fields " + Base("demo"), "terrain: height needs a point X Y"},
      {"height one 2 --fields " + Base("demo"), "terrain: the point must be two numbers: one 2"},
      {"height --batch " + (root / "bad.csv").string() + " --fields " + Base("demo"),
       "terrain: " + (root / "bad.csv").string() + ":2: expected a point \"x,y\", found \"3;4\""},
      {"height --batch " + (root / "none.csv").string() + " --fields " + Base("demo"), "terrain: cannot open"},
      {"generate " + Base("x") + " --width 1000 --depth 600", "terrain: --cell is needed"},
      {"generate " + Base("x") + " --width 30 --depth 600 --cell 10", "terrain: a terrain needs at least 4 x 4 cells"},
      {"generate " + Base("x") + " --width 1e9 --depth 600 --cell 10", "terrain: the height field would have"},
      {"generate " + Base("x") + " --width abc --depth 600 --cell 10", "terrain: --width must be a number"},
      {"generate " + (root / "no" / "dir" / "x").string() + " --width 100 --depth 100 --cell 10",
       "terrain: Unable to create file"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.arguments;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments << ": " << result.err;
  }
}

TEST_F(FieldCommandsTest, EveryFieldCommandHasHelp) {
  for (const char* command : {"info", "height", "generate"}) {
    const terToolResult result = terRunTool(std::string(command) + " --help");
    EXPECT_EQ(result.exitCode, 0) << command;
    EXPECT_EQ(result.out.rfind(std::string("usage: terrain ") + command, 0), 0u) << command;
  }
}

}  // namespace
