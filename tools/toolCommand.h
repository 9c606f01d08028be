#pragma once
// The commands of the `terrain` tool and the one parser of their command lines.
//
// Each command declares its options and the words it takes, and registers itself with
// TOOL_COMMAND, so that adding a command touches no shared table. The parser holds every
// command to its declaration, so that all of them read their command lines alike:
//
//   --name VALUE, --name=VALUE   an option that takes a value (the next word, unless that
//                                begins with "--")
//   --name                       a flag; "--name=..." is an error
//   --help, -h                   the command's help, on every command
//   --                           every word after it is a positional word
//   -, -5, -.5                   positional words (standard input, negative numbers)
//
// Any other word that begins with "-" is an unknown option. A problem with the command line is
// a usage error (exit code 2); a failure while running exits with 1. A command's name may have
// two words ("image info"); the first word alone then names the group of its subcommands.

#include <string>
#include <vector>

struct toolOption {
  const char* name;       // without the leading dashes: "height-scale"
  const char* valueName;  // the value's placeholder in the help ("H"); null for a flag
  const char* help;       // one or more lines joined by '\n'
};
using toolOptionList = std::vector<toolOption>;
toolOptionList operator+(toolOptionList first, const toolOptionList& second);

// Option lists shared by commands, as functions: commands of other files take them while they
// register, before the globals of this file would be initialised.
// --module PATH and --verbose: every command that loads the module.
const toolOptionList& toolSessionOptions();
// --json.
const toolOptionList& toolJsonOption();

class toolArguments;

struct toolCommand {
  const char* name;                   // "generate", or "image info" for a subcommand
  const char* summary;                // one line for the list of commands
  const char* synopsis;               // what follows "terrain NAME"; one line per form, a line
                                      // that begins with a blank continues the form above
  const char* description;            // paragraphs of the help
  toolOptionList options;
  std::vector<const char*> words;     // the positional words' names, in order ("IN", "OUT"); a last
                                      // name ending in "..." ("FILE...") takes any number of words
  int requiredWords;                  // how many of them must be given
  int (*run)(const toolArguments& arguments);
};

// The words after a command's name, parsed against its declaration.
class toolArguments {
 public:
  toolArguments(const toolCommand& command, const std::vector<std::string>& words);

  // Asking for an option the command does not declare is a fault of the tool: it stops there.
  bool Has(const std::string& option) const;
  // The value of the option's last occurrence, or the fallback.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
  const std::vector<std::string>& Positional() const { return positional_; }
  bool WantsHelp() const { return help_; }
  // The first problem with the words, or empty.
  const std::string& Problem() const { return problem_; }
  const toolCommand& Command() const { return command_; }
  // Reports a problem with the command line (one line on stderr, with a pointer to the help)
  // and gives the exit code 2.
  int UsageError(const std::string& message) const;

 private:
  const toolCommand& command_;
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string problem_;
  bool help_ = false;

  const toolOption* Find(const std::string& name) const;
  void Require(const std::string& option) const;
  void Parse(const std::vector<std::string>& words);
  void ReadOption(const std::vector<std::string>& words, size_t* i);
  void CheckWords();
  void SetProblem(const std::string& problem);
};

class toolCommandRegistry {
 public:
  static toolCommandRegistry& Instance();
  void Add(const toolCommand& command) { commands_.push_back(command); }
  // The command of that full name ("image info"), or null.
  const toolCommand* Find(const std::string& name) const;
  // The subcommands of a group ("image"), in name order; empty when it is no group.
  std::vector<const toolCommand*> Group(const std::string& group) const;
  // Every command, in name order.
  std::vector<const toolCommand*> Sorted() const;
  // A known command or group name close to a misspelt one, or empty.
  std::string Suggest(const std::string& name) const;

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

// The help of a command: usage, description and options.
std::string toolCommandHelp(const toolCommand& command);
// The help of a group: its subcommands' helps, one after the other.
std::string toolGroupHelp(const std::string& group);
// The closest of the candidates to a misspelt word (at most two edits away), or empty.
std::string toolClosest(const std::string& word, const std::vector<std::string>& candidates);

// Reports a failure while running as one line on stderr ("terrain: ...") and gives exit code 1.
int toolFail(const std::string& message);
// Reports a usage error as one line on stderr and gives exit code 2.
int toolUsageFail(const std::string& message);
// A warning as one line on stderr ("terrain: warning: ..."), in every output mode but --quiet.
void toolWarn(const std::string& message);
// --quiet: no warnings, notices or progress on stderr.
void toolSetQuiet(bool quiet);
bool toolQuiet();
