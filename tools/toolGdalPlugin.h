#pragma once
// The GDAL plug-in: the commands' work that needs GDAL (import, export, longitudes and
// latitudes, GeoTIFF viewsheds) is built as a library of its own, terrain-gdal.so, that lies
// beside the tool and is opened only by a command that needs it, so that the other commands
// start without loading GDAL and the libraries it brings. The plug-in hands out one table of
// functions; no GDAL type crosses it.

#include <cstdint>
#include <string>
#include <vector>

#include "toolExport.h"
#include "toolGeoreference.h"
#include "toolImport.h"

class toolLonLatTransform;

struct toolGdalFunctions {
  // The tool's version the plug-in was built with: a plug-in of another build is refused.
  const char* version;
  bool (*importRaster)(const toolImportOptions& options, toolImportResult* result, std::string* problem);
  const std::vector<toolImportMaterial>& (*importMaterials)();
  std::string (*exportFormat)(const std::string& path);
  bool (*exportFields)(const toolExportOptions& options, toolExportResult* result, std::string* problem);
  // A transformation between longitude and latitude and the georeference's world points; null
  // with a problem. closeLonLat frees it.
  toolLonLatTransform* (*openLonLat)(const toolGeoreference& georeference, std::string* problem);
  void (*closeLonLat)(toolLonLatTransform* transform);
  bool (*lonLatToWorld)(const toolLonLatTransform& transform, double longitude, double latitude, double* x, double* y);
  bool (*writeViewshedRaster)(const std::string& file, int width, int depth, const std::vector<uint8_t>& values,
                              const double transform[6], const std::string& projection, std::string* problem);
};

// The name of the plug-in's one export: a function of no arguments that returns its table.
#define TOOL_GDAL_PLUGIN_ENTRY "terrainGdalFunctions"
using toolGdalEntry = const toolGdalFunctions* (*)();

// The plug-in's file: terrain-gdal.so in the tool's own directory (never a search path).
std::string toolGdalPluginPath();
// The plug-in's table, opened at the first call; null with why (the system's reason when the
// file is missing or cannot be opened, or that this build has no GDAL).
const toolGdalFunctions* toolGdal(std::string* problem);
