// terrain height: the ground at a point (base height, nearest sample, tile top, normal and
// frame), or at every point of a file of "x,y" lines.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolBatch.h"
#include "toolFields.h"
#include "toolJson.h"
#include "toolLonLatPoints.h"
#include "toolSourceHeights.h"
#include "toolText.h"

namespace {

const char* const heightDescription =
    "Loads the height field BASE.HFD and the tile field BASE.TFD, or the installed theater NAME\n"
    "with its terrain settings, and asks the engine about the ground at world point (X, Y): the\n"
    "interpolated base height, the nearest stored sample, the top of the tile under the point\n"
    "(the top of its height range: the highest sample its points can read, from one sample\n"
    "before the tile to one past its far edge, so possibly a neighbour's, plus its detail;\n"
    "field files carry no detail), the surface normal and the tangent frame (rows X, Y, Z).\n"
    "Points outside the terrain answer 0, the up vector and the identity frame.\n"
    "\n"
    "With --lonlat, or a batch line \"lonlat,LON,LAT\", the point is a WGS 84 longitude and\n"
    "latitude, placed through the georeference that terrain import keeps beside the fields\n"
    "(BASE.GEO); its answer line begins \"lonlat,LON,LAT,x,y,\". For fields that terrain import\n"
    "made, one point's answer also gives the base height as the source's height (the shift and\n"
    "the vertical scale applied).\n"
    "\n"
    "With --batch, a line that holds no point, or a coordinate that is not a finite number, is\n"
    "reported on stderr with its line number and skipped; at the end the number of skipped\n"
    "lines is reported and the exit code is 1. A theater's date and season are given once on\n"
    "stderr (not with --quiet).";

const toolOptionList heightOptions = toolFieldSourceOptions() + toolJsonOption() + toolOptionList{
    {"batch", "FILE", "reads one point \"x,y\" (or \"x y\", between blanks or tabs) or\n"
                      "\"lonlat,LON,LAT\" per line (FILE '-' is standard input; empty lines, lines\n"
                      "starting with '#', a UTF-8 byte-order mark and a first line of names such as\n"
                      "\"x,y\" are skipped) and writes one line per point:\n"
                      "x,y,height,sample,top,nx,ny,nz,detailed (lonlat,LON,LAT,x,y,... for a\n"
                      "longitude and latitude); exits 1 when it skipped a bad line"},
    {"lonlat", "LON,LAT", "the point as longitude and latitude (WGS 84 degrees) instead of X Y"},
} + toolThreadsOption() + toolSessionOptions();

// One point's answers, copied out of the engine so that they can be printed later. The frame holds
// its rows X, Y, Z one after another, so row r starts at frame + 3 * r; it has no value unless Ask
// was told to fill it.
struct toolGroundAnswer {
  float height, detailed, sample, top;  // detailed: the ground line of sight and intersection use
  float normal[3];
  float frame[9];
};

// Both RunPoint and AnswerLine ask through here, so that a batch line and a single point give the
// same values. With withFrame false the frame stays uninitialised and must not be read. A batch
// calls this from its threads on one shared engine, so only queries that leave the engine
// unchanged belong here.
toolGroundAnswer Ask(terITerrainEngineClass& engine, double x, double y, bool withFrame) {
  toolGroundAnswer answer;
  answer.height = engine.GetBaseHeight(x, y);
  answer.detailed = engine.GetDetailedHeight(x, y);
  answer.sample = engine.GetSampleHeight(x, y);
  answer.top = engine.GetTileTop(x, y);
  engine.GetNormal(x, y, answer.normal);
  if (withFrame) engine.GetFrame(x, y, answer.frame);
  return answer;
}

// The separator goes before each value but the first, so three values get two separators and a
// count of 0 gives an empty string.
std::string Floats(const float* values, int count, const char* separator) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? separator : "") + toolNumber(values[i]);
  return out;
}

toolJson JsonFloats(const float* values, int count) {
  toolJson array = toolJson::Array();
  for (int i = 0; i < count; ++i) array.Add(values[i]);
  return array;
}

