// terrain import and export as library calls: real elevation data that Debian ships imported,
// exported and imported again, its heights against GDAL's own bilinear value, the layout of the
// field (north up, the border, the shift), no-data, and the rasters that are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <ogr_spatialref.h>

#include "gdalTestRasters.h"
#include "terTestFiles.h"
#include "toolExport.h"
#include "toolGeoreference.h"
#include "toolImport.h"
#include "toolSession.h"

namespace {

namespace fs = std::filesystem;

class ImportTest : public ::testing::Test {
 protected:
  fs::path directory = terMakeTemporaryDirectory("import");
  void TearDown() override { fs::remove_all(directory); }

  toolImportOptions Options(const fs::path& raster, const std::string& installation, const std::string& theater) {
    toolImportOptions o;
    o.raster = raster.string();
    o.directory = (directory / installation).string();
    o.theater = theater;
    o.modulePath = TERRAIN_MODULE_PATH;
    return o;
  }
  toolImportResult Import(const toolImportOptions& o) {
    toolImportResult result;
    std::string problem;
    EXPECT_TRUE(toolImportRaster(o, &result, &problem)) << problem;
    return result;
  }
  fs::path Base(const std::string& installation, const std::string& theater) {
    return directory / installation / "theaters" / theater / theater;
  }
  toolExportResult Export(const fs::path& base, const fs::path& out, bool materials = false) {
    toolExportOptions o;
    o.source.fieldsBase = base.string();
    o.out = out.string();
    o.materials = materials;
    o.modulePath = TERRAIN_MODULE_PATH;
    toolExportResult result;
    std::string problem;
    EXPECT_TRUE(toolExportFields(o, &result, &problem)) << problem;
    return result;
  }
};

std::string Bytes(const fs::path& path) { return terReadFile(path); }

// The height field file's samples: columns, rows, then row after row from the south.
struct toolTestField {
  int columns = 0, rows = 0;
  double cellSize = 0.0;
  std::vector<uint16_t> samples;
  int At(int c, int r) const { return samples[static_cast<size_t>(r) * columns + c]; }
};

toolTestField ReadField(const fs::path& base) {
  const std::string bytes = Bytes(fs::path(base).replace_extension("HFD"));
  toolTestField f;
  if (bytes.size() < 16) return f;
  std::memcpy(&f.columns, bytes.data(), 4);
  std::memcpy(&f.rows, bytes.data() + 4, 4);
  std::memcpy(&f.cellSize, bytes.data() + 8, 8);
  f.samples.resize(static_cast<size_t>(f.columns) * f.rows);
  if (bytes.size() == 16 + 2 * f.samples.size()) std::memcpy(f.samples.data(), bytes.data() + 16, 2 * f.samples.size());
  return f;
}

// A raster read whole, for interpolating in it as GDAL's bilinear resampling does (pixel
// centres at half pixels).
struct toolTestRaster {
  int columns = 0, rows = 0;
  std::vector<double> values;
  bool hasNoData = false;
  double noData = 0.0, scale = 1.0, offset = 0.0;
  double transform[6] = {}, inverse[6] = {};
  OGRSpatialReference reference;

