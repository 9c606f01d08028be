// The command line that every command shares: options it does not declare, extra words and
// flags given a value are usage errors (exit code 2, one line naming the problem, nothing done);
// --version, -V and 'help COMMAND' answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own under root, made before its body and removed after it, so
// files from one test can't satisfy or upset the checks of another.
class CommandLineTest : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    root = terMakeTemporaryDirectory("CommandLineTest");
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to build its
    // output paths from an empty root, which would place them relative to the working directory.
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    // The overload of remove_all that takes an error_code reports failure through it instead of
    // throwing, so a directory that can't be removed doesn't fail the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// The commands that 'terrain --help' lists.
std::set<std::string> ListedCommands() {
  // Reads the names from the block of the help text between the line "commands:" and the next
  // empty line; text outside that block is skipped.
  std::set<std::string> names;
  std::istringstream in(terRunTool("--help").out);
  bool inList = false;
  for (std::string line; std::getline(in, line);) {
    // The heading only switches the list on and the empty line only switches it off, so neither
    // reaches the parsing in the last branch.
    if (line == "commands:") inList = true;
    else if (line.empty()) inList = false;
    else if (inList) {
      const size_t start = line.find_first_not_of(' ');
      // A name ends at the first double space, not at the first space, so two-word commands stay
      // whole: in "  image info  TEXT" start is 2 and end is 12, which gives "image info". With no
      // double space end is npos, and substr takes the rest of the line.
      const size_t end = line.find("  ", start);
      names.insert(line.substr(start, end - start));
    }
  }
  return names;
}

// Counts line ends, so a last line without '\n' is not counted. The cast makes the signed result
// of std::count comparable with unsigned literals.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(CommandLineTest, EveryCommandRefusesMisspeltOptionsExtraWordsAndFlagsWithValues) {
  // Output paths in the table are built on this one, inside root, so that a command which wrote
  // there despite its bad arguments would show up in the check that root is still empty.
  const std::string out = (root / "out").string();
  const struct {
    std::string command;
    std::string words;       // the positional words the command needs
    std::string misspelt;    // a misspelt option, and the one it stands for
    std::string meant;
    std::string flag;        // a flag of the command
  } commands[] = {
      {"check", "Demo", "--jsno", "--json", "--json"},
      {"config show", "a.ini", "--verbsoe", "--verbose", "--json"},
      {"export", out + " --out " + out + ".tif", "--materails", "--materials", "--materials"},
      {"fly", "--theater Demo --from 0,0,100 --to 10,0,100", "--sped", "--speed", "--json"},
      {"generate", out + " --width 100 --depth 100 --cell 10", "--hieght-scale", "--height-scale", "--refine"},
      {"height", "1 2 --fields " + out, "--feilds", "--fields", "--json"},
      {"image convert", "a.tga " + out + ".tga", "--expand23", "--expand32", "--expand32"},
      {"image info", "a.tga", "--josn", "--json", "--json"},
      {"import", "dem.tif --out " + out + " --theater T", "--tiel-cells", "--tile-cells", "--force"},
      {"info", out, "--theatre", "--theater", "--json"},
      {"intersect", "1 2 3 4 5 6 --fields " + out, "--jsno", "--json", "--json"},
      {"los", "1 2 3 4 5 6 --fields " + out, "--feilds", "--fields", "--json"},
      {"make-demo", out, "--froce", "--force", "--force"},
      {"picture", out + " --out " + out + ".png", "--materails", "--materials", "--materials"},
      {"map", "--theater Demo --out " + out + ".png", "--szie", "--size", "--verbose"},
      {"query", "--batch a.csv --fields " + out, "--bacth", "--batch", "--json"},
      {"render", "--theater Demo --at 1,2,3 --look 0,0 --out " + out + ".png", "--lokk", "--look", "--verbose"},
      {"selftest", "", "--modlue", "--module", "--verbose"},
      {"theater", "Demo", "--catalog", "--catalogue", "--json"},
      {"theaters", "", "--theatres", "--theaters", "--json"},
      {"version", "", "--jsn", "--json", "--json"},
      {"viewshed", "--fields " + out + " --observer 1,2,3 --radius 5 --out " + out + ".png", "--per-cel", "--per-cell",
       "--per-cell"},
      {"water", "1 2 --fields " + out, "--modlue", "--module", "--json"},
  };
  // Collects the commands of the table for the comparison with the help text at the end.
  std::set<std::string> tested;
  for (const auto& c : commands) {
    tested.insert(c.command);
    // Ends the messages for an extra word and for a flag with a value; a misspelt option gets a
    // suggestion in its place.
    const std::string help = " (see 'terrain " + c.command + " --help')\n";
    // Each problem is added after the words the command needs, so that a missing word can't be the
    // error reported. The misspelt option is also followed by 3, and the message must still name
    // the option, not the 3.
    const struct {
      std::string arguments;
      std::string message;
    } problems[] = {
        {c.words + " " + c.misspelt + " 3",
         "terrain: unknown option '" + c.misspelt + "' (did you mean '" + c.meant + "'?)\n"},
        {c.words + " extra", "terrain: unexpected argument 'extra'" + help},
        {c.words + " " + c.flag + "=false", "terrain: option '" + c.flag + "' takes no value ('" + c.flag + "=false')" + help},
    };
    for (const auto& p : problems) {
      // image info takes any number of files: a further word is one more file.
      if (c.command == "image info" && p.arguments == c.words + " extra") continue;
      // The messages are compared whole, so a second line on stderr or a different wording fails
      // as well.
      const terToolResult result = terRunTool(c.command + " " + p.arguments);
      EXPECT_EQ(result.exitCode, 2) << c.command << " " << p.arguments;
      EXPECT_EQ(result.err, p.message) << c.command << " " << p.arguments;
      EXPECT_EQ(result.out, "") << c.command << " " << p.arguments;
    }
  }
  // Nothing was done: no file of any of the commands that write.
  EXPECT_TRUE(fs::is_empty(root));
  // Equality of the sets works both ways: it fails for a listed command without a row and for a
  // row whose command the help no longer lists. A new command therefore needs a row above.
  EXPECT_EQ(ListedCommands(), tested) << "a command is missing from the table";
}