// Answers one point. The arguments are checked before the session opens, so a mistyped point is
// reported without loading any fields.
int RunPoint(const toolArguments& arguments, const toolFieldSource& source) {
  const std::vector<std::string>& words = arguments.Positional();
  const bool lonLat = arguments.Has("lonlat");
  double x, y, longitude = 0.0, latitude = 0.0;
  if (lonLat) {
    // A point in both forms is refused, since nothing says which of the two is meant.
    if (!words.empty()) return arguments.UsageError("give the point either as X Y or as --lonlat LON,LAT");
    if (!toolReadLonLat(arguments.Value("lonlat"), &longitude, &latitude))
      return arguments.UsageError("--lonlat takes LON,LAT in degrees: " + arguments.Value("lonlat"));
  } else {
    if (words.size() != 2) return arguments.UsageError("height needs a point X Y, --lonlat LON,LAT or --batch FILE");
    if (!toolParseNumber(words[0], &x) || !toolParseNumber(words[1], &y))
      return arguments.UsageError("the point must be two finite numbers: " + words[0] + " " + words[1]);
  }
  toolSession session;
  if (!session.Open(arguments)) return 1;
  std::string problem;
  if (!toolLoadForQueries(session, source, &problem)) return toolFail(problem);
  toolLonLatPoints lonLatPoints(source);
  // For --lonlat this is where x and y get their values, so it must come before the first query.
  // Without --lonlat the conversion is never asked for, and its failure cannot stop a plain X Y.
  if (lonLat && !lonLatPoints.ToWorld(longitude, latitude, &x, &y, &problem)) return toolFail(problem);
  terITerrainEngineClass& engine = session.Engine();
  const toolGroundAnswer a = Ask(engine, x, y, true);
  // The far edges are excluded: on a terrain 1000 wide, x = 0 is inside and x = 1000 is outside.
  // The flag only labels the answer; a point outside is still answered with what the engine
  // returned.
  const bool inside = x >= 0.0 && x < engine.GetTerrainWidth() && y >= 0.0 && y < engine.GetTerrainDepth();
  toolSourceHeights heights;
  // A problem with the source heights is only a warning, because the engine's answers do not
  // depend on them.
  if (!toolReadSourceHeights(session, source, &heights, &problem)) toolWarn(problem);
  // Worked out in any case but shown only when hasShift is set. With a shift of 236 and a scale of
  // 2 samples per unit, a base height of 10 stands for 236 + 10 / 2 = 241. The cast to float makes
  // it print like the other heights.
  const float sourceHeight = static_cast<float>(toolSourceHeight(heights.georeference, a.height));
  if (arguments.Has("json")) {
    toolJson frame = toolJson::Array();
    // The JSON frame is an array of three rows of three numbers, taken from offsets 0, 3 and 6.
    for (int row = 0; row < 3; ++row) frame.Add(JsonFloats(a.frame + 3 * row, 3));
    toolJson json = toolJson::Object();
    if (lonLat) json.Set("longitude", longitude).Set("latitude", latitude);
    json.Set("x", x).Set("y", y).Set("inside", inside).Set("height", a.height);
    if (heights.hasShift) json.Set("sourceHeight", sourceHeight);
    json.Set("detailedHeight", a.detailed)
                      .Set("sample", a.sample)
                      .Set("tileTop", a.top)
                      .Set("normal", JsonFloats(a.normal, 3))
                      .Set("frame", frame);
    // Field files given by --fields come without a theater, so the season is reported for a
    // theater only.
    if (!source.theater.empty()) json.Set("season", toolSeasonJson(session));
    toolPrintJson(json);
    return 0;
  }
  if (lonLat) std::printf("Lon, lat:        %s, %s\n", toolNumber(longitude).c_str(), toolNumber(latitude).c_str());
  std::printf("Point:           %s, %s%s\n", toolNumber(x).c_str(), toolNumber(y).c_str(),
              inside ? "" : " (outside the terrain)");
  std::printf("Base height:     %s\n", toolNumber(a.height).c_str());
  if (heights.hasShift) std::printf("Source height:   %s\n", toolNumber(sourceHeight).c_str());
  std::printf("Detailed height: %s\n", toolNumber(a.detailed).c_str());
  std::printf("Nearest sample:  %s\n", toolNumber(a.sample).c_str());
  std::printf("Tile top:        %s\n", toolNumber(a.top).c_str());
  std::printf("Normal:          (%s)\n", Floats(a.normal, 3, ", ").c_str());
  std::printf("Frame:           (%s)\n                 (%s)\n                 (%s)\n", Floats(a.frame, 3, ", ").c_str(),
              Floats(a.frame + 3, 3, ", ").c_str(), Floats(a.frame + 6, 3, ", ").c_str());
  if (!source.theater.empty()) std::printf("Date:            %s\n", toolSeasonText(session).c_str());
  return 0;
}

