#pragma once
// The commands of the `terrain` tool. Each command file registers itself with TOOL_COMMAND, so
// that adding a command touches no shared table.

#include <string>
#include <vector>

// The arguments of one command: positional words and --options (a value follows unless the
// option is a flag of the command).
class toolArguments {
 public:
  toolArguments(std::vector<std::string> words, std::vector<std::string> flags);

  bool Has(const std::string& option) const;
  // The value of --option VALUE, or the fallback.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
  const std::vector<std::string>& Positional() const { return positional_; }
  // The first problem with the words (an option missing its value), or empty.
  const std::string& Problem() const { return problem_; }

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string problem_;
};

struct toolCommand {
  const char* name;
  const char* summary;
  const char* usage;                  // the full help text of the command
  std::vector<std::string> flags;     // options that take no value
  int (*run)(const toolArguments& arguments);
};

class toolCommandRegistry {
 public:
  static toolCommandRegistry& Instance();
  void Add(const toolCommand& command) { commands_.push_back(command); }
  const toolCommand* Find(const std::string& name) const;
  const std::vector<toolCommand>& Commands() const { return commands_; }

 private:
  std::vector<toolCommand> commands_;
};

struct toolCommandRegistrar {
  explicit toolCommandRegistrar(const toolCommand& command) { toolCommandRegistry::Instance().Add(command); }
};

#define TOOL_COMMAND_CONCAT_INNER(a, b) a##b
#define TOOL_COMMAND_CONCAT(a, b) TOOL_COMMAND_CONCAT_INNER(a, b)
#define TOOL_COMMAND(...) \
  static const toolCommandRegistrar TOOL_COMMAND_CONCAT(toolCommandRegistrar_, __LINE__)(toolCommand{__VA_ARGS__})

// Reports a failure as one line on stderr ("terrain: ...") and gives the exit code 1.
int toolFail(const std::string& message);