TEST_F(CommandLineTest, OptionValuesAndPositionalWords) {
  const std::string base = (root / "t").string();
  // Makes the terrain that the successful height cases below read, hence the fatal assertion. It
  // also covers both spellings of a value option, "--width=100" and "--depth 100".
  ASSERT_EQ(terRunTool("generate " + base + " --width=100 --depth 100 --cell=10").exitCode, 0);
  const struct {
    std::string arguments;
    int exitCode;
    std::string err;
  } cases[] = {
      // A value option followed by an option has no value; an empty value is none either.
      {"info --fields --json", 2, "terrain: option '--fields' needs a value (BASE) (see 'terrain info --help')\n"},
      {"info --fields=", 2, "terrain: option '--fields' needs a value (BASE) (see 'terrain info --help')\n"},
      {"info", 2, "terrain: no terrain given (--fields BASE or --theater NAME) (see 'terrain info --help')\n"},
      {"image convert a.tga", 2, "terrain: image convert needs OUT (see 'terrain image convert --help')\n"},
      {"image convert", 2, "terrain: image convert needs IN and OUT (see 'terrain image convert --help')\n"},
      {"theaters -x", 2, "terrain: unknown option '-x' (see 'terrain theaters --help')\n"},
      {"thaeters", 2, "terrain: unknown command 'thaeters' (did you mean 'theaters'?)\n"},
      {"frobnicate", 2, "terrain: unknown command 'frobnicate' (see 'terrain --help')\n"},
      {"--frobnicate", 2, "terrain: unknown option '--frobnicate' (see 'terrain --help')\n"},
      {"image", 2, "terrain: image needs a subcommand: convert or info (see 'terrain image --help')\n"},
      {"--version extra", 2, "terrain: unexpected argument 'extra' after --version\n"},
      {"help frobnicate", 2, "terrain: unknown command 'frobnicate' (see 'terrain --help')\n"},
      // Negative numbers and "-" are words; after "--" everything is.
      {"height -5 -7 --fields " + base, 0, ""},
      {"height --fields " + base + " -- -5 7", 0, ""},
      {"height 5 7 --fields " + base + " --json --json", 0, ""},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << ": " << result.err;
    EXPECT_EQ(result.err, c.err) << c.arguments;
  }
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // output must show x as -5, which proves that the word was read as a number and not merely
  // tolerated.
  EXPECT_EQ(terRunTool("height -5 7 --fields " + base + " --json").out.rfind("{\"x\": -5, \"y\": 7, ", 0), 0u);
}

TEST_F(CommandLineTest, VersionAndHelpAnswer) {
  const terToolResult version = terRunTool("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("terrain ", 0), 0u);
  // One line end in all, so the version is a single terminated line that scripts can read as it
  // is.
  EXPECT_EQ(Lines(version.out), 1u);
  EXPECT_EQ(terRunTool("-V").out, version.out);
  EXPECT_EQ(terRunTool("version").out, version.out);

  // The three ways to ask for a command's help must give identical text, for plain commands and
  // for a two-word one. The space after the command in the expected prefix makes sure that the
  // name ends there.
  for (const std::string command : {"generate", "image info", "theaters", "check"}) {
    const terToolResult help = terRunTool("help " + command);
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("usage: terrain " + command + " ", 0), 0u) << help.out;
    EXPECT_EQ(help.out, terRunTool(command + " --help").out) << command;
    EXPECT_EQ(help.out, terRunTool(command + " -h").out) << command;
    EXPECT_NE(help.out.find("\noptions:\n"), std::string::npos) << command;
  }
  // Help wins over any problem on the same line.
  EXPECT_EQ(terRunTool("generate --hieght 3 --help").exitCode, 0);
  // "image" alone is a usage error in the test above, yet asking for its help succeeds and gives
  // the usage of both subcommands.
  const terToolResult group = terRunTool("help image");
  EXPECT_EQ(group.exitCode, 0);
  EXPECT_NE(group.out.find("usage: terrain image convert IN OUT"), std::string::npos) << group.out;
  EXPECT_NE(group.out.find("usage: terrain image info FILE"), std::string::npos) << group.out;
  EXPECT_EQ(terRunTool("image --help").out, group.out);
  EXPECT_EQ(terRunTool("help").out, terRunTool("--help").out);
  // No arguments at all counts as a usage error: the usage text goes to stderr with exit code 2,
  // while help that was asked for goes to stdout.
  const terToolResult bare = terRunTool("");
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_NE(bare.err.find("usage: terrain COMMAND"), std::string::npos);
}

}  // namespace
