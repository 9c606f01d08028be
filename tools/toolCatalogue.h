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

// --catalogue DIR and --theaters DIR.
const toolOptionList& toolCatalogueOptions();

// --catalogue DIR and --theaters DIR, each the current directory when not given; false with a
// problem (the directory as given and the system's reason) when one cannot be used.
bool toolReadCatalogueDirectories(const toolArguments& arguments, toolCatalogueDirectories* directories,
                                  std::string* problem);
// Engine operations 2 and 0: the directories, then the scan. Catalogue files that are not
// readable archives are reported on stderr.
void toolScanCatalogue(toolSession& session, const toolCatalogueDirectories& directories);

// The index of the theater a user names, after the scan: by the name the catalogue lists it under
// or its directory's name (engine operation 6), else by its full name ("Demo Island"), in any
// case. -1 with a problem that lists the closest names when none is called so.
int toolFindTheater(toolSession& session, const std::string& name, const toolCatalogueDirectories& directories,
                    std::string* problem);
