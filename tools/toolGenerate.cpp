// terrain generate: a terrain made by the engine's generator (fractal heights and random noise
// tiles), saved as field files.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolFields.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolProgress.h"
#include "toolText.h"

namespace {

const char* const generateDescription =
    "Generates a terrain W x D world units large with the engine: a height field of fractal\n"
    "value noise with a sample every C units (smoothed once), and a tile field of tiles 4 C\n"
    "large with noise detail and random orientations. Writes OUT.HFD and OUT.TFD (an extension\n"
    "of OUT is replaced). The same module and host always generate the same terrain.\n"
    "\n"
    "The generator's heights reach up to about 8048 H before the 16-bit samples are stored: a\n"
    "height scale whose heights could pass 65535 is refused, as is one that leaves every\n"
    "height 0.";

const toolOptionList generateOptions = toolOptionList{
    {"width", "W", "extent along x (W / C samples per row, at most 32767)"},
    {"depth", "D", "extent along y"},
    {"cell", "C", "spacing of the height samples"},
    {"height-scale", "H", "scale of the heights (default 1; above 0, at most about 8.14)"},
    {"frequency", "F", "how fast the noise varies (default 1)"},
    {"refine", nullptr, "smooths the heights once more"},
} + toolJsonOption() + toolSessionOptions();

struct toolGenerateOptions {
  std::string out;
  // The zeros are no usable defaults: these three must be given, and ReadOptions refuses values
  // not above 0.
  double width = 0.0, depth = 0.0, cell = 0.0;
  double heightScale = 1.0, frequency = 1.0;
  bool refine = false;
};

// An absent optional number leaves *value alone, so the default set in toolGenerateOptions stands,
// and counts as success. An absent required number or an unreadable one fails with a message.
bool ReadNumber(const toolArguments& arguments, const char* name, bool required, double* value, std::string* problem) {
  if (!arguments.Has(name)) {
    if (required) *problem = std::string("--") + name + " is needed";
    return !required;
  }
  const std::string text = arguments.Value(name);
  if (!toolParseNumber(text, value)) {
    *problem = std::string("--") + name + " must be a number, not '" + text + "'";
    return false;
  }
  return true;
}

// The highest height the generator can reach before the scale: its fractal noise is at most
// 0.8 x 1.2 x 1.2 x 1.2, mapped to a height as the engine maps it, in single precision.
float HighestGeneratedHeight() {
  // Traced through: 0.3 + 0.5 is 0.8, three rounds of times 1.2 make 1.3824, a quarter of that
  // less 0.1 is 0.2456, and times 32767 this gives about 8047.6.
  float fractal = 0.3f * 1.0f + 0.5f;
  for (int octave = 0; octave < 3; ++octave) fractal = fractal + fractal * (0.2f * 1.0f);
  const float v = fractal * 0.25f - 0.1f;
  return (1.0f - v) * 0.0f + v * 32767.0f;
}

// A scale whose heights fit the 16-bit samples and are not all 0.
bool CheckHeightScale(double scale, std::string* problem) {
  // Checked in single precision because the engine receives the scale as a float: a tiny positive
  // double such as 1e-50 turns into 0 here and is refused.
  const float heightScale = static_cast<float>(scale);
  const float highest = HighestGeneratedHeight();
  // Written as a negated comparison so that a NaN is refused too; the next test does the same.
  if (!(heightScale > 0.0f)) {
    *problem = "--height-scale must be above 0, not " + toolNumber(scale);
    return false;
  }
  // The bound is 65536, not 65535, because the fraction is dropped on storing: 65535.7 still fits.
  // A scale of 9 would reach about 72428 and is refused.
  if (!(highest * heightScale < 65536.0f)) {
    *problem = "--height-scale " + toolNumber(scale) + " would make heights up to " +
               toolNumber(std::floor(static_cast<double>(highest) * heightScale)) +
               ", more than the 16-bit samples hold (65535); at most " + toolNumber(65535.0f / highest);
    return false;
  }
  // Below 1 even the highest possible height is cut to 0: a scale of 0.0001 reaches only about
  // 0.8. Passing this test does not promise a height above 0, so RunGenerate looks again at the
  // finished samples.
  if (highest * heightScale < 1.0f) {
    *problem = "--height-scale " + toolNumber(scale) + " makes every height 0 (the heights reach at most " +
               toolNumber(highest * heightScale) + ")";
    return false;
  }
  return true;
}

bool ReadOptions(const toolArguments& arguments, toolGenerateOptions* o, std::string* problem) {
  // The first word is read without a size check, so the command must have been given its OUT
  // argument before this runs.
  const std::vector<std::string>& words = arguments.Positional();
  o->out = words[0];
  if (o->out.empty()) {
    *problem = "OUT is empty: give the base path of the field files to write";
    return false;
  }
  o->refine = arguments.Has("refine");
  // Reading stops at the first bad number, so the message names that option and the ones after it
  // stay unread.
  if (!ReadNumber(arguments, "width", true, &o->width, problem) || !ReadNumber(arguments, "depth", true, &o->depth, problem) ||
      !ReadNumber(arguments, "cell", true, &o->cell, problem) ||
      !ReadNumber(arguments, "height-scale", false, &o->heightScale, problem) ||
      !ReadNumber(arguments, "frequency", false, &o->frequency, problem))
    return false;
  // The cell must be known to be above 0 before it divides the extents below.
  if (!(o->cell > 0.0) || !(o->width > 0.0) || !(o->depth > 0.0)) {
    *problem = "--width, --depth and --cell must be above 0";
    return false;
  }
  // The engine takes single-precision values and counts truncate(extent / cell) samples.
  const float columns = static_cast<float>(o->width) / static_cast<float>(o->cell);
  const float rows = static_cast<float>(o->depth) / static_cast<float>(o->cell);
  // Compared before truncation: 32767.9 counts as 32767 samples and passes, 32768 does not. A
  // width of 10000 with a cell of 30 gives 333.3, so 333 samples.
  if (columns >= 32768.0f || rows >= 32768.0f) {
    *problem = "the height field would have " + toolNumber(std::floor(columns)) + " x " + toolNumber(std::floor(rows)) +
               " samples; at most 32767 fit along each axis";
    return false;
  }
  // A tile spans 4 cells, so anything smaller would hold no whole tile.
  if (columns < 4.0f || rows < 4.0f) {
    *problem = "a terrain needs at least 4 x 4 cells (one tile)";
    return false;
  }
  return CheckHeightScale(o->heightScale, problem);
}

// Options are checked first, then the engine generates, optionally refines, and saves. Files are
// written only after the samples were scanned, so a terrain that is 0 everywhere leaves none
// behind.
int RunGenerate(const toolArguments& arguments) {
  toolGenerateOptions o;
  std::string problem;
  if (!ReadOptions(arguments, &o, &problem)) return arguments.UsageError(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  terITerrainEngineClass& engine = session.Engine();

  // The total must match the steps below: generating and saving, plus refining when asked for.
  toolProgressBar progress(o.refine ? 3 : 2);
  progress.TimedStep("generating");
  if (!engine.GenerateTerrain(static_cast<float>(o.width), static_cast<float>(o.depth), static_cast<float>(o.cell),
                              static_cast<float>(o.heightScale), static_cast<float>(o.frequency))) {
    // The engine may give no reason; the message then ends without a colon.
    const std::string reason = session.LastError();
    return toolFail("cannot generate the terrain" + (reason.empty() ? std::string() : ": " + reason));
  }
  if (o.refine) {
    progress.TimedStep("refining");
    engine.RefineHeightField();
  }
  // Fetched after the refinement, so that the reported range is that of the heights being saved.
  const uint16_t* samples = engine.GetHeightSamples();
  const long count = static_cast<long>(engine.GetHeightFieldWidth()) * engine.GetHeightFieldDepth();
  // Both start from the first sample, which is why the loop begins at 1. There must be at least
  // one sample; the minimum of 4 cells along each axis sees to that.
  int lowest = samples[0], highest = samples[0];
  for (long k = 1; k < count; ++k) {
    lowest = samples[k] < lowest ? samples[k] : lowest;
    highest = samples[k] > highest ? samples[k] : highest;
  }
  // The bound above is the generator's; the noise of this terrain may stay below it.
  if (highest == 0)
    return toolFail("every height of this terrain is 0 at --height-scale " + toolNumber(o.heightScale) +
                    " (choose a larger scale)");

  progress.Step("saving");
  std::vector<toolSavedField> saved;
  // Saves what the engine holds now and fills the list with one entry for each file, which the
  // report below reads.
  if (!toolSaveFields(session, o.out, &saved, &problem)) return toolFail(problem);
  progress.Finish();

  // The order matters: the height field comes first in the list and the tile field second.
  const toolSavedField& heightFile = saved[0];
  const toolSavedField& tileFile = saved[1];
  if (arguments.Has("json")) {
    toolPrintJson(toolJson::Object()
                      .Set("heightFile", heightFile.written)
                      .Set("tileFile", tileFile.written)
                      .Set("heightField", toolJson::Object()
                                              .Set("width", engine.GetHeightFieldWidth())
                                              .Set("depth", engine.GetHeightFieldDepth())
                                              .Set("cellSize", engine.GetHeightFieldCellSize()))
                      .Set("tileField", toolJson::Object()
                                            .Set("width", engine.GetTileFieldWidth())
                                            .Set("depth", engine.GetTileFieldDepth())
                                            .Set("tileSize", engine.GetTileSize()))
                      .Set("heightRange", toolJson::Object().Set("lowest", lowest).Set("highest", highest))
                      .Set("refined", o.refine));
    // Returning here keeps the text lines out of the JSON output.
    return 0;
  }
  // Sizes and spacing are asked of the engine rather than taken from the options, so they show the
  // field as made, after truncation and rounding to single precision.
  std::printf("Wrote %s: %d x %d samples, spacing %s, heights %d to %d\n", toolShownField(heightFile).c_str(),
              engine.GetHeightFieldWidth(), engine.GetHeightFieldDepth(),
              toolNumber(engine.GetHeightFieldCellSize()).c_str(), lowest, highest);
  std::printf("Wrote %s: %d x %d tiles, tile size %s\n", toolShownField(tileFile).c_str(), engine.GetTileFieldWidth(),
              engine.GetTileFieldDepth(), toolNumber(engine.GetTileSize()).c_str());
  return 0;
}

}  // namespace

TOOL_COMMAND("generate", "generate a terrain with the engine and save its field files",
             "OUT --width W --depth D --cell C [--height-scale H] [--frequency F]\n"
             "    [--refine] [--json] [--module PATH] [--verbose]",
             generateDescription, generateOptions, {"OUT"}, 1, RunGenerate);
