/*
 * Parses a command's words against its declaration, finds commands in a registry, and builds help,
 * spelling suggestions and error reports. Parsing sorts words into positional ones and options and
 * keeps the first problem it meets instead of printing it. The declared option list serves
 * parsing, suggestions and help alike, and asking for an option outside it aborts. Reports go to
 * stderr and return the exit code, so that a command can return the call itself.
 */
#include "toolCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The first list is a copy, so joining onto a shared static list leaves that list unchanged. The
// order is kept, and the help shows it.
toolOptionList operator+(toolOptionList first, const toolOptionList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The list is built on the first call, so code that runs during static initialisation in another
// file gets it complete.
const toolOptionList& toolSessionOptions() {
  static const toolOptionList options = {
      {"module", "PATH", "the TerrainEngine module to load (default: the one beside terrain)"},
      {"verbose", nullptr, "print the module's log messages on stderr"},
      {"quiet", nullptr, "print no warnings, notices or progress on stderr (failures still are)"},
  };
  return options;
}

const toolOptionList& toolJsonOption() {
  static const toolOptionList options = {
      {"json", nullptr, "print the result as one JSON object"},
  };
  return options;
}

// --- Parsing -----------------------------------------------------------------------------------

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "-5", "-.5": numbers, not options.
bool IsNegativeNumber(const std::string& word) {
  // Only the first character after the minus is looked at: "-.x" also passes and is left for the
  // command to refuse, while "-inf" is an unknown option.
  return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

// "A", "A and B", "A, B and C".
std::string JoinNames(const std::vector<const char*>& names, size_t from) {
  // With the names A, B and C and from = 1 the text is "B and C".
  std::string text;
  for (size_t i = from; i < names.size(); ++i)
    text += std::string(i == from ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

}  // namespace

toolArguments::toolArguments(const toolCommand& command, const std::vector<std::string>& words) : command_(command) {
  Parse(words);
}

void toolArguments::Parse(const std::vector<std::string>& words) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Tested first, so that after "--" even a word like "--json" is positional. A lone "-" is
    // positional too, since it names standard input.
    if (optionsEnded || word == "-" || IsNegativeNumber(word) || word.empty() || word[0] != '-') {
      positional_.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      help_ = true;
    } else if (StartsWith(word, "--")) {
      // May move i on past a value given as the next word.
      ReadOption(words, &i);
    } else {
      SetProblem("unknown option '" + word + "'");
    }
  }
  // Comes last: as the first problem is kept, a bad option is reported rather than the missing
  // word it may have caused.
  CheckWords();
}

void toolArguments::ReadOption(const std::vector<std::string>& words, size_t* i) {
  const std::string& word = words[*i];
  const size_t equals = word.find('=');
  // For "--catalogue=DIR" the '=' is at 11, so the name is the 9 characters after the dashes.
  const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const toolOption* option = Find(name);
  if (!option) {
    // Parse handles --help itself and no command declares it, so it is added here to be suggested.
    std::vector<std::string> names = {"help"};
    for (const toolOption& declared : command_.options) names.push_back(declared.name);
    const std::string closest = toolClosest(name, names);
    SetProblem("unknown option '--" + name + "'" + (closest.empty() ? "" : " (did you mean '--" + closest + "'?)"));
    return;
  }
  // An option without a value name is a flag: it is stored with an empty value, which is enough
  // for Has().
  if (!option->valueName) {
    if (equals != std::string::npos) SetProblem("option '--" + name + "' takes no value ('" + word + "')");
    else options_.emplace_back(name, "");
    return;
  }
  // Stays empty when no value is found, so "--name=" and a missing value give the same problem.
  std::string value;
  if (equals != std::string::npos) {
    value = word.substr(equals + 1);
  } else if (*i + 1 < words.size() && !(StartsWith(words[*i + 1], "--") && words[*i + 1].size() > 2)) {
    // A following word such as "--json" is not taken as the value, but "-5" and a bare "--" are.
    // Moving the caller's index keeps the value from being read again as a positional word.
    value = words[++*i];
  }
  if (value.empty()) SetProblem("option '--" + name + "' needs a value (" + option->valueName + ")");
  else options_.emplace_back(name, value);
}

void toolArguments::CheckWords() {
  // A last word named "NAME..." takes any number of words.
  const bool repeats = !command_.words.empty() && std::string(command_.words.back()).size() > 3 &&
                       std::string(command_.words.back()).compare(std::string(command_.words.back()).size() - 3, 3, "...") == 0;
  if (positional_.size() > command_.words.size() && !repeats) {
    SetProblem("unexpected argument '" + positional_[command_.words.size()] + "'");
  } else if (positional_.size() < static_cast<size_t>(command_.requiredWords)) {
    // Only the words still missing are named: with two required and one given, the list starts at
    // the second.
    std::vector<const char*> missing(command_.words.begin(), command_.words.begin() + command_.requiredWords);
    SetProblem(std::string(command_.name) + " needs " + JoinNames(missing, positional_.size()));
  }
}

void toolArguments::SetProblem(const std::string& problem) {
  if (problem_.empty()) problem_ = problem;
}

const toolOption* toolArguments::Find(const std::string& name) const {
  for (const toolOption& option : command_.options)
    if (name == option.name) return &option;
  return nullptr;
}

// A misspelt option name in a command's own code would otherwise look like an option the user did
// not give, so it stops the program.
void toolArguments::Require(const std::string& option) const {
  if (Find(option)) return;
  std::fprintf(stderr, "terrain: internal error: %s asks for the undeclared option --%s\n", command_.name,
               option.c_str());
  std::abort();
}

bool toolArguments::Has(const std::string& option) const {
  Require(option);
  return std::any_of(options_.begin(), options_.end(), [&](const auto& entry) { return entry.first == option; });
}

// Searched from the back so that the last one given wins: "--theaters a --theaters b" gives b.
std::string toolArguments::Value(const std::string& option, const std::string& fallback) const {
  Require(option);
  for (auto it = options_.rbegin(); it != options_.rend(); ++it)
    if (it->first == option) return it->second;
  return fallback;
}

int toolArguments::UsageError(const std::string& message) const {
  // A message that already suggests a spelling gets no pointer to the help.
  const bool suggests = message.find("(did you mean") != std::string::npos;
  return toolUsageFail(message + (suggests ? "" : std::string(" (see 'terrain ") + command_.name + " --help')"));
}

// --- Registry ----------------------------------------------------------------------------------

toolCommandRegistry& toolCommandRegistry::Instance() {
  // Built on first use, so it exists for whichever file asks for it first.
  static toolCommandRegistry registry;
  return registry;
}

const toolCommand* toolCommandRegistry::Find(const std::string& name) const {
  for (const toolCommand& command : commands_)
    if (name == command.name) return &command;
  return nullptr;
}

std::vector<const toolCommand*> toolCommandRegistry::Group(const std::string& group) const {
  std::vector<const toolCommand*> members;
  // The added blank makes the group a whole word: "a" takes in "a b" but not "ab".
  for (const toolCommand* command : Sorted())
    if (StartsWith(command->name, (group + " ").c_str())) members.push_back(command);
  return members;
}

std::vector<const toolCommand*> toolCommandRegistry::Sorted() const {
  // The pointers lead to the registry's own entries, so they hold only as long as those stay in
  // place.
  std::vector<const toolCommand*> sorted;
  for (const toolCommand& command : commands_) sorted.push_back(&command);
  std::sort(sorted.begin(), sorted.end(),
            [](const toolCommand* a, const toolCommand* b) { return std::strcmp(a->name, b->name) < 0; });
  return sorted;
}

std::string toolCommandRegistry::Suggest(const std::string& name) const {
  std::vector<std::string> names = {"help"};
  for (const toolCommand& command : commands_) {
    const std::string full = command.name;
    // Only the first word of a name is offered. Groups therefore appear several times, which does
    // no harm since the first of equal candidates is kept.
    names.push_back(full.substr(0, full.find(' ')));
  }
  return toolClosest(name, names);
}

// --- Help --------------------------------------------------------------------------------------

namespace {

// A null text gives no lines, an empty line in the middle is kept, and a final line end adds none.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(*p);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string OptionLabel(const toolOption& option) {
  return std::string("--") + option.name + (option.valueName ? std::string(" ") + option.valueName : "");
}

}  // namespace

