/*
 * Writes a byte grid as a DEFLATE-compressed GeoTIFF. The dataset is built under a temporary name
 * and renamed to the target only after the georeferencing and every row were accepted, so a
 * failure there leaves an existing target as it was.
 */
#include "toolViewshedRaster.h"

#include <gdal_frmts.h>
#include <gdal_priv.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "toolFiles.h"

bool toolWriteViewshedRaster(const std::string& file, int width, int depth, const std::vector<uint8_t>& values,
                             const double transform[6], const std::string& projection, std::string* problem) {
  if (const std::string reason = toolWriteTargetProblem(file); !reason.empty())
    return *problem = "cannot write " + file + ": " + reason, false;
  // The GeoTIFF driver alone: registering all of GDAL's takes longer than the viewshed.
  if (!GetGDALDriverManager()->GetDriverByName("GTiff")) GDALRegister_GTiff();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!driver) return *problem = "cannot write " + file + ": GDAL has no GeoTIFF driver", false;
  const std::string temporary = file + ".part";
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  // Create copies what it needs from the option list, which is freed before the result is tested
  // so that no path leaks it.
  GDALDataset* dataset = driver->Create(temporary.c_str(), width, depth, 1, GDT_Byte, options);
  CSLDestroy(options);
  if (!dataset) return *problem = "cannot write " + file + ": " + CPLGetLastErrorMsg(), false;
  double geoTransform[6];
  for (int i = 0; i < 6; ++i) geoTransform[i] = transform[i];
  bool written = dataset->SetGeoTransform(geoTransform) == CE_None;
  // From here `written` carries the first failure forward: it skips the remaining steps, yet the
  // dataset is still closed and the temporary file removed.
  if (written && !projection.empty()) written = dataset->SetProjection(projection.c_str()) == CE_None;
  GDALRasterBand* band = dataset->GetRasterBand(1);
  // The raster's top row is the field's last.
  for (int row = 0; written && row < depth; ++row) {
    // With depth 3, raster rows 0, 1 and 2 read field rows 2, 1 and 0. The cast to size_t comes
    // before the multiplication, so the offset is not computed in int.
    const uint8_t* line = values.data() + static_cast<size_t>(depth - 1 - row) * width;
    written =
        band->RasterIO(GF_Write, 0, row, width, 1, const_cast<uint8_t*>(line), width, 1, GDT_Byte, 0, 0) == CE_None;
  }
  // Taken before GDALClose, which can itself change GDAL's last error.
  const std::string reason = written ? std::string() : CPLGetLastErrorMsg();
  // Closing flushes the dataset and releases the file, so it has to come before the rename or
  // removal.
  GDALClose(dataset);
  std::error_code error;
  if (written) {
    std::filesystem::rename(toolPath(temporary), toolPath(file), error);
    if (error) {
      std::filesystem::remove(toolPath(temporary), error);
      return *problem = "cannot write " + file + ": " + error.message(), false;
    }
    return true;
  }
  std::filesystem::remove(toolPath(temporary), error);
  return *problem = "cannot write " + file + ": " + (reason.empty() ? "GDAL failed" : reason), false;
}