// Answers one batch line "x,y" or "lonlat,LON,LAT": the point as written (and its world point),
// then the seven values.
toolLineOutcome AnswerLine(terITerrainEngineClass& engine, toolLonLatPoints& lonLatPoints, std::string_view line,
                           toolLineWriter& writer, std::string* problem) {
  std::string_view fields[4];
  // The line is first tried as three fields that begin with "lonlat", then as two. Both splits
  // write into the same array, so the || on the next line matters: it keeps the second split from
  // running over the fields of a lonlat line.
  const bool lonLat = toolSplitFields(line, fields, 3) == 3 && fields[0] == "lonlat";
  const bool point = lonLat || toolSplitFields(line, fields, 2) == 2;
  // The coordinates are fields 1 and 2 of a lonlat line, and 0 and 1 of a plain one. When the line
  // holds no point, yText is left empty instead of being taken from a field that may not be
  // filled.
  const std::string_view xText = fields[lonLat ? 1 : 0], yText = point ? fields[lonLat ? 2 : 1] : std::string_view();
  double x, y;
  // All checks come before the first Append, so a skipped line leaves no partial answer in the
  // output. Longitudes up to 360 either way pass, which admits both -180 to 180 and 0 to 360: 190
  // is accepted, 361 is not, nor is a latitude of 91.
  if (!point || !toolParseCoordinate(xText, &x) || !toolParseCoordinate(yText, &y) ||
      (lonLat && (std::fabs(x) > 360.0 || std::fabs(y) > 90.0))) {
    *problem = "expected a point \"x,y\" of finite numbers";
    return toolLineOutcome::skipped;
  }
  if (lonLat) {
    // x and y hold degrees up to here, and ToWorld writes the world point over them, so the
    // degrees are copied first.
    const double longitude = x, latitude = y;
    // A failed conversion ends the whole batch, unlike a badly written line, which is only
    // skipped.
    if (!lonLatPoints.ToWorld(longitude, latitude, &x, &y, problem)) return toolLineOutcome::fatal;
    // The coordinates are echoed as the text that was read, not as reformatted numbers, so that a
    // reader can match answers to input lines exactly. The world point has no such text and is
    // written from its values.
    writer.Append("lonlat,");
    writer.Append(xText);
    writer.Append(",");
    writer.Append(yText);
    writer.Append(",");
    writer.Append(x);
    writer.Append(",");
    writer.Append(y);
  } else {
    writer.Append(xText);
    writer.Append(",");
    writer.Append(yText);
  }
  const toolGroundAnswer a = Ask(engine, x, y, false);
  // The order is that of the columns promised in the help of --batch: the detailed height comes
  // last here, though it is second in the struct. Change both together.
  const float values[7] = {a.height, a.sample, a.top, a.normal[0], a.normal[1], a.normal[2], a.detailed};
  for (float value : values) {
    writer.Append(",");
    writer.Append(value);
  }
  writer.Append("\n");
  return toolLineOutcome::answered;
}

