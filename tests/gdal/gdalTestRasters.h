#pragma once
// Rasters for the import and export tests: the arrays of NumPy .npz files (a ZIP archive of .npy
// files) that Debian's data packages ship, and small GeoTIFFs made with GDAL.

#include <filesystem>
#include <string>
#include <vector>

#include "toolGdal.h"

// One array of an .npz file as doubles, with its shape (rows, columns; a scalar has none).
struct gdalTestArray {
  std::vector<long> shape;
  std::vector<double> values;
};
// The array of that name (without ".npy"); fails the test when it cannot be read.
gdalTestArray gdalReadNpzArray(const std::string& npzPath, const std::string& name);

// A GeoTIFF of one band of the values (row 0 first), with the transform, the system (EPSG code,
// 0 for none) and, when hasNoData, the no-data value.
void gdalWriteTiff(const std::filesystem::path& path, int columns, int rows, const std::vector<double>& values,
                   GDALDataType type, const double* transform, int epsg, bool hasNoData = false, double noData = 0.0);

// A netCDF file of two arrays: a container of subdatasets, with no bands of its own.
void gdalWriteContainer(const std::filesystem::path& path);

// The real data the tests import.
inline const char* const gdalJacksboroNpz = "/usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz";
inline const char* const gdalTopobathyNpz = "/usr/share/matplotlib/mpl-data/sample_data/topobathy.npz";
inline const char* const gdalElevTiff = "/usr/lib/R/site-library/terra/ex/elev.tif";
