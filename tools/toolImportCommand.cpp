// terrain import: a raster that GDAL reads (a DEM) becomes an installed theater.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "toolBatch.h"
#include "toolFields.h"
#include "toolGdalPlugin.h"
#include "toolJson.h"

namespace {

// Reads the command line into a toolImportOptions, passes it to the import function that toolGdal
// supplies, and prints the toolImportResult as text or JSON. RunImport sets the order: the GDAL
// functions come first, because the material names that ReadOptions checks against are fetched
// through them. The option readers return false on bad input and leave an absent option at the
// value it had. ReadNumber, ReadBands and ReadOptions also fill *problem, while ReadBand leaves
// the wording to its caller. A bad option ends as a usage error, a failure of GDAL or of the
// import goes through toolFail.
const char* const importDescription =
    "Turns a raster of heights that GDAL reads (GeoTIFF, SRTM .hgt, ASCII grid, ...) into the\n"
    "theater NAME of the installation in DIR (DIR/catalogue, DIR/theaters/NAME):\n"
    "\n"
    "  NAME.INI, NAMEData.ini  the theater settings (the raster's centre as longitude and\n"
    "                          latitude, one season) and the terrain data file (mesh budgets,\n"
    "                          materials, a texture set per material used)\n"
    "  NAME.HFD, NAME.TFD      the height field and the tile field\n"
    "  NAME.GEO                the georeference: the projection, where world point (0, 0) lies,\n"
    "                          and the heights the samples stand for\n"
    "  *.tga, year/            the textures (made here), the two map images, the season\n"
    "\n"
    "The raster's first band is resampled to square cells by GDAL's warper (bilinear): a\n"
    "projected raster keeps its system and units, a geographic one is reprojected to a\n"
    "transverse Mercator centred on it. World x runs east and y north, whatever the raster's\n"
    "row order. Heights become whole samples: the lowest is 0 and the shift is kept (the key\n"
    "HeightShift of the terrain data file and of NAME.GEO); heights that need more than 65536\n"
    "samples are refused unless --vertical-scale says how many samples a unit of height takes.\n"
    "No-data cells are filled from their neighbours by GDAL (and counted), or refused with\n"
    "--no-data refuse; a raster that marks no no-data value but holds -32768, the void of many\n"
    "DEMs, is refused until --no-data-value says what it is. The field gets a border of one\n"
    "cell on each side, copied from the edge (the engine answers its first and last rows of\n"
    "cells as 0), and grows to whole tiles.\n"
    "\n"
    "Tiles take their material by their mean height: water at or below the sea level, else the\n"
    "slope material where their mean slope reaches S degrees, else the first band whose top H\n"
    "they do not pass (the last band above all). Without --bands: grass, forest and rock in\n"
    "thirds of the dry land's heights. Materials: water, sand, grass, forest, scrub, rock, snow.\n"
    "Water tiles keep the ground's heights: nothing is flattened to the sea level, so the water\n"
    "of a raster with bathymetry is drawn on its sea floor.\n"
    "\n"
    "Nothing is written when the raster cannot be used; a failure half way removes what was\n"
    "written. The theater is loaded back with the engine before the command ends.";

// The names must match the strings that ReadOptions and RunImport look up. A null second field
// marks a flag that takes no value, as for "force". Two defaults are stated here and set again in
// ReadOptions, 4 cells per tile and "fill" for no-data, so a change has to be made in both places.
const toolOptionList importOptions = toolOptionList{
    {"out", "DIR", "the installation to add the theater to (made when missing)"},
    {"theater", "NAME", "the theater's name: letters, digits, '_' and '-'"},
    {"full-name", "TEXT", "the theater's full name (default: the raster's file name)"},
    {"cell", "C", "the cell size (default: the raster's pixel, its smaller side; whole metres\n"
                  "when the raster is geographic)"},
    {"tile-cells", "K", "cells per tile side (default 4)"},
    {"bands", "H1:M1,...", "height bands: tiles up to height H take material M, in rising order"},
    {"slope-material", "S:M", "tiles whose mean slope is at least S degrees take material M"},
    {"sea-level", "Z", "tiles whose mean height is at or below Z are water (default 0)"},
    {"no-data", "fill|refuse", "fill no-data cells from their neighbours (default) or refuse the raster"},
    {"no-data-value", "V", "the raster's no-data value, where the raster does not say (such as a void\n"
                           "of -32768)"},
    {"vertical-scale", "S", "samples per unit of height (heights that do not fit 16 bits need one)"},
    {"force", nullptr, "replaces the files of an existing theater of that name"},
} + toolJsonOption() + toolSessionOptions();

// An absent option counts as success and leaves *value alone, so the default is whatever the
// caller put there before. This checks no more than that the text is a number; ranges are left to
// ReadOptions.
bool ReadNumber(const toolArguments& arguments, const char* name, double* value, std::string* problem) {
  if (!arguments.Has(name)) return true;
  const std::string text = arguments.Value(name);
  if (toolParseNumber(text, value)) return true;
  *problem = std::string("--") + name + " must be a number, not '" + text + "'";
  return false;
}

// "H:M" into its height and material.
bool ReadBand(std::string_view text, toolHeightBand* band) {
  // The split is at the first colon: "300:grass" gives the top 300 and the material "grass", and a
  // second colon would stay in the material's name.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // The material is stored before the height is parsed, so a false return can leave the band half
  // filled. Both callers give up on false and do not use it.
  band->material = std::string(toolTrim(text.substr(colon + 1)));
  // An empty material is refused here, which lets ReadOptions take an empty slopeMaterial as "not
  // given". Whether the name is a known one is checked later, in ReadOptions.
  return toolParseCoordinate(toolTrim(text.substr(0, colon)), &band->top) && !band->material.empty();
}

// Appends the bands in the order given: "300:grass,900:rock" adds (300, grass) and then (900,
// rock). Without the option the list stays as it is. Bands read before a bad one remain in the
// list, which does no harm as the command then ends.
bool ReadBands(const toolArguments& arguments, toolImportOptions* o, std::string* problem) {
  if (!arguments.Has("bands")) return true;
  // The text is held in a local because rest, and the pieces cut from it, are views that must stay
  // valid for the whole loop.
  const std::string text = arguments.Value("bands");
  std::string_view rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    toolHeightBand band;
    // After the last comma find gives npos, and substr(0, npos) is the whole remainder, so the
    // last band needs no case of its own. An empty piece, as after a trailing comma, has no colon
    // and is refused.
    if (!ReadBand(rest.substr(0, comma), &band))
      return *problem = "--bands takes H1:M1,H2:M2,...: a height and a material each, not '" +
                        std::string(rest.substr(0, comma)) + "'",
             false;
    // Equal tops are refused as well: a tile takes the first band whose top it does not pass, so a
    // second band with the same or a lower top could never be chosen.
    if (!o->bands.empty() && band.top <= o->bands.back().top)
      return *problem = "--bands must rise: " + toolNumber(band.top) + " follows " + toolNumber(o->bands.back().top), false;
    o->bands.push_back(band);
    // Tested after the push, so that the last band is stored before the loop ends.
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

// The comparison is exact, capitals included: "Grass" does not match "grass".
bool KnownMaterial(const std::vector<toolImportMaterial>& known, const std::string& name) {
  for (const toolImportMaterial& k : known)
    if (name == k.name) return true;
  return false;
}

// Fills *o step by step and stops at the first problem, so on false it is partly filled and must
// not be used. The material names are checked after both the bands and the slope material have
// been read, so one loop covers them.
bool ReadOptions(const toolArguments& arguments, const std::vector<toolImportMaterial>& known, toolImportOptions* o,
                 std::string* problem) {
  // There is no check for a missing word here: the registration at the end of the file asks for
  // one positional argument.
  o->raster = arguments.Positional()[0];
  o->directory = arguments.Value("out");
  o->theater = arguments.Value("theater");
  o->fullName = arguments.Value("full-name");
  // The comma operator stores the message first and then returns false. An option given with an
  // empty value ends here just like a missing one.
  if (o->directory.empty()) return *problem = "--out DIR is needed: the installation to write into", false;
  if (o->theater.empty()) return *problem = "--theater NAME is needed: the name of the new theater", false;
  // Read as a double so that a fraction can be refused rather than cut off: 4.5 differs from its
  // int value 4 and fails the test below, while 4 passes.
  double tileCells = 4.0;
  if (!ReadNumber(arguments, "cell", &o->cellSize, problem) || !ReadNumber(arguments, "tile-cells", &tileCells, problem) ||
      !ReadNumber(arguments, "sea-level", &o->seaLevel, problem) ||
      !ReadNumber(arguments, "vertical-scale", &o->verticalScale, problem))
    return false;
  // Tested when the option is given, so the untouched default of toolImportOptions is not held to
  // this rule. The same goes for the vertical scale.
  if (arguments.Has("cell") && o->cellSize <= 0.0) return *problem = "--cell must be above 0", false;
  if (arguments.Has("vertical-scale") && o->verticalScale <= 0.0) return *problem = "--vertical-scale must be above 0", false;
  if (tileCells != static_cast<int>(tileCells) || tileCells < 1 || tileCells > 64)
    return *problem = "--tile-cells must be a whole number from 1 to 64", false;
  o->tileCells = static_cast<int>(tileCells);
  if (!ReadBands(arguments, o, problem)) return false;
  if (arguments.Has("slope-material")) {
    // The height band is borrowed for its H:M form, with top holding degrees: "35:rock" means 35
    // degrees and rock. Both 0 and 90 are accepted.
    toolHeightBand slope;
    if (!ReadBand(arguments.Value("slope-material"), &slope) || slope.top < 0.0 || slope.top > 90.0)
      return *problem = "--slope-material takes S:M: a slope from 0 to 90 degrees and a material", false;
    o->slopeDegrees = slope.top;
    o->slopeMaterial = slope.material;
  }
  const std::string noData = arguments.Value("no-data", "fill");
  if (noData != "fill" && noData != "refuse") return *problem = "--no-data takes fill or refuse, not '" + noData + "'", false;
  o->refuseNoData = noData == "refuse";
  // A separate flag is needed because the number alone cannot tell a given value from the default:
  // 0 is a possible no-data value too.
  o->hasNoDataValue = arguments.Has("no-data-value");
  if (!ReadNumber(arguments, "no-data-value", &o->noDataValue, problem)) return false;
  std::vector<std::string> materials;
  for (const toolHeightBand& band : o->bands) materials.push_back(band.material);
  if (!o->slopeMaterial.empty()) materials.push_back(o->slopeMaterial);
  for (const std::string& m : materials)
    if (!KnownMaterial(known, m)) {
      // The list of names is built when a material is unknown, so the message can show what would
      // have been accepted.
      std::string names;
      for (const toolImportMaterial& k : known) names += std::string(names.empty() ? "" : ", ") + k.name;
      return *problem = "unknown material '" + m + "' (the materials are " + names + ")", false;
    }
  o->force = arguments.Has("force");
  o->modulePath = arguments.Value("module", hstDefaultModulePath());
  o->verbose = arguments.Has("verbose");
  return true;
}

void PrintSummary(const toolImportOptions& o, const toolImportResult& r, bool json) {
  // Used for the command suggested at the end of the text output; the JSON leaves both paths out.
  const std::string theaters = o.directory + "/theaters", catalogue = o.directory + "/catalogue";
  if (json) {
    toolJson sets = toolJson::Array();
    for (const toolImportResult::Band& b : r.textureSets)
      sets.Add(toolJson::Object().Set("material", b.material).Set("tiles", b.tiles));
    // From here to the end of the block json means this object and hides the flag of the same
    // name. An unknown projection or centre is written as an empty toolJson(), so its key is still
    // there.
    toolJson json = toolJson::Object()
                        .Set("theater", o.theater)
                        .Set("directory", r.theaterDirectory)
                        .Set("source", toolJson::Object().Set("width", r.sourceColumns).Set("depth", r.sourceRows))
                        .Set("reprojected", r.reprojected)
                        .Set("projection", r.projection.empty() ? toolJson() : toolJson(r.projection))
                        .Set("heightField", toolJson::Object()
                                                .Set("width", r.columns)
                                                .Set("depth", r.rows)
                                                .Set("cellSize", r.cellSize)
                                                .Set("dataWidth", r.dataColumns)
                                                .Set("dataDepth", r.dataRows)
                                                .Set("highestSample", r.highestSample))
                        .Set("shift", r.heightShift)
                        .Set("verticalScale", r.verticalScale)
                        .Set("lowest", r.lowest)
                        .Set("highest", r.highest)
                        .Set("filledCells", r.filledCells)
                        .Set("tileField", toolJson::Object()
                                              .Set("width", r.tileColumns)
                                              .Set("depth", r.tileRows)
                                              .Set("tileSize", r.tileSize))
                        .Set("bands", sets)
                        .Set("longitude", r.hasLonLat ? toolJson(r.longitude) : toolJson())
                        .Set("latitude", r.hasLonLat ? toolJson(r.latitude) : toolJson())
                        .Set("seconds", r.seconds);
    toolPrintJson(json);
    return;
  }
  std::printf("Imported %s as the theater %s in %s\n", o.raster.c_str(), o.theater.c_str(), r.theaterDirectory.c_str());
  std::printf("  raster        %d x %d pixels%s\n", r.sourceColumns, r.sourceRows,
              r.reprojected ? ", reprojected to a local transverse Mercator" : "");
  std::printf("  height field  %d x %d samples %s apart (%d x %d of data and a border), samples 0 to %d\n", r.columns,
              r.rows, toolNumber(r.cellSize).c_str(), r.dataColumns, r.dataRows, r.highestSample);
  // The strings that toolNumber returns live until printf has returned, so their c_str() pointers
  // are good for the call. The range is narrowed to float for this line, while the JSON gets it
  // unchanged. A scale of 1 prints "1 sample a unit", 2 prints "2 samples a unit".
  std::printf("  heights       %s to %s; shift %s (sample 0), %s sample%s a unit\n",
              toolNumber(static_cast<float>(r.lowest)).c_str(), toolNumber(static_cast<float>(r.highest)).c_str(),
              toolNumber(r.heightShift).c_str(), toolNumber(r.verticalScale).c_str(), r.verticalScale == 1.0 ? "" : "s");
  // The format %lld ties filledCells to long long; a change of its type has to change the format
  // too.
  std::printf("  no-data       %lld cell%s filled\n", r.filledCells, r.filledCells == 1 ? "" : "s");
  // Builds a list such as "water 12, grass 340", with the comma put before each entry but the
  // first.
  std::string sets;
  for (const toolImportResult::Band& b : r.textureSets)
    sets += (sets.empty() ? "" : ", ") + b.material + " " + std::to_string(b.tiles);
  std::printf("  tile field    %d x %d tiles of %s: %s\n", r.tileColumns, r.tileRows, toolNumber(r.tileSize).c_str(),
              sets.c_str());
  if (r.hasLonLat)
    std::printf("  centre        longitude %.6f, latitude %.6f (%s)\n", r.longitude, r.latitude, r.projection.c_str());
  else
    std::printf("  centre        unknown: the raster has no coordinate system\n");
  std::printf("  time          %.2f s\n", r.seconds);
  std::printf("Try: terrain info --theater %s --theaters %s --catalogue %s\n", o.theater.c_str(), theaters.c_str(),
              catalogue.c_str());
}

// Since GDAL is fetched before the options are read, a missing GDAL is reported even when the
// command line is wrong as well.
int RunImport(const toolArguments& arguments) {
  std::string problem;
  const toolGdalFunctions* gdal = toolGdal(&problem);
  if (!gdal) return toolFail("import needs GDAL: " + problem);
  toolImportOptions options;
  if (!ReadOptions(arguments, gdal->importMaterials(), &options, &problem)) return arguments.UsageError(problem);
  toolImportResult result;
  // The import gets options that passed the checks above. The summary is printed after it
  // succeeds, so a failed import prints no result.
  if (!gdal->importRaster(options, &result, &problem)) return toolFail(problem);
  PrintSummary(options, result, arguments.Has("json"));
  return 0;
}

}  // namespace

// The usage text is written by hand: a new option belongs here, in importOptions and in
// ReadOptions.
TOOL_COMMAND("import", "turn a raster of heights (GDAL) into an installed theater",
             "DEM --out DIR --theater NAME [--full-name TEXT] [--cell C] [--tile-cells K]\n"
             "    [--bands H1:M1,...] [--slope-material S:M] [--sea-level Z] [--no-data fill|refuse]\n"
             "    [--no-data-value V] [--vertical-scale S] [--force] [--json] [--module PATH] [--verbose]",
             importDescription, importOptions, {"DEM"}, 1, RunImport);
