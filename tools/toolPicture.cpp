// terrain picture: a hillshade of the height field as a PNG, without a graphics service,
// optionally tinted by the tiles' texture sets and with a flight path drawn over it.

#include "toolPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "toolFields.h"
#include "toolHillshade.h"
#include "toolTextureSets.h"

namespace {

const char* const pictureDescription =
    "Loads the field files BASE.HFD and BASE.TFD, or the installed theater NAME, and writes a\n"
    "hillshade of its height field as a PNG: the ground lit by a sun at the azimuth (degrees\n"
    "clockwise from north, +y) and the altitude (degrees above the horizon) given, north up, one\n"
    "pixel a sample unless --size says otherwise. With --materials each tile is tinted by its\n"
    "texture set (the set's material colour for a theater, a fixed palette for field files).\n"
    "With --path the flight path of a path file (as 'terrain fly --path' reads it) is drawn over\n"
    "the picture in red, with a dot where it starts. No graphics service or display is needed.";

// The source options and session options are joined on because Run hands the same arguments to
// toolReadFieldSource and toolSession::Open as well as to toolReadPictureOptions.
const toolOptionList pictureOptions =
    toolFieldSourceOptions() +
    toolOptionList{
        {"out", "FILE", "the PNG to write"},
        {"sun", "AZIMUTH,ALTITUDE", "the light's direction in degrees (default 315,45: from the north-west)"},
        {"materials", nullptr, "tints every tile by its texture set"},
        {"size", "N", "the picture's longer side in pixels, 1 to 16384 (default: one pixel a sample)"},
        {"path", "FILE", "draws the flight path of FILE: one point \"x,y,z\" per line"},
    } +
    toolSessionOptions();

// Flattens the path into x, y pairs, the layout toolPictureOptions::path holds, so three points
// append six doubles. The height of a point is dropped, since the picture is seen from above.
// Points are added only after the whole file has parsed, so a failure leaves xy as it was.
bool ReadPathPoints(const std::string& file, std::vector<double>* xy, std::string* problem) {
  // The comma expression stores the message first and then yields false as the return value; the
  // same form is used for the other failures here.
  if (const std::string reason = toolReadProblem(file); !reason.empty())
    return *problem = "cannot read " + file + ": " + reason, false;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  hstFlightPathClass path;
  std::string reason;
  if (!in || !hstFlightPathClass::Parse(text.str(), &path, &reason)) return *problem = file + ": " + reason, false;
  for (const hstFlightPoint& point : path.points) {
    xy->push_back(point.x);
    xy->push_back(point.y);
  }
  return true;
}

// The colours of the texture sets of the loaded theater: their material colours, made as bright
// as a colour of that hue can be; a set without one keeps its palette colour.
std::vector<toolColour> SetColours(toolSession& session, bool theater) {
  // An empty list is the answer for field files and also when the texture sets cannot be read. The
  // problem text is dropped on purpose of the return type: a missing tint list does not stop the
  // picture from being made.
  std::vector<toolColour> colours;
  toolTextureSetsInfo info;
  std::string problem;
  if (!theater || !toolReadTextureSets(session, toolTheaterLoadSettings(), &info, &problem)) return colours;
  for (const toolTextureSetInfo& set : info.sets) {
    // Dividing by the largest channel keeps the hue and lifts that channel to 235. A colour of
    // 0.2, 0.4, 0.1 has 0.4 as its brightest, giving ratios 0.5, 1 and 0.25 and so 118, 235 and
    // 59.
    const float brightest = std::max({set.color[0], set.color[1], set.color[2]});
    // A black set has no hue to scale and would divide by zero. One colour is still pushed for it,
    // so that the list stays in step with info.sets.
    if (!(brightest > 0.0f)) {
      colours.push_back(toolPaletteColour(set.index));
      continue;
    }
    auto channel = [&](float c) {
      return static_cast<uint8_t>(std::lround(235.0 * std::clamp(c / brightest, 0.0f, 1.0f)));
    };
    colours.push_back({channel(set.color[0]), channel(set.color[1]), channel(set.color[2])});
  }
  return colours;
}

}  // namespace

