// terrain fly: frames of a scripted flight over an installed theater, drawn through the
// recording graphics service, with what each frame drew.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hstFlightClass.h"
#include "toolFlight.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolProgress.h"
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
    "Per frame: the camera's position, the patches drawn near (full detail, operation 21), the\n"
    "vertices the batches drew (operation 22), the batch draws, the object mesh draws, the calls\n"
    "to the graphics service, and the time of the two operations spent in the module (outside\n"
    "the graphics service), the ground under the camera and its height above it. At the end\n"
    "the terrain is closed; a buffer the module did not give back is reported. The flight\n"
    "warns once when the camera goes below the ground, rises farther above it than the view\n"
    "distance (the ground lies beyond the view then) or leaves the terrain, and when the view\n"
    "distance is smaller than one tile (nothing far is drawn then).\n"
    "\n"
    "With --frames-dir or --window the frames are drawn by the OpenGL renderer instead (as\n"
    "terrain render draws): --frames-dir writes every K-th frame as DIR/frame000001.png, ...,\n"
    "the first one drawn only once the view at the path's start is filled, as render draws it;\n"
    "--window shows them in a window, flown from the path's start by hand: W and S faster and\n"
    "slower, A and D (or the arrows) turn, Up and Down pitch, R and F climb and sink, the mouse\n"
    "with the left button held looks around, Space pauses, Escape ends; the frame time is in\n"
    "the window's title; with --frames-dir as well, the window's frames are written. Without\n"
    "--frames the window flies until it is closed. The table then shows per frame the draws,\n"
    "the module's time and the GL's.";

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
    {"frames-dir", "DIR", "draws the frames with OpenGL and writes them as PNG pictures into DIR"},
    {"every", "K", "with --frames-dir: every K-th frame only (default 1)"},
    {"window", nullptr, "draws the frames with OpenGL in a window, flown by hand"},
    {"size", "WxH", "the frames' size with --frames-dir or --window (default 1280x720)"},
} + toolDateOption() + toolJsonOption() + toolSessionOptions();

// Uses the path parser, so --from and --to take a point in the same form as a line of a path file.
// A text that yields no point, or more than one, is refused.
bool ParseTriple(const std::string& text, hstFlightPoint* point) {
  hstFlightPathClass path;
  std::string problem;
  if (!hstFlightPathClass::Parse(text, &path, &problem) || path.points.size() != 1) return false;
  *point = path.points[0];
  return true;
}

