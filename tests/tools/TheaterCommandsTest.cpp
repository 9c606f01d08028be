// terrain theaters and terrain theater, run as a user runs them on theaters made here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Builds a small installation in a fresh temporary directory for each test, so a test may add
// theaters or files to it without disturbing the others. It holds two theaters: Coast, a plain
// directory with a settings file, and Hills, which exists only inside a catalogue archive. A test
// adds what it needs, runs the tool with the directory options and compares exit code, stdout and
// stderr; a theater added here for good changes the counts and the exact stderr texts expected
// below.
class TheaterCommandsTest : public ::testing::Test {
 protected:
  fs::path root;
  std::string directories;  // the two options of every command

  void SetUp() override {
    root = terMakeTemporaryDirectory("TheaterCommandsTest");
    ASSERT_FALSE(root.empty());
    // Coast fills most of what a listing shows, and the quotes in its full name make the JSON
    // output escape them. Its seasons mix the date forms: 12/1 names a day, while 2, 3 and 11 are
    // bare months. The first season runs across the new year.
    terWriteFile(root / "theaters" / "Coast" / "Coast.INI",
                 terUtf16Text({"[Terrain]", "TerrainFullName=Côte \"Sauvage\"", "DataFile=coast.ini",
                               "Longitude=-3.5", "Latitude=47.25", "[Map]", "FilenameFormat=coast%02d.tga",
                               "Width=1024", "Height=512", "NumZoomLevels=3", "GridType=NONE", "[Season001]",
                               "StartDate=12/1", "EndDate=2", "Directory=winter", "[Season002]", "StartDate=3",
                               "EndDate=11", "Directory=summer", "EnvironmentFile=summer.ini"}));
    // Hills leaves out the data file, the weather and the seasons, so the tests can see what
    // stands in for absent settings. A fatal failure here or above keeps googletest from running
    // the test body.
    ASSERT_TRUE(terWriteZip(root / "catalogue" / "Hills.CAT",
                            {{"Hills.INI", terAnsiText({"[Terrain]", "TerrainFullName=Rolling Hills",
                                                        "LimitedNations=TRUE", "[AllowedDates]"})}}));
    // The leading blank lets the options be appended straight to a command's last word.
    directories = " " + terInstallationOptions(root);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The callers pass parts that cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(TheaterCommandsTest, TheatersListsDiskTheatersThenCatalogueFiles) {
  const terToolResult result = terRunTool("theaters" + directories);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The short name comes from the directory Coast, in capitals; the full name keeps its own case,
  // its accent and its quotes in the text output.
  const size_t coast = result.out.find("COAST  Côte \"Sauvage\"");
  const size_t hills = result.out.find("HILLS  Rolling Hills");
  ASSERT_NE(coast, std::string::npos) << result.out;
  ASSERT_NE(hills, std::string::npos) << result.out;
  // Both positions were asserted to be found, so comparing them really compares the order of the
  // two entries.
  EXPECT_LT(coast, hills);
  EXPECT_NE(result.out.find("directory       " + (root / "theaters" / "Coast").string() + "\n"), std::string::npos);
  EXPECT_NE(result.out.find("catalogue file  " + (root / "catalogue" / "Hills.CAT").string() + "\n"),
            std::string::npos);
  // Coast has no archive, yet the listing still gives the path where one would be, marked as not
  // present.
  EXPECT_NE(result.out.find("catalogue file  " + (root / "catalogue" / "Coast.CAT").string() + " (not present)"),
            std::string::npos);
  // The settings file gives no scale; the 10000 is what the tool reports without one.
  EXPECT_NE(result.out.find("map             coast%02d.tga, 1024 x 512, 3 zoom levels; grid NONE, scale 10000"),
            std::string::npos);
  EXPECT_NE(result.out.find("position        longitude -3.5, latitude 47.25"), std::string::npos);
  // A bare month starts on its first day and ends on its last: StartDate=3 gives 03/01, EndDate=11
  // gives 11/30 and EndDate=2 gives 02/28.
  EXPECT_NE(result.out.find("seasons         12/01-02/28 winter, 03/01-11/30 summer"), std::string::npos);

  const terToolResult json = terRunTool("theaters --json" + directories);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // rfind with position 0 can match only at the start, so this is a prefix test; the tests below
  // use it the same way.
  EXPECT_EQ(json.out.rfind("{\"catalogueDirectory\": ", 0), 0u) << json.out;
  EXPECT_EQ(Count(json.out, "\"shortName\": "), 2u);
  EXPECT_NE(json.out.find("\"fullName\": \"Côte \\\"Sauvage\\\"\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"gridType\": \"NONE\""), std::string::npos);
  EXPECT_NE(json.out.find("{\"start\": \"03/01\", \"end\": \"11/30\", \"directory\": \"summer\", "
                          "\"environmentFile\": \"summer.ini\""),
            std::string::npos);
}

TEST_F(TheaterCommandsTest, TheaterShowsOneRecordInFull) {
  const terToolResult result = terRunTool("theater hills" + directories);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Theater:            HILLS\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Data file:          (none)\n"), std::string::npos);
  // Nothing in Hills.INI mentions weather, so these four figures are defaults and change only if
  // the defaults do.
  EXPECT_NE(result.out.find("Weather chances:    scattered 20%, broken 20%, overcast 12%, inclement 8%\n"),
            std::string::npos);
  // The first flag comes from LimitedNations=TRUE, the second from the mere presence of
  // [AllowedDates], which has no entries.
  EXPECT_NE(result.out.find("Flags:              limited nations, allowed dates\n"), std::string::npos);
  EXPECT_NE(result.out.find("Seasons:            0\n"), std::string::npos);

  const terToolResult json = terRunTool("theater COAST --json" + directories);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"shortName\": \"COAST\"", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"dataFile\": \"coast.ini\""), std::string::npos);
  // A setting that the file leaves out is null in JSON, where the text output writes (none).
  EXPECT_NE(json.out.find("\"targetFile\": null"), std::string::npos);
  EXPECT_NE(json.out.find("\"flags\": {\"value\": 0,"), std::string::npos);
  EXPECT_EQ(Count(json.out, "\"start\": "), 2u);
}

