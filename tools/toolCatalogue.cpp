#include "toolCatalogue.h"

#include <filesystem>

#include "toolFields.h"

namespace {

bool ReadDirectory(const toolArguments& arguments, const char* option, std::string* path, std::u16string* module,
                   std::string* problem) {
  std::error_code error;
  *path = arguments.Value(option, std::filesystem::current_path(error).string());
  if (!std::filesystem::is_directory(*path, error)) {
    *problem = std::string("no such directory: ") + *path + " (--" + option + ")";
    return false;
  }
  *module = toolModulePath(std::filesystem::absolute(*path, error).lexically_normal().string());
  if (module->empty()) {
    *problem = std::string("the path is too long: ") + *path;
    return false;
  }
  return true;
}

}  // namespace

bool toolReadCatalogueDirectories(const toolArguments& arguments, toolCatalogueDirectories* directories,
                                  std::string* problem) {
  return ReadDirectory(arguments, "catalogue", &directories->catalogue, &directories->catalogueModule, problem) &&
         ReadDirectory(arguments, "theaters", &directories->theaters, &directories->theatersModule, problem);
}

void toolScanCatalogue(toolSession& session, const toolCatalogueDirectories& directories) {
  session.Engine().SetCatalogueDirectories(directories.catalogueModule.c_str(), directories.theatersModule.c_str());
  session.Engine().LoadCatalogue();
}