  explicit toolTestRaster(const fs::path& path) {
    toolGdalRegister();
    toolDataset d(GDALDataset::Open(path.string().c_str(), GDAL_OF_RASTER));
    if (!d) return;
    columns = d->GetRasterXSize();
    rows = d->GetRasterYSize();
    values.resize(static_cast<size_t>(columns) * rows);
    GDALRasterBand* band = d->GetRasterBand(1);
    int has = 0;
    noData = band->GetNoDataValue(&has);
    hasNoData = has != 0;
    scale = band->GetScale();
    offset = band->GetOffset();
    if (band->RasterIO(GF_Read, 0, 0, columns, rows, values.data(), columns, rows, GDT_Float64, 0, 0, nullptr) != CE_None)
      values.clear();
    d->GetGeoTransform(transform);
    if (!GDALInvGeoTransform(transform, inverse)) values.clear();
    if (d->GetSpatialRef()) reference = *d->GetSpatialRef();
    reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
  // Pixel coordinates of a point of the raster's system.
  void Pixel(double x, double y, double* u, double* v) const {
    *u = inverse[0] + x * inverse[1] + y * inverse[2] - 0.5;
    *v = inverse[3] + x * inverse[4] + y * inverse[5] - 0.5;
  }
  bool Valid(int i, int j) const {
    if (i < 0 || j < 0 || i >= columns || j >= rows) return false;
    const double value = values[static_cast<size_t>(j) * columns + i];
    return std::isfinite(value) && !(hasNoData && value == noData);
  }
  double Height(int i, int j) const { return values[static_cast<size_t>(j) * columns + i] * scale + offset; }
  // Bilinear at pixel coordinates; false where a pixel it reads has no data.
  bool Bilinear(double u, double v, double* height) const {
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    if (!Valid(i, j) || !Valid(i + 1, j) || !Valid(i, j + 1) || !Valid(i + 1, j + 1)) return false;
    const double fu = u - i, fv = v - j;
    *height = (1 - fu) * (1 - fv) * Height(i, j) + fu * (1 - fv) * Height(i + 1, j) + (1 - fu) * fv * Height(i, j + 1) +
              fu * fv * Height(i + 1, j + 1);
    return true;
  }
  // The spread of the heights of the pixels from (i0, j0) to (i1, j1); false where one has no data.
  bool Spread(int i0, int j0, int i1, int j1, double* spread) const {
    double low = INFINITY, high = -INFINITY;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        if (!Valid(i, j)) return false;
        low = std::min(low, Height(i, j));
        high = std::max(high, Height(i, j));
      }
    *spread = high - low;
    return true;
  }
};

// The engine's base height (operation 15) at world points, with the fields loaded bare.
class toolTestEngine {
 public:
  explicit toolTestEngine(const fs::path& base) {
    ok_ = session_.Open(TERRAIN_MODULE_PATH, false) &&
          session_.Engine().LoadTerrainFields(terModulePath(base).c_str()) != 0;
  }
  bool Ok() const { return ok_; }
  float Height(double x, double y) { return session_.Engine().GetBaseHeight(x, y); }

