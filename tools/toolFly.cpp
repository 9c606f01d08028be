// terrain fly: frames of a scripted flight over an installed theater, drawn through the
// recording graphics service, with what each frame drew.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolText.h"

namespace {

const char* const flyDescription =
    "Loads the installed theater NAME as a host does (engine operation 12) and flies a camera\n"
    "along a path, sixty frames a second at the given speed, looking level along the direction\n"
    "of travel. Each frame is the view update with its near pass (operation 21) and the terrain\n"
    "pass (operation 22), drawn through the reference host's recording graphics service, whose\n"
    "camera sees the sectors and patches inside its 60-degree field of view up to the view\n"
    "distance. The path is a file of points \"x,y,z\", one per line ('#' comments), or the\n"
    "straight line from one point to another.\n"
    "\n"
    "Per frame: the camera's position, the patches drawn near (full detail, operation 21) and\n"
    "far (through the batches, operation 22), the batch draws, the object mesh draws, the calls\n"
    "to the graphics service, and the time of the two operations spent in the module (outside\n"
    "the graphics service). At the end the terrain is closed; a buffer the module did not give\n"
    "back is reported.";

const toolOptionList flyOptions = toolCatalogueOptions() + toolOptionList{
    {"theater", "NAME", "the installed theater to fly over"},
    {"path", "FILE", "the camera path: one point \"x,y,z\" per line"},
    {"from", "X,Y,Z", "the start of a straight flight"},
    {"to", "X,Y,Z", "its end"},
    {"speed", "V", "world units a second (default 300)"},
    {"frames", "N", "frames to draw (default: until the end of the path)"},
    {"view-distance", "D", "the radius of terrain drawn around the camera (default 3200)"},
    {"record", "FILE", "writes every call of the load, the frames and the close to FILE, one\n"
                       "line each, as service, operation, text, arguments and \"->\" result"},
} + toolDateOption() + toolJsonOption() + toolSessionOptions();

bool ParseTriple(const std::string& text, hstFlightPoint* point) {
  hstFlightPathClass path;
  std::string problem;
  if (!hstFlightPathClass::Parse(text, &path, &problem) || path.points.size() != 1) return false;
  *point = path.points[0];
  return true;
}

bool ReadPath(const toolArguments& arguments, hstFlightPathClass* path, int* exitCode) {
  const bool fromFile = arguments.Has("path");
  const bool line = arguments.Has("from") || arguments.Has("to");
  if (fromFile == line) {
    *exitCode = arguments.UsageError("give either --path FILE or --from X,Y,Z and --to X,Y,Z");
    return false;
  }
  std::string problem;
  if (fromFile) {
    const std::string file = arguments.Value("path");
    const std::string reason = toolReadProblem(file);
    std::ifstream in(file, std::ios::binary);
    if (!reason.empty() || !in) {
      *exitCode = toolFail("cannot read " + file + ": " + (reason.empty() ? "unreadable" : reason));
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!hstFlightPathClass::Parse(text.str(), path, &problem)) {
      *exitCode = toolFail(file + ": " + problem);
      return false;
    }
    return true;
  }
  hstFlightPoint from, to;
  if (!arguments.Has("from") || !arguments.Has("to")) {
    *exitCode = arguments.UsageError("a straight flight needs both --from and --to");
    return false;
  }
  if (!ParseTriple(arguments.Value("from"), &from) || !ParseTriple(arguments.Value("to"), &to)) {
    *exitCode = arguments.UsageError("--from and --to take three finite numbers X,Y,Z");
    return false;
  }
  path->Add(from);
  path->Add(to);
  return true;
}

// A positive number option, or the fallback.
bool ReadPositive(const toolArguments& arguments, const std::string& option, double fallback, double* value) {
  if (!arguments.Has(option)) {
    *value = fallback;
    return true;
  }
  return toolParseNumber(arguments.Value(option), value) && *value > 0.0;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

int Run(const toolArguments& arguments) {
  if (!arguments.Has("theater")) return arguments.UsageError("no theater given (--theater NAME)");
  hstFlightPathClass path;
  int exitCode = 0;
  if (!ReadPath(arguments, &path, &exitCode)) return exitCode;
  double speed = 0.0, viewDistance = 0.0, frames = 0.0;
  if (!ReadPositive(arguments, "speed", 300.0, &speed)) return arguments.UsageError("--speed takes a positive number");
  if (!ReadPositive(arguments, "view-distance", 3200.0, &viewDistance) || viewDistance > 1.0e6)
    return arguments.UsageError("--view-distance takes a positive number up to 1000000");
  const double step = speed / hstFlightClass::framesPerSecond;
  if (arguments.Has("frames")) {
    if (!toolParseNumber(arguments.Value("frames"), &frames) || frames < 1.0 || frames > 1.0e6 ||
        frames != std::floor(frames))
      return arguments.UsageError("--frames takes a whole number from 1 to 1000000");
  } else {
    frames = std::min(1.0e6, std::floor(path.Length() / step) + 1.0);
  }
  toolFieldSource source;
  source.theater = arguments.Value("theater");
  if (const int code = toolReadDate(arguments, &source)) return code;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &source.directories, &problem)) return toolFail(problem);
  std::FILE* record = nullptr;
  if (arguments.Has("record")) {
    const std::string file = arguments.Value("record");
    const std::string reason = toolWriteTargetProblem(file);
    if (!reason.empty()) return toolFail("cannot write " + file + ": " + reason);
    record = std::fopen(file.c_str(), "w");
    if (!record) return toolFail("cannot write " + file);
  }

