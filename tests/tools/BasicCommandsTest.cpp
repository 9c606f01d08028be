// The terrain tool's basic commands, run as a user runs them.

#include <gtest/gtest.h>

#include <algorithm>

#include "terToolRun.h"

namespace {

// Runs the terrain tool with whole command lines through terRunTool and judges it by its exit code
// and its two output texts. The selftest command is covered first, then the wording of failures
// and the help and version answers.
TEST(BasicCommandsTest, SelftestPassesEveryCheck) {
  const terToolResult result = terRunTool("selftest");
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("selftest: all checks passed"), std::string::npos);
  EXPECT_EQ(result.out.find("FAIL"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("blocks outstanding after ExitDLL: 0"), std::string::npos);
}

TEST(BasicCommandsTest, SelftestVerbosePrintsTheModuleLog) {
  const terToolResult result = terRunTool("selftest --verbose");
  EXPECT_EQ(result.exitCode, 0);
  // The module's log lines arrive in err, apart from the selftest report, which the test above
  // looks for in out.
  EXPECT_NE(result.err.find("[info] TerrainEngine DLL Initialized..."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("[info] TerrainEngine DLL Deinitialized..."), std::string::npos);
}

TEST(BasicCommandsTest, FailuresPrintOneLineAndExitNonZero) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"no-such-command", 2, "terrain: unknown command 'no-such-command'"},
      {"selftest --module /no/such/module.so", 1, "terrain: cannot load the module"},
      {"selftest --module", 2, "terrain: option '--module' needs a value"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    // rfind from position 0 can match at the start alone, so err must begin with the message but
    // may go on after it, as with a reason or a hint.
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << c.arguments << ": " << result.err;
    // One newline in err means one line: a usage text or a second message after the first would
    // raise the count.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments;
  }
}

TEST(BasicCommandsTest, HelpAndVersionAnswer) {
  EXPECT_NE(terRunTool("--help").out.find("selftest"), std::string::npos);
  EXPECT_NE(terRunTool("selftest --help").out.find("--verbose"), std::string::npos);
  const terToolResult version = terRunTool("version --json");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("{\"version\": \"", 0), 0u) << version.out;
}

}  // namespace