TEST_F(TheaterCommandsTest, FailuresPrintOneLine) {
  // Exit code 2 marks a wrongly formed command line, 1 a well-formed command that fails on its
  // data. The message is compared as a prefix, so only the entry that ends in a newline fixes the
  // whole line.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"theater Nowhere" + directories, 1, "terrain: no theater named 'Nowhere' in "},
      {"theater" + directories, 2, "terrain: theater needs NAME"},
      {"theaters --theaters " + (root / "missing").string(), 1,
       "terrain: cannot use the theaters directory " + (root / "missing").string() +
           " (--theaters): No such file or directory\n"},
      {"theaters extra" + directories, 2, "terrain: unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    // Exactly one newline: neither usage text nor a second report may follow the message.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments;
  }
  EXPECT_NE(terRunTool("theaters --help").out.find("--catalogue DIR"), std::string::npos);
}

TEST_F(TheaterCommandsTest, ATheaterIsFoundByItsListedNameAndItsDirectoryNameInAnyCase) {
  // The names hold letters outside ASCII, written as UTF-8 escapes. A hex escape takes in every
  // hex digit that follows it, so a letter from a to f directly after one would become part of it.
  terWriteFile(root / "theaters" / terPath("\xC3\x8Ele \xCE\xA9mega") / terPath("\xC3\x8Ele \xCE\xA9mega.INI"),
               terUtf16Text({"[Terrain]", "TerrainFullName=Island"}));
  const terToolResult listed = terRunTool("theaters" + directories);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("\xC3\x8ELE \xCE\xA9MEGA  Island\n"), std::string::npos) << listed.out;
  // The spellings are the listed one, the directory's own, one in small letters and one mixed. The
  // last two change the case of non-ASCII letters, so folding ASCII alone would not find them. The
  // single quotes keep the blank inside one argument.
  for (const char* name : {"'\xC3\x8ELE \xCE\xA9MEGA'", "'\xC3\x8Ele \xCE\xA9mega'", "'\xC3\xAEle \xCF\x89mega'",
                           "'\xC3\xAElE \xCE\xA9MeGa'"}) {
    const terToolResult found = terRunTool(std::string("theater ") + name + directories);
    EXPECT_EQ(found.exitCode, 0) << name << ": " << found.err;
    EXPECT_NE(found.out.find("Full name:          Island\n"), std::string::npos) << name;
  }
  EXPECT_EQ(terRunTool("theater hILLS" + directories).exitCode, 0);

  // By its full name too; a name that is none gives the closest.
  for (const char* name : {"'Rolling Hills'", "'rolling HILLS'"}) {
    const terToolResult found = terRunTool(std::string("theater ") + name + directories);
    EXPECT_EQ(found.exitCode, 0) << name << ": " << found.err;
    EXPECT_NE(found.out.find("Full name:          Rolling Hills\n"), std::string::npos) << name << ": " << found.out;
  }
  // One letter is missing. The tool suggests the near match but still fails, rather than showing a
  // theater that was not asked for.
  const terToolResult misspelt = terRunTool("theater 'Rolling Hils'" + directories);
  EXPECT_EQ(misspelt.exitCode, 1);
  EXPECT_EQ(misspelt.err, "terrain: no theater named 'Rolling Hils' in " + (root / "theaters").string() +
                              " (catalogue files in " + (root / "catalogue").string() +
                              "); did you mean HILLS (Rolling Hills)?\n");
}