// On false the problem has been reported and *exitCode holds the code to return; on true *exitCode
// is left as it was.
bool ReadPath(const toolArguments& arguments, hstFlightPathClass* path, int* exitCode) {
  const bool fromFile = arguments.Has("path");
  // One of the two options is enough to count as a straight flight, so that a lone --from gets the
  // more exact message further down.
  const bool line = arguments.Has("from") || arguments.Has("to");
  // Equal flags mean that both forms were given or neither.
  if (fromFile == line) {
    *exitCode = arguments.UsageError("give either --path FILE or --from X,Y,Z and --to X,Y,Z");
    return false;
  }
  std::string problem;
  if (fromFile) {
    const std::string file = arguments.Value("path");
    // Asked separately because a stream that fails to open does not say why. The stream is still
    // tested afterwards, as it can fail where this check went through.
    const std::string reason = toolReadProblem(file);
    std::ifstream in(file, std::ios::binary);
    if (!reason.empty() || !in) {
      *exitCode = toolFail("cannot read " + file + ": " + (reason.empty() ? "unreadable" : reason));
      return false;
    }
    // The whole file is parsed as one text, and the binary mode above hands its line ends to the
    // parser unchanged.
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
  // The order of the two points sets the direction of travel.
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
  // Zero, negative numbers and text that is no finite number all give false. *value may have been
  // overwritten by then, so a caller must not go on with it.
  return toolParseNumber(arguments.Value(option), value) && *value > 0.0;
}

// The theater as the catalogue lists it ("DEMO"), whatever name the user gave.
std::string ListedName(toolSession& session, const std::string& given) {
  terTheaterInfo* theater = nullptr;
  // Without a current theater, or one without a short name, the name the user typed is the answer.
  if (!session.Engine().GetCurrentTheater(&theater) || !theater || !theater->shortName) return given;
  return toolUtf8(theater->shortName);
}

// How far the record has grown, for the progress line: "12.5 MB".
std::string RecordSize(std::FILE* record) {
  const long bytes = std::ftell(record);
  char text[32];
  // Megabytes here are millions of bytes: 12500000 gives "12.5 MB". ftell answers -1 on failure,
  // which is shown as 0.0 MB and does not stop the flight.
  std::snprintf(text, sizeof(text), "%.1f MB", bytes < 0 ? 0.0 : static_cast<double>(bytes) / 1.0e6);
  return text;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// Checks the arguments, then either hands the flight to toolFlyWithPictures or loads the theater,
// draws all frames through the recording service and closes the terrain. Results are gathered in
// memory and printed only after the close, as JSON or as a table. Mesh buffers still alive then
// make the exit code 1 although the output is complete.
int Run(const toolArguments& arguments) {
  if (!arguments.Has("theater")) return arguments.UsageError("no theater given (--theater NAME)");
  hstFlightPathClass path;
  int exitCode = 0;
  if (!ReadPath(arguments, &path, &exitCode)) return exitCode;
  double speed = 0.0, viewDistance = 0.0, frames = 0.0;
  if (!ReadPositive(arguments, "speed", 300.0, &speed)) return arguments.UsageError("--speed takes a positive number");
  if (!ReadPositive(arguments, "view-distance", 3200.0, &viewDistance) || viewDistance > 1.0e6)
    return arguments.UsageError("--view-distance takes a positive number up to 1000000");
  // The distance between two frames: at sixty frames a second the default speed of 300 gives 5
  // units.
  const double step = speed / hstFlightClass::framesPerSecond;
  if (arguments.Has("frames")) {
    // A double holds every whole number in this range exactly, so the casts to int further down
    // lose nothing.
    if (!toolParseNumber(arguments.Value("frames"), &frames) || frames < 1.0 || frames > 1.0e6 ||
        frames != std::floor(frames))
      return arguments.UsageError("--frames takes a whole number from 1 to 1000000");
  } else {
    // The added 1 is the frame at the path's start. A path of 1000 units at 5 a frame gives 200
    // steps and 201 frames; one of 1002 units also gives 201, the last of them 2 units before the
    // end. A path without length gives one frame, and the upper limit keeps a very low speed from
    // asking for an endless flight.
    frames = std::min(1.0e6, std::floor(path.Length() / step) + 1.0);
  }
  toolFieldSource source;
  source.theater = arguments.Value("theater");
  if (const int code = toolReadDate(arguments, &source)) return code;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &source.directories, &problem)) return toolFail(problem);
  // Each of these four options leads away from the recording flight: no session is opened here,
  // and toolFlyWithPictures supplies the exit code.
  if (arguments.Has("frames-dir") || arguments.Has("window") || arguments.Has("every") || arguments.Has("size")) {
    if (arguments.Has("record"))
      return arguments.UsageError("--record keeps the calls of the recording service: not with --frames-dir or --window");
    if (!arguments.Has("frames-dir") && !arguments.Has("window") && arguments.Has("size"))
      return arguments.UsageError("--size is the size of the frames of --frames-dir or --window");
    // The values follow the order of the fields in toolFlightPlan. Speed and step are both
    // doubles, so exchanging them would still compile.
    toolFlightPlan plan{path, source, speed, step, static_cast<int>(frames), viewDistance};
    // A window without --frames flies until it is closed; the number worked out from the path's
    // length would end it early.
    if (arguments.Has("window") && !arguments.Has("frames")) plan.frames = 0;
    return toolFlyWithPictures(arguments, plan);
  }
  std::FILE* record = nullptr;
  if (arguments.Has("record")) {
    const std::string file = arguments.Value("record");
    // The target is checked and opened ahead of the load, so a bad name is told without waiting
    // for a theater. From here on each early return has to close the record, which stays null
    // without --record.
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
  // The same view distance goes to the load, the recording camera, the watch and each frame; a
  // change to one of them has to reach the others.
  settings.viewDistance = static_cast<float>(viewDistance);
  const bool loaded = toolLoadTheater(session, source, settings, &problem);
  // What is written is forgotten: the call log of a long flight would only grow.
  bool recordWritten = true;
  const auto writeRecord = [&](const std::string& heading) {
    // WriteCalls stands first so that it still runs after an earlier write has failed. With the
    // operands the other way round it would be skipped from then on and the log would grow. A
    // failure stays in recordWritten until the record is closed.
    if (record) recordWritten = graphics.WriteCalls(record, heading) && recordWritten;
    else graphics.ClearCalls();
  };
  // Written before the result is looked at, so that the record of a failed load still holds the
  // calls made up to the failure.
  writeRecord("load");
  if (!loaded) {
    if (record) std::fclose(record);
    return toolFail(problem);
  }

  gfxRecordingCameraClass& camera = graphics.Camera();
  camera.answersFromView = true;
  camera.farDistance = viewDistance;
  hstFlightClass flight(session.Engine(), graphics);
  toolFlightWatchClass watch(session.Engine(), viewDistance);
  std::vector<hstFrameStatistics> drawn;
  std::vector<toolGroundUnder> grounds;
  toolProgressBar progress(static_cast<int>(frames));
  for (int f = 0; f < static_cast<int>(frames); ++f) {
    double position[3], heading;
    // The position is worked out from the frame's number and not added up, so rounding does not
    // build up over a long flight. Frame 1 lies at distance 0, and at 5 units a frame, frame 61
    // lies at 300.
    path.At(f * step, position, &heading);
    // One entry goes into grounds and one into drawn in each pass; the output below relies on it
    // and pairs them by index.
    grounds.push_back(watch.Check(f + 1, position));
    drawn.push_back(flight.Frame(position, heading, static_cast<float>(viewDistance)));
    // Called for each frame also without a record, since it then empties the call log.
    writeRecord("frame " + std::to_string(f + 1));
    progress.Advance(f + 1, "frame " + std::to_string(f + 1) + (record ? ", record " + RecordSize(record) : ""));
  }
  progress.Finish();
  session.Engine().CloseTerrain();
  writeRecord("close");
  // fclose comes first so that the file is closed in every case, and because buffered text may
  // reach the disk only then: a full disk can show up here after all writes seemed to succeed.
  if (record && (std::fclose(record) != 0 || !recordWritten))
    return toolFail("cannot write " + arguments.Value("record"));
  // Counted only after CloseTerrain, as buffers in use during the flight are rightly alive until
  // then.
  const int leftBuffers = graphics.LiveMeshBuffers();
  if (leftBuffers) toolWarn(std::to_string(leftBuffers) + " mesh buffers were not given back at the close");
  // These errors are only warned about; the exit code depends on the buffers left.
  for (const std::string& error : graphics.MeshReleaseErrors()) toolWarn(error);

  double totalModule = 0.0, worstModule = 0.0;
  for (const hstFrameStatistics& s : drawn) {
    totalModule += s.moduleSeconds;
    // The worst frame is kept beside the mean, which would hide a single slow frame: 99 frames of
    // 1 ms and one of 101 ms have a mean of 2 ms.
    worstModule = std::max(worstModule, s.moduleSeconds);
  }
  const double meanModule = drawn.empty() ? 0.0 : totalModule / static_cast<double>(drawn.size());
  if (arguments.Has("json")) {
    toolJson list = toolJson::Array();
    for (size_t k = 0; k < drawn.size(); ++k) {
      const hstFrameStatistics& s = drawn[k];
      list.Add(toolJson::Object()
                   .Set("frame", s.frame)
                   .Set("position", toolJson::Array().Add(s.position[0]).Add(s.position[1]).Add(s.position[2]))
                   .Set("ground", grounds[k].ground)
                   .Set("heightAboveGround", grounds[k].above)
                   .Set("nearPatches", s.nearPatches)
                   .Set("batchVertices", s.batchVertices)
                   .Set("batches", s.batches)
                   .Set("objects", s.objects)
                   .Set("calls", s.calls)
                   .Set("moduleMilliseconds", s.moduleSeconds * 1000.0));
    }
    // Printed as one object after the flight, so a load or record that failed leaves no partial
    // JSON on standard output.
    toolPrintJson(toolJson::Object()
                      .Set("theater", ListedName(session, source.theater))
                      .Set("season", toolSeasonJson(session))
                      .Set("speed", speed)
                      .Set("viewDistance", viewDistance)
                      .Set("frames", list)
                      .Set("meanModuleMilliseconds", meanModule * 1000.0)
                      .Set("worstModuleMilliseconds", worstModule * 1000.0)
                      .Set("buffersLeft", leftBuffers));
    // The count is in the JSON as buffersLeft as well; the exit code lets a script notice it
    // without parsing.
    return leftBuffers ? 1 : 0;
  }
  std::printf("%6s %26s %8s %8s %5s %8s %7s %7s %6s %9s\n", "frame", "position", "ground", "above", "near",
              "vertices", "batches", "objects", "calls", "module ms");
  for (size_t k = 0; k < drawn.size(); ++k) {
    const hstFrameStatistics& s = drawn[k];
    const std::string at = Fixed(s.position[0], 0) + "," + Fixed(s.position[1], 0) + "," + Fixed(s.position[2], 0);
    // The widths repeat those of the heading above and have to change together with it. They are
    // minimum widths: a longer position is printed whole and pushes its row to the right.
    std::printf("%6d %26s %8s %8s %5d %8d %7d %7d %6d %9s\n", s.frame, at.c_str(), Fixed(grounds[k].ground, 1).c_str(),
                Fixed(grounds[k].above, 1).c_str(), s.nearPatches, s.batchVertices, s.batches, s.objects, s.calls,
                Fixed(s.moduleSeconds * 1000.0, 3).c_str());
  }
  std::printf("%zu frames; time in the module per frame: mean %s ms, worst %s ms\n", drawn.size(),
              Fixed(meanModule * 1000.0, 3).c_str(), Fixed(worstModule * 1000.0, 3).c_str());
  std::printf("Date: %s\n", toolSeasonText(session).c_str());
  return leftBuffers ? 1 : 0;
}

TOOL_COMMAND("fly", "frames of a scripted flight over a theater, with what each frame drew",
             "--theater NAME (--path FILE | --from X,Y,Z --to X,Y,Z) [--speed V] [--frames N]\n"
             " [--view-distance D] [--date MM/DD] [--record FILE] [--frames-dir DIR [--every K]]\n"
             " [--window] [--size WxH] [--json]",
             flyDescription, flyOptions, {}, 0, Run);

}  // namespace
