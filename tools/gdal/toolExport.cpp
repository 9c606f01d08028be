/*
 * Exports the height samples of a loaded terrain, and on request its tile materials, as a GeoTIFF,
 * PNG or ASCII grid. toolExportFields picks the format from the file name and opens a session;
 * ReadGrid then collects the engine's arrays and the window to write. MemoryRaster turns that
 * window into a GDAL dataset in memory, which Write copies through the format's driver into a
 * staging directory, and Commit moves the finished files into place. The grid only borrows the
 * engine's arrays, so the session has to outlive it. Field rows count upwards from the lowest y
 * and raster rows downwards from the top, so each lookup flips the row.
 */
#include "toolExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "toolFiles.h"
#include "toolGdal.h"
#include "toolGeoreference.h"
#include "toolSession.h"

namespace fs = std::filesystem;

// The result doubles as the GDAL driver name that Write looks up. Case does not matter, so
// "Field.TIFF" gives GTiff; an unknown or absent extension gives an empty string, which the caller
// must refuse.
std::string toolExportFormat(const std::string& path) {
  std::string extension = toolPathText(toolPath(path).extension());
  // The parameter is an unsigned char because tolower is undefined for negative values, which
  // bytes of a non-ASCII name can be.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".tif" || extension == ".tiff") return "GTiff";
  if (extension == ".png") return "PNG";
  if (extension == ".asc") return "AAIGrid";
  return "";
}

namespace {

// What the engine holds, in the window to write.
struct toolExportGrid {
  // The whole field, unless the georeference names a smaller data window.
  int columns = 0, rows = 0;            // the window
  int firstColumn = 0, firstRow = 0;
  // Row stride of the samples; it stays the full field width when the window is narrower.
  int fieldColumns = 0;
  double cellSize = 0.0, tileSize = 0.0;
  int tileColumns = 0, tileRows = 0;
  // Borrowed from the engine, as are the tiles; never freed here.
  const uint16_t* samples = nullptr;
  const terTileRecord* tiles = nullptr;
  toolGeoreference georeference;        // origin moved to the window's first sample
  bool hasGeoreference = false;
};

uint16_t SampleAt(const toolExportGrid& g, int column, int rowFromTop) {
  // With firstRow 10 and rows 5, the top raster row 0 reads field row 14 and raster row 4 reads
  // field row 10.
  const int r = g.firstRow + g.rows - 1 - rowFromTop, c = g.firstColumn + column;
  // Widened before the multiplication, so that the index of a large field does not overflow an
  // int.
  return g.samples[static_cast<size_t>(r) * g.fieldColumns + c];
}

uint16_t MaterialAt(const toolExportGrid& g, int column, int rowFromTop) {
  const double x = (g.firstColumn + column) * g.cellSize, y = (g.firstRow + g.rows - 1 - rowFromTop) * g.cellSize;
  // A sample on a tile border takes the tile that starts there. With four tiles of 400, x = 400
  // gives tile 1, while x = 1600 on the far edge would give 4 and is held at 3.
  const int tc = std::min(g.tileColumns - 1, static_cast<int>(x / g.tileSize));
  const int tr = std::min(g.tileRows - 1, static_cast<int>(y / g.tileSize));
  return g.tiles[static_cast<size_t>(tr) * g.tileColumns + tc].material;
}

// The heights the samples stand for, as whole numbers when they are.
bool WholeHeights(const toolGeoreference& g) { return g.verticalScale == 1.0 && g.heightShift == std::floor(g.heightShift); }

// A dataset in memory with the window's values: raw samples (a GeoTIFF or PNG), or the source's
// heights (an ASCII grid, which has no offset), and the materials as a band of their own.
toolDataset MemoryRaster(const toolExportGrid& g, const std::string& format, bool materials) {
  const bool heights = format == "AAIGrid";
  // An ASCII grid gets whole numbers where its values allow and floating point otherwise. GeoTIFF
  // and PNG keep the engine's 16-bit values, for heights and materials alike.
  const GDALDataType type =
      materials && heights ? GDT_Int32 : heights ? (WholeHeights(g.georeference) ? GDT_Int32 : GDT_Float64) : GDT_UInt16;
  toolDataset memory = toolMemoryDataset(g.columns, g.rows, type);
  if (!memory) return nullptr;
  // Doubles hold each 16-bit sample exactly and also the converted heights, so one buffer serves
  // all band types; GDAL converts it to the band's type when writing.
  std::vector<double> values(static_cast<size_t>(g.columns) * g.rows);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      double& v = values[static_cast<size_t>(r) * g.columns + c];
      v = materials ? MaterialAt(g, c, r) : SampleAt(g, c, r);
      // Materials are identifiers, so the height conversion must not touch them.
      if (heights && !materials) v = toolSourceHeight(g.georeference, v);
    }
  GDALRasterBand* band = memory->GetRasterBand(1);
  if (band->RasterIO(GF_Write, 0, 0, g.columns, g.rows, values.data(), g.columns, g.rows, GDT_Float64, 0, 0, nullptr) !=
      CE_None)
    return nullptr;
  // A PNG is written as a plain picture, without transform or projection.
  if (format != "PNG") {
    double transform[6];
    toolRasterTransform(g.georeference, g.rows, g.cellSize, transform);
    memory->SetGeoTransform(transform);
    if (!g.georeference.projection.empty()) memory->SetProjection(g.georeference.projection.c_str());
  }
  return memory;
}