 private:
  toolSession session_;
  bool ok_ = false;
};

// A source raster made from real data, and what import must make of it.
struct toolRealData {
  const char* name;
  fs::path (*make)(const fs::path& directory);
  int waterTiles;  // at least
};

fs::path Jacksboro(const fs::path& directory) {
  const gdalTestArray z = gdalReadNpzArray(gdalJacksboroNpz, "elevation");
  const double west = gdalReadNpzArray(gdalJacksboroNpz, "xmin").values.at(0);
  // The file names the northern edge "ymin": its first row is the northern one.
  const double north = gdalReadNpzArray(gdalJacksboroNpz, "ymin").values.at(0);
  const double dx = gdalReadNpzArray(gdalJacksboroNpz, "dx").values.at(0);
  const double dy = gdalReadNpzArray(gdalJacksboroNpz, "dy").values.at(0);
  const double transform[6] = {west, dx, 0.0, north, 0.0, -dy};
  const fs::path path = directory / "jacksboro.tif";
  gdalWriteTiff(path, static_cast<int>(z.shape.at(1)), static_cast<int>(z.shape.at(0)), z.values, GDT_Int16, transform,
                4326);
  return path;
}

// Its first row is the southern one (latitudes rise), its longitudes run from 234 degrees.
fs::path Topobathy(const fs::path& directory) {
  const gdalTestArray z = gdalReadNpzArray(gdalTopobathyNpz, "topo");
  const gdalTestArray lon = gdalReadNpzArray(gdalTopobathyNpz, "longitude");
  const gdalTestArray lat = gdalReadNpzArray(gdalTopobathyNpz, "latitude");
  const double dLon = (lon.values.back() - lon.values.front()) / (lon.values.size() - 1);
  const double dLat = (lat.values.back() - lat.values.front()) / (lat.values.size() - 1);
  const double transform[6] = {lon.values.front() - 360.0 - dLon / 2, dLon, 0.0, lat.values.front() - dLat / 2, 0.0, dLat};
  const fs::path path = directory / "topobathy.tif";
  gdalWriteTiff(path, static_cast<int>(z.shape.at(1)), static_cast<int>(z.shape.at(0)), z.values, GDT_Float32, transform,
                4326);
  return path;
}

fs::path Elev(const fs::path&) { return gdalElevTiff; }

const toolRealData realData[] = {
    {"jacksboro", Jacksboro, 0},
    {"topobathy", Topobathy, 100},
    {"elev", Elev, 0},
};

// Engine heights at random points of the data against GDAL's bilinear value of the source at
// the same place. Both interpolate the source's pixels: the engine (a triangle of samples that
// GDAL's warper resampled bilinearly) and GDAL (its bilinear value) each give a weighted mean of
// the pixels around the point, so they differ by at most the spread of the pixels that either
// reads, plus the rounding of the samples to whole units (0.5).
void CompareWithSource(const fs::path& base, const fs::path& source, const char* name) {
  toolGeoreference g;
  std::string problem;
  ASSERT_EQ(toolReadGeoreference(toolGeoreferenceFile(base.string()), &g, &problem), toolGeoreferenceState::read);
  const toolTestRaster raster(source);
  ASSERT_FALSE(raster.values.empty());
  OGRSpatialReference projected;
  projected.importFromWkt(g.projection.c_str());
  projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toSource(OGRCreateCoordinateTransformation(&projected, &raster.reference));
  ASSERT_NE(toSource, nullptr);
  toolTestEngine engine(base);
  ASSERT_TRUE(engine.Ok());
  const toolTestField field = ReadField(base);
  const double c = field.cellSize;
  const auto pixel = [&](double x, double y, double* u, double* v) {
    double px = g.originX + x, py = g.originY + y;
    toSource->Transform(1, &px, &py);
    raster.Pixel(px, py, u, v);
  };

  std::mt19937 random(23);
  std::uniform_real_distribution<double> alongX(c, g.dataColumns * c), alongY(c, g.dataRows * c);
  int compared = 0;
  double worst = 0.0, sum = 0.0, worstBound = 0.0;
  for (int k = 0; k < 1000; ++k) {
    const double x = alongX(random), y = alongY(random);
    double u, v, gdal;
    pixel(x, y, &u, &v);
    if (!raster.Bilinear(u, v, &gdal)) continue;  // a pixel without data: the engine has a filled value
    // The pixels both read: around the cell's corners, one beyond.
    const double x0 = std::floor(x / c) * c, y0 = std::floor(y / c) * c;
    double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (int corner = 0; corner < 4; ++corner) {
      double cu, cv;
      pixel(x0 + (corner & 1) * c, y0 + (corner >> 1) * c, &cu, &cv);
      low[0] = std::min(low[0], cu), high[0] = std::max(high[0], cu);
      low[1] = std::min(low[1], cv), high[1] = std::max(high[1], cv);
    }
    double spread;
    if (!raster.Spread(static_cast<int>(std::floor(low[0])), static_cast<int>(std::floor(low[1])),
                       static_cast<int>(std::floor(high[0])) + 1, static_cast<int>(std::floor(high[1])) + 1, &spread))
      continue;
    const double height = toolSourceHeight(g, engine.Height(x, y));
    const double bound = 0.5 + spread + 1e-3;
    const double difference = std::fabs(height - gdal);
    EXPECT_LE(difference, bound) << name << " at (" << x << ", " << y << "): engine " << height << ", GDAL " << gdal;
    ++compared;
    sum += difference;
    worst = std::max(worst, difference);
    worstBound = std::max(worstBound, bound);
  }
  EXPECT_GT(compared, 500) << name;
  std::printf("%s: %d points against the source: mean difference %.3f, largest %.3f (bound 0.5 + the local spread, "
              "at most %.1f)\n",
              name, compared, sum / compared, worst, worstBound);
}

// Engine heights against GDAL's bilinear value of the exported GeoTIFF, whose pixels are the
// samples: within a quarter of the cell's twist (bilinear against the engine's triangles).
void CompareWithExport(const fs::path& base, const fs::path& tiff, const char* name) {
  toolGeoreference g;
  std::string problem;
  ASSERT_EQ(toolReadGeoreference(toolGeoreferenceFile(base.string()), &g, &problem), toolGeoreferenceState::read);
  const toolTestRaster raster(tiff);
  toolTestEngine engine(base);
  ASSERT_TRUE(engine.Ok());
  const toolTestField field = ReadField(base);
  const double c = field.cellSize;
  std::mt19937 random(34);
  std::uniform_real_distribution<double> alongX(c, g.dataColumns * c), alongY(c, g.dataRows * c);
  double worst = 0.0;
  for (int k = 0; k < 1000; ++k) {
    const double x = alongX(random), y = alongY(random);
    double u, v, gdal;
    raster.Pixel(g.originX + x, g.originY + y, &u, &v);
    ASSERT_TRUE(raster.Bilinear(u, v, &gdal)) << x << ", " << y;
    const int i = static_cast<int>(x / c), j = static_cast<int>(y / c);
    const double twist = field.At(i, j) - field.At(i + 1, j) - field.At(i, j + 1) + field.At(i + 1, j + 1);
    const double difference = std::fabs(toolSourceHeight(g, engine.Height(x, y)) - gdal);
    EXPECT_LE(difference, std::fabs(twist) / 4 + 1e-3) << name << " at (" << x << ", " << y << ")";
    worst = std::max(worst, difference);
  }
  std::printf("%s: 1000 points against its GeoTIFF: largest difference %.3f (bound: a quarter of the cell's twist)\n",
              name, worst);
}

TEST_F(ImportTest, RealDataImportsExportsAndImportsAgainToTheSameSamples) {
  for (const toolRealData& data : realData) {
    SCOPED_TRACE(data.name);
    const fs::path source = data.make(directory);
    ASSERT_TRUE(fs::exists(source)) << source << " (scripts/setup installs r-cran-terra)";
    const toolImportResult first = Import(Options(source, "first", "Real"));
    ASSERT_GT(first.columns, 0);
    EXPECT_TRUE(first.reprojected);
    EXPECT_TRUE(first.hasLonLat);
    EXPECT_EQ(first.heightShift, std::round(first.lowest));
    EXPECT_EQ(first.columns % 4, 0);
    EXPECT_GE(first.columns, first.dataColumns + 2);
    int water = 0;
    for (const toolImportResult::Band& b : first.textureSets) water += b.material == "water" ? b.tiles : 0;
    EXPECT_GE(water, data.waterTiles);
    if (data.waterTiles == 0) {
      EXPECT_EQ(water, 0);
    }

    const fs::path base = Base("first", "Real");
    const toolExportResult exported = Export(base, directory / "real.tif", true);
    EXPECT_TRUE(exported.georeferenced);
    EXPECT_EQ(exported.columns, first.dataColumns);
    EXPECT_EQ(exported.heightShift, first.heightShift);
    const toolImportResult again = Import(Options(directory / "real.tif", "again", "Real"));
    EXPECT_FALSE(again.reprojected);
    EXPECT_EQ(again.heightShift, first.heightShift);
    EXPECT_EQ(again.filledCells, 0);
    EXPECT_EQ(Bytes(fs::path(base).replace_extension("HFD")), Bytes(Base("again", "Real").replace_extension("HFD")));
    EXPECT_EQ(Bytes(fs::path(base).replace_extension("TFD")), Bytes(Base("again", "Real").replace_extension("TFD")));

    // An ASCII grid holds the heights themselves; it gives the same samples too.
    Export(base, directory / "real.asc");
    Import(Options(directory / "real.asc", "grid", "Real"));
    EXPECT_EQ(Bytes(fs::path(base).replace_extension("HFD")), Bytes(Base("grid", "Real").replace_extension("HFD")));

    CompareWithSource(base, source, data.name);
    CompareWithExport(base, directory / "real.tif", data.name);
    for (const char* installation : {"first", "again", "grid"}) fs::remove_all(directory / installation);
  }
}

// A projected raster of 5 x 4 pixels of 30 m whose values tell where they are: 100 + 10 x row
// + column, row 0 the northern one.
std::vector<double> Ramp(bool southFirst) {
  std::vector<double> values;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) values.push_back(100 + 10 * (southFirst ? 3 - r : r) + c);
  return values;
}