std::string toolCommandHelp(const toolCommand& command) {
  const std::string lead = std::string("terrain ") + command.name + " ";
  std::string help;
  bool first = true;
  for (const std::string& line : Lines(command.synopsis)) {
    // A synopsis line that starts with a blank continues the one before it and is set under its
    // arguments. The 7 is the length of "usage: ": for "terrain check " (14 characters) the indent
    // is 21.
    if (!line.empty() && line[0] == ' ') {
      const size_t start = line.find_first_not_of(' ');
      help += std::string(7 + lead.size(), ' ') + line.substr(start) + "\n";
    } else {
      help += std::string(first ? "usage: " : "       ") + lead + line + "\n";
      first = false;
    }
  }
  // Without a synopsis there is still a usage line with the bare command.
  if (first) help += "usage: " + lead + "\n";
  help += "\n";
  for (const std::string& line : Lines(command.description)) help += line + "\n";

  toolOptionList options = command.options;
  options.push_back({"help", nullptr, "show this help"});
  // The widest label sets the column of the help texts; it must include --help, which was just
  // added, or the padding below would go negative for it.
  size_t width = 0;
  for (const toolOption& option : options) width = std::max(width, OptionLabel(option).size());
  help += "\noptions:\n";
  for (const toolOption& option : options) {
    const std::string label = OptionLabel(option);
    bool firstLine = true;
    for (const std::string& line : Lines(option.help)) {
      help += "  " + (firstLine ? label + std::string(width - label.size(), ' ') : std::string(width, ' ')) + "   " +
              line + "\n";
      firstLine = false;
    }
  }
  return help;
}

