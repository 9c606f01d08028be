#pragma once
// The viewshed as a GeoTIFF of one byte band (255 visible, 0 hidden or beyond the radius, as
// GDAL's own viewshed writes them), north up, through GDAL.

#include <cstdint>
#include <string>
#include <vector>

// cells: row by row from the field's first row (y = 0); transform in GDAL's order; projection as
// WKT, or empty for none. Written to a temporary file that then replaces the target; false with
// the problem.
bool toolWriteViewshedRaster(const std::string& file, int width, int depth, const std::vector<uint8_t>& values,
                             const double transform[6], const std::string& projection, std::string* problem);