TEST_F(ImportTest, NorthIsUpWhateverTheRowOrderWithABorderAndTheShiftKept) {
  const double northUp[6] = {500000.0, 30.0, 0.0, 5000120.0, 0.0, -30.0};
  const double southUp[6] = {500000.0, 30.0, 0.0, 5000000.0, 0.0, 30.0};
  gdalWriteTiff(directory / "north.tif", 5, 4, Ramp(false), GDT_Int16, northUp, 32632);
  gdalWriteTiff(directory / "south.tif", 5, 4, Ramp(true), GDT_Int16, southUp, 32632);
  const toolImportResult north = Import(Options(directory / "north.tif", "north", "Ramp"));
  Import(Options(directory / "south.tif", "south", "Ramp"));
  EXPECT_FALSE(north.reprojected);
  EXPECT_EQ(north.heightShift, 100.0);
  EXPECT_EQ(north.cellSize, 30.0);
  EXPECT_EQ(Bytes(Base("north", "Ramp").replace_extension("HFD")), Bytes(Base("south", "Ramp").replace_extension("HFD")));

  const toolTestField f = ReadField(Base("north", "Ramp"));
  ASSERT_EQ(f.columns, 8);  // 5 and a border cell each side, to whole tiles of 4
  ASSERT_EQ(f.rows, 8);
  EXPECT_EQ(f.At(1, 1), 30);  // the south-western pixel: row 3, column 0
  EXPECT_EQ(f.At(1, 4), 0);   // the north-western one
  EXPECT_EQ(f.At(5, 4), 4);   // the north-eastern one
  EXPECT_EQ(f.At(0, 0), 30);  // the border copies the edge
  EXPECT_EQ(f.At(7, 7), 4);
  EXPECT_EQ(f.At(3, 0), 32);

  toolGeoreference g;
  std::string problem;
  ASSERT_EQ(toolReadGeoreference(toolGeoreferenceFile(Base("north", "Ramp").string()), &g, &problem),
            toolGeoreferenceState::read);
  // Sample (1, 1) is the centre of the south-western pixel, (500015, 5000015).
  EXPECT_DOUBLE_EQ(g.originX, 499985.0);
  EXPECT_DOUBLE_EQ(g.originY, 4999985.0);
  EXPECT_EQ(g.heightShift, 100.0);
  EXPECT_EQ(g.dataColumns, 5);
  EXPECT_EQ(g.dataRows, 4);

  // The PNG holds the samples of the data, its first row the northern one; the materials file
  // the material of each sample's tile (tiles of 4 x 4 samples).
  Export(Base("north", "Ramp"), directory / "ramp.png", true);
  const toolTestRaster png(directory / "ramp.png"), materials(directory / "ramp-materials.png");
  ASSERT_EQ(png.columns, 5);
  ASSERT_EQ(png.rows, 4);
  ASSERT_EQ(materials.columns, 5);
  std::vector<terTileRecord> tiles(4);
  const std::string tileBytes = Bytes(Base("north", "Ramp").replace_extension("TFD"));
  ASSERT_EQ(tileBytes.size(), 16u + 4 * 12);
  std::memcpy(tiles.data(), tileBytes.data() + 16, 4 * 12);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) {
      const int c = 1 + i, r = 4 - j;
      EXPECT_EQ(png.Height(i, j), f.At(c, r)) << i << ", " << j;
      EXPECT_EQ(materials.Height(i, j), tiles[(r / 4) * 2 + c / 4].material) << i << ", " << j;
    }
}

