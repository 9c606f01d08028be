// terrain viewshed: which cells an observer sees, as the engine's line of sight decides them,
// written as a GeoTIFF for tools or as a PNG over the hillshade for people.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolBatch.h"
#include "toolFields.h"
#include "toolGdalPlugin.h"
#include "toolGeoreference.h"
#include "toolHillshade.h"
#include "toolJson.h"
#include "toolViewshed.h"

namespace {

// This text repeats facts that are coded elsewhere: the default height of 1 in
// toolViewshedRequest, the values 255 and 0 in WriteGeoTiff, the colours in ViewshedPicture. A
// change to one of them needs a change here too.
const char* const viewshedDescription =
    "Loads the installed theater NAME or the field files BASE.HFD and BASE.TFD and decides, for\n"
    "every sample of the height field within the radius (ground distance) of the observer,\n"
    "whether the observer sees a target standing H above the ground there: the engine's line of\n"
    "sight (operation 34) from the observer, an absolute point X,Y,Z, to the point H above the\n"
    "detailed ground (operation 17) at the sample. A target on the ground itself counts as below\n"
    "it, so H must be above 0 (default 1). From an observer outside the terrain the line of\n"
    "sight answers 'blocked' everywhere.\n"
    "\n"
    "The cells are decided by a sweep along rays from the observer that carries the horizon over\n"
    "the engine's surface, on every core; the few cells too close to the horizon for its bounds\n"
    "are asked of operation 34 itself. --per-cell asks operation 34 for every cell (slow; for\n"
    "checking).\n"
    "\n"
    "A .tif output is a GeoTIFF of one byte band: 255 visible, 0 hidden or beyond the radius\n"
    "(GDAL's viewshed values), north up, one pixel a sample, georeferenced when the fields came\n"
    "from 'terrain import' (else in world units without a projection). A .png output shows the\n"
    "visible cells in yellow over the hillshade, the hidden ones darkened, the observer in red.";

// ReadRequest and Run look these options up by the same strings, so a renamed option must be
// renamed there as well. "per-cell" has a null value name because it is a switch: only its
// presence is read.
const toolOptionList viewshedOptions =
    toolFieldSourceOptions() +
    toolOptionList{
        {"observer", "X,Y,Z", "the observer's eye: a world point, Z the absolute height"},
        {"radius", "R", "the ground distance of the farthest cell to decide"},
        {"target-height", "H", "the target's height above the ground at each cell (default 1)"},
        {"out", "FILE", "the picture to write: FILE.tif (GeoTIFF) or FILE.png"},
        {"per-cell", nullptr, "asks operation 34 for every cell instead of sweeping"},
    } +
    toolJsonOption() + toolThreadsOption() + toolSessionOptions();

// Chosen by ReadRequest from the extension of --out; OpenWriter then checks that the format can be
// written, and Run picks the writer by it.
enum class toolViewshedFormat { geoTiff, png };

// Only the tail of the file name is lowered, so `extension` must be given in lower case with its
// dot: "MAP.TIF" matches ".tif". A name that is nothing but the extension is refused, since its
// size is not greater.
bool HasExtension(const std::string& file, const std::string& extension) {
  if (file.size() <= extension.size()) return false;
  std::string tail = file.substr(file.size() - extension.size());
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold in a non-ASCII name.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == extension;
}

// Cuts the text at its first two commas and gives the whole remainder to the third number, so
// "1,2,3,4" passes "3,4" to toolParseNumber instead of dropping the 4. On failure the numbers
// parsed before it are already stored in `values`.
bool ParseTriple(const std::string& text, double* values) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = i < 2 ? text.find(',', start) : std::string::npos;
    if (i < 2 && comma == std::string::npos) return false;
    if (!toolParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                         &values[i]))
      return false;
    // After the third number `comma` is npos and this wraps to 0, which does no harm because the
    // loop ends there.
    start = comma + 1;
  }
  return true;
}

