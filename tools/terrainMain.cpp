// terrain: the command line of the terrain engine.

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

#include "toolCommand.h"
#include "toolText.h"
#include "toolVersion.h"

namespace {

// The words after the program's name, in UTF-8. On Windows they are taken from the wide command
// line: the narrow arguments are in the ANSI code page, which cannot hold every name.
std::vector<std::string> Words(int argc, char** argv) {
#if defined(_WIN32)
  int count = 0;
  // A null result falls through to the narrow arguments below.
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.push_back(toolUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    // CommandLineToArgvW returns one block for the array and its strings, released with LocalFree
    // once the words are copied.
    LocalFree(wide);
    return words;
  }
#endif
  return std::vector<std::string>(argv + 1, argv + argc);
}

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// empty.
void PrintOverview(std::FILE* out) {
  std::fprintf(out,
               "usage: terrain COMMAND [options]\n"
               "       terrain help COMMAND\n"
               "       terrain --version\n"
               "\n"
               "The command line of the terrain engine: it loads the TerrainEngine module through the\n"
               "reference host and works with theaters, terrain fields and images.\n"
               "\n"
               "commands:\n");
  for (const toolCommand* command : toolCommandRegistry::Instance().Sorted())
    std::fprintf(out, "  %-15s %s\n", command->name, command->summary);
  std::fprintf(out,
               "\n'terrain COMMAND --help' or 'terrain help COMMAND' shows the options of a command.\n"
               "Exit codes: 0 success, 1 the work failed, 2 the command line is wrong.\n");
}

std::string UnknownCommand(const std::string& name) {
  const std::string closest = toolCommandRegistry::Instance().Suggest(name);
  return "unknown command '" + name + "'" +
         (closest.empty() ? " (see 'terrain --help')" : " (did you mean '" + closest + "'?)");
}

// The command that the first words name, and how many words its name took; null after
// reporting when they name none. A group name alone is a usage error unless help is asked for.
const toolCommand* Resolve(const std::vector<std::string>& words, size_t* used, int* exitCode, bool forHelp) {
  // Needs at least one word. The two-word name is tried first, so a subcommand wins over a command
  // named by the first word alone. `used` is set only when a command is returned and `exitCode`
  // only when null is, so callers must test the pointer before reading either.
  const toolCommandRegistry& registry = toolCommandRegistry::Instance();
  const std::string& first = words[0];
  if (words.size() > 1) {
    if (const toolCommand* command = registry.Find(first + " " + words[1])) {
      *used = 2;
      return command;
    }
  }
  if (const toolCommand* command = registry.Find(first)) {
    *used = 1;
    return command;
  }
  // Reached when neither name matched: the first word is then a group's name or unknown.
  const std::vector<const toolCommand*> group = registry.Group(first);
  if (group.empty()) {
    *exitCode = toolUsageFail(UnknownCommand(first));
    return nullptr;
  }
  const bool help = words.size() > 1 && (words[1] == "--help" || words[1] == "-h");
  if (forHelp || help) {
    std::printf("%s", toolGroupHelp(first).c_str());
    *exitCode = 0;
    return nullptr;
  }
  std::string names;
  // Joins the subcommands as "a, b or c", cutting the group's name and the blank after it from
  // each full name.
  for (size_t i = 0; i < group.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == group.size() ? " or " : ", ") +
             std::string(group[i]->name).substr(first.size() + 1);
  // An option in the subcommand's place counts as a missing subcommand, not as an unknown one.
  if (words.size() < 2 || (!words[1].empty() && words[1][0] == '-'))
    *exitCode = toolUsageFail(first + " needs a subcommand: " + names + " (see 'terrain " + first + " --help')");
  else
    *exitCode = toolUsageFail("unknown " + first + " subcommand '" + words[1] + "' (" + first + " has " + names + ")");
  return nullptr;
}

// terrain help [COMMAND [SUBCOMMAND]]
int RunHelp(const std::vector<std::string>& words) {
  if (words.empty()) {
    PrintOverview(stdout);
    return 0;
  }
  size_t used = 0;
  int exitCode = 0;
  const toolCommand* command = Resolve(words, &used, &exitCode, true);
  if (!command) return exitCode;
  // Words left over after the command's name are an error, so 'help' with a valid command and one
  // word more prints no help.
  if (words.size() > used) return toolUsageFail("unexpected argument '" + words[used] + "' (see 'terrain --help')");
  std::printf("%s", toolCommandHelp(*command).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything before the command is looked up depends on the first word alone: the program's own
  // options and 'help' are handled here, and any other word starting with '-' is refused, so it
  // never reaches Resolve.
  const std::vector<std::string> words = Words(argc, argv);
  if (words.empty()) {
    PrintOverview(stderr);
    return 2;
  }
  const std::string& first = words[0];
  if (first == "--help" || first == "-h") {
    PrintOverview(stdout);
    return 0;
  }
  if (first == "--version" || first == "-V") {
    if (words.size() > 1) return toolUsageFail("unexpected argument '" + words[1] + "' after " + first);
    std::printf("%s\n", toolVersionLine().c_str());
    return 0;
  }
  if (first == "help") return RunHelp(std::vector<std::string>(words.begin() + 1, words.end()));
  if (!first.empty() && first[0] == '-') return toolUsageFail("unknown option '" + first + "' (see 'terrain --help')");

  size_t used = 0;
  int exitCode = 0;
  const toolCommand* command = Resolve(words, &used, &exitCode, false);
  if (!command) return exitCode;
  // The arguments start after the words the name took: for a two-word command `used` is 2, so
  // parsing begins at the third word.
  const toolArguments arguments(*command, std::vector<std::string>(words.begin() + static_cast<long>(used), words.end()));
  // Help is tested before the parsing problem, so a request for it is answered even when other
  // arguments are wrong.
  if (arguments.WantsHelp()) {
    std::printf("%s", toolCommandHelp(*command).c_str());
    return 0;
  }
  if (!arguments.Problem().empty()) return arguments.UsageError(arguments.Problem());
  // The quiet flag is read only for a command that declares such an option, and is set before the
  // command runs so that its messages follow it.
  for (const toolOption& option : command->options)
    if (std::string(option.name) == "quiet") toolSetQuiet(arguments.Has("quiet"));
  // The command's return value becomes the process's exit code.
  return command->run(arguments);
}