TEST_F(ImportTest, NoDataIsFilledAndCountedOrRefused) {
  std::vector<double> values = Ramp(false);
  values[7] = -32768;
  values[12] = -32768;
  const double transform[6] = {500000.0, 30.0, 0.0, 5000120.0, 0.0, -30.0};
  gdalWriteTiff(directory / "holes.tif", 5, 4, values, GDT_Int16, transform, 32632, true, -32768);
  const toolImportResult filled = Import(Options(directory / "holes.tif", "filled", "Holes"));
  EXPECT_EQ(filled.filledCells, 2);
  EXPECT_EQ(filled.heightShift, 100.0);
  const toolTestField f = ReadField(Base("filled", "Holes"));
  // Pixel 7 is row 1, column 2: field row 4 - 1 = 3, column 3; filled between its neighbours.
  EXPECT_GT(f.At(3, 3), 5);
  EXPECT_LT(f.At(3, 3), 25);

  toolImportOptions refuse = Options(directory / "holes.tif", "refused", "Holes");
  refuse.refuseNoData = true;
  toolImportResult result;
  std::string problem;
  EXPECT_FALSE(toolImportRaster(refuse, &result, &problem));
  EXPECT_NE(problem.find("has 2 no-data cells"), std::string::npos) << problem;
  EXPECT_FALSE(fs::exists(directory / "refused"));
}

