/*
 * Turns a raster into a theater directory: height and tile fields, settings, textures, map images
 * and a georeference. Import runs the stages in order: ReadGrid gives a north-up grid of square
 * cells, FillNoData closes its gaps, MakeSamples turns it into 16-bit samples with a border,
 * ChooseTiles picks a material for each tile, and the writers follow. The stages share
 * toolImportResult, where later ones read the shift, scale and sizes that earlier ones left, so
 * their order matters. A failing stage returns false with its text in *problem, and once writing
 * has begun a failure also goes through the undo.
 */
#include "toolImport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <numeric>

#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include "toolFields.h"
#include "toolFiles.h"
#include "toolGdal.h"
#include "toolGeoreference.h"
#include "toolLibraries.h"
#include "toolLonLat.h"
#include "toolProgress.h"
#include "toolSession.h"
#include "toolText.h"
#include "toolTheaterFiles.h"

namespace fs = std::filesystem;

// The table is a function-local static, so the pointers toolFindImportMaterial returns into it
// stay valid while the program runs. The flag after the colour marks water: it sets the texture
// set's water value to 2 and is passed on when the texture is saved.
const std::vector<toolImportMaterial>& toolImportMaterials() {
  static const std::vector<toolImportMaterial> materials = {
      {"water", {30, 70, 120}, true},    {"sand", {194, 178, 128}, false}, {"grass", {90, 130, 50}, false},
      {"forest", {40, 85, 40}, false},   {"scrub", {125, 120, 65}, false}, {"rock", {115, 100, 90}, false},
      {"snow", {240, 242, 248}, false},
  };
  return materials;
}

// An exact, case-sensitive match, null for an unknown name. CheckOptions passes the user's bands
// and slope material through here, and the built-in choices are all in the table, which is why the
// writers dereference the result without a test.
const toolImportMaterial* toolFindImportMaterial(const std::string& name) {
  for (const toolImportMaterial& m : toolImportMaterials())
    if (name == m.name) return &m;
  return nullptr;
}

namespace {

// The largest side of a field file (its sizes are kept as signed 16-bit numbers).
constexpr int largestSide = 32767;
// The top of a uint16_t sample: a field spans at most 65535 steps between its lowest and highest
// height.
constexpr int largestSample = 65535;
// Marks the cells without data while they are filled.
constexpr float noData = -3.0e38f;

// A grid of heights, north-up: row 0 is the northern edge. West and north are the projected
// coordinates of the grid's outer edges (its top-left pixel's corner).
struct toolHeightGrid {
  int columns = 0, rows = 0;
  std::vector<float> heights;  // noData where the raster has none (singles: half the memory)
  double cellSize = 1.0;
  double west = 0.0, north = 0.0;
  OGRSpatialReference reference;  // empty when the raster has no system
  bool hasReference = false;
};

// For positive values: 258 rounded to a multiple of 4 is (258 + 3) / 4 * 4 = 260.
int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// The field's side for a grid side: a border cell at each end, then whole tiles.
int FieldSide(long long gridSide, int tileCells) {
  // The test is made in long long before the cast to int, and a side that is too large comes back
  // as 32768, which TooLarge recognises. Rounding to whole tiles can pass the limit as well: with
  // 4 cells a tile, 32765 + 2 = 32767 becomes 32768.
  return gridSide + 2 > largestSide ? largestSide + 1 : RoundUp(static_cast<int>(gridSide) + 2, tileCells);
}

std::string Text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.6g", value);
  return buffer;
}

// True means refused, with the problem set; callers ask before they allocate the heights.
bool TooLarge(long long columns, long long rows, const toolImportOptions& o, double cellSize, std::string* problem) {
  const int fieldColumns = FieldSide(columns, o.tileCells), fieldRows = FieldSide(rows, o.tileCells);
  if (fieldColumns <= largestSide && fieldRows <= largestSide) return false;
  // The largest side made of whole tiles, less the two border cells: with 4 cells a tile, 32767 /
  // 4 * 4 = 32764, so 32762 cells of data.
  const std::string most = std::to_string(largestSide / o.tileCells * o.tileCells - 2);
  *problem = o.raster + " makes " + std::to_string(columns) + " x " + std::to_string(rows) + " cells of " +
             Text(cellSize) + ", more than the " + most + " x " + most +
             " the field files hold with their border and whole tiles (a larger --cell makes fewer)";
  return true;
}

// The raster opened, with the first problem a user would want to hear about.
// A file, or a name of GDAL's own (a subdataset such as NETCDF:"file.nc":elevation).
toolDataset OpenRaster(const std::string& path, std::string* problem) {
  const bool exists = toolPathExists(path);
  if (exists) {
    const std::string reason = toolReadProblem(path);
    // The comma expression sets the problem and then yields the returned null; the functions below
    // use the same form with false.
    if (!reason.empty()) return *problem = "cannot read " + path + ": " + reason, nullptr;
    std::error_code error;
    if (toolIsRegularFile(path) && fs::file_size(toolPath(path), error) == 0) return *problem = path + " is empty", nullptr;
  }
  toolDataset dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  // A name that is not on disk is still offered to GDAL, as it may be a subdataset; only when that
  // fails too is it reported as a path that cannot be read.
  if (!dataset && !exists) return *problem = "cannot read " + path + ": " + toolReadProblem(path), nullptr;
  if (!dataset) {
    *problem = path + " is not a raster GDAL reads (" + toolGdalErrors::LastError("no driver recognises it") + ")";
    return nullptr;
  }
  if (dataset->GetRasterCount() == 0) {
    // A container may open without bands and list its contents as metadata pairs whose key ends in
    // _NAME. The text after the six characters of "_NAME=" is the name the user can give as the
    // raster instead. The list ends with a null pointer and may itself be null.
    std::string parts;
    char** subdatasets = dataset->GetMetadata("SUBDATASETS");
    for (int i = 0; subdatasets && subdatasets[i]; ++i)
      if (const char* name = std::strstr(subdatasets[i], "_NAME=")) parts += (parts.empty() ? "" : ", ") + std::string(name + 6);
    *problem = path + " has no bands: there are no heights to import" +
               (parts.empty() ? "" : " (it holds the subdatasets " + parts + "; import one of them)");
    return nullptr;
  }
  if (dataset->GetRasterXSize() < 1 || dataset->GetRasterYSize() < 1) return *problem = path + " is empty", nullptr;
  return dataset;
}

