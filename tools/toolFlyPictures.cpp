// terrain fly with --frames-dir or --window: the flight's frames drawn by the OpenGL renderer,
// written as pictures, shown in a window, or both.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "toolFiles.h"
#include "toolFlight.h"
#include "toolJson.h"
#include "toolPictures.h"
#include "toolPng.h"

#if TERRAIN_HAVE_GL

namespace {

namespace fs = std::filesystem;

constexpr double pi = 3.141592653589793;

// A path heading (radians from +x towards +y) as the renderer's: degrees clockwise from north.
double CompassHeading(double radians) {
  // Angles run the other way and start at north, hence 90 minus the path's degrees: 0 radians
  // (along +x) becomes 90. fmod keeps the sign of its input, so pi gives -90 and the next line
  // lifts it to 270; results lie from 0 up to, but not including, 360.
  const double degrees = std::fmod(90.0 - radians * 180.0 / pi, 360.0);
  return degrees < 0.0 ? degrees + 360.0 : degrees;
}

std::string Fixed(double value, int decimals) {
  // snprintf cuts longer text to fit and still ends it with a null.
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// One drawn frame's measurements, kept until the flight ends so that PrintTable and PrintJson
// report from the same records.
struct PictureFrame {
  int frame = 0;
  double position[3] = {};
  toolGroundUnder under;
  gfxGLFrameTimes times;
  // Wall-clock time around the draw call and, in a window, Present; it is measured apart from the
  // renderer's own times and need not equal their sum.
  double frameSeconds = 0.0;
};

// The camera flown by hand in the window: turned by the keys and the mouse, moving along its
// heading and pitch.
struct Pilot {
  gfxGLView view;
  double speed = 300.0;  // world units a second

  void Steer(const gfxGLWindowInput& input) {
    // Each call advances by one nominal frame, not by measured time, so a slow frame makes the
    // flight slower instead of making it jump.
    constexpr double seconds = 1.0 / hstFlightClass::framesPerSecond;
    view.heading += input.turn * 60.0 * seconds + input.dragX * 0.2;
    // Stopping at 89 degrees keeps the cosine of the pitch above zero, so the camera never flips
    // over and its heading still moves it.
    view.pitch = std::clamp(view.pitch + input.pitch * 30.0 * seconds - input.dragY * 0.2, -89.0, 89.0);
    // Throttle scales the speed by 2 percent a frame, so 300 becomes 306 at full throttle if that
    // is 1. The clamp acts even without throttle, so a starting speed outside 10 to 5000 is pulled
    // in at the first call.
    speed = std::clamp(speed * (1.0 + input.throttle * 0.02), 10.0, 5000.0);
    // A pause stops only the movement, climbing included; turning, pitch and speed have already
    // been updated, so the pilot can look around while standing still.
    if (input.paused) return;
    // Heading counts clockwise from north, so its sine goes to x and its cosine to y: at 90
    // degrees and level pitch the whole step goes to +x.
    const double h = view.heading * pi / 180.0, p = view.pitch * pi / 180.0, step = speed * seconds;
    view.position[0] += std::sin(h) * std::cos(p) * step;
    view.position[1] += std::cos(h) * std::cos(p) * step;
    // Climb adds height at half the speed, whatever the pitch is.
    view.position[2] += std::sin(p) * step + input.climb * speed * 0.5 * seconds;
  }
};

// Where the frames go: the directory (made when it is missing), every how many frames.
struct FrameOutput {
  fs::path directory;
  int every = 1;
};

// Returns 0 when the flight may go on, otherwise the exit code to hand back. An output directory
// left empty is the sign, tested later in the flight, that no pictures are to be written.
int ReadFrameOutput(const toolArguments& arguments, FrameOutput* output) {
  if (arguments.Has("every") && !arguments.Has("frames-dir"))
    return arguments.UsageError("--every says how often --frames-dir writes a frame: give --frames-dir DIR");
  if (!arguments.Has("frames-dir")) return 0;
  double every = 1.0;
  // The range is checked while the value is still a double, so the cast to int below cannot
  // overflow. A NaN would pass both range tests but fails the last one, as it differs from itself.
  if (arguments.Has("every") &&
      (!toolParseNumber(arguments.Value("every"), &every) || every < 1.0 || every > 1.0e6 || every != std::floor(every)))
    return arguments.UsageError("--every takes a whole number from 1 to 1000000");
  output->every = static_cast<int>(every);
  output->directory = arguments.Value("frames-dir");
  std::error_code error;
  // create_directory makes one level only, so a missing parent directory ends in the error.
  if (!fs::is_directory(output->directory, error) && !fs::create_directory(output->directory, error))
    return toolFail("cannot make the directory " + output->directory.string() + ": " +
                    (error ? error.message() : "it exists and is no directory"));
  // The name is that of the first frame written, so an unwritable directory is reported before the
  // theater is loaded and drawn.
  const std::string reason = toolWriteTargetProblem((output->directory / "frame000001.png").string());
  if (!reason.empty()) return toolFail("cannot write frames into " + output->directory.string() + ": " + reason);
  return 0;
}

bool WriteFrame(const gfxPicture& frame, const fs::path& file, std::string* problem) {
  toolPicture picture(frame.width, frame.height, 3);
  // Copies three of every four bytes and drops the alpha: pixel 2 is read from bytes 8 to 10 and
  // stored in bytes 6 to 8. The cast comes before the multiplication so that the pixel count is
  // formed in size_t.
  for (size_t p = 0; p < static_cast<size_t>(frame.width) * frame.height; ++p)
    for (int c = 0; c < 3; ++c) picture.pixels[p * 3 + c] = frame.rgba[p * 4 + c];
  return toolWritePng(file.string(), picture, problem);
}

void PrintTable(const std::vector<PictureFrame>& frames, const std::string& season) {
  std::printf("%6s %26s %8s %8s %6s %9s %9s %9s\n", "frame", "position", "ground", "above", "draws", "module ms",
              "GL ms", "frame ms");
  double module = 0.0, total = 0.0;
  for (const PictureFrame& f : frames) {
    const std::string at = Fixed(f.position[0], 0) + "," + Fixed(f.position[1], 0) + "," + Fixed(f.position[2], 0);
    // Drawing and finishing both count as GL time; the module's time has a column of its own.
    const double gl = f.times.drawSeconds + f.times.finishSeconds;
    std::printf("%6d %26s %8s %8s %6d %9s %9s %9s\n", f.frame, at.c_str(), Fixed(f.under.ground, 1).c_str(),
                Fixed(f.under.above, 1).c_str(), f.times.draws, Fixed(f.times.moduleSeconds * 1000.0, 3).c_str(),
                Fixed(gl * 1000.0, 3).c_str(), Fixed(f.frameSeconds * 1000.0, 3).c_str());
    module += f.times.moduleSeconds;
    total += f.frameSeconds;
  }
  // A count of 1 for an empty list avoids dividing by zero and leaves the averages at 0.
  const double count = frames.empty() ? 1.0 : static_cast<double>(frames.size());
  // The share is taken from the sums, not averaged over frames: 50 frames with 0.5 s in total and
  // 0.1 s in the module print 10.000 ms, 2.000 ms and 20.0 %.
  std::printf("%zu frames drawn with OpenGL; per frame: %s ms, of which the module %s ms (%s %%)\n", frames.size(),
              Fixed(total / count * 1000.0, 3).c_str(), Fixed(module / count * 1000.0, 3).c_str(),
              Fixed(total > 0.0 ? module / total * 100.0 : 0.0, 1).c_str());
  std::printf("Date: %s\n", season.c_str());
}

void PrintJson(const toolFlightPlan& plan, const std::vector<PictureFrame>& frames, toolJson season) {
  toolJson list = toolJson::Array();
  for (const PictureFrame& f : frames)
    list.Add(toolJson::Object()
                 .Set("frame", f.frame)
                 .Set("position", toolJson::Array().Add(f.position[0]).Add(f.position[1]).Add(f.position[2]))
                 .Set("ground", f.under.ground)
                 .Set("heightAboveGround", f.under.above)
                 .Set("draws", f.times.draws)
                 .Set("moduleMilliseconds", f.times.moduleSeconds * 1000.0)
                 .Set("glMilliseconds", (f.times.drawSeconds + f.times.finishSeconds) * 1000.0)
                 .Set("frameMilliseconds", f.frameSeconds * 1000.0));
  toolPrintJson(toolJson::Object()
                    .Set("theater", plan.source.theater)
                    .Set("season", std::move(season))
                    .Set("speed", plan.speed)
                    .Set("viewDistance", plan.viewDistance)
                    .Set("frames", list));
}

}  // namespace

int toolFlyWithPictures(const toolArguments& arguments, const toolFlightPlan& plan) {
  FrameOutput output;
  // The options are checked before the session opens, so a mistyped command fails without loading
  // anything.
  if (const int code = ReadFrameOutput(arguments, &output)) return code;
  gfxGLRendererOptions options;
  if (arguments.Has("size") && !toolParseSize(arguments.Value("size"), &options.width, &options.height))
    return arguments.UsageError("--size takes WIDTHxHEIGHT in pixels, 1 to 16384 each");
  options.window = arguments.Has("window");
  std::string problem;
  if (options.window && !gfxGLContextClass::CanOpenWindow(&problem)) return toolFail("cannot open a window: " + problem);

  toolPictureSession pictures;
  if (!pictures.Open(arguments, options)) return 1;
  terLoadSettings settings = toolTheaterLoadSettings();
  // The loaded terrain, the watch and the camera all take the plan's view distance; change it in
  // one place and the others must follow.
  settings.viewDistance = static_cast<float>(plan.viewDistance);
  if (!pictures.LoadTheater(plan.source, settings, &problem)) return toolFail(problem);
  terITerrainEngineClass& engine = pictures.Engine();
  gfxGLRendererClass& renderer = pictures.Renderer();
  toolFlightWatchClass watch(engine, plan.viewDistance);

  Pilot pilot;
  pilot.speed = plan.speed;
  pilot.view.viewDistance = plan.viewDistance;
  std::vector<PictureFrame> frames;
  // With plan.frames at 0 the count never ends the loop; closing the window does.
  for (int f = 0; plan.frames == 0 || f < plan.frames; ++f) {
    double heading = 0.0;
    // Without a window every frame follows the path. With one, the path gives only the starting
    // position and heading, and Steer moves the camera from there.
    if (!options.window || f == 0) {
      plan.path.At(f * plan.step, pilot.view.position, &heading);
      pilot.view.heading = CompassHeading(heading);
    } else {
      const gfxGLWindowInput input = renderer.Context().PollWindow();
      if (input.closed) break;
      pilot.Steer(input);
    }
    // The view's clock follows the frame number, not real time, so drawing speed does not change
    // it.
    pilot.view.seconds = f / hstFlightClass::framesPerSecond;
    PictureFrame frame;
    // Frames are numbered from 1 in reports and file names, while f counts from 0.
    frame.frame = f + 1;
    std::copy(pilot.view.position, pilot.view.position + 3, frame.position);
    frame.under = watch.Check(frame.frame, pilot.view.position);
    // The ring fills over a few frames after the load: the first picture written is whole, as
    // render draws it.
    if (f == 0 && !output.directory.empty() && !options.window) renderer.DrawSettledView(engine, pilot.view);
    // The clock starts after the ground check and the settling draw, so neither counts as frame
    // time; the title update and the PNG also fall outside it.
    const auto start = std::chrono::steady_clock::now();
    renderer.DrawView(engine, pilot.view, &frame.times);
    if (options.window) renderer.Present();
    frame.frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.window)
      renderer.Context().SetWindowTitle("terrain fly: frame " + std::to_string(frame.frame) + ", " +
                                        Fixed(frame.frameSeconds * 1000.0, 1) + " ms (module " +
                                        Fixed(frame.times.moduleSeconds * 1000.0, 2) + " ms), " +
                                        Fixed(frame.under.above, 0) + " above the ground");
    // Testing f rather than the frame number always includes the first frame: with --every 10,
    // frames 1, 11 and 21 are written.
    if (!output.directory.empty() && f % output.every == 0) {
      char name[32];
      std::snprintf(name, sizeof(name), "frame%06d.png", frame.frame);
      if (!WriteFrame(renderer.Picture(), output.directory / name, &problem)) return toolFail(problem);
    }
    frames.push_back(frame);
  }
  const int finished = pictures.Finish();
  if (arguments.Has("json")) PrintJson(plan, frames, toolSeasonJson(pictures.Session()));
  else PrintTable(frames, toolSeasonText(pictures.Session()));
  return finished;
}

#else

int toolFlyWithPictures(const toolArguments&, const toolFlightPlan&) {
  return toolNoRenderer("terrain fly --frames-dir and --window");
}

#endif