// Answers a file of points. Options that make sense for one point only are refused, then the input
// is opened before the session, so that a wrong path fails before the fields are loaded.
int RunBatch(const toolArguments& arguments, const toolFieldSource& source) {
  if (!arguments.Positional().empty()) return arguments.UsageError("--batch takes its points from the file, not from the command line");
  if (arguments.Has("json")) return arguments.UsageError("--json is not available with --batch");
  if (arguments.Has("lonlat")) return arguments.UsageError("--lonlat gives one point; in a batch, write lines \"lonlat,LON,LAT\"");
  int threads = 1, code = 0;
  if (!toolReadThreads(arguments, &threads, &code)) return code;
  const std::string path = arguments.Value("batch");
  toolInputFile input(path);
  if (!input.file) return toolFail("cannot read " + path + ": " + std::strerror(errno));

  toolSession session;
  if (!session.Open(arguments)) return 1;
  std::string problem;
  if (!toolLoadForQueries(session, source, &problem)) return toolFail(problem);
  terITerrainEngineClass& engine = session.Engine();
  // Each thread its own transform of longitudes and latitudes.
  std::vector<std::unique_ptr<toolLonLatPoints>> lonLatPoints(static_cast<size_t>(toolBatchAnswerers(threads)));
  // toolLonLatPoints objects are indexed by the thread number that toolAnswerBatch passes to the
  // callback, so there must be one for each number it can pass; the vector is sized by
  // toolBatchAnswerers for that reason.
  for (auto& points : lonLatPoints) points = std::make_unique<toolLonLatPoints>(source);

  toolNoteSeason(session);
  const std::string shownPath = path == "-" ? "standard input" : path;
  // The callback holds references to the engine and the transforms, which live until this function
  // returns. The engine is shared by the threads; the transform and the writer are each call's
  // own.
  const toolBatchResult result = toolAnswerBatch(
      input.file, shownPath, threads, false,
      [&](int thread, std::string_view line, long, toolLineWriter& out, std::string* lineProblem) {
        return AnswerLine(engine, *lonLatPoints[static_cast<size_t>(thread)], line, out, lineProblem);
      });
  if (!result.fatal.empty()) return toolFail(result.fatal);
  if (result.readFailed) return toolFail("cannot read " + shownPath + ": " + std::strerror(errno));
  // Buffered output may fail only when it is flushed, for example on a full disk, so the flush
  // happens here, while the exit code can still tell of it.
  if (result.writeFailed || std::fflush(stdout) != 0) return toolFail(std::string("cannot write the answers: ") + std::strerror(errno));
  const long skipped = result.skipped;
  // Skipped lines make the command fail although the other answers have been written, so that a
  // script notices. One gives "1 line of FILE skipped", three give "3 lines of FILE skipped".
  if (skipped) return toolFail(std::to_string(skipped) + " line" + (skipped == 1 ? "" : "s") + " of " + shownPath + " skipped");
  return 0;
}

// The field source is read first because both ways of asking need it. With --batch, RunBatch
// itself refuses a point given besides.
int RunHeight(const toolArguments& arguments) {
  toolFieldSource source;
  if (const int code = toolReadFieldSource(arguments, "", &source)) return code;
  if (arguments.Has("batch")) return RunBatch(arguments, source);
  return RunPoint(arguments, source);
}

}  // namespace

// X and Y are needed only when neither --lonlat nor --batch is given, so the required count is 0
// and RunPoint and RunBatch check the words themselves.
TOOL_COMMAND("height", "base height, nearest sample, tile top, normal and frame at points",
             "X Y (--fields BASE | --theater NAME [--catalogue DIR] [--theaters DIR])\n"
             "    [--json] [--module PATH] [--verbose]\n"
             "--lonlat LON,LAT (--fields BASE | --theater NAME ...) [--json] [--module PATH] [--verbose]\n"
             "--batch FILE (--fields BASE | --theater NAME ...) [--threads N] [--module PATH] [--verbose]",
             heightDescription, heightOptions, {"X", "Y"}, 0, RunHeight);
