// The field commands run as a user runs them: generate, info, height and height --batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terFieldFiles.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Runs the terrain tool on files in a temporary directory that each test gets for itself, and
// checks the exit code, standard output, standard error and the files left behind. Most tests
// first generate a small terrain, or write field files byte by byte, and then query them with
// another command. In the cases here, exit code 2 goes with arguments refused as given, and 1 with
// files, input lines or generated heights that turn out unusable. Messages are compared as text,
// so a change of wording in the tool has to be matched here.
class FieldCommandsTest : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    root = terMakeTemporaryDirectory("terFieldTool");
    // A fatal failure in SetUp keeps the test body from running. With an empty root, root / name
    // would be just the name, and the tests would write into the working directory.
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a directory that can't be removed doesn't
    // fail the test.
    fs::remove_all(root, ignored);
  }
  // Gives the path without an extension unless the name has one; the tool adds .HFD and .TFD
  // itself. Most tests put it into the command line without quotes, so the temporary path must
  // hold no blanks.
  std::string Base(const std::string& name) const { return (root / name).string(); }
  // Makes 1000 / 10 = 100 by 600 / 10 = 60 samples, and 25 x 15 tiles of 4 cells each, the numbers
  // that the other tests rely on. A failed assertion leaves only this helper: the calling test is
  // marked as failed but runs on.
  void Generate(const std::string& name) const {
    const terToolResult result = terRunTool("generate " + Base(name) + " --width 1000 --depth 600 --cell 10");
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  // Splits at each newline and drops it, while a carriage return stays in its line. A newline at
  // the end adds no empty line, so "a\nb\n" gives 2 lines, and empty text gives none; callers must
  // check the count before they index.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(FieldCommandsTest, GenerateWritesBothFieldFiles) {
  // The name is typed with a lower-case .hfd to show that the extension is taken off: the files
  // expected are demo.HFD and demo.TFD, not demo.hfd.HFD.
  const terToolResult result = terRunTool("generate " + Base("demo.hfd") + " --width 1000 --depth 600 --cell 10 --refine");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A 16-byte header and 2 bytes a sample make 16 + 2 * 6000 = 12016 bytes; the tile file has 12
  // bytes a tile, 16 + 12 * 375 = 4516. The tests with shortened files use the same totals.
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
  EXPECT_TRUE(Has(text.out, "Height field:  100 x 60 samples, spacing 10 m")) << text.out;
  EXPECT_TRUE(Has(text.out, "Tile field:    25 x 15 tiles, tile size 40 m")) << text.out;
  EXPECT_TRUE(Has(text.out, "Extent:        1000 x 600 m (tile field: 1000 x 600 m)")) << text.out;
  EXPECT_TRUE(Has(text.out, "375 tiles (noise)")) << text.out;
  EXPECT_FALSE(Has(text.out, "Warning")) << text.out;

  const terToolResult json = terRunTool("info " + Base("demo") + " --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.front(), '{');
  EXPECT_TRUE(Has(json.out, "\"materials\": [{\"material\": 0, \"tiles\": 375}]")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"detailModes\": [{\"mode\": 1, \"tiles\": 375}]")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"warnings\": []")) << json.out;

  // Large and small numbers for people, without exponents.
  ASSERT_EQ(terRunTool("generate " + Base("wide") + " --width 1000000 --depth 1000000 --cell 10000").exitCode, 0);
  const terToolResult wide = terRunTool("info " + Base("wide"));
  // General formatting with its usual six digits would print this extent as 1e+06. The tile size
  // is again 4 cells, 4 * 10000 = 40000.
  EXPECT_TRUE(Has(wide.out, "Extent:        1000000 x 1000000 m (tile field: 1000000 x 1000000 m)")) << wide.out;
  EXPECT_TRUE(Has(wide.out, "tile size 40000 m")) << wide.out;
}