bool Write(GDALDataset& memory, const std::string& format, const fs::path& path, std::string* problem) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format.c_str());
  if (!driver) return *problem = "GDAL has no " + format + " driver", false;
  // Predictor 2 stores differences between neighbouring samples, which deflate packs better on
  // smooth ground, and no value is lost.
  const char* const tiffOptions[] = {"COMPRESS=DEFLATE", "PREDICTOR=2", nullptr};
  // The FALSE turns strict mode off, so the driver may adapt what its format cannot hold exactly
  // instead of failing.
  toolDataset written(driver->CreateCopy(path.string().c_str(), &memory, FALSE,
                                         format == "GTiff" ? const_cast<char**>(tiffOptions) : nullptr, nullptr, nullptr));
  if (!written) return *problem = "cannot write " + path.string() + ": " + toolGdalErrors::LastError("GDAL failed"), false;
  // Closes the file, so that its data is flushed before Commit renames it.
  written.reset();
  return true;
}

// A GeoTIFF of the samples, with the shift and scale as the band's offset and scale, and the
// materials as a second band.
bool WriteGeoTiff(const toolExportGrid& g, bool materials, const fs::path& path, std::string* problem) {
  toolDataset samples = MemoryRaster(g, "GTiff", false);
  if (!samples) return *problem = "cannot prepare the raster: " + toolGdalErrors::LastError(), false;
  if (materials) {
    toolDataset tileMaterials = MemoryRaster(g, "GTiff", true);
    std::vector<uint16_t> values(static_cast<size_t>(g.columns) * g.rows);
    // The second band has the type of the first, as the bands of a GeoTIFF share one sample type.
    // The values pass through a 16-bit buffer unchanged.
    if (!tileMaterials || samples->AddBand(GDT_UInt16) != CE_None ||
        tileMaterials->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, g.columns, g.rows, values.data(), g.columns, g.rows,
                                                  GDT_UInt16, 0, 0, nullptr) != CE_None ||
        samples->GetRasterBand(2)->RasterIO(GF_Write, 0, 0, g.columns, g.rows, values.data(), g.columns, g.rows,
                                            GDT_UInt16, 0, 0, nullptr) != CE_None)
      return *problem = "cannot prepare the materials band: " + toolGdalErrors::LastError(), false;
    samples->GetRasterBand(2)->SetDescription("tile material");
  }
  GDALRasterBand* heights = samples->GetRasterBand(1);
  heights->SetDescription("height");
  // GDAL readers compute height = sample * scale + offset. With a shift of -100 and a vertical
  // scale of 4, sample 1000 reads as 1000 * 0.25 - 100 = 150.
  heights->SetOffset(g.georeference.heightShift);
  heights->SetScale(1.0 / g.georeference.verticalScale);
  samples->SetMetadataItem("AREA_OR_POINT", "Area");
  return Write(*samples, "GTiff", path, problem);
}