// A transverse Mercator on the raster's own datum, centred on (longitude, latitude).
OGRSpatialReference LocalMercator(const OGRSpatialReference& geographic, double longitude, double latitude) {
  OGRSpatialReference reference;
  reference.CopyGeogCSFrom(&geographic);
  reference.SetProjCS("Local transverse Mercator");
  // SetTM takes the latitude before the longitude. With scale 1 and no false easting or northing,
  // the raster's centre falls at about (0, 0), and distortion stays small near the central
  // meridian.
  reference.SetTM(latitude, longitude, 1.0, 0.0, 0.0);
  reference.SetLinearUnits(SRS_UL_METER, 1.0);
  // Keeps x as easting and y as northing whatever axis order the system defines; the grid code
  // relies on that order.
  reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return reference;
}

// The source point of pixel position (column, row).
void Georeferenced(const double* t, double column, double row, double* x, double* y) {
  *x = t[0] + column * t[1] + row * t[2];
  *y = t[3] + column * t[4] + row * t[5];
}

// The largest upright rectangle (in the target system) inside the outline of the source's pixel
// centres: each of its sides is the innermost point of the matching side of the outline, so
// that every cell of the result lies where the source has pixels to interpolate.
bool InnerBounds(GDALDataset& source, const double* transform, OGRCoordinateTransformation& toTarget, double* bounds) {
  const int columns = source.GetRasterXSize(), rows = source.GetRasterYSize();
  // Each side is followed at 33 points, because a straight edge of the raster can become a curve
  // in the target system and its corners alone would miss the bulge.
  constexpr int steps = 32;
  struct Side {
    std::vector<double> x, y;
  } sides[4];
  for (int k = 0; k <= steps; ++k) {
    // Runs from the centre of the first pixel to that of the last: with 101 columns, u goes from
    // 0.5 to 100.5. Starting at the outer edge would let cells reach half a pixel beyond the
    // centres.
    const double u = 0.5 + (columns - 1.0) * k / steps, v = 0.5 + (rows - 1.0) * k / steps;
    const double along[4][2] = {{u, 0.5}, {u, rows - 0.5}, {0.5, v}, {columns - 0.5, v}};
    for (int s = 0; s < 4; ++s) {
      double x, y;
      Georeferenced(transform, along[s][0], along[s][1], &x, &y);
      if (!toTarget.Transform(1, &x, &y)) return false;
      sides[s].x.push_back(x);
      sides[s].y.push_back(y);
    }
  }
  // Which side faces west, east, south or north is decided by mean coordinates rather than by
  // index, since a rotated or flipped raster changes which side lies where.
  const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
  int west = 0, east = 0, south = 0, north = 0;
  for (int s = 1; s < 4; ++s) {
    if (mean(sides[s].x) < mean(sides[west].x)) west = s;
    if (mean(sides[s].x) > mean(sides[east].x)) east = s;
    if (mean(sides[s].y) < mean(sides[south].y)) south = s;
    if (mean(sides[s].y) > mean(sides[north].y)) north = s;
  }
  // The order is west, south, east, north, as Warp reads it. If the western side wanders between x
  // = 10 and x = 14, the rectangle starts at 14; an eastern side between 90 and 95 ends it at 90.
  bounds[0] = *std::max_element(sides[west].x.begin(), sides[west].x.end());
  bounds[1] = *std::max_element(sides[south].y.begin(), sides[south].y.end());
  bounds[2] = *std::min_element(sides[east].x.begin(), sides[east].x.end());
  bounds[3] = *std::min_element(sides[north].y.begin(), sides[north].y.end());
  // A strongly rotated outline can leave no such rectangle; Warp then reports the failure.
  return bounds[0] < bounds[2] && bounds[1] < bounds[3];
}

// The band's values as heights (its scale and offset applied), noData where it has none.
bool ReadHeights(GDALRasterBand& band, toolHeightGrid* grid, bool hasNoDataValue, double noDataValue) {
  // The caller must have set columns and rows, and they must match the band's size, because the
  // band is read one pixel to one cell.
  grid->heights.assign(static_cast<size_t>(grid->columns) * grid->rows, 0.0f);
  if (band.RasterIO(GF_Read, 0, 0, grid->columns, grid->rows, grid->heights.data(), grid->columns, grid->rows,
                    GDT_Float32, 0, 0, nullptr) != CE_None)
    return false;
  int hasScale = 0, hasOffset = 0;
  const double scale = band.GetScale(&hasScale), offset = band.GetOffset(&hasOffset);
  // The heights were read as singles, so the marker is rounded the same way; a value such as 0.1
  // held as a double would never equal its single form.
  const float noDataSingle = static_cast<float>(noDataValue);
  for (float& h : grid->heights) {
    // Tested on the raw value, before scale and offset, because the no-data value is given in raw
    // units. NaN and infinities count as missing too, so later stages need not expect them from
    // the raster.
    if (!std::isfinite(h) || (hasNoDataValue && h == noDataSingle)) {
      h = noData;
      continue;
    }
    // A raw 250 with a scale of 0.1 and an offset of -10 becomes 15.
    h = static_cast<float>(h * (hasScale ? scale : 1.0) + (hasOffset ? offset : 0.0));
  }
  return true;
}