// Returns 0 once everything is read, otherwise the exit code that Run passes on at once. It needs
// no engine; samplingStep and groundMayHaveDetail are left for Run to set after the load.
int ReadRequest(const toolArguments& arguments, toolViewshedRequest* request, toolViewshedFormat* format,
                std::string* out) {
  if (!arguments.Has("observer")) return arguments.UsageError("no observer given (--observer X,Y,Z)");
  if (!ParseTriple(arguments.Value("observer"), request->observer))
    return arguments.UsageError("--observer takes three finite numbers X,Y,Z: " + arguments.Value("observer"));
  if (!arguments.Has("radius")) return arguments.UsageError("no radius given (--radius R)");
  // Written as !(x > 0) rather than x <= 0 so that a NaN would be refused too.
  if (!toolParseNumber(arguments.Value("radius"), &request->radius) || !(request->radius > 0.0))
    return arguments.UsageError("--radius takes a positive number: " + arguments.Value("radius"));
  if (arguments.Has("target-height") &&
      (!toolParseNumber(arguments.Value("target-height"), &request->targetHeight) || !(request->targetHeight > 0.0)))
    return arguments.UsageError("--target-height takes a number above 0 (a target on the ground counts as below it): " +
                                arguments.Value("target-height"));
  int code = 0;
  if (!toolReadThreads(arguments, &request->threads, &code)) return code;
  request->perCell = arguments.Has("per-cell");
  if (!arguments.Has("out")) return arguments.UsageError("no output given (--out FILE.tif or FILE.png)");
  *out = arguments.Value("out");
  // ".tiff" needs its own test because the tail is compared whole: the last four characters of
  // "a.tiff" are "tiff", not ".tif".
  if (HasExtension(*out, ".tif") || HasExtension(*out, ".tiff"))
    *format = toolViewshedFormat::geoTiff;
  else if (HasExtension(*out, ".png"))
    *format = toolViewshedFormat::png;
  else
    return arguments.UsageError("--out names a GeoTIFF (FILE.tif) or a PNG (FILE.png): " + *out);
  return 0;
}

// The GDAL plug-in for a GeoTIFF (null for a PNG); false with why the format cannot be written.
bool OpenWriter(toolViewshedFormat format, const toolGdalFunctions** gdal, std::string* problem) {
  *gdal = nullptr;
  if (format == toolViewshedFormat::png && !toolPngAvailable())
    return *problem = "cannot write pictures: this build of the tool has no PNG support (libpng was not found)", false;
  // The right-hand side is built from the reason toolGdal left in `problem` before the assignment
  // replaces it, so the reason survives behind the prefix.
  if (format == toolViewshedFormat::geoTiff && !(*gdal = toolGdal(problem)))
    return *problem = "cannot write GeoTIFF files: " + *problem, false;
  return true;
}

// The cells are indexed with the grid's width, so the viewshed must come from the same loaded
// height field as the engine's grid.
toolPicture ViewshedPicture(terITerrainEngineClass& engine, const toolViewshed& viewshed, const double* observer) {
  const toolHeightGrid grid = toolReadHeightGrid(engine);
  toolPicture picture = toolHillshade(grid, toolSun{}, grid.width, grid.depth);
  for (int j = 0; j < grid.depth; ++j)
    for (int i = 0; i < grid.width; ++i) {
      // Sample row 0 is the southern edge while picture row 0 is the top: with a depth of 100, j =
      // 0 lands in row 99.
      uint8_t* pixel = picture.At(i, grid.depth - 1 - j);
      const uint8_t cell = viewshed.cells[static_cast<size_t>(j) * grid.width + i];
      // Read before the channels are overwritten; one channel stands for the shade of the
      // hillshade.
      const double grey = pixel[0];
      if (cell == toolCellVisible) {
        // The weights sum to 1, so the result stays within a byte. A grey of 100 becomes 185, 166,
        // 67 when visible and 45, 45, 75 when hidden; cells beyond the radius keep the plain
        // hillshade.
        pixel[0] = static_cast<uint8_t>(std::lround(0.45 * grey + 0.55 * 255));
        pixel[1] = static_cast<uint8_t>(std::lround(0.45 * grey + 0.55 * 220));
        pixel[2] = static_cast<uint8_t>(std::lround(0.45 * grey + 0.55 * 40));
      } else if (cell == toolCellHidden) {
        pixel[0] = pixel[1] = static_cast<uint8_t>(std::lround(0.45 * grey));
        pixel[2] = static_cast<uint8_t>(std::lround(0.45 * grey + 30));
      }
    }
  // Drawn last so that the tint does not cover the observer's mark.
  toolDrawPath(picture, grid, {observer[0], observer[1]}, {230, 30, 30});
  return picture;
}

bool WriteGeoTiff(const toolGdalFunctions& gdal, const toolFieldSource& source, const std::string& out,
                  const toolViewshed& viewshed, std::string* problem) {
  toolGeoreference georeference;
  const std::string file = toolGeoreferenceFile(source);
  // Only an invalid georeference stops the export; with any other state the work goes on with what
  // `georeference` then holds.
  if (toolReadGeoreference(file, &georeference, problem) == toolGeoreferenceState::invalid) return false;
  double transform[6];
  toolRasterTransform(georeference, viewshed.depth, viewshed.cellSize, transform);
  std::vector<uint8_t> values(viewshed.cells.size());
  // Hidden cells and those beyond the radius both become 0, so the raster cannot tell them apart.
  // The order stays that of the height field, row j = 0 first, without the flip ViewshedPicture
  // makes.
  for (size_t k = 0; k < values.size(); ++k) values[k] = viewshed.cells[k] == toolCellVisible ? 255 : 0;
  return gdal.writeViewshedRaster(out, viewshed.width, viewshed.depth, values, transform, georeference.projection,
                                  problem);
}

