#pragma once
// Where field files lie on the Earth and what their samples stand for: the georeference that
// terrain import keeps beside the fields (BASE.GEO), read by the commands that speak longitude
// and latitude or write georeferenced rasters. It is plain text, one "Key = value" a line:
//
//   Projection = PROJCRS["...",...]   the projected system's WKT, on one line
//   Origin = 712400.5,4067200         the projected coordinates of world point (0, 0)
//   HeightShift = 236                 the source height that sample 0 stands for
//   VerticalScale = 1                 samples per unit of source height
//   Data = 1,1,403,344                the samples that hold the source's data: first column,
//                                     first row, columns, rows (the rest is border)
//
// World x runs east and world y north, in the projected system's units, so a world point
// (x, y) is the projected point (originX + x, originY + y). The module never reads this file.

#include <string>

#include "toolFields.h"

struct toolGeoreference {
  std::string projection;           // WKT; empty when the fields have no projection
  double originX = 0.0, originY = 0.0;
  double heightShift = 0.0;
  double verticalScale = 1.0;
  // The window of samples that came from the source; 0 columns: the whole field.
  int dataColumn = 0, dataRow = 0, dataColumns = 0, dataRows = 0;
};

enum class toolGeoreferenceState { absent, read, invalid };

// BASE.GEO for field files by base path (an extension of BASE is replaced, as for the fields).
std::string toolGeoreferenceFile(const std::string& fieldsBase);
// The georeference file of a source: beside its field files, or in the theater's directory
// under the theater's name (names matched without regard to case, as the engine matches them).
std::string toolGeoreferenceFile(const toolFieldSource& source);

// Reads a georeference file. absent when there is no such file; invalid with a problem (the
// file, the line and what is wrong) when it cannot be used.
toolGeoreferenceState toolReadGeoreference(const std::string& path, toolGeoreference* georeference,
                                           std::string* problem);
// Writes the file whole (into a temporary file that then replaces it); false with a problem.
bool toolWriteGeoreference(const std::string& path, const toolGeoreference& georeference, std::string* problem);

// The affine transform (GDAL's order: x origin, x step, row turn, y origin, column turn, y step)
// of a north-up raster of a field of `rows` rows: its top row is the field's last, and each
// pixel is centred on its sample.
void toolRasterTransform(const toolGeoreference& georeference, int rows, double cellSize, double transform[6]);
// The source height that a sample (or an interpolated height) stands for.
double toolSourceHeight(const toolGeoreference& georeference, double sample);