// Rows turned over when the raster's first row is its southern one.
void MakeNorthUp(toolHeightGrid* grid, bool southFirst) {
  if (!southFirst) return;
  // Row r changes places with its mirror from the end, and only half the rows are walked, or each
  // swap would be undone. With 5 rows, 0 swaps with 4, 1 with 3, and row 2 stays.
  for (int r = 0; r < grid->rows / 2; ++r)
    std::swap_ranges(grid->heights.begin() + static_cast<long>(r) * grid->columns,
                     grid->heights.begin() + static_cast<long>(r + 1) * grid->columns,
                     grid->heights.begin() + static_cast<long>(grid->rows - 1 - r) * grid->columns);
}

// A relative tolerance, so it works for small and large pixels alike: 30 and 30.00000001 count as
// the same, 30 and 30.001 do not.
bool SameSize(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// The cell size a raster keeps when none is asked: its pixels' smaller side, in metres for a
// geographic raster (at its centre), whole metres then; rounded to single precision as the
// height field keeps it.
double DefaultCellSize(const double* t, bool geographic, double latitude) {
  // The lengths of one step along a row and one step down a column, so a rotated raster gives its
  // true pixel sides as well.
  const double width = std::hypot(t[1], t[4]), height = std::hypot(t[2], t[5]);
  if (!geographic) return std::min(width, height);
  constexpr double metresPerDegree = 6378137.0 * 3.14159265358979323846 / 180.0;
  // A degree of longitude shrinks with the cosine of the latitude. Pixels of 1/3600 degree at
  // latitude 60 are about 15.46 m wide and 30.92 m high, so the cell becomes 15 m.
  const double metres = std::min(width * std::cos(latitude * 3.14159265358979323846 / 180.0), height) * metresPerDegree;
  return std::max(1.0, std::round(metres));
}

// Resamples the raster's first band with GDAL's warper to square cells in the target system,
// inside the source's outline.
bool Warp(GDALDataset& source, const double* transform, const toolImportOptions& o, toolHeightGrid* grid,
          std::string* problem) {
  const OGRSpatialReference* sourceReference = source.GetSpatialRef();
  // Works on a copy, so the axis order can be changed without touching the dataset's own system.
  // ReadGrid has checked that there is one, and has set the grid's cell size before the call.
  OGRSpatialReference from(*sourceReference);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toTarget(OGRCreateCoordinateTransformation(&from, &grid->reference));
  double bounds[4];
  if (!toTarget || !InnerBounds(source, transform, *toTarget, bounds))
    return *problem = "cannot resample " + o.raster + ": " + toolGdalErrors::LastError("its outline has no inside"),
           false;
  const double c = grid->cellSize;
  // Only whole cells are kept. West and north stay fixed, so the remainder is lost in the east and
  // south: a width of 1003 at a cell of 10 gives 100 columns and drops 3. The counts stay doubles
  // until TooLarge has accepted them, and only then become ints.
  const double columns = std::floor((bounds[2] - bounds[0]) / c), rows = std::floor((bounds[3] - bounds[1]) / c);
  if (columns < 1 || rows < 1) return *problem = o.raster + " is smaller than one cell of " + Text(c), false;
  if (TooLarge(static_cast<long long>(columns), static_cast<long long>(rows), o, c, problem)) return false;
  grid->columns = static_cast<int>(columns);
  grid->rows = static_cast<int>(rows);
  grid->west = bounds[0];
  grid->north = bounds[3];

  char* wkt = nullptr;
  grid->reference.exportToWkt(&wkt);
  // GDAL allocates the text, so it is copied and the original given back with CPLFree.
  const std::string targetWkt = wkt;
  CPLFree(wkt);
  // The extent is exactly columns * c by rows * c, so together with the -ts size the cells come
  // out square with side c. An error threshold of 0 has each pixel transformed exactly instead of
  // interpolated between points, and -dstnodata leaves the file's own marker where the source has
  // nothing.
  const std::vector<std::string> words = {
      "-of", "MEM", "-t_srs", targetWkt, "-te", toolNumber(grid->west), toolNumber(grid->north - rows * c),
      toolNumber(grid->west + columns * c), toolNumber(grid->north), "-ts", std::to_string(grid->columns),
      std::to_string(grid->rows), "-r", "bilinear", "-ot", "Float32", "-et", "0", "-dstnodata", toolNumber(noData)};
  std::vector<std::string> all = words;
  // Without this option the warper uses the no-data value the band itself declares, if there is
  // one.
  if (o.hasNoDataValue) all.insert(all.end(), {"-srcnodata", toolNumber(o.noDataValue)});
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must therefore be complete before this loop
  // and remain unchanged until the options are parsed.
  for (const std::string& w : all) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  GDALDatasetH sourceHandle = GDALDataset::ToHandle(&source);
  int usageError = 0;
  // The MEM format needs no destination name. The owner closes the result on each way out, and a
  // null result is never passed to GDALClose.
  toolDataset warped(GDALDataset::FromHandle(GDALWarp("", nullptr, 1, &sourceHandle, options, &usageError)));
  GDALWarpAppOptionsFree(options);
  if (!warped) return *problem = "cannot resample " + o.raster + ": " + toolGdalErrors::LastError("GDAL's warper failed"), false;
  GDALRasterBand* band = warped->GetRasterBand(1);
  // The warper leaves the source's scale and offset behind: they are applied to its values here.
  GDALRasterBand* sourceBand = source.GetRasterBand(1);
  int hasScale = 0, hasOffset = 0;
  const double scale = sourceBand->GetScale(&hasScale), offset = sourceBand->GetOffset(&hasOffset);
  band->SetScale(hasScale ? scale : 1.0);
  band->SetOffset(hasOffset ? offset : 0.0);
  // The warped band marks its gaps with noData, so that is the value to look for here, not the
  // source's. They stay marked and are not scaled.
  if (!ReadHeights(*band, grid, true, noData))
    return *problem = "cannot read the resampled heights: " + toolGdalErrors::LastError(), false;
  return true;
}

// The raster's first band as a north-up grid of square cells in a projected system (or in
// its pixels when it has none).
bool ReadGrid(GDALDataset& source, const toolImportOptions& o, toolHeightGrid* grid, toolImportResult* result,
              std::string* problem) {
  GDALRasterBand* band = source.GetRasterBand(1);
  int hasNoDataValue = 0;
  double noDataValue = band->GetNoDataValue(&hasNoDataValue);
  // The user's value takes the place of the one the band declares.
  if (o.hasNoDataValue) hasNoDataValue = 1, noDataValue = o.noDataValue;
  // -32768 is the void of many DEMs; a raster that does not mark it would load as a pit 32 km
  // deep (or, read as unsigned, a tower), so it is refused until the user says what it is.
  double range[2];
  // FALSE asks for the exact range, which costs a pass over the whole band; an estimate from a
  // sample could miss the few cells that matter. The pass is skipped as soon as a no-data value is
  // known.
  if (!hasNoDataValue && band->ComputeRasterMinMax(FALSE, range) == CE_None && range[0] == -32768.0)
    return *problem = "the lowest value of " + o.raster + " is -32768, the void of many DEMs, and the raster marks "
                      "no no-data value (--no-data-value -32768 treats those cells as no-data)",
           false;
  result->sourceColumns = source.GetRasterXSize();
  result->sourceRows = source.GetRasterYSize();
  double t[6];
  const bool georeferenced = source.GetGeoTransform(t) == CE_None;
  const OGRSpatialReference* reference = source.GetSpatialRef();
  const bool geographic = georeferenced && reference && reference->IsGeographic();
  const bool projected = georeferenced && reference && reference->IsProjected();
  if (!georeferenced) {
    // Pixels as cells, the first row to the north, as an image is seen.
    const double cell = o.cellSize > 0.0 ? o.cellSize : 1.0;
    // Puts the south-western corner at (0, 0): with 200 rows and a cell of 10, the top edge lies
    // at y = 2000 and each row steps down by 10.
    t[0] = 0.0, t[1] = cell, t[2] = 0.0, t[3] = cell * source.GetRasterYSize(), t[4] = 0.0, t[5] = -cell;
  }

  double centreX, centreY;
  Georeferenced(t, 0.5 * source.GetRasterXSize(), 0.5 * source.GetRasterYSize(), &centreX, &centreY);
  // Turns the centre into longitude and latitude on the raster's own datum. It then serves twice,
  // as the centre of the local projection and as the latitude at which DefaultCellSize measures a
  // degree. For other rasters the centre keeps its own units and DefaultCellSize ignores the
  // value.
  if (geographic) {
    OGRSpatialReference lonLat;
    lonLat.CopyGeogCSFrom(reference);
    lonLat.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference from(*reference);
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toLonLat(OGRCreateCoordinateTransformation(&from, &lonLat));
    if (!toLonLat || !toLonLat->Transform(1, &centreX, &centreY))
      return *problem = "cannot find the centre of " + o.raster + ": " + toolGdalErrors::LastError(), false;
    grid->reference = LocalMercator(*reference, centreX, centreY);
    grid->hasReference = true;
  } else if (projected) {
    grid->reference = *reference;
    grid->reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    grid->hasReference = true;
  }
  // An asked size is rounded to single precision as well, so the grid is laid out with the very
  // number WriteFields later hands to the engine.
  grid->cellSize = static_cast<float>(o.cellSize > 0.0 ? o.cellSize : DefaultCellSize(t, geographic, centreY));

  // These two terms are zero unless the raster is rotated or sheared, and only an upright raster
  // can be copied cell for cell.
  const bool upright = t[2] == 0.0 && t[4] == 0.0;
  const bool square = upright && SameSize(std::fabs(t[1]), std::fabs(t[5])) && SameSize(std::fabs(t[1]), grid->cellSize);
  const bool mirrored = t[1] < 0.0;
  result->reprojected = geographic;
  // Degrees, rotated or oblong pixels, a cell size other than the pixels' own and columns running
  // westward all need resampling. For example, 10 m pixels with a cell of 20 asked for go to Warp.
  // Rows that run northward do not by themselves, as MakeNorthUp can turn them over without loss.
  if (georeferenced && (geographic || !square || mirrored)) {
    if (!reference) return *problem = o.raster + " has non-square pixels and no coordinate system to resample them in", false;
    return Warp(source, t, o, grid, problem);
  }
  grid->columns = source.GetRasterXSize();
  grid->rows = source.GetRasterYSize();
  if (TooLarge(grid->columns, grid->rows, o, grid->cellSize, problem)) return false;
  // Rebuilt from the rounded cell size, so that north and the cells below it agree to the last
  // digit.
  if (!georeferenced) t[1] = grid->cellSize, t[5] = -grid->cellSize, t[3] = grid->cellSize * grid->rows;
  const bool southFirst = t[5] > 0.0;
  grid->west = t[0];
  // With the southern row first, t[3] is the southern edge: 1000 plus 50 rows of 10 puts the
  // northern edge at 1500.
  grid->north = southFirst ? t[3] + grid->rows * t[5] : t[3];
  if (!ReadHeights(*band, grid, hasNoDataValue != 0, noDataValue))
    return *problem = "cannot read " + o.raster + ": " + toolGdalErrors::LastError(), false;
  MakeNorthUp(grid, southFirst);
  return true;
}

// Fills the cells without data from their neighbours (GDAL's fill), or refuses them.
bool FillNoData(toolHeightGrid* grid, const toolImportOptions& o, long long* filled, std::string* problem) {
  *filled = std::count(grid->heights.begin(), grid->heights.end(), noData);
  // Refused even when filling is allowed, since there is no height to spread from.
  if (*filled == static_cast<long long>(grid->heights.size()))
    return *problem = o.raster + " holds no heights: every cell is no-data", false;
  if (*filled == 0) return true;
  if (o.refuseNoData)
    return *problem = o.raster + " has " + std::to_string(*filled) +
                      " no-data cells (--no-data fill fills them from their neighbours)",
           false;
  // GDAL's fill works on a band, not on an array, so the heights go through a memory dataset and
  // come back into the same vector.
  toolDataset memory = toolMemoryDataset(grid->columns, grid->rows, GDT_Float32);
  GDALRasterBand* band = memory ? memory->GetRasterBand(1) : nullptr;
  // Long enough to cross the grid along either axis, so wide gaps are reached too.
  const int searchDistance = std::max(grid->columns, grid->rows);
  // The no-data value must be set before the fill: with no mask band given, GDAL takes from it
  // which cells are empty. The chain stops at the first call that fails.
  const bool done = band && band->SetNoDataValue(noData) == CE_None &&
                    band->RasterIO(GF_Write, 0, 0, grid->columns, grid->rows, grid->heights.data(), grid->columns,
                                   grid->rows, GDT_Float32, 0, 0, nullptr) == CE_None &&
                    GDALFillNodata(band, nullptr, searchDistance, 0, 0, nullptr, nullptr, nullptr) == CE_None &&
                    band->RasterIO(GF_Read, 0, 0, grid->columns, grid->rows, grid->heights.data(), grid->columns,
                                   grid->rows, GDT_Float32, 0, 0, nullptr) == CE_None;
  // Success from GDAL is not enough. A marker left behind would become the lowest height in
  // MakeSamples and ruin the range, so the cells are counted again.
  if (!done || std::count(grid->heights.begin(), grid->heights.end(), noData) != 0)
    return *problem = "cannot fill the no-data cells of " + o.raster + ": " + toolGdalErrors::LastError("some stay empty"),
           false;
  return true;
}

// The field: whole samples from 0 with the shift kept, a border of one cell copied from the
// edge, and whole tiles; south first.
struct toolFieldGrid {
  int columns = 0, rows = 0;
  std::vector<uint16_t> samples;
};

bool MakeSamples(const toolHeightGrid& grid, const toolImportOptions& o, toolFieldGrid* field,
                 toolImportResult* result, std::string* problem) {
  const auto [lowest, highest] = std::minmax_element(grid.heights.begin(), grid.heights.end());
  const double scale = o.verticalScale > 0.0 ? o.verticalScale : 1.0;
  result->lowest = *lowest;
  result->highest = *highest;
  // Both ends are rounded to whole samples before the span is taken. Heights from -12.4 to 100.2
  // at a scale of 10 give low = -124 and high = 1002, hence a shift of -12.4 and a highest sample
  // of 1126.
  const double low = std::round(*lowest * scale), high = std::round(*highest * scale);
  // The first condition is written as a negation so that NaN fails it as well. Below 1e15 a double
  // holds whole numbers exactly, which the subtraction of low depends on.
  if (!(std::fabs(low) < 1e15 && std::fabs(high) < 1e15) || high - low > largestSample) {
    std::string hint = "--vertical-scale S keeps them in S samples a unit";
    if (*highest > *lowest) {
      // The suggested scale is cut down to three decimals, never rounded up: a range of 8848 gives
      // 65535 / 8848 = 7.40676, shown as 7.406. A range so wide that this comes to 0 keeps the
      // general hint.
      const double fits = std::floor(largestSample / (*highest - *lowest) * 1000.0) / 1000.0;
      if (fits > 0.0) hint = "--vertical-scale " + Text(fits) + " fits them";
    }
    *problem = "the heights of " + o.raster + " run from " + Text(*lowest) + " to " + Text(*highest) + ": " +
               Text(high - low + 1) + " whole " + (o.verticalScale > 0.0 ? "samples at that scale" : "units") +
               ", more than the 65536 a height field holds (" + hint + ")";
    return false;
  }
  // A height is read back as heightShift + sample / verticalScale; DefaultBands and ChooseTiles
  // count on this pair.
  result->heightShift = low / scale;
  result->verticalScale = scale;
  result->highestSample = static_cast<int>(high - low);
  field->columns = FieldSide(grid.columns, o.tileCells);
  field->rows = FieldSide(grid.rows, o.tileCells);
  field->samples.resize(static_cast<size_t>(field->columns) * field->rows);
  for (int r = 0; r < field->rows; ++r) {
    // The field runs south first and the grid north first, hence the reversal. Clamping repeats
    // the edge in the border and in the rows added to complete a tile: with 3 grid rows, r = 0 and
    // r = 1 both read grid row 2, while r = 3 and all beyond read row 0.
    const int gridRow = grid.rows - 1 - std::clamp(r - 1, 0, grid.rows - 1);
    for (int c = 0; c < field->columns; ++c) {
      const int gridColumn = std::clamp(c - 1, 0, grid.columns - 1);
      const double h = grid.heights[static_cast<size_t>(gridRow) * grid.columns + gridColumn];
      // Rounded exactly as low was, so the lowest height gives 0 and the highest gives
      // highestSample. The subtraction comes before the cast, because a negative height would not
      // fit an unsigned sample.
      field->samples[static_cast<size_t>(r) * field->columns + c] = static_cast<uint16_t>(std::round(h * scale) - low);
    }
  }
  return true;
}

// --- Tiles -------------------------------------------------------------------------------------

struct toolTileChoice {
  std::vector<std::string> materials;  // the texture sets, in order
  // How many tiles use each material, at the same index as in materials.
  std::vector<int> tilesOf;
  // Row by row from the south, as the field's samples run.
  std::vector<terTileRecord> tiles;
};

// A material is added when a tile first needs it, so indices follow the order of first use and
// unused materials get neither a texture set nor an image. Both vectors must grow together.
int MaterialIndex(toolTileChoice* choice, const std::string& material) {
  const auto it = std::find(choice->materials.begin(), choice->materials.end(), material);
  if (it != choice->materials.end()) return static_cast<int>(it - choice->materials.begin());
  choice->materials.push_back(material);
  choice->tilesOf.push_back(0);
  return static_cast<int>(choice->materials.size()) - 1;
}

// Grass, forest and rock, in thirds of the dry land's heights (as the samples hold them, so that
// a raster exported and imported again gets the same tiles).
std::vector<toolHeightBand> DefaultBands(const toolImportResult& r, double seaLevel) {
  const double highest = r.heightShift + r.highestSample / r.verticalScale;
  // The thirds start at sea level when the land reaches below it, as water takes the rest. Heights
  // from -50 to 300 with the sea at 0 give grass up to 100, forest up to 200 and rock up to 300.
  // With everything under water the range is 0.
  const double low = std::max(r.heightShift, seaLevel), range = std::max(0.0, highest - low);
  return {{low + range / 3.0, "grass"}, {low + 2.0 * range / 3.0, "forest"}, {highest, "rock"}};
}

// Each tile's material: water at or below sea level, the slope material where steep enough,
// else the band of its mean height. The orientation varies from tile to tile.
toolTileChoice ChooseTiles(const toolFieldGrid& field, const toolImportOptions& o, const toolImportResult& r) {
  const std::vector<toolHeightBand> bands = o.bands.empty() ? DefaultBands(r, o.seaLevel) : o.bands;
  const int k = o.tileCells;
  const int tileColumns = field.columns / k, tileRows = field.rows / k;
  const auto height = [&](int c, int rr) {
    return r.heightShift + field.samples[static_cast<size_t>(rr) * field.columns + c] / r.verticalScale;
  };
  toolTileChoice choice;
  for (int tr = 0; tr < tileRows; ++tr)
    for (int tc = 0; tc < tileColumns; ++tc) {
      double sum = 0.0, slope = 0.0;
      int count = 0, cells = 0;
      // The bounds are inclusive, so a tile of 4 cells averages 5 x 5 samples, sharing its edge
      // with its neighbours. The last row and column of tiles have no samples beyond them and stop
      // at the field's edge.
      for (int j = tr * k; j <= std::min((tr + 1) * k, field.rows - 1); ++j)
        for (int i = tc * k; i <= std::min((tc + 1) * k, field.columns - 1); ++i, ++count) sum += height(i, j);
      // A cell needs the sample after it, so here the upper bounds are exclusive. With one cell a
      // tile, the last tiles have no cell at all, which is why cells is tested before the division
      // below.
      for (int j = tr * k; j < std::min((tr + 1) * k, field.rows - 1); ++j)
        for (int i = tc * k; i < std::min((tc + 1) * k, field.columns - 1); ++i, ++cells) {
          // The mean of the height differences along two opposite edges of the cell, over the cell
          // size. A rise of 10 on both edges across a cell of 10 gives (10 + 10) / 20 = 1, a slope
          // of 45 degrees when gy is 0.
          const double gx = (height(i + 1, j) - height(i, j) + height(i + 1, j + 1) - height(i, j + 1)) / (2.0 * r.cellSize);
          const double gy = (height(i, j + 1) - height(i, j) + height(i + 1, j + 1) - height(i + 1, j)) / (2.0 * r.cellSize);
          slope += std::atan(std::hypot(gx, gy)) * 180.0 / 3.14159265358979323846;
        }
      const double mean = sum / count;
      std::string material;
      // Water is decided first, so a steep tile whose mean lies at or below the sea still becomes
      // water; the slope in turn goes before the height bands.
      if (mean <= o.seaLevel) {
        material = "water";
      } else if (!o.slopeMaterial.empty() && cells && slope / cells >= o.slopeDegrees) {
        material = o.slopeMaterial;
      } else {
        // The last band also takes what lies above its top. The first band whose top reaches the
        // mean wins, so the bands have to be in ascending order: a higher one placed first would
        // hide those after it.
        material = bands.back().material;
        for (const toolHeightBand& band : bands)
          if (mean <= band.top) {
            material = band.material;
            break;
          }
      }
      const int index = MaterialIndex(&choice, material);
      ++choice.tilesOf[index];
      // A fixed formula rather than a random number, so the same raster gives the same tiles each
      // time. For tc = 3 and tr = 2 it is (21 + 6 + 1) % 4 = 0; the product term breaks up the
      // regular pattern.
      const uint16_t orientation = static_cast<uint16_t>((tc * 7 + tr * 3 + (tc * tr) % 5) % 4);
      choice.tiles.push_back({static_cast<uint16_t>(index), orientation, 0, 0, 0});
    }
  return choice;
}

// --- Writing -----------------------------------------------------------------------------------

std::u16string Colour(const toolImportMaterial& m) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", m.rgb[0] / 255.0, m.rgb[1] / 255.0, m.rgb[2] / 255.0);
  return toolUtf16(text);
}

