/*
 * Turns the two directory options into paths the engine can use, then makes the engine scan them.
 * Each directory is checked and kept in two forms, the user's text for messages and a full path
 * for the module. Reading must succeed before the scan, because the scan passes on the stored
 * module paths without checking them again.
 */
#include "toolCatalogue.h"

#include <filesystem>

#include "toolFields.h"
#include "toolFiles.h"

const toolOptionList& toolCatalogueOptions() {
  static const toolOptionList options = {
      {"catalogue", "DIR", "the directory of the catalogue files (*.CAT; default: the current one)"},
      {"theaters", "DIR", "the directory of the theaters' subdirectories (default: the current one)"},
  };
  return options;
}

namespace {

bool ReadDirectory(const toolArguments& arguments, const char* option, const char* what, std::string* path,
                   std::u16string* module, std::string* problem) {
  // The error_code overloads keep filesystem failures from throwing.
  std::error_code error;
  *path = arguments.Value(option, toolPathText(std::filesystem::current_path(error)));
  // Tested in the user's own spelling, so that the message repeats what was typed and names the
  // option to change.
  const std::string reason = toolDirectoryProblem(*path);
  if (!reason.empty()) {
    *problem = std::string("cannot use the ") + what + " directory " + *path + " (--" + option + "): " + reason;
    return false;
  }
  *module = toolModulePath(toolPathText(std::filesystem::absolute(toolPath(*path), error).lexically_normal()));
  // An empty result is taken to mean that the path does not fit the module's form.
  if (module->empty()) {
    *problem = std::string("the path is too long: ") + *path;
    return false;
  }
  return true;
}

}  // namespace

bool toolReadCatalogueDirectories(const toolArguments& arguments, toolCatalogueDirectories* directories,
                                  std::string* problem) {
  // Stops at the first directory that cannot be used, so problem describes that one and the
  // theaters fields are then left unfilled.
  return ReadDirectory(arguments, "catalogue", "catalogue", &directories->catalogue, &directories->catalogueModule,
                       problem) &&
         ReadDirectory(arguments, "theaters", "theaters", &directories->theaters, &directories->theatersModule,
                       problem);
}

void toolScanCatalogue(toolSession& session, const toolCatalogueDirectories& directories) {
  // The engine must know the directories before LoadCatalogue, and the report comes last because
  // it tells what the scan met.
  session.Engine().SetCatalogueDirectories(directories.catalogueModule.c_str(), directories.theatersModule.c_str());
  session.Engine().LoadCatalogue();
  session.ReportUnreadableCatalogues();
}
