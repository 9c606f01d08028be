#pragma once
// The version of the tool.

#include <string>

// "terrain 0.1.0".
std::string toolVersionLine();
