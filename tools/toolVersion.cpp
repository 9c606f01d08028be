// terrain version

#include "toolVersion.h"

#include "toolCommand.h"
#include "toolJson.h"

#ifndef TERRAIN_VERSION
// Used only when the build does not define TERRAIN_VERSION; an override must keep the quotes,
// since the value is used as a string.
#define TERRAIN_VERSION "0.1.0"
#endif

std::string toolVersionLine() { return std::string("terrain ") + TERRAIN_VERSION; }

namespace {

int RunVersion(const toolArguments& arguments) {
  // JSON carries the bare "0.1.0", without the "terrain " prefix of the text line.
  if (arguments.Has("json")) toolPrintJson(toolJson::Object().Set("version", TERRAIN_VERSION));
  else std::printf("%s\n", toolVersionLine().c_str());
  return 0;
}

}  // namespace

// RunVersion is local to this source, so it is reached only through this entry.
TOOL_COMMAND("version", "print the version of the tool", "[--json]",
             "Prints the version of the terrain tool (also 'terrain --version' or 'terrain -V').",
             toolJsonOption(), {}, 0, RunVersion);