bool WriteSettings(const fs::path& theater, const toolImportOptions& o, const toolImportResult& r,
                   const toolTileChoice& choice, std::string* problem) {
  const std::string name = o.theater;
  toolTheaterSettings settings;
  // Without a full name, the raster's file name minus its extension is used.
  settings.fullName = toolUtf16(o.fullName.empty() ? toolPathText(toolPath(o.raster).stem()) : o.fullName);
  settings.dataFile = toolUtf16(name + "Data.ini");
  // Import fills in both when it can open a transform; otherwise they keep the values
  // toolImportResult starts with.
  settings.longitude = static_cast<float>(r.longitude);
  settings.latitude = static_cast<float>(r.latitude);
  // The extent of the whole field, with its border and the cells added to complete tiles, so it is
  // larger than the raster's own.
  settings.width = static_cast<float>(r.columns * r.cellSize);
  settings.depth = static_cast<float>(r.rows * r.cellSize);
  // One season covers the whole year, under the same name as the directory Import creates in the
  // theater.
  settings.seasons = {{u"year", u"01/01", u"12/31"}};
  toolSettingsFile theaterFile;
  toolWriteTheaterSettings(theaterFile, settings);
  if (!theaterFile.Save(theater / (name + ".INI"))) return *problem = toolFileProblem(theater / (name + ".INI")), false;

  toolTerrainDataSettings data;
  data.cellsPerTile = o.tileCells;
  // A tile stores its material as an index into this list, so the sets must be written in the same
  // order and with none left out.
  for (const std::string& material : choice.materials) {
    const toolImportMaterial& m = *toolFindImportMaterial(material);
    toolTextureSetSettings set;
    set.name = toolUtf16(material);
    set.hasWater = m.water ? 2 : 0;
    set.color = Colour(m);
    data.textureSets.push_back(set);
  }
  toolSettingsFile dataFile;
  toolWriteTerrainData(dataFile, data);
  // The source's heights: the engine reads neither key; the tools do.
  dataFile.Section(u"HeightField");
  dataFile.Text(u"HeightShift", toolUtf16(toolNumber(r.heightShift)).c_str());
  dataFile.Text(u"VerticalScale", toolUtf16(toolNumber(r.verticalScale)).c_str());
  const fs::path dataPath = theater / (name + "Data.ini");
  if (!dataFile.Save(dataPath)) return *problem = toolFileProblem(dataPath), false;
  return true;
}

