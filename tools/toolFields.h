#pragma once
// What the field commands share: where the terrain comes from, loading it into the session's
// engine, and reading numbers from the command line.

#include <string>

#include "toolCatalogue.h"
#include "toolCommand.h"
#include "toolSession.h"

// Where a command takes its terrain from: bare field files by base path (the height field
// BASE.HFD and the tile field BASE.TFD, loaded with engine operation 40), or an installed
// theater by name (found by the catalogue scan and loaded whole with engine operation 12).
struct toolFieldSource {
  std::string fieldsBase;  // system path of the base (an extension is replaced); empty for a theater
  std::string theater;     // the theater's name; empty for field files
  toolCatalogueDirectories directories;  // where the theater is looked for
};

#define TOOL_FIELD_SOURCE_USAGE                                                             \
  "  --fields BASE    the field files to load (an extension of BASE is replaced)\n"         \
  "  --theater NAME   the installed theater to load instead, with its terrain settings\n" \
  TOOL_CATALOGUE_USAGE

// The source of a command: --theater NAME (with --catalogue and --theaters), else --fields BASE,
// else the given positional base. false with a problem when none or both are given.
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
