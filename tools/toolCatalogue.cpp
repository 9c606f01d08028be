/*
 * Turns the directory options into paths for the engine, has the engine scan them, and resolves a
 * theater name to an index in what the scan found. The calls build on each other: the directories
 * are read first, the scan hands them to the session's engine, and the lookup then asks that
 * engine for its theaters. Problems with a directory or a name go back to the caller as text.
 */
#include "toolCatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "toolFields.h"
#include "toolFiles.h"
#include "toolText.h"
#include "utlString.h"

const toolOptionList& toolCatalogueOptions() {
  static const toolOptionList options = {
      {"catalogue", "DIR", "the directory of the catalogue files (*.CAT; default: $TERRAIN_CATALOGUE,\n"
                           "else the current one)"},
      {"theaters", "DIR", "the directory of the theaters' subdirectories (default: $TERRAIN_THEATERS,\n"
                          "else the current one)"},
  };
  return options;
}

namespace {

// The option's directory, else the environment variable's, else the current directory.
bool ReadDirectory(const toolArguments& arguments, const char* option, const char* variable, const char* what,
                   std::string* path, std::u16string* module, std::string* problem) {
  // The error_code overloads keep a filesystem failure from throwing.
  std::error_code error;
  const char* fromEnvironment = std::getenv(variable);
  // A variable that is set but empty counts as not set. The flag also decides whether the message
  // names the variable or the option.
  const bool useEnvironment = !arguments.Has(option) && fromEnvironment && *fromEnvironment;
  *path = arguments.Value(option, useEnvironment ? std::string(fromEnvironment)
                                                 : toolPathText(std::filesystem::current_path(error)));
  const std::string reason = toolDirectoryProblem(*path);
  if (!reason.empty()) {
    *problem = std::string("cannot use the ") + what + " directory " + *path + " (" +
               (useEnvironment ? std::string(variable) : "--" + std::string(option)) + "): " + reason;
    return false;
  }
  *module = toolModulePath(toolPathText(std::filesystem::absolute(toolPath(*path), error).lexically_normal()));
  if (module->empty()) {
    *problem = std::string("the path is too long: ") + *path;
    return false;
  }
  return true;
}

}  // namespace

bool toolReadCatalogueDirectories(const toolArguments& arguments, toolCatalogueDirectories* directories,
                                  std::string* problem) {
  // The && stops at the first directory that fails, so its problem is not overwritten by the
  // second.
  return ReadDirectory(arguments, "catalogue", "TERRAIN_CATALOGUE", "catalogue", &directories->catalogue,
                       &directories->catalogueModule, problem) &&
         ReadDirectory(arguments, "theaters", "TERRAIN_THEATERS", "theaters", &directories->theaters,
                       &directories->theatersModule, problem);
}

void toolScanCatalogue(toolSession& session, const toolCatalogueDirectories& directories) {
  // The directories must be set before LoadCatalogue, which takes no arguments of its own.
  session.Engine().SetCatalogueDirectories(directories.catalogueModule.c_str(), directories.theatersModule.c_str());
  session.Engine().LoadCatalogue();
  session.ReportUnreadableCatalogues();
}

namespace {

// For comparing names only: upper-cased in place as UTF-16, so that "Demo" and "DEMO" become
// equal.
std::string Folded(const std::string& text) {
  std::u16string wide = toolUtf16(text);
  utlToUpper(wide.data());
  return toolUtf8(wide);
}

}  // namespace

int toolFindTheater(toolSession& session, const std::string& name, const toolCatalogueDirectories& directories,
                    std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  const int index = engine.FindTheater(toolUtf16(name).c_str());
  if (index >= 0) return index;
  const int count = engine.GetTheaterCount();
  std::vector<std::string> names, listed;
  for (int i = 0; i < count; ++i) {
    const char16_t* fullName = engine.GetTheaterFullName(i);
    const char16_t* shortName = engine.GetTheaterName(i);
    const std::string full = fullName ? toolUtf8(fullName) : "", brief = shortName ? toolUtf8(shortName) : "";
    // Theaters without a full name are passed over, so an empty name cannot match them here.
    if (!full.empty() && Folded(full) == Folded(name)) return i;
    // Two entries a theater in both lists, so that a position in names is the same position in
    // listed: theater 1 owns entries 2 and 3.
    names.push_back(Folded(brief));
    names.push_back(Folded(full));
    listed.push_back(brief + (full.empty() ? "" : " (" + full + ")"));
    listed.push_back(listed.back());
  }
  *problem = "no theater named '" + name + "' in " + directories.theaters + " (catalogue files in " +
             directories.catalogue + ")";
  const std::string closest = toolClosest(Folded(name), names);
  if (!closest.empty()) {
    // The candidate's text is turned back into its position: for "DEMA", "DEMO" at 0 leads to
    // listed[0], "Demo (Demo Island)".
    const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), closest) - names.begin());
    *problem += "; did you mean " + listed[at] + "?";
  } else if (count > 0 && count <= 8) {
    std::string all;
    // Steps by two because each label was stored twice.
    for (size_t i = 0; i < listed.size(); i += 2) all += (i ? ", " : "") + listed[i];
    *problem += "; the theaters there: " + all;
  }
  return -1;
}
