#pragma once
// Runs the terrain tool as a user would and collects what it printed.

#include <string>

struct terToolResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `terrain ARGUMENTS` (a shell word list; the caller quotes what needs quoting).
terToolResult terRunTool(const std::string& arguments);