TEST_F(FieldCommandsTest, InfoWarnsWhenTheFieldsCoverDifferentGround) {
  Generate("demo");
  // A tile field of 2 x 1 tiles of 100 beside the generated height field.
  std::string tiles(16 + 24, '\0');
  // Both field files start with two 4-byte integers, the counts, at offset 0 and a double, the
  // spacing, at offset 8. The 2 tiles follow as 12 zero bytes each.
  const int size[2] = {2, 1};
  const double tileSize = 100.0;
  std::memcpy(&tiles[0], size, 8);
  std::memcpy(&tiles[8], &tileSize, 8);
  // Replaces only the generated tile file, so the height field still covers 1000 x 600. The
  // temporary stream closes at the end of the statement, which puts the bytes in the file before
  // the tool starts.
  std::ofstream(root / "demo.TFD", std::ios::binary) << tiles;
  const terToolResult result = terRunTool("info " + Base("demo"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Warnings go to stderr in every mode, and into the object with --json.
  EXPECT_EQ(result.err, "terrain: warning: height map (1000 x 600) and tile map (200 x 100) sizes do not match\n");
  EXPECT_FALSE(Has(result.out, "Warning")) << result.out;
  // The option stands before the name here and after it in other tests, so both orders must be
  // accepted.
  const terToolResult json = terRunTool("info --json " + Base("demo"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, result.err);
  EXPECT_TRUE(Has(json.out, "\"warnings\": [{\"severity\": \"warning\", \"message\": \"height map (1000 x 600) and tile map (200 x 100) sizes do not match\"}]"))
      << json.out;
}

TEST_F(FieldCommandsTest, NamesBeyondAsciiAreWrittenAndRead) {
  const fs::path island = root / terPath("\xC3\x8Ele");  // "Île"
  fs::create_directory(island);
  // u8string returns char8_t units, which don't convert to std::string; the next line copies them
  // one by one, so the command line carries the same UTF-8 bytes.
  const std::u8string base = (island / terPath("\xC3\xA9t\xC3\xA9")).u8string();  // "été"
  const std::string typed(base.begin(), base.end());
  const terToolResult made = terRunTool("generate '" + typed + "' --width 1000 --depth 600 --cell 10");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(Has(made.out, "Wrote " + typed + ".HFD")) << made.out;
  EXPECT_TRUE(fs::is_regular_file(island / terPath("\xC3\xA9t\xC3\xA9.TFD")));
  std::ofstream(island / terPath("\xC3\xA9t\xC3\xA9.csv")) << "500,300\n";
  const terToolResult batch = terRunTool("height --batch '" + typed + ".csv' --fields '" + typed + "'");
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
  // with". The tests use this form throughout.
  EXPECT_EQ(batch.out.rfind("500,300,", 0), 0u) << batch.out;
}

TEST_F(FieldCommandsTest, HeightAnswersForOnePoint) {
  Generate("demo");
  const terToolResult text = terRunTool("height 500 300 --fields " + Base("demo"));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  // Lines are read up to index 5 below, so fewer than six must end the test here.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Point:           500, 300");
  EXPECT_EQ(lines[1].rfind("Base height:     ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Detailed height: ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("Normal:          (", 0), 0u);

  // The argument -5 must be taken as a coordinate, not as an option. A point outside the terrain
  // is no error: the exit code stays 0, and the answer has zero heights, an upright normal and the
  // identity frame.
  const terToolResult outside = terRunTool("height -5 300 --fields " + Base("demo") + " --json");
  ASSERT_EQ(outside.exitCode, 0) << outside.err;
  EXPECT_EQ(outside.out,
            "{\"x\": -5, \"y\": 300, \"inside\": false, \"height\": 0, \"detailedHeight\": 0, \"sample\": 0, \"tileTop\": 0, \"normal\": [0, 0, 1], "
            "\"frame\": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}\n");
}

TEST_F(FieldCommandsTest, BatchAnswersEveryPointLikeTheSingleQuery) {
  Generate("demo");
  // Six lines of text hold four points: the blank line and the comment give no answer, blanks
  // around the numbers and a carriage return are ignored, and the last point counts although no
  // newline ends it.
  std::ofstream(root / "points.csv") << "500,300\n\n# a comment\n 123.5 , 77.25 \r\n-1,5\n999.9,599";
  const terToolResult batch = terRunTool("height --batch " + (root / "points.csv").string() + " --fields " + Base("demo"));
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const std::vector<std::string> lines = Lines(batch.out);
  ASSERT_EQ(lines.size(), 4u) << batch.out;
  EXPECT_EQ(lines[0].rfind("500,300,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("123.5,77.25,", 0), 0u);
  EXPECT_EQ(lines[2], "-1,5,0,0,0,0,0,1,0");
  // Eight commas mean nine fields, as in the answer for the outside point above.
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ','), 8);

  const terToolResult single = terRunTool("height 123.5 77.25 --json --fields " + Base("demo"));
  ASSERT_EQ(single.exitCode, 0);
  // The prefix "123.5,77.25," is 12 characters long, so the third field starts at index 12 and
  // ends before the next comma. If the line went on with "41.5,", that comma would be at 16 and
  // the length 16 - 12 = 4. The field is compared as text, so both commands must print the height
  // with the same digits.
  const std::string height = lines[1].substr(std::strlen("123.5,77.25,"), lines[1].find(',', 12) - 12);
  EXPECT_TRUE(Has(single.out, "\"height\": " + height + ",")) << single.out << " / " << lines[1];
}

// Points as other elevation tools read them: separated by blanks or tabs too, after a UTF-8
// byte-order mark, below a header line (a notice on stderr, not a skipped line).
TEST_F(FieldCommandsTest, BatchReadsEveryAcceptedFormOfPoints) {
  Generate("demo");
  const std::string file = (root / "points.txt").string();
  const struct {
    const char* form;
    std::string text;
    std::string err;
  } cases[] = {
      {"commas", "500,300\n123.5,77.25\n", ""},
      {"blanks", "500 300\n  123.5   77.25 \n", ""},
      {"tabs", "500\t300\n123.5\t\t77.25\r\n", ""},
      {"a byte-order mark", "\xEF\xBB\xBF" "500,300\n123.5,77.25\n", ""},
      {"a header", "x,y\n500,300\n123.5,77.25\n", "terrain: " + file + ":1: a header line (\"x,y\"); skipped\n"},
      {"a header after a mark and a comment", "\xEF\xBB\xBF# points\nX Y\n500 300\n123.5 77.25\n",
       "terrain: " + file + ":2: a header line (\"X Y\"); skipped\n"},
  };
  std::string expected;
  for (const auto& c : cases) {
    // Binary mode writes the line endings exactly as the case gives them, on platforms that
    // translate newlines as well.
    std::ofstream(file, std::ios::binary) << c.text;
    const terToolResult batch = terRunTool("height --batch " + file + " --fields " + Base("demo"));
    EXPECT_EQ(batch.exitCode, 0) << c.form << ": " << batch.err;
    EXPECT_EQ(batch.err, c.err) << c.form;
    // The first output becomes the reference for the later cases, so the forms are compared with
    // each other and not with fixed heights.
    if (expected.empty()) expected = batch.out;
    EXPECT_EQ(batch.out, expected) << c.form;
  }
  // Without this count, the comparisons above would also pass if no case printed anything.
  EXPECT_EQ(Lines(expected).size(), 2u) << expected;

  // A header is only ever the first line; below it, names are a skipped line.
  std::ofstream(file, std::ios::binary) << "500,300\nx,y\n";
  const terToolResult late = terRunTool("height --batch " + file + " --fields " + Base("demo"));
  // A skipped point line makes the exit code 1 even though the first point is answered, whereas a
  // header notice leaves it at 0.
  EXPECT_EQ(late.exitCode, 1);
  EXPECT_TRUE(Has(late.err, ":2: expected a point \"x,y\" of finite numbers, found \"x,y\"; skipped")) << late.err;
}

TEST_F(FieldCommandsTest, BatchSkipsLinesWithoutAFinitePointAndSaysWhere) {
  Generate("demo");
  std::ofstream(root / "points.csv", std::ios::binary)
      << "1,2\n3;4\nnan,5\n6,inf\n-INF,7\n\xFF\x1B[2J,\x01\n  \n8,\n9,10\n1e999,1\n";
  const terToolResult batch = terRunTool("height --batch " + (root / "points.csv").string() + " --fields " + Base("demo"));
  EXPECT_EQ(batch.exitCode, 1);
  const std::vector<std::string> answers = Lines(batch.out);
  ASSERT_EQ(answers.size(), 2u) << batch.out;
  EXPECT_EQ(answers[0].rfind("1,2,", 0), 0u);
  EXPECT_EQ(answers[1].rfind("9,10,", 0), 0u);
  const std::string file = (root / "points.csv").string();
  const std::string expected = "terrain: " + file + ":2: expected a point \"x,y\" of finite numbers, found \"3;4\"; skipped\n" +
                               "terrain: " + file + ":3: expected a point \"x,y\" of finite numbers, found \"nan,5\"; skipped\n" +
                               "terrain: " + file + ":4: expected a point \"x,y\" of finite numbers, found \"6,inf\"; skipped\n" +
                               "terrain: " + file + ":5: expected a point \"x,y\" of finite numbers, found \"-INF,7\"; skipped\n" +
                               "terrain: " + file + ":6: expected a point \"x,y\" of finite numbers, found \"\\xFF\\x1B[2J,\\x01\"; skipped\n" +
                               "terrain: " + file + ":8: expected a point \"x,y\" of finite numbers, found \"8,\"; skipped\n" +
                               "terrain: " + file + ":10: expected a point \"x,y\" of finite numbers, found \"1e999,1\"; skipped\n" +
                               "terrain: 7 lines of " + file + " skipped\n";
  EXPECT_EQ(batch.err, expected);

  // A long line is cut in the report; standard input is named as such.
  const std::string longLine(500, 'x');
  std::ofstream(root / "long.csv") << longLine << "\n";
  const terToolResult cut =
      terRunTool("height --batch - --fields " + Base("demo") + " < " + (root / "long.csv").string());
  EXPECT_EQ(cut.exitCode, 1);
  // The 500 characters are cut to 60 and three dots, and the summary uses the singular for one
  // line. This is the first line of its input but is not taken for a header; the headers accepted
  // above have two names.
  EXPECT_EQ(cut.err, "terrain: standard input:1: expected a point \"x,y\" of finite numbers, found \"" +
                         std::string(60, 'x') + "...\"; skipped\nterrain: 1 line of standard input skipped\n");
}

TEST_F(FieldCommandsTest, JsonHoldsNoNumberThatIsNotFinite) {
  // Spacings so large that the extents, in single precision, are infinite.
  std::string heights(16 + 2 * 4 * 4, '\0'), tiles(16 + 12, '\0');
  const int heightSize[2] = {4, 4}, tileSize[2] = {1, 1};
  // Four samples of 1e300 reach 4e300, which a double holds but a float, with its limit near
  // 3.4e38, does not. So the spacing is printed as a number while the extents become null, as JSON
  // has no infinity.
  const double huge = 1e300;
  std::memcpy(&heights[0], heightSize, 8);
  std::memcpy(&heights[8], &huge, 8);
  std::memcpy(&tiles[0], tileSize, 8);
  std::memcpy(&tiles[8], &huge, 8);
  std::ofstream(root / "odd.HFD", std::ios::binary) << heights;
  std::ofstream(root / "odd.TFD", std::ios::binary) << tiles;
  const terToolResult json = terRunTool("info --json " + Base("odd"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Looks for nan or inf, in any case and with or without a minus, where a value can start: after
  // a colon, an opening bracket or a comma. Quoted text doesn't match, since its quote comes
  // first.
  EXPECT_FALSE(std::regex_search(json.out, std::regex("[:\\[,] *-?(nan|inf|NaN|Infinity)", std::regex::icase)))
      << json.out;
  EXPECT_TRUE(Has(json.out, "\"cellSize\": 1e+300")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"extent\": {\"width\": null, \"depth\": null}")) << json.out;
  EXPECT_TRUE(Has(json.out, "\"tileExtent\": {\"width\": null, \"depth\": null}")) << json.out;
}

TEST_F(FieldCommandsTest, GenerateRefusesHeightScalesWhoseHeightsAreAllZeroOrDoNotFit) {
  const std::string sizes = " --width 1000 --depth 600 --cell 10";
  // A scale of 9 giving 72428 means a bound of about 8047.6 at scale 1. So 1e-5 allows at most
  // 0.08, which is refused from the arguments with code 2, while 0.00013 allows 1.05, passes that
  // check and fails with code 1 once the real heights are known.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"generate " + Base("a") + sizes + " --height-scale 0", 2, "terrain: --height-scale must be above 0, not 0 "},
      {"generate " + Base("a") + sizes + " --height-scale -2", 2, "terrain: --height-scale must be above 0, not -2 "},
      {"generate " + Base("a") + sizes + " --height-scale nan", 2, "terrain: --height-scale must be a number, not 'nan'"},
      {"generate " + Base("a") + sizes + " --height-scale inf", 2, "terrain: --height-scale must be a number, not 'inf'"},
      {"generate " + Base("a") + sizes + " --height-scale 9", 2,
       "terrain: --height-scale 9 would make heights up to 72428, more than the 16-bit samples hold (65535); at most 8.143446"},
      {"generate " + Base("a") + sizes + " --height-scale 1e-5", 2, "terrain: --height-scale 0.00001 makes every height 0"},
      // Within the generator's bound, but this terrain's heights stay below 1.
      {"generate " + Base("a") + sizes + " --height-scale 0.00013", 1,
       "terrain: every height of this terrain is 0 at --height-scale 0.00013"},
      {"generate ''" + sizes, 2, "terrain: OUT is empty"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    // Exactly one newline means that the error is a single line, with no usage text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments;
  }
  // All cases named "a" must fail before a height file is created, the one with exit code 1
  // included.
  EXPECT_FALSE(fs::exists(root / "a.HFD"));
  // The largest scale that fits reaches heights below 65536 without wrapping them.
  const terToolResult largest = terRunTool("generate " + Base("b") + sizes + " --height-scale 8.14 --json");
  ASSERT_EQ(largest.exitCode, 0) << largest.err;
  EXPECT_TRUE(Has(largest.out, "\"heightRange\": {\"lowest\": 0, \"highest\": ")) << largest.out;
}

TEST_F(FieldCommandsTest, GenerateSaysWhichFileItWroteWhenTheNameMatchedAnotherCase) {
  // Each line names the file as given and, when the engine wrote an existing file of that name
  // in another case, that file: whichever it is, it exists and holds the field.
  std::ofstream(root / "Mixed.hfd") << "old";
  std::ofstream(root / "Mixed.tfd") << "old";
  const terToolResult result = terRunTool("generate " + Base("mixed") + " --width 100 --depth 100 --cell 10");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The size shows that the old 3-byte file was really replaced. A side of 100 / 10 = 10 cells
  // gives 100 samples but only 2 whole tiles of 4 cells, so 4 tiles in all.
  const struct {
    const char* extension;
    const char* existing;
    uintmax_t size;
  } files[] = {{"HFD", "Mixed.hfd", 16u + 2u * 100u}, {"TFD", "Mixed.tfd", 16u + 12u * 4u}};
  for (const auto& f : files) {
    const std::string note = " (the name matched the existing " + Base(f.existing) + ", which was written)";
    const std::string typed = Base(std::string("mixed.") + f.extension);
    // Either outcome passes, but the message must agree with the disk: with the note, the file in
    // the other case has the new size; without it, the file as typed has.
    if (Has(result.out, "Wrote " + typed + note + ": ")) {
      EXPECT_EQ(fs::file_size(root / f.existing), f.size) << f.extension;
    } else {
      EXPECT_TRUE(Has(result.out, "Wrote " + typed + ": ")) << result.out;
      EXPECT_EQ(fs::file_size(typed), f.size) << f.extension;
    }
  }
}

TEST_F(FieldCommandsTest, FailuresPrintOneLine) {
  Generate("demo");
  // A directory in the place of the height file makes both reading and writing fail, and the cases
  // below try both.
  fs::create_directory(root / "folder.HFD");
  // Field files cut short: the first bytes of the demo's (100 x 60 samples, 25 x 15 tiles).
  const auto cut = [&](const std::string& name, size_t heightBytes, size_t tileBytes) {
    for (const auto& [extension, bytes] : {std::pair<std::string, size_t>{".HFD", heightBytes}, {".TFD", tileBytes}}) {
      std::ifstream in(root / ("demo" + extension), std::ios::binary);
      // The extra parentheses around the first iterator keep the line from being parsed as a
      // function declaration.
      const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream(root / (name + extension), std::ios::binary) << whole.substr(0, bytes);
    }
  };
  // 12016 and 4516 are the full sizes, so "header" and "samples" damage only the height file and
  // "tiles" only the tile file. In "empty" both are cut, and the report expected is the one for
  // the height file.
  cut("empty", 0, 0);
  cut("header", 3, 4516);
  cut("samples", 100, 4516);
  cut("tiles", 12016, 20);
  const std::string engineHeight = " (Error while reading height field!)\n", engineTile = " (Error while reading tile field!)\n";
  // Each message is only the start of the expected output. One that ends in a newline fixes the
  // whole line; the others leave its end open. The damaged fields are opened through info, height,
  // los and water in turn, so these commands must report load errors in the same words.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"info " + Base("missing"), 1, "terrain: cannot read " + Base("missing.HFD") + ": No such file or directory\n"},
      {"info " + Base("folder"), 1, "terrain: cannot read " + Base("folder.HFD") + ": Is a directory\n"},
      {"info " + Base("empty"), 1, "terrain: cannot load the fields at " + Base("empty") + ": " + Base("empty.HFD") +
       " is empty" + engineHeight},
      {"height 1 2 --fields " + Base("header"), 1, "terrain: cannot load the fields at " + Base("header") + ": " +
       Base("header.HFD") + " is too short for its header: 3 of 16 bytes" + engineHeight},
      {"los 1 2 3 4 5 6 --fields " + Base("samples"), 1, "terrain: cannot load the fields at " + Base("samples") + ": " +
       Base("samples.HFD") + " is too short: 100 bytes, where its 100 x 60 header needs 12016" + engineHeight},
      {"water 1 2 --fields " + Base("tiles"), 1, "terrain: cannot load the fields at " + Base("tiles") + ": " +
       Base("tiles.TFD") + " is too short: 20 bytes, where its 25 x 15 header needs 4516" + engineTile},
      {"height 1 2", 2, "terrain: no terrain given (--fields BASE or --theater NAME)"},
      {"height 1 --fields " + Base("demo"), 2, "terrain: height needs a point X Y"},
      {"height one 2 --fields " + Base("demo"), 2, "terrain: the point must be two finite numbers: one 2"},
      {"height nan 2 --fields " + Base("demo"), 2, "terrain: the point must be two finite numbers: nan 2"},
      {"height --batch " + (root / "none.csv").string() + " --fields " + Base("demo"), 1,
       "terrain: cannot read " + (root / "none.csv").string() + ": No such file or directory\n"},
      {"generate " + Base("x") + " --width 1000 --depth 600", 2, "terrain: --cell is needed"},
      {"generate " + Base("x") + " --width 30 --depth 600 --cell 10", 2, "terrain: a terrain needs at least 4 x 4 cells"},
      {"generate " + Base("x") + " --width 1e9 --depth 600 --cell 10", 2, "terrain: the height field would have"},
      {"generate " + Base("x") + " --width abc --depth 600 --cell 10", 2, "terrain: --width must be a number"},
      {"generate " + (root / "no" / "dir" / "x").string() + " --width 100 --depth 100 --cell 10", 1,
       "terrain: cannot write " + (root / "no" / "dir" / "x.HFD").string() + ": No such file or directory\n"},
      {"generate " + Base("folder") + " --width 100 --depth 100 --cell 10", 1,
       "terrain: cannot write " + Base("folder.HFD") + ": Is a directory\n"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    // Together with the prefix check, this holds each failure to one line, with no second message
    // from a later step.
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

namespace {

TEST_F(FieldCommandsTest, SegmentsOverBareFieldsAreDecidedByTheGroundBetweenTheirEnds) {
  // A plain at 800 with one sample of 1074 at (400, 400) between the ends.
  std::vector<uint16_t> samples(81, 800);
  // Row 4, column 4 of the 9 x 9 grid, index 4 * 9 + 4 = 40, lies at 4 * 100 = 400 on both axes.
  // It is the centre, so swapping rows and columns would change nothing.
  samples[4 * 9 + 4] = 1074;
  terWriteFile(root / "hill.HFD", terHeightFieldBytes(9, 9, 100.0, samples));
  terWriteFile(root / "hill.TFD", terTileFieldBytes(2, 2, 400.0, terTileRecord{0, 0, 0, 0, 0}));
  const terToolResult los = terRunTool("los 150 400 1000 750 400 900 --fields " + Base("hill"));
  ASSERT_EQ(los.exitCode, 0) << los.err;
  // Both ends are above the plain, but at x = 400 the segment has come down to 1000 - 100 * 250 /
  // 600, about 958, which is below the 1074 there. Looking at the ends alone would call it clear.
  EXPECT_EQ(Lines(los.out).back(), "Line of sight: blocked");
  const terToolResult hit = terRunTool("intersect 150 400 1000 750 400 900 --json --fields " + Base("hill"));
  ASSERT_EQ(hit.exitCode, 0) << hit.err;
  // The match keeps iterators into hit.out, so that string must stay alive and unchanged while
  // point is used. When nothing matches, the size is 0 and not 4 (the whole match and three
  // groups), which the assertion below catches.
  const std::smatch point = [&] {
    std::smatch m;
    std::regex_search(hit.out, m, std::regex("\"point\": \\[([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\\]"));
    return m;
  }();
  ASSERT_EQ(point.size(), 4u) << hit.out;
  // With straight slopes between samples, the segment would enter the hill near x = 360 and leave
  // it near 445. The point must lie beyond the peak, so the crossing wanted is the one on the side
  // of B, not the first one seen from A.
  EXPECT_GT(std::stod(point[1]), 400.0) << hit.out;
  EXPECT_LT(std::stod(point[1]), 750.0) << hit.out;
  EXPECT_GT(std::stod(point[3]), 800.0) << hit.out;

  // Wholly inside the hill: blocked, and B is the first point under the ground.
  const terToolResult under = terRunTool("los 380 400 950 420 400 960 --fields " + Base("hill"));
  ASSERT_EQ(under.exitCode, 0) << under.err;
  EXPECT_EQ(Lines(under.out).back(), "Line of sight: blocked");
  const terToolResult underHit = terRunTool("intersect 380 400 950 420 400 960 --json --fields " + Base("hill"));
  ASSERT_EQ(underHit.exitCode, 0) << underHit.err;
  // Both ends are under the slope, about 1019 high at x = 380 and 420, so there is no crossing to
  // report and the end B comes back with its own coordinates.
  EXPECT_NE(underHit.out.find("\"point\": [420, 400, 960]"), std::string::npos) << underHit.out;
}

}  // namespace