bool WriteImages(const fs::path& theater, const toolTileChoice& choice, const toolImportResult& r, std::string* problem) {
  for (const std::string& material : choice.materials) {
    const toolImportMaterial& m = *toolFindImportMaterial(material);
    const fs::path path = theater / (material + ".tga");
    if (!toolSaveTexture(path, m.rgb, m.water)) return *problem = toolFileProblem(path), false;
  }
  // The lambda goes from a tile to its material's index, then its name, then its colour. The index
  // row * tileColumns + c matches the order in which ChooseTiles appended the tiles.
  const bool maps = toolSaveMapImages(theater, 2, r.tileColumns, r.tileRows, [&](int c, int row) {
    return toolFindImportMaterial(choice.materials[choice.tiles[row * r.tileColumns + c].material])->rgb;
  });
  if (!maps) return *problem = toolFileProblem(theater / "map1.tga"), false;
  return true;
}

toolGeoreference Georeference(const toolHeightGrid& grid, const toolImportResult& r) {
  toolGeoreference g;
  if (grid.hasReference) {
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2018", nullptr};
    // GDAL allocates this text too, and the pointer may stay null. A raster without a system skips
    // the block and leaves the projection empty.
    grid.reference.exportToWkt(&wkt, options);
    g.projection = wkt ? wkt : "";
    CPLFree(wkt);
  }
  // Sample (1, 1) is the centre of the grid's south-western cell; sample (0, 0) one cell beyond.
  g.originX = grid.west + 0.5 * grid.cellSize - grid.cellSize;
  // With north at 5000 and 50 rows of 10, the southern edge is 4500, the centre of the
  // southernmost cells 4505, and the origin one cell further at 4495.
  g.originY = grid.north - (grid.rows - 0.5) * grid.cellSize - grid.cellSize;
  g.heightShift = r.heightShift;
  g.verticalScale = r.verticalScale;
  // Marks which samples came from the raster, so that a reader can leave out the border and the
  // cells added to fill whole tiles.
  g.dataColumn = 1;
  g.dataRow = 1;
  g.dataColumns = grid.columns;
  g.dataRows = grid.rows;
  return g;
}