// FILE.png -> FILE-materials.png
fs::path MaterialsPath(const fs::path& path) {
  // Needed for PNG and ASCII output, where materials go to a file of their own; a GeoTIFF carries
  // them as band 2. Only the last extension is split off, so a.b.png becomes a.b-materials.png.
  return path.parent_path() / (toolPathText(path.stem()) + "-materials" + toolPathText(path.extension()));
}

bool ReadGrid(toolSession& session, const toolExportOptions& o, toolExportGrid* g, std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  g->fieldColumns = engine.GetHeightFieldWidth();
  g->columns = g->fieldColumns;
  g->rows = engine.GetHeightFieldDepth();
  g->cellSize = engine.GetHeightFieldCellSize();
  g->tileColumns = engine.GetTileFieldWidth();
  g->tileRows = engine.GetTileFieldDepth();
  g->tileSize = engine.GetTileSize();
  g->samples = engine.GetHeightSamples();
  g->tiles = engine.GetTileRecords();
  if (!g->samples || g->columns < 1 || g->rows < 1) return *problem = "the terrain holds no height samples", false;
  // Tiles matter only when materials are asked for. The negated comparison also refuses a tile
  // size that is not a number, and MaterialAt divides by that size.
  if (o.materials && (!g->tiles || g->tileColumns < 1 || g->tileRows < 1 || !(g->tileSize > 0.0)))
    return *problem = "the terrain holds no tiles for --materials", false;

  const std::string file = toolGeoreferenceFile(o.source);
  const toolGeoreferenceState state = toolReadGeoreference(file, &g->georeference, problem);
  // Only an invalid georeference stops the export; without one the whole field is written.
  if (state == toolGeoreferenceState::invalid) return false;
  g->hasGeoreference = state == toolGeoreferenceState::read;
  const toolGeoreference& r = g->georeference;
  // Zero data columns mean that no window was given.
  if (g->hasGeoreference && r.dataColumns > 0) {
    // In a field 257 samples wide, a window of 256 columns may start at column 1 (1 + 256 = 257)
    // but not at column 2.
    if (r.dataColumn + r.dataColumns > g->columns || r.dataRow + r.dataRows > g->rows || r.dataRows < 1)
      return *problem = file + ": its Data window passes the field's " + std::to_string(g->columns) + " x " +
                        std::to_string(g->rows) + " samples",
             false;
    g->firstColumn = r.dataColumn;
    g->firstRow = r.dataRow;
    g->columns = r.dataColumns;
    g->rows = r.dataRows;
  }
  // Sample 0 of the window now lies at the origin: a first column of 3 with cells of 100 moves it
  // by 300. Without a window nothing is added.
  g->georeference.originX += g->firstColumn * g->cellSize;
  g->georeference.originY += g->firstRow * g->cellSize;
  return true;
}