// A viewshed draws no frames: a theater loads with the smallest view distance, so that the load
// builds no ring of patches around a camera (the line of sight and the ground do not depend on it).
bool LoadForViewshed(toolSession& session, const toolFieldSource& source, std::string* problem) {
  if (source.theater.empty()) return toolLoadFieldSource(session, source, problem);
  terLoadSettings settings = toolTheaterLoadSettings();
  settings.viewDistance = 1.0f;
  return toolLoadTheater(session, source, settings, problem);
}

// Arguments and the output format are checked before the session opens, so that a typing error or
// a missing library does not cost a terrain load and a sweep.
int Run(const toolArguments& arguments) {
  toolFieldSource source;
  if (const int code = toolReadFieldSource(arguments, "", &source)) return code;
  toolViewshedRequest request;
  toolViewshedFormat format;
  std::string out;
  if (const int code = ReadRequest(arguments, &request, &format, &out)) return code;
  std::string problem;
  const toolGdalFunctions* gdal = nullptr;
  if (!OpenWriter(format, &gdal, &problem)) return toolFail(problem);

  toolSession session;
  if (!session.Open(arguments)) return 1;
  if (!LoadForViewshed(session, source, &problem)) return toolFail(problem);
  terITerrainEngineClass& engine = session.Engine();
  const double* o = request.observer;
  // The far edges are exclusive: an x equal to the terrain's width counts as outside. That only
  // warns; the viewshed is still computed and written.
  const bool inside = o[0] >= 0.0 && o[0] < engine.GetTerrainWidth() && o[1] >= 0.0 && o[1] < engine.GetTerrainDepth();
  if (!inside)
    toolWarn("the observer (" + toolNumber(o[0]) + ", " + toolNumber(o[1]) +
             ") lies outside the terrain: the line of sight answers 'blocked' for every cell");

  // Must follow the load, since the cell size comes from the engine, and precede
  // toolComputeViewshed, which otherwise gets the default step of 0.
  request.samplingStep = toolLineOfSightStep(engine.GetHeightFieldCellSize(), !source.theater.empty());
  request.groundMayHaveDetail = !source.theater.empty();  // a bare load has none
  // The time covers the computation alone, neither the load nor the writing.
  const auto started = std::chrono::steady_clock::now();
  toolViewshed viewshed;
  if (!toolComputeViewshed(engine, request, &viewshed, &problem)) return toolFail(problem);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // `gdal` is null for a PNG, but it is dereferenced only in the GeoTIFF branch, for which
  // OpenWriter has made sure it is set.
  const bool written = format == toolViewshedFormat::png
                           ? toolWritePng(out, ViewshedPicture(engine, viewshed, o), &problem)
                           : WriteGeoTiff(*gdal, source, out, viewshed, &problem);
  if (!written) return toolFail(problem);

  // With no cell in range the share is 0 instead of a division by zero. The leading 100.0 makes
  // the arithmetic floating: 1 of 3 gives 33.3.
  const double share = viewshed.cellsInRange ? 100.0 * viewshed.visibleCells / viewshed.cellsInRange : 0.0;
  if (arguments.Has("json")) {
    toolPrintJson(toolJson::Object()
                      .Set("out", out)
                      .Set("width", viewshed.width)
                      .Set("depth", viewshed.depth)
                      .Set("cellsInRange", static_cast<double>(viewshed.cellsInRange))
                      .Set("visibleCells", static_cast<double>(viewshed.visibleCells))
                      .Set("askedCells", static_cast<double>(viewshed.askedCells))
                      .Set("seconds", seconds));
    // The JSON replaces the text report, so standard output does not mix the two.
    return 0;
  }
  std::printf("Viewshed:  %ld of %ld cells visible (%.1f %%) within %s of (%s, %s, %s)\n", viewshed.visibleCells,
              viewshed.cellsInRange, share, toolNumber(request.radius).c_str(), toolNumber(o[0]).c_str(),
              toolNumber(o[1]).c_str(), toolNumber(o[2]).c_str());
  std::printf("Decided:   %ld cells by operation 34, the others by the sweep, in %.3f s\n", viewshed.askedCells,
              seconds);
  std::printf("Written:   %s\n", out.c_str());
  return 0;
}

}  // namespace

// The usage text leaves unbracketed what ReadRequest insists on: --observer, --radius and --out.
TOOL_COMMAND("viewshed", "the cells an observer sees, by the engine's line of sight, as a GeoTIFF or a PNG",
             "(--theater NAME [--catalogue DIR] [--theaters DIR] | --fields BASE) --observer X,Y,Z --radius R\n"
             "    [--target-height H] --out FILE.tif|FILE.png [--per-cell] [--threads N] [--json]",
             viewshedDescription, viewshedOptions, {}, 0, Run);