// The field files through the engine (operations 45, 47 and 42), then the georeference.
bool WriteFields(toolSession& session, const fs::path& base, const toolFieldGrid& field, const toolTileChoice& choice,
                 const toolImportResult& r, const toolGeoreference& georeference, std::string* problem) {
  // The engine must hold both fields before they are saved, and the session must stay open until
  // then; the georeference is written only once the field files exist.
  terITerrainEngineClass& engine = session.Engine();
  if (!engine.SetHeightField(field.columns, field.rows, static_cast<float>(r.cellSize), 0.0f, field.samples.data()))
    return *problem = "cannot set the height field: " + session.LastError(), false;
  if (!engine.SetTileField(r.tileColumns, r.tileRows, static_cast<float>(r.tileSize), choice.tiles.data()))
    return *problem = "cannot set the tile field: " + session.LastError(), false;
  std::vector<toolSavedField> saved;
  if (!toolSaveFields(session, base.string(), &saved, problem)) return false;
  return toolWriteGeoreference(toolGeoreferenceFile(base.string()), georeference, problem);
}

// The name becomes a directory and the stem of several files, so separators, dots and spaces are
// kept out. The ranges are spelled out to stay independent of the locale.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool CheckOptions(const toolImportOptions& o, std::string* problem) {
  if (!ValidName(o.theater))
    return *problem = "the theater name '" + o.theater + "' must be 1 to 64 letters, digits, '_' or '-'", false;
  if (o.tileCells < 1 || o.tileCells > 64) return *problem = "--tile-cells must be 1 to 64", false;
  // Zero passes and means that no size was given: ReadGrid then takes the raster's own. In the
  // same way a vertical scale of zero becomes 1 in MakeSamples.
  if (o.cellSize < 0.0 || !std::isfinite(o.cellSize)) return *problem = "--cell must be a positive number", false;
  if (o.verticalScale < 0.0 || !std::isfinite(o.verticalScale))
    return *problem = "--vertical-scale must be a positive number", false;
  for (const toolHeightBand& b : o.bands)
    if (!toolFindImportMaterial(b.material)) return *problem = "unknown material '" + b.material + "'", false;
  if (!o.slopeMaterial.empty() && !toolFindImportMaterial(o.slopeMaterial))
    return *problem = "unknown material '" + o.slopeMaterial + "'", false;
  return true;
}