std::string toolGroupHelp(const std::string& group) {
  std::string help;
  for (const toolCommand* command : toolCommandRegistry::Instance().Group(group))
    help += (help.empty() ? "" : "\n") + toolCommandHelp(*command);
  return help;
}

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbours each count 1.
static size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i bytes of a and the first j of b; the first row and
  // column are pure insertions and deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // The swap looks two rows and columns back, so "chekc" is 1 away from "check", not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::string toolClosest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest distance accepted. With the length test below, one edit needs a
  // candidate of 3 bytes and two edits one of 6. This also rules out empty candidates for a word
  // that is not empty. Ties keep the earlier candidate.
  size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    // A short word two edits away from a short name is as likely any other name.
    if (distance < bestDistance && distance * 3 <= candidate.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// --- Reports -----------------------------------------------------------------------------------

int toolFail(const std::string& message) {
  // Not held back by the quiet setting, which only warnings check here.
  std::fprintf(stderr, "terrain: %s\n", message.c_str());
  return 1;
}

int toolUsageFail(const std::string& message) {
  // The code 2 lets a script tell a wrong command line from a failure, which gives 1.
  std::fprintf(stderr, "terrain: %s\n", message.c_str());
  return 2;
}

namespace {
// One setting for the whole process, so it must be set before the first warning it is to silence.
bool quiet = false;
}  // namespace

void toolSetQuiet(bool value) { quiet = value; }
bool toolQuiet() { return quiet; }

void toolWarn(const std::string& message) {
  if (!quiet) std::fprintf(stderr, "terrain: warning: %s\n", message.c_str());
}