TEST_F(ImportTest, AnExistingTheaterIsReplacedOnlyWithForce) {
  const double transform[6] = {500000.0, 30.0, 0.0, 5000120.0, 0.0, -30.0};
  gdalWriteTiff(directory / "ramp.tif", 5, 4, Ramp(false), GDT_Int16, transform, 32632);
  toolImportOptions o = Options(directory / "ramp.tif", "install", "Ramp");
  Import(o);
  const std::string before = Bytes(Base("install", "Ramp").replace_extension("HFD"));
  o.tileCells = 2;
  toolImportResult result;
  std::string problem;
  EXPECT_FALSE(toolImportRaster(o, &result, &problem));
  EXPECT_NE(problem.find("the theater Ramp already exists in "), std::string::npos) << problem;
  EXPECT_EQ(Bytes(Base("install", "Ramp").replace_extension("HFD")), before);
  o.force = true;
  EXPECT_TRUE(toolImportRaster(o, &result, &problem)) << problem;
  EXPECT_NE(Bytes(Base("install", "Ramp").replace_extension("HFD")), before);  // 4 + 2 rows: 6 rather than 8
}

TEST_F(ImportTest, BadRastersGiveOneClearErrorAndWriteNothing) {
  const double transform[6] = {0.0, 10.0, 0.0, 100.0, 0.0, -10.0};
  gdalWriteContainer(directory / "bandless.nc");
  terWriteFile(directory / "empty.tif", "");
  terWriteFile(directory / "notes.txt", "heights: see the survey\n");
  gdalWriteTiff(directory / "void.tif", 3, 3, std::vector<double>(9, -32768), GDT_Int16, transform, 32632, true, -32768);
  gdalWriteTiff(directory / "tall.tif", 3, 3, {0, 10, 20, 30, 40, 50, 60, 70000, 80}, GDT_Int32, transform, 32632);
  gdalWriteTiff(directory / "wide.tif", 40000, 1, std::vector<double>(40000, 5), GDT_Byte, transform, 32632);
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"bandless.nc", "has no bands: there are no heights to import (it holds the subdatasets NETCDF:"},
      {"empty.tif", "empty.tif is empty"},
      {"notes.txt", "is not a raster GDAL reads"},
      {"void.tif", "every cell is no-data"},
      {"tall.tif", "run from 0 to 70000: 70001 whole units, more than the 65536 a height field holds "
                   "(--vertical-scale 0.936 fits them)"},
      {"wide.tif", "makes 40000 x 1 cells of 10, more than the 32762 x 32762"},
      {"missing.tif", "No such file or directory"},
  };
  for (const auto& c : cases) {
    toolImportResult result;
    std::string problem;
    EXPECT_FALSE(toolImportRaster(Options(directory / c.file, "out", "Bad"), &result, &problem)) << c.file;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << c.file << ": " << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(directory / "out")) << c.file;
  }

  // A void the raster does not mark is named as one; marked, it is filled.
  gdalWriteTiff(directory / "voids.tif", 3, 3, {236, 240, 250, 238, -32768, 260, 241, 255, 270}, GDT_Int16, transform,
                32632);
  toolImportResult voids;
  std::string problem;
  EXPECT_FALSE(toolImportRaster(Options(directory / "voids.tif", "out", "Voids"), &voids, &problem));
  EXPECT_NE(problem.find("voids.tif is -32768, the void of many DEMs, and the raster marks no no-data value "
                         "(--no-data-value -32768 treats those cells as no-data)"),
            std::string::npos)
      << problem;
  EXPECT_FALSE(fs::exists(directory / "out"));
  toolImportOptions marked = Options(directory / "voids.tif", "out", "Voids");
  marked.hasNoDataValue = true;
  marked.noDataValue = -32768;
  const toolImportResult filled = Import(marked);
  EXPECT_EQ(filled.filledCells, 1);
  EXPECT_EQ(filled.heightShift, 236.0);
  fs::remove_all(directory / "out");

  // A vertical scale makes the tall raster fit.
  toolImportOptions scaled = Options(directory / "tall.tif", "out", "Tall");
  scaled.verticalScale = 0.5;
  const toolImportResult result = Import(scaled);
  EXPECT_EQ(result.highestSample, 35000);
  EXPECT_EQ(result.verticalScale, 0.5);
}

}  // namespace