bool CheckTarget(const fs::path& theater, const toolImportOptions& o, std::string* problem) {
  std::error_code error;
  const fs::path theaters = theater.parent_path();
  // A theaters directory that does not exist yet is no problem here; only a file standing in its
  // place is.
  if (fs::exists(theaters, error) && !fs::is_directory(theaters, error))
    return *problem = "cannot write into " + theaters.string() + ": not a directory", false;
  if (!fs::exists(theater, error) || o.force) return true;
  return *problem = "the theater " + o.theater + " already exists in " + theaters.string() +
                    " (--force replaces its files)",
         false;
}

bool Import(const toolImportOptions& o, toolImportResult* result, std::string* problem);

}  // namespace

bool toolImportRaster(const toolImportOptions& o, toolImportResult* result, std::string* problem) {
  // The grids of a large raster may not fit in memory; they are all made before anything is
  // written.
  try {
    // Unwinding has already closed the datasets and popped GDAL's error handler by the time the
    // exception is caught.
    return Import(o, result, problem);
  } catch (const std::bad_alloc&) {
    *problem = "not enough memory to import " + o.raster + " at that cell size";
    return false;
  }
}

namespace {

bool Import(const toolImportOptions& o, toolImportResult* result, std::string* problem) {
  const auto start = std::chrono::steady_clock::now();
  *result = toolImportResult();
  if (!CheckOptions(o, problem)) return false;
  std::error_code error;
  // Made absolute at the start, so the paths built from it do not depend on the working directory
  // later on.
  const fs::path directory = fs::absolute(toolPath(o.directory), error).lexically_normal();
  const fs::path theater = directory / "theaters" / o.theater;
  // Asked before the raster is opened, so a taken name fails at once instead of after a long read.
  if (!CheckTarget(theater, o, problem)) return false;

  toolGdalRegister();
  // Has to live as long as the stages that call LastError; its destructor restores the previous
  // handler on each return.
  toolGdalErrors errors;
  // The count matches the Step calls below, from reading to checking; a new stage must raise it.
  toolProgressBar progress(8);
  progress.Step("reading");
  toolDataset source = OpenRaster(o.raster, problem);
  if (!source) return false;
  toolHeightGrid grid;
  if (!ReadGrid(*source, o, &grid, result, problem)) return false;
  // Frees the raster before the larger work starts. The grid holds its own copies of the heights
  // and the system, so nothing below needs the source.
  source.reset();
  progress.Step("filling");
  if (!FillNoData(&grid, o, &result->filledCells, problem)) return false;
  progress.Step("heights");
  toolFieldGrid field;
  if (!MakeSamples(grid, o, &field, result, problem)) return false;
  result->dataColumns = grid.columns;
  result->dataRows = grid.rows;
  // These sizes have to be in place before the next stages: ChooseTiles divides by cellSize, and
  // the writers index tiles by tileColumns.
  result->columns = field.columns;
  result->rows = field.rows;
  result->cellSize = grid.cellSize;
  result->tileColumns = field.columns / o.tileCells;
  result->tileRows = field.rows / o.tileCells;
  result->tileSize = static_cast<float>(grid.cellSize * o.tileCells);
  const toolGeoreference georeference = Georeference(grid, *result);
  if (grid.hasReference) {
    result->projection = grid.reference.GetName() ? grid.reference.GetName() : "";
    toolLonLatTransform lonLat;
    std::string ignored;
    // The point is the middle of the whole field, border included. Failing to place it does not
    // fail the import: hasLonLat stays false and the reason is dropped.
    result->hasLonLat = lonLat.Open(georeference, &ignored) &&
                        lonLat.ToLonLat(0.5 * result->columns * result->cellSize, 0.5 * result->rows * result->cellSize,
                                        &result->longitude, &result->latitude);
  }
  progress.Step("tiles");
  const toolTileChoice choice = ChooseTiles(field, o, *result);

  // The module first: nothing is written when it cannot be loaded.
  toolSession session;
  if (!session.Open(o.modulePath, o.verbose)) return *problem = "cannot load the module", false;
  toolLibraries libraries(o.verbose);
  const toolDirectoryUndo undo(directory);
  result->theaterDirectory = theater.string();
  // A recorded write failure replaces the text a stage left in *problem; without one, that text
  // stands. Each failure from here on must leave through this lambda, or the undo is not called.
  const auto fail = [&]() {
    if (const toolWrittenFile* failed = libraries.Files().FirstWriteFailure()) *problem = toolWriteProblem(*failed);
    undo.Undo();
    return false;
  };
  progress.Step("settings");
  if (!toolCreateDirectories({directory / "catalogue", theater / "year"}, directory, o.directory, problem)) return fail();
  if (!WriteSettings(theater, o, *result, choice, problem)) return fail();
  progress.Step("textures");
  if (!WriteImages(theater, choice, *result, problem)) return fail();
  progress.Step("fields");
  if (!WriteFields(session, theater / o.theater, field, choice, *result, georeference, problem)) return fail();
  // Catches a write that was recorded as failed although the stage itself returned true.
  if (libraries.Files().FirstWriteFailure()) return fail();
  progress.Step("checking");
  // Closed before the check, which is given the module path and not this session.
  session.Close();
  if (!toolCheckInstalledTheater(directory, o.theater, static_cast<int>(choice.materials.size()), o.modulePath,
                                 o.verbose, problem))
    return fail();
  progress.Finish();
  // Filled in only after the check has passed; both vectors share one index.
  for (size_t i = 0; i < choice.materials.size(); ++i) result->textureSets.push_back({choice.materials[i], choice.tilesOf[i]});
  result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

}  // namespace