// The environment stands for the directory options that are not given.
TEST_F(TheaterCommandsTest, TheEnvironmentNamesTheDirectories) {
  // The change is made to the test process itself and reaches the tool runs started after it. It
  // would outlast the fixture, so both variables are emptied again before the first expectation.
  const auto set = [](const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    // The final 1 lets setenv replace a value that is already there, which the second change of
    // TERRAIN_THEATERS needs.
    setenv(name, value.c_str(), 1);
#endif
  };
  set("TERRAIN_THEATERS", (root / "theaters").string());
  set("TERRAIN_CATALOGUE", (root / "catalogue").string());
  const terToolResult listed = terRunTool("theaters");
  // The option wins over a variable that names a usable directory, and the run fails on the
  // option's path.
  const terToolResult missing = terRunTool("theaters --catalogue " + (root / "missing").string());
  set("TERRAIN_THEATERS", (root / "missing").string());
  const terToolResult wrong = terRunTool("theaters");
  // The reverse case: the variable still names the missing directory, and the option makes the run
  // succeed.
  const terToolResult option = terRunTool("theaters --theaters " + (root / "theaters").string());
  set("TERRAIN_THEATERS", "");
  set("TERRAIN_CATALOGUE", "");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("COAST  "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("HILLS  Rolling Hills"), std::string::npos) << listed.out;
  // The parentheses name where the bad path came from, here the option and in the next check the
  // variable.
  EXPECT_EQ(missing.err, "terrain: cannot use the catalogue directory " + (root / "missing").string() +
                             " (--catalogue): No such file or directory\n");
  EXPECT_EQ(wrong.err, "terrain: cannot use the theaters directory " + (root / "missing").string() +
                           " (TERRAIN_THEATERS): No such file or directory\n");
  EXPECT_EQ(option.exitCode, 0) << option.err;
  EXPECT_NE(option.out.find("HILLS  Rolling Hills"), std::string::npos) << option.out;
}

