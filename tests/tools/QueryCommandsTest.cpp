// terrain los, intersect, water and query --batch over the demo theater, run as a user runs
// them: the single commands and the batch give the same answers, in CSV and in JSON lines, and
// a batch reports its bad lines by number and goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

class QueryCommandsTest : public ::testing::Test {
 protected:
  static fs::path root;

  static void SetUpTestSuite() {
    root = terMakeTemporaryDirectory("QueryCommandsTest");
    ASSERT_FALSE(root.empty());
    const terToolResult made = terMakeDemo(root / "demo");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static std::string Theater() {
    return " --theater Demo " + terInstallationOptions(root / "demo");
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string Batch(const std::string& name, const std::string& text) {
    const fs::path path = root / name;
    std::ofstream(path) << text;
    return path.string();
  }
};

// The static member is not inline, so it needs this one definition outside the class.
fs::path QueryCommandsTest::root;

TEST_F(QueryCommandsTest, TheSingleCommandsAnswer) {
  const terToolResult los = terRunTool("los 5000 5000 3000 6000 6000 3000" + Theater());
  ASSERT_EQ(los.exitCode, 0) << los.err;
  EXPECT_EQ(Lines(los.out).back(), "Line of sight: clear");
  const terToolResult blocked = terRunTool("los 5000 5000 3000 6000 6000 -10 --json --date 07/15" + Theater());
  ASSERT_EQ(blocked.exitCode, 0) << blocked.err;
  EXPECT_EQ(blocked.out, "{\"a\": [5000, 5000, 3000], \"b\": [6000, 6000, -10], \"inside\": true, \"season\": "
                         "{\"date\": \"07/15\", \"season\": \"summer\", \"start\": \"06/01\", \"end\": \"08/31\"}, "
                         "\"clear\": false}\n");
  // The date picks the season, and the output says which.
  const struct {
    std::string command;
    std::string line;
  } dated[] = {
      {"los 5000 5000 3000 6000 6000 3000 --date 12/25", "Date:          12/25, season winter (12/01-02/28)"},
      {"height 10 10 --date 3/1", "Date:            03/01, season spring (03/01-05/31)"},
      {"info --date 11/30", "Date:          11/30, season autumn (09/01-11/30)"},
      {"intersect 5000 5000 3000 6000 6000 3000 --date 07/15", "Date:    07/15, season summer (06/01-08/31)"},
      {"water 80 80 --date 4/2", "Date:  04/02, season spring (03/01-05/31)"},
  };
  for (const auto& d : dated) {
    const terToolResult result = terRunTool(d.command + Theater());
    EXPECT_EQ(result.exitCode, 0) << d.command << ": " << result.err;
    EXPECT_NE(result.out.find(d.line + "\n"), std::string::npos) << d.command << ": " << result.out;
  }
  // A batch's standard output holds only answers: the date is said once on stderr, unless --quiet.
  const std::string points = Batch("dated.csv", "5000,5000\n6000,6000\n");
  const std::string queries = Batch("dated-queries.csv", "water,80,80\nheight,5000,5000\n");
  for (const std::string& batch : {"height --batch " + points, "query --batch " + queries, "query --json --batch " + queries}) {
    const terToolResult result = terRunTool(batch + " --date 12/25" + Theater());
    EXPECT_EQ(result.exitCode, 0) << batch << ": " << result.err;
    EXPECT_EQ(result.err, "terrain: date 12/25, season winter (12/01-02/28)\n") << batch;
    const terToolResult quiet = terRunTool(batch + " --date 12/25 --quiet" + Theater());
    EXPECT_EQ(quiet.err, "") << batch;
    EXPECT_EQ(quiet.out, result.out) << batch;
  }
  for (const char* bad : {"13/01", "02/30", "7", "07-15", "June 1"}) {
    const terToolResult result = terRunTool(std::string("los 1 1 1 2 2 2 --date '") + bad + "'" + Theater());
    EXPECT_EQ(result.exitCode, 2) << bad;
    EXPECT_EQ(result.err.rfind("terrain: --date takes a day of this year as MM/DD: ", 0), 0u) << bad << ": " << result.err;
  }

  const terToolResult none = terRunTool("intersect 5000 5000 3000 6000 6000 3000" + Theater());
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(Lines(none.out).back(), "Contact: none");
  const terToolResult hit = terRunTool("intersect 5000 5000 3000 6000 6000 -10" + Theater());
  ASSERT_EQ(hit.exitCode, 0) << hit.err;
  EXPECT_EQ(Lines(hit.out).back().rfind("Contact: (", 0), 0u) << hit.out;
  // From outside: where the segment, followed from B, enters the terrain's column.
  const terToolResult outside = terRunTool("intersect 10 50 100 -10 50 100 --json --date 07/15" + Theater());
  ASSERT_EQ(outside.exitCode, 0) << outside.err;
  EXPECT_EQ(outside.out,
            "{\"a\": [10, 50, 100], \"b\": [-10, 50, 100], \"inside\": false, \"season\": {\"date\": \"07/15\", "
            "\"season\": \"summer\", \"start\": \"06/01\", \"end\": \"08/31\"}, \"result\": 0, \"noContact\": 0, "
            "\"contact\": false, \"point\": [0, 50, 100]}\n");

  // Heights far beyond any field: the segment from 10^20 down to under the ground meets it.
  const terToolResult high = terRunTool("los 5000 5000 1e20 5000 5000 700" + Theater());
  ASSERT_EQ(high.exitCode, 0) << high.err;
  EXPECT_EQ(Lines(high.out).back(), "Line of sight: blocked");
  const terToolResult highHit = terRunTool("intersect 5000 5000 1e20 5000 5000 -1e20 --json" + Theater());
  ASSERT_EQ(highHit.exitCode, 0) << highHit.err;
  std::smatch point;
  ASSERT_TRUE(std::regex_search(highHit.out, point, std::regex("\"point\": \\[5000, 5000, ([-0-9.e+]+)\\]")))
      << highHit.out;
  EXPECT_GT(std::stod(point[1]), 700.0) << highHit.out;  // on the ground there, 735 m up
  EXPECT_LT(std::stod(point[1]), 800.0) << highHit.out;

  const terToolResult water = terRunTool("water -1 5 --json --date 07/15" + Theater());
  ASSERT_EQ(water.exitCode, 0) << water.err;
  EXPECT_EQ(water.out, "{\"x\": -1, \"y\": 5, \"inside\": false, \"season\": {\"date\": \"07/15\", \"season\": "
                       "\"summer\", \"start\": \"06/01\", \"end\": \"08/31\"}, \"water\": false, \"value\": \"0x00000000\"}\n");
  // Not numbers, or not enough: usage errors.
  EXPECT_EQ(terRunTool("los 1 2 3 4 5" + Theater()).exitCode, 2);
  EXPECT_EQ(terRunTool("water 1 nan" + Theater()).exitCode, 2);
}

TEST_F(QueryCommandsTest, TheBatchAnswersAsTheSingleCommandsAndReportsBadLines) {
  // Water on the demo's sea and not on its hills.
  std::string queries = "# every kind\nheight,5000,5000\ndetailed, 5000 , 5000\nnormal,5000,5000\n";
  queries += "los,5000,5000,3000,6000,6000,-10\nintersect,5000,5000,3000,6000,6000,-10\n";
  for (int i = 0; i < 20; ++i) queries += "water," + std::to_string(80 + 500 * i) + "," + std::to_string(80 + 500 * i) + "\n";
  queries += "\nlos,1,2,3\nfly,1,2\nheight,1,x\nheight,1,2,3\n";
  const std::string path = Batch("queries.csv", queries);
  const terToolResult csv = terRunTool("query --batch " + path + " --quiet" + Theater());
  EXPECT_EQ(csv.exitCode, 1);
  const std::vector<std::string> lines = Lines(csv.out);
  ASSERT_EQ(lines.size(), 25u) << csv.out;
  EXPECT_EQ(lines[0].rfind("height,5000,5000,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("detailed,5000,5000,", 0), 0u);
  EXPECT_EQ(lines[3], "los,5000,5000,3000,6000,6000,-10,0");
  EXPECT_EQ(lines[4].rfind("intersect,5000,5000,3000,6000,6000,-10,0,0,", 0), 0u);
  // No contact high above the ground: no point.
  const terToolResult above = terRunTool("query --batch " + Batch("above.csv", "intersect,5000,5000,3000,6000,6000,3000\n") +
                                         Theater());
  EXPECT_EQ(above.out, "intersect,5000,5000,3000,6000,6000,3000,1,1,,,\n") << above.err;
  int water = 0;
  for (size_t i = 5; i < 25; ++i) {
    const std::string answer = lines[i].substr(lines[i].rfind(',', lines[i].rfind(',') - 1) + 1);
    EXPECT_TRUE(answer == "0,0x00000000" || (answer.rfind("1,0x", 0) == 0 && answer != "1,0x00000000")) << lines[i];
    water += answer[0] == '1';
  }
  EXPECT_GT(water, 0);
  EXPECT_LT(water, 20);
  // Each bad line by its number, then the count.
  const std::vector<std::string> errors = Lines(csv.err);
  ASSERT_EQ(errors.size(), 5u) << csv.err;
  EXPECT_EQ(errors[0], "terrain: " + path + ":28: expected los and 6 numbers, found \"los,1,2,3\"; skipped");
  EXPECT_EQ(errors[1].rfind("terrain: " + path + ":29: expected a query", 0), 0u);
  EXPECT_EQ(errors[2], "terrain: " + path + ":30: not a finite number: \"x\", found \"height,1,x\"; skipped");
  EXPECT_EQ(errors[3].rfind("terrain: " + path + ":31: expected height and 2 numbers", 0), 0u);
  EXPECT_EQ(errors[4], "terrain: 4 lines of " + path + " skipped");

  // The single commands agree with the batch.
  const terToolResult los = terRunTool("los 5000 5000 3000 6000 6000 -10" + Theater());
  EXPECT_EQ(Lines(los.out).back(), "Line of sight: blocked");
  const terToolResult hit = terRunTool("intersect 5000 5000 3000 6000 6000 -10 --json" + Theater());
  const std::string point = lines[4].substr(std::string("intersect,5000,5000,3000,6000,6000,-10,0,0,").size());
  std::string jsonPoint;
  for (char c : point) jsonPoint += c == ',' ? std::string(", ") : std::string(1, c);
  EXPECT_NE(hit.out.find("\"point\": [" + jsonPoint + "]"), std::string::npos) << hit.out << point;

  // JSON lines carry the input's line numbers.
  const terToolResult json = terRunTool("query --batch " + path + " --json" + Theater());
  EXPECT_EQ(json.exitCode, 1);
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_EQ(objects.size(), 25u);
  EXPECT_EQ(objects[0].rfind("{\"line\": 2, \"query\": \"height\", \"x\": 5000, \"y\": 5000, \"inside\": true, \"height\": ", 0), 0u);
  EXPECT_EQ(objects[3], "{\"line\": 5, \"query\": \"los\", \"a\": [5000, 5000, 3000], \"b\": [6000, 6000, -10], \"inside\": true, \"clear\": false}");
  EXPECT_EQ(objects[4].rfind("{\"line\": 6, \"query\": \"intersect\", \"a\": [5000, 5000, 3000], \"b\": [6000, 6000, -10], "
                             "\"inside\": true, \"result\": 0, \"noContact\": 0, \"contact\": true, \"point\": [" +
                                 jsonPoint + "]}", 0), 0u);
}

// The demo's outer ring of tiles is open sea: water at every point, wherever the point falls
// in the tile's water image and however the tile is turned.
TEST_F(QueryCommandsTest, TheOpenSeaIsWaterEverywhere) {
  const int extent = 10240, tile = 160;
  std::string queries;
  for (int i = 0; i < extent / tile; ++i) {
    const int along = tile * i + 5 + (i * 37) % (tile - 10), inward = 5 + (i * 23) % (tile - 10);
    for (const auto& [x, y] : {std::pair{along, inward}, {extent - inward, along}, {extent - along, extent - inward},
                               {inward, extent - along}})
      queries += "water," + std::to_string(x) + "," + std::to_string(y) + "\n";
  }
  const terToolResult answers = terRunTool("query --batch " + Batch("sea.csv", queries) + Theater());
  ASSERT_EQ(answers.exitCode, 0) << answers.err;
  const std::vector<std::string> lines = Lines(answers.out);
  ASSERT_EQ(lines.size(), 4u * extent / tile);
  for (const std::string& line : lines) EXPECT_EQ(line.substr(line.rfind(',', line.rfind(',') - 1)), ",1,0xFF000000") << line;
}

// An answer has one shape whichever command gives it: the water test as a boolean and the
// engine's value in hex, the line of sight as a boolean, the contact of an intersection with its
// point or null, and whether the place lies inside the terrain.
TEST_F(QueryCommandsTest, EachAnswerHasOneJsonShapeAcrossCommands) {
  const struct {
    std::string single;  // the command's arguments
    std::string query;   // the same as a batch line
    std::string members;  // the answer's members, in both
    bool inside;
  } cases[] = {
      {"water 80 80", "water,80,80", ", \"water\": true, \"value\": \"0x", true},
      {"water 5000 5000", "water,5000,5000", ", \"water\": false, \"value\": \"0x00000000\"}", true},
      {"water -1 5", "water,-1,5", ", \"water\": false, \"value\": \"0x00000000\"}", false},
      {"los 2000 2000 3000 8000 8000 3000", "los,2000,2000,3000,8000,8000,3000", ", \"clear\": true}", true},
      {"los 5000 5000 3000 6000 6000 -10", "los,5000,5000,3000,6000,6000,-10", ", \"clear\": false}", true},
      {"intersect 5000 5000 3000 6000 6000 3000", "intersect,5000,5000,3000,6000,6000,3000",
       ", \"result\": 1, \"noContact\": 1, \"contact\": false, \"point\": null}", true},
      {"intersect 5000 5000 3000 6000 6000 -10", "intersect,5000,5000,3000,6000,6000,-10",
       ", \"result\": 0, \"noContact\": 0, \"contact\": true, \"point\": [", true},
      {"intersect 10 50 100 -10 50 100", "intersect,10,50,100,-10,50,100",
       ", \"result\": 0, \"noContact\": 0, \"contact\": false, \"point\": [0, 50, 100]}", false},
  };
  for (const auto& c : cases) {
    const terToolResult single = terRunTool(c.single + " --json" + Theater());
    const terToolResult batch = terRunTool("query --json --batch " + Batch("shape.csv", c.query + "\n") + Theater());
    ASSERT_EQ(single.exitCode, 0) << single.err;
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    const size_t inSingle = single.out.find(c.members), inBatch = batch.out.find(c.members);
    ASSERT_NE(inSingle, std::string::npos) << c.single << ": " << single.out;
    ASSERT_NE(inBatch, std::string::npos) << c.query << ": " << batch.out;
    EXPECT_EQ(single.out.substr(inSingle), batch.out.substr(inBatch)) << c.single;
    const std::string inside = std::string("\"inside\": ") + (c.inside ? "true" : "false");
    EXPECT_NE(single.out.find(inside), std::string::npos) << c.single << ": " << single.out;
    EXPECT_NE(batch.out.find(inside), std::string::npos) << c.query << ": " << batch.out;
  }
  // height shows the detailed height that query's "detailed" gives.
  const terToolResult height = terRunTool("height 5000 5000 --json" + Theater());
  const terToolResult detailed = terRunTool("query --batch " + Batch("detailed.csv", "detailed,5000,5000\n") + Theater());
  ASSERT_EQ(detailed.out.rfind("detailed,5000,5000,", 0), 0u) << detailed.out;
  const std::string value = detailed.out.substr(std::string("detailed,5000,5000,").size(),
                                                detailed.out.size() - std::string("detailed,5000,5000,").size() - 1);
  EXPECT_NE(height.out.find("\"detailedHeight\": " + value + ","), std::string::npos) << height.out << value;
}

// Queries separated by blanks or tabs, after a byte-order mark or below a header line, answer as
// the comma form does.
TEST_F(QueryCommandsTest, TheBatchReadsEveryAcceptedForm) {
  const std::string commas = "detailed,5000,5000\nlos,2000,2000,3000,8000,8000,3000\n";
  const terToolResult expected = terRunTool("query --batch " + Batch("commas.csv", commas) + Theater());
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const struct {
    const char* form;
    std::string text;
    std::string err;  // after the path
  } cases[] = {
      {"blanks and tabs", "detailed 5000 5000\nlos\t2000 2000  3000\t8000 8000 3000\n", ""},
      {"a byte-order mark", "\xEF\xBB\xBF" + commas, ""},
      {"a header", "query,x,y\n" + commas, ":1: a header line (\"query,x,y\"); skipped\n"},
  };
  for (const auto& c : cases) {
    const std::string path = Batch("form.csv", c.text);
    const terToolResult result = terRunTool("query --batch " + path + " --date 07/15" + Theater());
    EXPECT_EQ(result.exitCode, 0) << c.form << ": " << result.err;
    EXPECT_EQ(result.out, expected.out) << c.form;
    EXPECT_EQ(result.err, "terrain: date 07/15, season summer (06/01-08/31)\n" + (c.err.empty() ? "" : "terrain: " + path + c.err))
        << c.form;
  }
}

TEST_F(QueryCommandsTest, BatchesWriteTheSameOutputOnAnyNumberOfThreads) {
  // A header, comments and bad lines among 12 000 lines, so that the chunks and each thread's run
  // of lines hold some of each.
  std::string queries = "query,x,y\n", points = "x,y\n";
  const char* const kinds[] = {"height,%d,%d", "detailed,%d,%d", "normal,%d,%d", "water,%d,%d",
                               "los,%d,%d,900,5100,5200,20", "intersect,%d,%d,900,5100,5200,20"};
  for (int k = 0; k < 12000; ++k) {
    char line[96];
    const int x = 37 * k % 10240, y = 91 * k % 10240;
    std::snprintf(line, sizeof(line), kinds[k % 6], x, y);
    queries += k % 1999 == 7 ? "height,1,x\n" : k % 2500 == 3 ? "# a comment\n" : std::string(line) + "\n";
    points += k % 1999 == 7 ? "1;2\n" : std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  const std::string queryPath = Batch("threads-queries.csv", queries), pointPath = Batch("threads-points.csv", points);
  for (const std::string& command : {"query --batch " + queryPath, "query --json --batch " + queryPath,
                                     "height --batch " + pointPath}) {
    const terToolResult one = terRunTool(command + " --threads 1" + Theater());
    EXPECT_EQ(one.exitCode, 1) << command;
    EXPECT_EQ(Lines(one.err).size(), 9u) << one.err;  // the date, the header's notice, 6 bad lines, the count
    // 1024, the most the option takes, is more threads than a 32-bit process can start: the batch
    // runs on those it gets.
    for (const char* threads : {" --threads 3", " --threads 16", "", " --threads 1024"}) {
      const terToolResult many = terRunTool(command + threads + Theater());
      EXPECT_EQ(many.exitCode, one.exitCode) << command << threads;
      EXPECT_TRUE(many.out == one.out) << command << threads;
      EXPECT_EQ(many.err, one.err) << command << threads;
    }
  }
  // A line of 1 MiB ends the batch at its own number, after the answers before it, a comment
  // too; one byte shorter, it is a skipped line like any other (binary files: no carriage
  // returns added).
  const std::string before = "height,5000,5000\n# a comment\n\nheight,5010,5010\n";
  const std::string tooLong = (root / "too-long.csv").string(), longest = (root / "longest.csv").string();
  const std::string tooLongComment = (root / "too-long-comment.csv").string();
  std::ofstream(tooLong, std::ios::binary) << before << std::string(1 << 20, '1') << "\nheight,1,1\n";
  std::ofstream(tooLongComment, std::ios::binary) << before << "#" << std::string(1 << 20, '1') << "\nheight,1,1\n";
  std::ofstream(longest, std::ios::binary) << before << std::string((1 << 20) - 1, '1') << "\nheight,1,1\n";
  for (const char* threads : {" --threads 1", " --threads 3"}) {
    for (const std::string& path : {tooLong, tooLongComment}) {
      const terToolResult ended = terRunTool("query --batch " + path + threads + Theater());
      EXPECT_EQ(ended.exitCode, 1) << path << threads;
      EXPECT_EQ(Lines(ended.out).size(), 2u) << path << threads;
      EXPECT_EQ(Lines(ended.err).back(), "terrain: " + path + ":5: line too long") << path << threads;
    }
    const terToolResult skipped = terRunTool("query --batch " + longest + threads + Theater());
    EXPECT_EQ(skipped.exitCode, 1) << threads;
    EXPECT_EQ(Lines(skipped.out).size(), 3u) << threads;
    EXPECT_EQ(Lines(skipped.err).back(), "terrain: 1 line of " + longest + " skipped") << threads;
  }
  for (const char* threads : {"0", "1025", "2.5", "x"})
    EXPECT_EQ(terRunTool("query --batch " + queryPath + " --threads " + threads + Theater()).exitCode, 2) << threads;
}

TEST_F(QueryCommandsTest, ABatchLongerThanTheBlocksReadAheadKeepsItsOrder) {
  // About 3 MiB of points: more blocks than two threads hold read ahead, so the queue of pieces
  // is refilled while answers are written, with a bad line now and then to keep the numbering
  // honest: the reports and the JSON answers give the lines' numbers in the whole input.
  std::string points, queries;
  for (int k = 0; k < 240000; ++k) {
    const std::string x = std::to_string(43 * k % 10240), y = std::to_string(71 * k % 10240);
    points += k % 49999 == 11 ? "1;2\n" : x + "\t" + y + "\n";
    queries += k % 49999 == 11 ? "height,1;2\n" : "height," + x + "," + y + "\n";
  }
  const std::string pointPath = Batch("long-points.csv", points), queryPath = Batch("long-queries.csv", queries);
  for (const std::string& command : {"height --batch " + pointPath, "query --json --batch " + queryPath}) {
    const terToolResult one = terRunTool(command + " --threads 1" + Theater());
    ASSERT_EQ(one.exitCode, 1) << one.err;
    const std::vector<std::string> answers = Lines(one.out);
    EXPECT_EQ(answers.size(), 239995u) << command;
    EXPECT_NE(one.err.find(".csv:200008: "), std::string::npos) << one.err;
    if (command.find("--json") != std::string::npos) {
      EXPECT_EQ(answers.back().rfind("{\"line\": 240000,", 0), 0u) << answers.back();
    }
    const terToolResult two = terRunTool(command + " --threads 2" + Theater());
    EXPECT_EQ(two.exitCode, one.exitCode) << command;
    EXPECT_TRUE(two.out == one.out) << command;
    EXPECT_EQ(two.err, one.err) << command;
  }
}

TEST_F(QueryCommandsTest, TheBatchReadsStandardInputAndNeedsAFile) {
  const std::string path = Batch("one.csv", "detailed,-1,5\nwater,-1,5\n");
  const terToolResult piped = terRunTool("query --batch -" + Theater() + " < " + path);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, "detailed,-1,5,0\nwater,-1,5,0,0x00000000\n");
  EXPECT_EQ(terRunTool("query" + Theater()).exitCode, 2);
  EXPECT_EQ(terRunTool("query --batch " + (root / "missing.csv").string() + Theater()).exitCode, 1);
}

}  // namespace
