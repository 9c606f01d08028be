#pragma once
// Runs the terrain tool as a user would and collects what it printed.

#include <filesystem>
#include <string>

struct terToolResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `terrain ARGUMENTS` (a shell word list; the caller quotes what needs quoting).
terToolResult terRunTool(const std::string& arguments);

// Writes make-demo's installation into the directory installation (its catalogue/ and theaters/).
inline terToolResult terMakeDemo(const std::filesystem::path& installation) {
  return terRunTool("make-demo " + installation.string());
}

// The options that point a command at an installation: "--catalogue DIR --theaters DIR".
inline std::string terInstallationOptions(const std::filesystem::path& installation) {
  return "--catalogue " + (installation / "catalogue").string() + " --theaters " + (installation / "theaters").string();
}

// A text as the tool writes it inside a JSON string: backslashes and double quotes escaped (the
// paths of Windows hold backslashes).
inline std::string terJsonText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}