// A theater's settings file that the scan passes over is named on stderr with the reason, in
// every output mode; a directory without one is no theater and is not named.
TEST_F(TheaterCommandsTest, TheatersTheScanSkipsAreReportedWithTheReason) {
  const fs::path theaters = root / "theaters";
  // Apart from the byte-order mark the text is built like that of Hills, so the mark alone is the
  // reason for the skip.
  terWriteFile(theaters / "Bom" / "Bom.INI", "\xEF\xBB\xBF" + terAnsiText({"[Terrain]", "TerrainFullName=Bom"}));
  // Written as raw text to keep the bare LF line ends. The file is lf.ini in a directory Lf, so
  // the scan must also match the name in another case.
  terWriteFile(theaters / "Lf" / "lf.ini", "[Terrain]\nTerrainFullName=Lf\n");
  terWriteFile(theaters / "Nameless" / "NAMELESS.INI", terAnsiText({"[Terrain]", "DataFile=data.ini"}));
  fs::create_directories(theaters / "Folder" / "Folder.INI");
  // This directory has no settings file and must not appear in the expected text.
  fs::create_directories(theaters / "Textures");
  const std::string check = "' tells more)\n";
  // The warnings are expected in order of name, not in the order the directories were made above,
  // and stderr must equal this text exactly.
  const std::string expected =
      "terrain: warning: skipped the theater Bom: its settings file begins with a UTF-8 byte-order mark, which hides "
      "the first section ('terrain check " + (theaters / "Bom").string() + check +
      "terrain: warning: skipped the theater Folder: its settings file is a directory ('terrain check " +
      (theaters / "Folder").string() + check +
      "terrain: warning: skipped the theater Lf: its settings file's lines end with LF alone (the engine ends lines "
      "only at CR LF) ('terrain check " + (theaters / "Lf").string() + check +
      "terrain: warning: skipped the theater Nameless: its settings file names no TerrainFullName in [Terrain] "
      "('terrain check " + (theaters / "Nameless").string() + check;
  for (const char* json : {"", " --json"}) {
    const terToolResult result = terRunTool("theaters" + directories + json);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, expected) << json;
    // Each output mode matches only one of the two patterns, so the sum is 2 in both: Coast and
    // Hills, without the skipped ones.
    EXPECT_EQ(Count(result.out, "\"shortName\": ") + Count(result.out, "  directory "), 2u) << result.out;
  }
}

TEST_F(TheaterCommandsTest, CatalogueFilesThatAreNoArchivesAreReportedOnStderrInEveryMode) {
  terWriteFile(root / "catalogue" / "Broken.CAT", "this is not a zip archive");
  const std::string warning = "terrain: warning: " + (root / "catalogue" / "Broken.CAT").string() +
                              " is not a readable archive: Not a zip archive\n";
  for (const char* mode : {"", " --json", " --verbose"}) {
    const terToolResult result = terRunTool(std::string("theaters") + mode + directories);
    EXPECT_EQ(result.exitCode, 0) << mode;
    // Searched for rather than compared whole, which leaves room for further lines under
    // --verbose; the JSON run below requires the warning to be all of stderr.
    EXPECT_NE(result.err.find(warning), std::string::npos) << mode << ": " << result.err;
    EXPECT_EQ(result.out.find("Broken"), std::string::npos) << mode;
  }
  const terToolResult json = terRunTool("theaters --json" + directories);
  EXPECT_EQ(json.err, warning);
  EXPECT_EQ(json.out.rfind("{\"catalogueDirectory\": ", 0), 0u);
}

// An installation without theaters is a valid answer: exit code 0 and a sentence on stdout, or an
// empty array in JSON.
TEST_F(TheaterCommandsTest, NoTheatersIsNoFailure) {
  fs::create_directories(root / "empty");
  // The same empty directory serves as both, in place of the fixture's own options.
  const std::string empty = (root / "empty").string();
  const terToolResult result = terRunTool("theaters --catalogue " + empty + " --theaters " + empty);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("No theaters in ", 0), 0u) << result.out;
  const std::string json = terRunTool("theaters --json --catalogue " + empty + " --theaters " + empty).out;
  EXPECT_TRUE(json.ends_with(", \"theaters\": []}\n")) << json;
}

}  // namespace