// Fills the options as it goes, so after a nonzero return they may be partly set and must not be
// used. The path file is read here too, which lets Run report a bad one before it loads any
// terrain.
int toolReadPictureOptions(const toolArguments& arguments, toolPictureOptions* options) {
  if (!arguments.Has("out")) return arguments.UsageError("no picture to write (--out FILE.png)");
  options->out = arguments.Value("out");
  if (!toolIsPngName(options->out)) return arguments.UsageError("--out names a PNG file (FILE.png): " + options->out);
  if (arguments.Has("sun")) {
    const std::string text = arguments.Value("sun");
    const size_t comma = text.find(',');
    double azimuth, altitude;
    // The tests run left to right, so the altitude is compared only once it has been parsed.
    // "315,45" splits at the comma into 315 and 45. Only the altitude is held to a range; the
    // azimuth is passed on as given.
    if (comma == std::string::npos || !toolParseNumber(text.substr(0, comma), &azimuth) ||
        !toolParseNumber(text.substr(comma + 1), &altitude) || altitude < 0.0 || altitude > 90.0)
      return arguments.UsageError("--sun takes AZIMUTH,ALTITUDE in degrees, the altitude from 0 to 90: " + text);
    options->sun.azimuth = azimuth;
    options->sun.altitude = altitude;
  }
  if (arguments.Has("size")) {
    double size;
    // Parsed as a double so that 512.5 is refused by the floor test instead of being cut to 512.
    // Zero is refused as well, which keeps it free to mean that no size was given.
    if (!toolParseNumber(arguments.Value("size"), &size) || size < 1.0 || size > 16384.0 || size != std::floor(size))
      return arguments.UsageError("--size takes a whole number of pixels from 1 to 16384: " + arguments.Value("size"));
    options->size = static_cast<int>(size);
  }
  options->materials = arguments.Has("materials");
  if (arguments.Has("path")) {
    std::string problem;
    if (!ReadPathPoints(arguments.Value("path"), &options->path, &problem)) return toolFail(problem);
  }
  return 0;
}

// Needs a session whose terrain is already loaded. The hillshade makes the base picture, and the
// tint and the path then change it in place.
bool toolMakePicture(toolSession& session, bool theater, const toolPictureOptions& options, toolPicture* picture,
                     std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  const toolHeightGrid grid = toolReadHeightGrid(engine);
  // Stops before the size is worked out, as a grid without samples or with no positive cell size
  // has no extent to draw.
  if (grid.heights.empty() || !(grid.cellSize > 0.0)) return *problem = "the terrain has no height field", false;
  int width, height;
  // With size 0 the longer side of the grid is used: a grid of 1024 by 512 samples asks for a
  // longer side of 1024.
  toolPictureSize(grid, options.size ? options.size : std::max(grid.width, grid.depth), &width, &height);
  *picture = toolHillshade(grid, options.sun, width, height);
  if (options.materials) toolTintByMaterial(*picture, grid, toolReadTileGrid(engine), SetColours(session, theater));
  // Drawn last so that the material tint does not recolour the red line.
  if (!options.path.empty()) toolDrawPath(*picture, grid, options.path, {230, 30, 30});
  return true;
}

namespace {

// Arguments, the path file and PNG support are all checked before the session opens, so that a
// mistake in the command does not cost a terrain load. Each stage returns at its first failure.
int Run(const toolArguments& arguments) {
  const std::vector<std::string>& words = arguments.Positional();
  toolFieldSource source;
  // The positional word may be absent, as when a theater is named instead; an empty string then
  // stands in for it.
  if (const int code = toolReadFieldSource(arguments, words.empty() ? "" : words[0], &source)) return code;
  toolPictureOptions options;
  if (const int code = toolReadPictureOptions(arguments, &options)) return code;
  if (!toolPngAvailable())
    return toolFail("cannot write pictures: this build of the tool has no PNG support (libpng was not found)");

  toolSession session;
  if (!session.Open(arguments)) return 1;
  std::string problem;
  if (!toolLoadFieldSource(session, source, &problem)) return toolFail(problem);
  toolPicture picture;
  // The theater flag comes from the source's name, and decides whether SetColours looks for the
  // theater's own material colours.
  if (!toolMakePicture(session, !source.theater.empty(), options, &picture, &problem)) return toolFail(problem);
  if (!toolWritePng(options.out, picture, &problem)) return toolFail(problem);
  std::printf("Wrote %s\n", options.out.c_str());
  return 0;
}

}  // namespace

TOOL_COMMAND("picture", "a hillshade of the height field as a PNG, without a graphics service",
             "BASE --out FILE.png [--sun AZIMUTH,ALTITUDE] [--materials] [--size N] [--path FILE]\n"
             "--theater NAME [--catalogue DIR] [--theaters DIR] --out FILE.png [options]",
             pictureDescription, pictureOptions, {"BASE"}, 0, Run);
