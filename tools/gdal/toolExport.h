#pragma once
// terrain export as a library: the height field of field files or a theater as a raster.

#include <string>
#include <vector>

#include "toolFields.h"

struct toolExportOptions {
  toolFieldSource source;
  std::string out;          // FILE.tif (GeoTIFF), FILE.png (16-bit grey) or FILE.asc (ASCII grid)
  bool materials = false;   // the tile materials too: a second band, or FILE-materials.png/.asc
  std::string modulePath;
  bool verbose = false;
};

struct toolExportResult {
  int columns = 0, rows = 0;     // the samples written (the imported data without its border)
  double cellSize = 0.0;
  bool georeferenced = false;    // the fields have a georeference with a projection
  double heightShift = 0.0, verticalScale = 1.0;
  std::vector<std::string> files;
};

// The raster formats by the name's extension: "GTiff", "PNG" or "AAIGrid"; empty for others.
std::string toolExportFormat(const std::string& path);
// Writes the raster (and its side files) or nothing; false with a problem.
bool toolExportFields(const toolExportOptions& options, toolExportResult* result, std::string* problem);
