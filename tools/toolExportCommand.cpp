// terrain export: the height field of field files or a theater as a raster (GDAL).

#include <cstdio>
#include <string>

#include "toolFields.h"
#include "toolGdalPlugin.h"
#include "toolJson.h"

namespace {

const char* const exportDescription =
    "Loads the height field BASE.HFD and the tile field BASE.TFD, or the installed theater NAME,\n"
    "and writes the height field as a raster, north up (the field's last row first), each pixel\n"
    "centred on its sample, by the extension of FILE:\n"
    "\n"
    "  FILE.tif  a GeoTIFF of the 16-bit samples; the band's offset and scale turn them into the\n"
    "            source's heights (the shift and vertical scale of an import)\n"
    "  FILE.png  a 16-bit grey PNG of the samples\n"
    "  FILE.asc  an ASCII grid of the source's heights (FILE.prj holds the projection)\n"
    "\n"
    "Fields made by terrain import carry their georeference (BASE.GEO): the raster then lies where\n"
    "the source did, and only the samples that came from the source are written (the border\n"
    "is left out), so that importing the raster again gives the same samples. Other fields are\n"
    "written whole, in world coordinates. With --materials the tile materials (0 for the first\n"
    "texture set) go with them, one value per sample: a second band of the GeoTIFF, else\n"
    "FILE-materials.png or FILE-materials.asc. Nothing is written when a step fails.\n"
    "\n"
    "The raster has no no-data value and no mask: the cells that import filled from their\n"
    "neighbours are written as the heights they were given.";

const toolOptionList exportOptions = toolFieldSourceOptions() + toolOptionList{
    {"out", "FILE", "the raster to write: FILE.tif, FILE.png or FILE.asc"},
    {"materials", nullptr, "writes the tile materials too"},
} + toolJsonOption() + toolSessionOptions();

int RunExport(const toolArguments& arguments) {
  std::string problem;
  const toolGdalFunctions* gdal = toolGdal(&problem);
  if (!gdal) return toolFail("export needs GDAL: " + problem);
  toolExportOptions options;
  const std::vector<std::string>& words = arguments.Positional();
  if (const int code = toolReadFieldSource(arguments, words.empty() ? "" : words[0], &options.source)) return code;
  options.out = arguments.Value("out");
  if (options.out.empty()) return arguments.UsageError("--out FILE is needed: FILE.tif, FILE.png or FILE.asc");
  if (gdal->exportFormat(options.out).empty())
    return arguments.UsageError("cannot tell the format of " + options.out + ": name it FILE.tif, FILE.png or FILE.asc");
  options.materials = arguments.Has("materials");
  options.modulePath = arguments.Value("module", hstDefaultModulePath());
  options.verbose = arguments.Has("verbose");
  toolExportResult result;
  if (!gdal->exportFields(options, &result, &problem)) return toolFail(problem);
  if (arguments.Has("json")) {
    toolJson files = toolJson::Array();
    for (const std::string& f : result.files) files.Add(f);
    toolPrintJson(toolJson::Object()
                      .Set("files", files)
                      .Set("width", result.columns)
                      .Set("depth", result.rows)
                      .Set("cellSize", result.cellSize)
                      .Set("georeferenced", result.georeferenced)
                      .Set("shift", result.heightShift)
                      .Set("verticalScale", result.verticalScale));
    return 0;
  }
  for (const std::string& f : result.files) std::printf("Wrote %s\n", f.c_str());
  std::printf("  %d x %d samples %s apart, %s; shift %s, %s sample%s a unit\n", result.columns, result.rows,
              toolNumber(result.cellSize).c_str(), result.georeferenced ? "georeferenced" : "in world coordinates",
              toolNumber(result.heightShift).c_str(), toolNumber(result.verticalScale).c_str(),
              result.verticalScale == 1.0 ? "" : "s");
  return 0;
}

}  // namespace

TOOL_COMMAND("export", "write the height field as a GeoTIFF, 16-bit PNG or ASCII grid (GDAL)",
             "BASE --out FILE.tif|FILE.png|FILE.asc [--materials] [--json] [--module PATH] [--verbose]\n"
             "--theater NAME [--catalogue DIR] [--theaters DIR] --out FILE ... ",
             exportDescription, exportOptions, {"BASE"}, 0, RunExport);
