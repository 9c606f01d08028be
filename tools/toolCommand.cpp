#include "toolCommand.h"

#include <algorithm>
#include <cstdio>

toolArguments::toolArguments(std::vector<std::string> words, std::vector<std::string> flags) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      positional_.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
      options_.emplace_back(name.substr(0, equals), name.substr(equals + 1));
    } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      options_.emplace_back(name, "");
    } else if (i + 1 < words.size()) {
      options_.emplace_back(name, words[++i]);
    } else if (problem_.empty()) {
      problem_ = "option --" + name + " needs a value";
    }
  }
}

bool toolArguments::Has(const std::string& option) const {
  return std::any_of(options_.begin(), options_.end(), [&](const auto& entry) { return entry.first == option; });
}

std::string toolArguments::Value(const std::string& option, const std::string& fallback) const {
  for (auto it = options_.rbegin(); it != options_.rend(); ++it)
    if (it->first == option) return it->second;
  return fallback;
}

toolCommandRegistry& toolCommandRegistry::Instance() {
  static toolCommandRegistry registry;
  return registry;
}

const toolCommand* toolCommandRegistry::Find(const std::string& name) const {
  for (const toolCommand& command : commands_)
    if (name == command.name) return &command;
  return nullptr;
}

int toolFail(const std::string& message) {
  std::fprintf(stderr, "terrain: %s\n", message.c_str());
  return 1;
}
