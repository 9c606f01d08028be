// terrain version

#include <cstdio>

#include "toolCommand.h"

#ifndef TERRAIN_VERSION
#define TERRAIN_VERSION "0.1.0"
#endif

namespace {

int RunVersion(const toolArguments& arguments) {
  if (arguments.Has("json")) {
    std::printf("{\"version\": \"%s\"}\n", TERRAIN_VERSION);
  } else {
    std::printf("terrain %s\n", TERRAIN_VERSION);
  }
  return 0;
}

}  // namespace

TOOL_COMMAND("version", "print the version of the tool",
             "usage: terrain version [--json]\n\nPrints the version of the terrain tool.\n", {"json"}, RunVersion);
