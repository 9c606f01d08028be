// terrain generate: a terrain made by the engine's generator (fractal heights and random noise
// tiles), saved as field files.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolFields.h"
#include "toolProgress.h"
#include "toolText.h"

namespace {

const char* const generateUsage =
    "usage: terrain generate OUT --width W --depth D --cell C [--height-scale H] [--frequency F]\n"
    "                        [--refine] [--json] [--module PATH] [--verbose]\n"
    "\n"
    "Generates a terrain W x D world units large with the engine: a height field of fractal\n"
    "value noise with a sample every C units (smoothed once), and a tile field of tiles 4 C\n"
    "large with noise detail and random orientations. Writes OUT.HFD and OUT.TFD (an extension\n"
    "of OUT is replaced). The same module and host always generate the same terrain.\n"
    "\n"
    "  --width W          extent along x (W / C samples per row, at most 32767)\n"
    "  --depth D          extent along y\n"
    "  --cell C           spacing of the height samples\n"
    "  --height-scale H   heights reach up to 32767 H (default 1; only 16 bits are kept)\n"
    "  --frequency F      how fast the noise varies (default 1)\n"
    "  --refine           smooths the heights once more\n"
    "  --json             prints the summary as one JSON object\n" TOOL_SESSION_USAGE;

struct toolGenerateOptions {
  std::string out;
  double width = 0.0, depth = 0.0, cell = 0.0;
  double heightScale = 1.0, frequency = 1.0;
  bool refine = false;
};

bool ReadNumber(const toolArguments& arguments, const char* name, bool required, double* value, std::string* problem) {
  if (!arguments.Has(name)) {
    if (required) *problem = std::string("--") + name + " is needed (see 'terrain generate --help')";
    return !required;
  }
  const std::string text = arguments.Value(name);
  if (!toolParseNumber(text, value)) {
    *problem = std::string("--") + name + " must be a number, not '" + text + "'";
    return false;
  }
  return true;
}

bool ReadOptions(const toolArguments& arguments, toolGenerateOptions* o, std::string* problem) {
  const std::vector<std::string>& words = arguments.Positional();
  if (words.size() != 1) {
    *problem = "generate takes one output base path (see 'terrain generate --help')";
    return false;
  }
  o->out = words[0];
  o->refine = arguments.Has("refine");
  if (!ReadNumber(arguments, "width", true, &o->width, problem) || !ReadNumber(arguments, "depth", true, &o->depth, problem) ||
      !ReadNumber(arguments, "cell", true, &o->cell, problem) ||
      !ReadNumber(arguments, "height-scale", false, &o->heightScale, problem) ||
      !ReadNumber(arguments, "frequency", false, &o->frequency, problem))
    return false;
  if (!(o->cell > 0.0) || !(o->width > 0.0) || !(o->depth > 0.0)) {
    *problem = "--width, --depth and --cell must be above 0";
    return false;
  }
  // The engine takes single-precision values and counts truncate(extent / cell) samples.
  const float columns = static_cast<float>(o->width) / static_cast<float>(o->cell);
  const float rows = static_cast<float>(o->depth) / static_cast<float>(o->cell);
  if (columns >= 32768.0f || rows >= 32768.0f) {
    *problem = "the height field would have " + toolNumber(std::floor(columns)) + " x " + toolNumber(std::floor(rows)) +
               " samples; at most 32767 fit along each axis";
    return false;
  }
  if (columns < 4.0f || rows < 4.0f) {
    *problem = "a terrain needs at least 4 x 4 cells (one tile)";
    return false;
  }
  return true;
}

int RunGenerate(const toolArguments& arguments) {
  toolGenerateOptions o;
  std::string problem;
  if (!ReadOptions(arguments, &o, &problem)) return toolFail(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  terITerrainEngineClass& engine = session.Engine();

  toolProgressBar progress(o.refine ? 3 : 2);
  progress.Step("generating");
  if (!engine.GenerateTerrain(static_cast<float>(o.width), static_cast<float>(o.depth), static_cast<float>(o.cell),
                              static_cast<float>(o.heightScale), static_cast<float>(o.frequency))) {
    const std::string reason = session.LastError();
    return toolFail("cannot generate the terrain" + (reason.empty() ? std::string() : ": " + reason));
  }
  if (o.refine) {
    progress.Step("refining");
    engine.RefineHeightField();
  }
  progress.Step("saving");
  const size_t messagesBefore = session.Messages().size();
  engine.SaveTerrainFields(toolModulePath(o.out).c_str());
  for (size_t i = messagesBefore; i < session.Messages().size(); ++i)
    if (session.Messages()[i].severity == terLogError) return toolFail(session.Messages()[i].text);
  progress.Finish();

  const std::string heightFile = toolFieldFileName(o.out, "HFD");
  const std::string tileFile = toolFieldFileName(o.out, "TFD");
  const uint16_t* samples = engine.GetHeightSamples();
  const long count = static_cast<long>(engine.GetHeightFieldWidth()) * engine.GetHeightFieldDepth();
  int lowest = samples[0], highest = samples[0];
  for (long k = 1; k < count; ++k) {
    lowest = samples[k] < lowest ? samples[k] : lowest;
    highest = samples[k] > highest ? samples[k] : highest;
  }
  if (arguments.Has("json")) {
    std::printf(
        "{\"heightFile\": %s, \"tileFile\": %s, \"heightField\": {\"width\": %d, \"depth\": %d, \"cellSize\": %s}, "
        "\"tileField\": {\"width\": %d, \"depth\": %d, \"tileSize\": %s}, \"heightRange\": {\"lowest\": %d, "
        "\"highest\": %d}, \"refined\": %s}\n",
        toolJsonString(heightFile).c_str(), toolJsonString(tileFile).c_str(), engine.GetHeightFieldWidth(),
        engine.GetHeightFieldDepth(), toolNumber(engine.GetHeightFieldCellSize()).c_str(), engine.GetTileFieldWidth(),
        engine.GetTileFieldDepth(), toolNumber(engine.GetTileSize()).c_str(), lowest, highest,
        o.refine ? "true" : "false");
    return 0;
  }
  std::printf("Wrote %s: %d x %d samples, spacing %s, heights %d to %d\n", heightFile.c_str(),
              engine.GetHeightFieldWidth(), engine.GetHeightFieldDepth(),
              toolNumber(engine.GetHeightFieldCellSize()).c_str(), lowest, highest);
  std::printf("Wrote %s: %d x %d tiles, tile size %s\n", tileFile.c_str(), engine.GetTileFieldWidth(),
              engine.GetTileFieldDepth(), toolNumber(engine.GetTileSize()).c_str());
  return 0;
}

}  // namespace

TOOL_COMMAND("generate", "generate a terrain with the engine and save its field files", generateUsage,
             {"refine", "json", "verbose"}, RunGenerate);
