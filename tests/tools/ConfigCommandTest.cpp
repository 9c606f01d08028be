// terrain config show: a configuration file as the engine reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

// Runs the tool's config command on small files and compares its exit code, standard output and
// standard error. Each test writes its bytes into a temporary directory of its own, starts the
// tool through terRunTool and examines the returned terToolResult. Write and Path resolve a name
// in the same way, so the command line points at the file just written.
class ConfigCommandTest : public ::testing::Test {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    root = terMakeTemporaryDirectory("configCommand");
    // A fatal failure here makes the framework skip the test body, which would otherwise write
    // relative to the working directory through an empty root.
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // Names are UTF-8, with slashes.
  void Write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps CR LF and LF as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before the tool starts.
    std::ofstream(root / terPath(name), std::ios::binary) << bytes;
  }
  std::string Path(const std::string& name) const {
    // u8string gives UTF-8 whatever the locale; its char8_t units are then copied into the
    // std::string that a command line needs.
    const std::u8string path = (root / terPath(name)).make_preferred().u8string();
    return std::string(path.begin(), path.end());
  }
};

TEST_F(ConfigCommandTest, ShowsSectionsAndKeysAfterIncludesAndDuplicates) {
  // The first of two equal names wins: Width=2 goes, and [map] goes with x=1 because case does not
  // count. The [Map] of more.ini goes too, with z=5, which leaves Width, Name, q and w.
  Write("main.ini", "[Map]\r\nWidth=1024\r\nName = Korea \r\nWidth=2\r\n#include \"more.ini\"\r\n[map]\r\nx=1\r\n");
  Write("more.ini", "[Extra]\r\nq=a\"b\\c\r\nw=\xC4\r\n[Map]\r\nz=5\r\n");
  // Run from elsewhere: the include is found beside the file.
  const terToolResult text = terRunTool("config show '" + Path("main.ini") + "'");
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "; " + Path("main.ini") + ": 2 sections, 4 keys\n\n[Map]\nWidth=1024\nName=Korea\n\n[Extra]\nq=a\"b\\c\nw=Ä\n");
  EXPECT_EQ(text.err, "");

  const terToolResult json = terRunTool("config show --json '" + Path("main.ini") + "'");
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, "{\"file\": \"" + terJsonText(Path("main.ini")) + "\", \"sections\": ["
                      "{\"name\": \"Map\", \"keys\": [{\"name\": \"Width\", \"value\": \"1024\"}, "
                      "{\"name\": \"Name\", \"value\": \"Korea\"}]}, "
                      "{\"name\": \"Extra\", \"keys\": [{\"name\": \"q\", \"value\": \"a\\\"b\\\\c\"}, "
                      "{\"name\": \"w\", \"value\": \"Ä\"}]}]}\n");

  const terToolResult verbose = terRunTool("config show --verbose '" + Path("main.ini") + "'");
  EXPECT_NE(verbose.err.find("[notice] Deleting duplicate key Width from .\\main.ini..."), std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("[warning] Deleting duplicate section map from .\\main.ini..."), std::string::npos);
}

TEST_F(ConfigCommandTest, NamesBeyondAsciiAreReadWithTheirIncludes) {
  std::filesystem::create_directory(root / terPath("\xC3\x8Ele"));  // "Île"
  // "Été" includes "Ä.ini", named in the file's ANSI text.
  Write("\xC3\x8Ele/\xC3\x89t\xC3\xA9.ini", "[Map]\r\nWidth=1\r\n#include \"\xC4.ini\"\r\n");
  // The file's name on disk is UTF-8, while the include line holds the single byte C4, so the
  // include is found only if that byte is converted.
  Write("\xC3\x8Ele/\xC3\x84.ini", "[Extra]\r\nq=1\r\n");
  const std::string file = Path("\xC3\x8Ele/\xC3\x89t\xC3\xA9.ini");
  const terToolResult text = terRunTool("config show '" + file + "'");
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "; " + file + ": 2 sections, 2 keys\n\n[Map]\nWidth=1\n\n[Extra]\nq=1\n");
  EXPECT_EQ(text.err, "");
}

TEST_F(ConfigCommandTest, ControlCharactersStayVisibleAndEmptyFilesShowNothing) {
  // Without a CR the line feeds end no line: the whole file reads as one header, shown with its
  // line feeds as \n, and the last bracket is added by the tool.
  Write("lf.ini", "[A]\nx=1\ny=2");
  const terToolResult text = terRunTool("config show '" + Path("lf.ini") + "'");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("[A]\\nx=1\\ny=2]\n"), std::string::npos) << text.out;
  Write("comments.ini", "; nothing but a comment\r\n");
  const terToolResult json = terRunTool("config show --json '" + Path("comments.ini") + "'");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out, "{\"file\": \"" + terJsonText(Path("comments.ini")) + "\", \"sections\": []}\n");
}

TEST_F(ConfigCommandTest, FailuresPrintOneLine) {
  Write("empty.ini", "");
  Write("noextension", "[A]\r\n");
  // Exit code 1 goes with a path that cannot be used, 2 with a wrong command line. A message that
  // ends in a line feed pins the whole line, the others only its beginning.
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"config show '" + Path("missing.ini") + "'", 1,
       "terrain: cannot read " + Path("missing.ini") + ": No such file or directory\n"},
      {"config show '" + Path("empty.ini") + "'", 1, "terrain: " + Path("empty.ini") + " is empty or cannot be read"},
      {"config show '" + Path("noextension") + "'", 1, "terrain: " + Path("noextension") + " has no extension"},
      {"config show '" + root.string() + "'", 1, "terrain: cannot read " + root.string() + ": Is a directory\n"},
      {"config", 2, "terrain: config needs a subcommand: show"},
      {"config list x", 2, "terrain: unknown config subcommand 'list'"},
      {"config show", 2, "terrain: config show needs FILE"},
      {"config show a b", 2, "terrain: unexpected argument 'b'"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
  }
  EXPECT_NE(terRunTool("config --help").out.find("--json"), std::string::npos);
}

}  // namespace
