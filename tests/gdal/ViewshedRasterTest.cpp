// terrain viewshed's GeoTIFF over an imported theater: georeferenced as the fields are (the
// projection and transform of the georeference beside them), one byte a sample, north up, and
// the same cells as operation 34 asked cell by cell.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gdalTestRasters.h"
#include "terTestFiles.h"
#include "terToolRun.h"
#include "toolGeoreference.h"

namespace {

namespace fs = std::filesystem;

struct terRaster {
  int width = 0, height = 0;
  double transform[6] = {};
  std::string projection;
  std::vector<uint8_t> values;  // row 0 (north) first
};

// Succeeds only for a file with exactly one band whose pixels could all be read. Size, transform
// and projection are filled in before that is known, so on false the raster may be partly set.
bool ReadRaster(const fs::path& file, terRaster* raster) {
  GDALAllRegister();
  GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(file.string().c_str(), GA_ReadOnly));
  if (!dataset) return false;
  raster->width = dataset->GetRasterXSize();
  raster->height = dataset->GetRasterYSize();
  dataset->GetGeoTransform(raster->transform);
  raster->projection = dataset->GetProjectionRef();
  // The cast makes the product a size_t one. RasterIO below writes width times height bytes here,
  // so the buffer must have its full size first.
  raster->values.resize(static_cast<size_t>(raster->width) * raster->height);
  // The band count is tested first, so band 1 is read only when it is the sole one. The zero
  // spacings mean packed pixels, row after row.
  const bool read =
      dataset->GetRasterCount() == 1 &&
      dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, raster->width, raster->height, raster->values.data(),
                                          raster->width, raster->height, GDT_Byte, 0, 0) == CE_None;
  GDALClose(dataset);
  return read;
}

TEST(ViewshedRasterTest, AnImportedTheatersViewshedIsGeoreferencedAndAgreesCellByCell) {
  const fs::path directory = terMakeTemporaryDirectory("viewshedraster");
  const terToolResult imported = terRunTool(std::string("import ") + gdalElevTiff + " --out " +
                                            (directory / "install").string() + " --theater Elev");
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  const std::string theater = "--theater Elev " + terInstallationOptions(directory / "install");
  // An observer 20 above the ground near the middle, every cell in range.
  const std::string request = " --observer 28000,40000,140 --radius 100000 --target-height 2";
  const terToolResult swept =
      terRunTool("viewshed " + theater + request + " --out " + (directory / "vis.tif").string());
  ASSERT_EQ(swept.exitCode, 0) << swept.err;
  const terToolResult asked =
      terRunTool("viewshed " + theater + request + " --per-cell --out " + (directory / "per-cell.tif").string());
  ASSERT_EQ(asked.exitCode, 0) << asked.err;

  terRaster sweep, perCell;
  ASSERT_TRUE(ReadRaster(directory / "vis.tif", &sweep));
  ASSERT_TRUE(ReadRaster(directory / "per-cell.tif", &perCell));
  toolGeoreference georeference;
  std::string problem;
  ASSERT_EQ(toolReadGeoreference((directory / "install" / "theaters" / "Elev" / "Elev.GEO").string(), &georeference,
                                 &problem),
            toolGeoreferenceState::read)
      << problem;
  double transform[6];
  // The expected transform is worked out from the installed georeference, with the raster's 140
  // rows and its spacing of 599.
  toolRasterTransform(georeference, 140, 599.0, transform);
  EXPECT_EQ(sweep.width, 96);
  EXPECT_EQ(sweep.height, 140);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(sweep.transform[i], transform[i]) << i;
  // Compared as parsed systems, since two WKT texts can differ and still describe the same one.
  OGRSpatialReference written, kept;
  ASSERT_EQ(written.importFromWkt(sweep.projection.c_str()), OGRERR_NONE) << sweep.projection;
  ASSERT_EQ(kept.importFromWkt(georeference.projection.c_str()), OGRERR_NONE);
  EXPECT_TRUE(written.IsSame(&kept)) << sweep.projection;

  // Stops here on unequal sizes, as the loop indexes both buffers with one k.
  ASSERT_EQ(sweep.values.size(), perCell.values.size());
  size_t differing = 0, visible = 0;
  for (size_t k = 0; k < sweep.values.size(); ++k) {
    differing += sweep.values[k] != perCell.values[k];
    visible += sweep.values[k] == 255;
    EXPECT_TRUE(sweep.values[k] == 0 || sweep.values[k] == 255) << k;
  }
  // Integer division: 96 x 140 is 13440 samples, so at most 13 may differ between the two methods.
  EXPECT_LE(differing, sweep.values.size() / 1000);
  EXPECT_GT(visible, 0u);
  // The observer's own cell (column 28000 / 599, row 40000 / 599 from the south) is seen.
  const int column = static_cast<int>(28000.0 / 599.0 + 0.5), row = static_cast<int>(40000.0 / 599.0 + 0.5);
  // 28000 / 599 is 46.7 and 40000 / 599 is 66.8, which round to column 47 and row 67. Rows in the
  // file run from the north, so this is file row 139 - 67 = 72 and sample 72 x 96 + 47 = 6959.
  EXPECT_EQ(sweep.values[static_cast<size_t>(139 - row) * 96 + column], 255);
  fs::remove_all(directory);
}

}  // namespace
