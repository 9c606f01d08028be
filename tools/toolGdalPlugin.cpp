/*
 * Opens the GDAL plug-in beside the program and hands its table of functions to the commands. The
 * first call to toolGdal runs Open, which loads the library, finds its one export, calls it for
 * the table and compares versions. Each step that fails gives null and a message. A build without
 * GDAL support answers with a fixed message instead.
 */
#include "toolGdalPlugin.h"

#include "hstLibrary.h"

std::string toolGdalPluginPath() { return hstProgramDirectory() + "terrain-gdal.so"; }

#if defined(TERRAIN_HAVE_GDAL)

namespace {

const toolGdalFunctions* Open(std::string* problem) {
  const std::string path = toolGdalPluginPath();
  std::string reason;
  // Kept open for the rest of the process: GDAL's drivers and threads outlive any one call.
  void* library = hstOpenLibrary(path, &reason);
  // The system's reason names the file again: once is enough.
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  if (!library) return *problem = "cannot open the GDAL plug-in " + path + ": " + reason, nullptr;
  const auto entry = reinterpret_cast<toolGdalEntry>(hstFindExport(library, TOOL_GDAL_PLUGIN_ENTRY));
  const toolGdalFunctions* functions = entry ? entry() : nullptr;
  if (!functions)
    return *problem = "the GDAL plug-in " + path + " has no " + TOOL_GDAL_PLUGIN_ENTRY + ": it is not terrain's", nullptr;
  if (std::string(functions->version) != TERRAIN_VERSION)
    return *problem = "the GDAL plug-in " + path + " is of terrain " + functions->version + ", this is terrain " +
                      TERRAIN_VERSION,
           nullptr;
  return functions;
}

}  // namespace

const toolGdalFunctions* toolGdal(std::string* problem) {
  static std::string openProblem;
  // Initialised once, so a failed opening is not tried again: later calls return null with the
  // stored message.
  static const toolGdalFunctions* const functions = Open(&openProblem);
  if (!functions) *problem = openProblem;
  return functions;
}

#else

const toolGdalFunctions* toolGdal(std::string* problem) {
  *problem = "this build of terrain has no GDAL support";
  return nullptr;
}

#endif
