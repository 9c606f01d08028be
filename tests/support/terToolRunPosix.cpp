/*
 * Runs the tool through the shell with both output streams sent to files in a new temporary
 * directory, then reads the files back and removes them.
 */
#include "terToolRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

terToolResult terRunTool(const std::string& arguments) {
  char pattern[] = "/tmp/terrain-tool-run-XXXXXX";
  const char* directory = ::mkdtemp(pattern);
  terToolResult result;
  if (!directory) return result;
  const std::string out = std::string(directory) + "/out";
  const std::string err = std::string(directory) + "/err";
  const std::string command = std::string(TERRAIN_TOOL_PATH) + " " + arguments + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  // system gives a wait status, in which the exit code is packed; a shell ended by a signal has
  // none and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  ::rmdir(directory);
  return result;
}
