#pragma once
// The theater catalogue as the commands use it: the catalogue and theaters directories from the
// command line, and the engine's scan of them.

#include <string>

#include "toolCommand.h"
#include "toolSession.h"

// The two directories, as the user gave them and in the module's form (full paths, since the
// engine changes the current directory on its way).
struct toolCatalogueDirectories {
  std::string catalogue, theaters;
  std::u16string catalogueModule, theatersModule;
};

#define TOOL_CATALOGUE_USAGE                                                                      \
  "  --catalogue DIR  the directory of the catalogue files (*.CAT; default: the current one)\n"   \
  "  --theaters DIR   the directory of the theaters' subdirectories (default: the current one)\n"

// --catalogue DIR and --theaters DIR, each the current directory when not given; false with a
// problem when one is not a directory.
bool toolReadCatalogueDirectories(const toolArguments& arguments, toolCatalogueDirectories* directories,
                                  std::string* problem);
// Engine operations 2 and 0: the directories, then the scan.
void toolScanCatalogue(toolSession& session, const toolCatalogueDirectories& directories);