// The files are written into a directory of their own beside OUT, then moved into place, so
// that a failure leaves nothing behind.
class toolStagedFiles {
 public:
  // Staging beside the target keeps both in the same parent directory, so Commit can rename files
  // instead of copying them. For field.tif the directory is .field.tif.export.
  explicit toolStagedFiles(const fs::path& target) : target_(target.parent_path()) {
    std::error_code error;
    stage_ = target_ / ("." + toolPathText(target.filename()) + ".export");
    // Remains of an interrupted export go first, because create_directory returns false for a
    // directory that already exists, and stale files would be moved along with the new ones.
    fs::remove_all(stage_, error);
    made_ = fs::create_directory(stage_, error);
  }
  ~toolStagedFiles() {
    std::error_code error;
    // Runs on success too, when only the emptied directory is left; the error code keeps the
    // destructor from throwing.
    fs::remove_all(stage_, error);
  }
  bool Made() const { return made_; }
  fs::path Stage(const fs::path& target) const { return stage_ / target.filename(); }
  // Moves every staged file into place; the names moved.
  bool Commit(std::vector<std::string>* moved, std::string* problem) const {
    std::error_code error;
    // Goes by what is in the directory and not by a list of names, so side files that a driver
    // adds, such as the .prj of an ASCII grid, are moved and reported as well.
    for (const fs::directory_entry& e : fs::directory_iterator(stage_, error)) {
      const fs::path destination = target_ / e.path().filename();
      fs::rename(e.path(), destination, error);
      if (error) return *problem = "cannot write " + destination.string() + ": " + error.message(), false;
      moved->push_back(destination.string());
    }
    // Directory order is unspecified; sorting gives the caller a stable list.
    std::sort(moved->begin(), moved->end());
    return true;
  }

 private:
  // target_ is the directory the files end up in, not the output file itself.
  fs::path target_, stage_;
  bool made_ = false;
};

}  // namespace

bool toolExportFields(const toolExportOptions& o, toolExportResult* result, std::string* problem) {
  *result = toolExportResult();
  const std::string format = toolExportFormat(o.out);
  if (format.empty()) return *problem = "cannot tell the format of " + o.out + ": name it FILE.tif, FILE.png or FILE.asc", false;
  std::error_code error;
  // Made absolute and normalised first, so that the parent directory and file name used for
  // staging are well defined even for a bare file name.
  const fs::path out = fs::absolute(toolPath(o.out), error).lexically_normal();
  // Checked before the module and terrain are loaded, so an unusable target is refused early.
  if (const std::string reason = toolWriteTargetProblem(out.string()); !reason.empty())
    return *problem = "cannot write " + o.out + ": " + reason, false;

  toolSession session;
  if (!session.Open(o.modulePath, o.verbose)) return *problem = "cannot load the module", false;
  if (!toolLoadFieldSource(session, o.source, problem)) return false;
  // Declared after the session, and so destroyed before it, because it points into the engine's
  // data.
  toolExportGrid grid;
  if (!ReadGrid(session, o, &grid, problem)) return false;
  // An ASCII grid converts samples to heights, so without a georeference it uses the default shift
  // and scale; the result reports these as well.
  if (format == "AAIGrid" && !grid.hasGeoreference) grid.georeference = toolGeoreference();

  // Drivers must be registered before any dataset is made or any driver looked up.
  toolGdalRegister();
  toolGdalErrors errors;
  const toolStagedFiles staged(out);
  if (!staged.Made()) return *problem = "cannot write " + o.out + ": " + toolWriteTargetProblem(out.parent_path().string()), false;
  if (format == "GTiff") {
    if (!WriteGeoTiff(grid, o.materials, staged.Stage(out), problem)) return false;
  } else {
    toolDataset heights = MemoryRaster(grid, format, false);
    if (!heights || !Write(*heights, format, staged.Stage(out), problem)) return false;
    if (o.materials) {
      toolDataset materials = MemoryRaster(grid, format, true);
      if (!materials || !Write(*materials, format, staged.Stage(MaterialsPath(out)), problem)) return false;
    }
  }
  // Comes after every file has been written, so a failure while writing the materials does not
  // leave the heights in place alone.
  if (!staged.Commit(&result->files, problem)) return false;
  // The size of the window written, which can be smaller than the field.
  result->columns = grid.columns;
  result->rows = grid.rows;
  result->cellSize = grid.cellSize;
  // A georeference without a projection does not count, although its shift and scale are still
  // reported.
  result->georeferenced = grid.hasGeoreference && !grid.georeference.projection.empty();
  result->heightShift = grid.georeference.heightShift;
  result->verticalScale = grid.georeference.verticalScale;
  return true;
}