  toolSession session;
  if (!session.Open(arguments)) {
    if (record) std::fclose(record);
    return 1;
  }
  gfxRecordingGraphicsClass& graphics = session.Host().graphics;
  terLoadSettings settings = toolTheaterLoadSettings();
  settings.viewDistance = static_cast<float>(viewDistance);
  const bool loaded = toolLoadTheater(session, source, settings, &problem);
  // What is written is forgotten: the call log of a long flight would only grow.
  bool recordWritten = true;
  const auto writeRecord = [&](const std::string& heading) {
    if (record) recordWritten = graphics.WriteCalls(record, heading) && recordWritten;
    else graphics.ClearCalls();
  };
  writeRecord("load");
  if (!loaded) {
    if (record) std::fclose(record);
    return toolFail(problem);
  }

  gfxRecordingCameraClass& camera = graphics.Camera();
  camera.answersFromView = true;
  camera.farDistance = viewDistance;
  hstFlightClass flight(session.Engine(), graphics);
  std::vector<hstFrameStatistics> drawn;
  for (int f = 0; f < static_cast<int>(frames); ++f) {
    double position[3], heading;
    path.At(f * step, position, &heading);
    drawn.push_back(flight.Frame(position, heading, static_cast<float>(viewDistance)));
    writeRecord("frame " + std::to_string(f + 1));
  }
  session.Engine().CloseTerrain();
  writeRecord("close");
  if (record && (std::fclose(record) != 0 || !recordWritten))
    return toolFail("cannot write " + arguments.Value("record"));
  const int leftBuffers = graphics.LiveMeshBuffers();
  if (leftBuffers) toolWarn(std::to_string(leftBuffers) + " mesh buffers were not given back at the close");
  for (const std::string& error : graphics.MeshReleaseErrors()) toolWarn(error);

  double totalModule = 0.0, worstModule = 0.0;
  for (const hstFrameStatistics& s : drawn) {
    totalModule += s.moduleSeconds;
    worstModule = std::max(worstModule, s.moduleSeconds);
  }
  const double meanModule = drawn.empty() ? 0.0 : totalModule / static_cast<double>(drawn.size());
  if (arguments.Has("json")) {
    toolJson list = toolJson::Array();
    for (const hstFrameStatistics& s : drawn)
      list.Add(toolJson::Object()
                   .Set("frame", s.frame)
                   .Set("position", toolJson::Array().Add(s.position[0]).Add(s.position[1]).Add(s.position[2]))
                   .Set("nearPatches", s.nearPatches)
                   .Set("farPatches", s.farPatches)
                   .Set("batches", s.batches)
                   .Set("objects", s.objects)
                   .Set("calls", s.calls)
                   .Set("moduleMilliseconds", s.moduleSeconds * 1000.0));
    toolPrintJson(toolJson::Object()
                      .Set("theater", source.theater)
                      .Set("season", toolSeasonJson(session))
                      .Set("speed", speed)
                      .Set("viewDistance", viewDistance)
                      .Set("frames", list)
                      .Set("meanModuleMilliseconds", meanModule * 1000.0)
                      .Set("worstModuleMilliseconds", worstModule * 1000.0)
                      .Set("buffersLeft", leftBuffers));
    return leftBuffers ? 1 : 0;
  }
  std::printf("%6s %26s %5s %5s %7s %7s %6s %9s\n", "frame", "position", "near", "far", "batches", "objects",
              "calls", "module ms");
  for (const hstFrameStatistics& s : drawn) {
    const std::string at = Fixed(s.position[0], 0) + "," + Fixed(s.position[1], 0) + "," + Fixed(s.position[2], 0);
    std::printf("%6d %26s %5d %5d %7d %7d %6d %9s\n", s.frame, at.c_str(), s.nearPatches, s.farPatches, s.batches,
                s.objects, s.calls, Fixed(s.moduleSeconds * 1000.0, 3).c_str());
  }
  std::printf("%zu frames; time in the module per frame: mean %s ms, worst %s ms\n", drawn.size(),
              Fixed(meanModule * 1000.0, 3).c_str(), Fixed(worstModule * 1000.0, 3).c_str());
  std::printf("Date: %s\n", toolSeasonText(session).c_str());
  return leftBuffers ? 1 : 0;
}

TOOL_COMMAND("fly", "frames of a scripted flight over a theater, with what each frame drew",
             "--theater NAME (--path FILE | --from X,Y,Z --to X,Y,Z) [--speed V] [--frames N]\n"
             " [--view-distance D] [--date MM/DD] [--record FILE] [--json]",
             flyDescription, flyOptions, {}, 0, Run);

}  // namespace
