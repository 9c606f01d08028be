// terrain: the command line of the terrain engine.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolCommand.h"

namespace {

void PrintOverview() {
  std::printf(
      "usage: terrain COMMAND [options]\n"
      "\n"
      "The command line of the terrain engine: it loads the TerrainEngine module through the\n"
      "reference host and works with theaters, terrain fields and images.\n"
      "\n"
      "commands:\n");
  std::vector<toolCommand> commands = toolCommandRegistry::Instance().Commands();
  std::sort(commands.begin(), commands.end(),
            [](const toolCommand& a, const toolCommand& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const toolCommand& command : commands) std::printf("  %-14s %s\n", command.name, command.summary);
  std::printf("\n'terrain COMMAND --help' shows the options of a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    PrintOverview();
    return argc < 2 ? 2 : 0;
  }
  const toolCommand* command = toolCommandRegistry::Instance().Find(argv[1]);
  if (!command) {
    toolFail(std::string("unknown command '") + argv[1] + "' (see 'terrain --help')");
    return 2;
  }
  std::vector<std::string> words(argv + 2, argv + argc);
  if (std::find(words.begin(), words.end(), "--help") != words.end() ||
      std::find(words.begin(), words.end(), "-h") != words.end()) {
    std::printf("%s", command->usage);
    return 0;
  }
  toolArguments arguments(words, command->flags);
  if (!arguments.Problem().empty()) return toolFail(arguments.Problem());
  return command->run(arguments);
}
