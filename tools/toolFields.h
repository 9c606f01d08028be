#pragma once
// What the field commands share: where the terrain comes from, loading it into the session's
// engine, and reading numbers from the command line.

#include <string>

#include "toolCommand.h"
#include "toolSession.h"

// Where a command takes its terrain from. Today that is bare field files by base path (the
// height field BASE.HFD and the tile field BASE.TFD); a theater by name is another kind of
// source and joins here.
struct toolFieldSource {
  std::string fieldsBase;  // system path of the base (an extension is replaced)
};

// The source of a command: --fields BASE, else the given positional base. false with a problem
// when none is given.
bool toolReadFieldSource(const toolArguments& arguments, const std::string& positionalBase, toolFieldSource* source,
                         std::string* problem);
// Loads the source into the session's engine; false with a problem (the module's message).
bool toolLoadFieldSource(toolSession& session, const toolFieldSource& source, std::string* problem);

// A system path in the module's path form.
std::u16string toolModulePath(const std::string& systemPath);
// The file of a base path with the given extension, as the module names it (system form).
std::string toolFieldFileName(const std::string& base, const char* extension);

// A whole argument as a finite number; false when it is not one.
bool toolParseNumber(const std::string& text, double* value);

// Numbers in their shortest exact form.
std::string toolNumber(double value);
std::string toolNumber(float value);
