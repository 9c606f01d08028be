// terrain render and terrain map: pictures of an installed theater through the OpenGL renderer.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolFiles.h"
#include "toolFlight.h"
#include "toolPng.h"
#include "toolPictures.h"

namespace {

const char* const renderDescription =
    "Loads the installed theater NAME as a host does (engine operation 12, on the date given or\n"
    "today, which picks the season's textures) and draws the view through the OpenGL renderer:\n"
    "the view update with its near pass and objects (operation 21) and the terrain pass\n"
    "(operation 22), under the theater's sky, sun and haze. The engine builds a limited number of\n"
    "newly seen patches a frame, so the same view is drawn until a frame adds nothing and that\n"
    "complete frame is kept. The camera stands at X,Y,Z and looks along HEADING (degrees\n"
    "clockwise from north) and PITCH (degrees above the horizon). The picture is written as a\n"
    "PNG file (FILE.png). Without a display the renderer runs headless (EGL).";

const char* const mapDescription =
    "Loads the installed theater NAME and draws its map pass (engine operation 24) through the\n"
    "OpenGL renderer: every tile as a quad with its texture set's texture, seen from above, north\n"
    "up. The whole terrain fills the picture; --at centres it on another point at the same scale.";

// The defaults named for fov, size and view-distance are not set in RunRender: an absent option
// leaves the initial value of gfxGLView or gfxGLRendererOptions in place. A change there has to be
// repeated in these texts.
const toolOptionList renderOptions = toolCatalogueOptions() + toolOptionList{
    {"theater", "NAME", "the installed theater to draw"},
    {"at", "X,Y,Z", "where the camera stands"},
    {"look", "HEADING,PITCH", "where it looks: degrees clockwise from north, degrees above the horizon"},
    {"fov", "DEGREES", "the horizontal field of view (default 60)"},
    {"size", "WxH", "the picture's size in pixels (default 1280x720)"},
    {"view-distance", "D", "the radius of terrain drawn around the camera (default 3200)"},
    {"out", "FILE", "the PNG file to write (FILE.png)"},
} + toolDateOption() + toolSessionOptions();

// Here size is a single number, since the map is square, and its default of 1024 is repeated in
// RunMap.
const toolOptionList mapOptions = toolCatalogueOptions() + toolOptionList{
    {"theater", "NAME", "the installed theater to draw"},
    {"out", "FILE", "the PNG file to write (FILE.png)"},
    {"size", "N", "the picture's side in pixels (default 1024)"},
    {"at", "X,Y", "the point in the middle of the picture (default the middle of the terrain)"},
} + toolDateOption() + toolSessionOptions();

#if TERRAIN_HAVE_GL

// "a,b" or "a,b,c": count finite numbers separated by commas.
bool ParseNumbers(const std::string& text, int count, double* values) {
  // Position of the current number's first character. For "10,20,30" with a count of 3 the commas
  // are at 2 and 5, so start runs through 0, 3 and 6.
  size_t start = 0;
  for (int k = 0; k < count; ++k) {
    // The last number takes the rest of the text without looking for a comma, so a surplus number
    // is not silently dropped: in "10,20,30" with a count of 2 the second piece is "20,30".
    const size_t comma = k + 1 < count ? text.find(',', start) : std::string::npos;
    if (k + 1 < count && comma == std::string::npos) return false;
    if (!toolParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &values[k]))
      return false;
    // After the last number comma is npos and the sum wraps round to 0, which does no harm because
    // the loop ends there.
    start = comma + 1;
  }
  return true;
}

// The options the picture commands share; 0 or the exit code of the usage error.
int ReadCommon(const toolArguments& arguments, toolFieldSource* source, std::string* out) {
  // What can be refused cheaply is checked here, before either command starts a renderer. A
  // returned 0 means that source and out are both filled in.
  if (!arguments.Has("theater")) return arguments.UsageError("no theater given (--theater NAME)");
  if (!arguments.Has("out")) return arguments.UsageError("no picture file given (--out FILE)");
  source->theater = arguments.Value("theater");
  if (const int code = toolReadDate(arguments, source)) return code;
  *out = arguments.Value("out");
  if (!toolIsPngName(*out)) return arguments.UsageError("--out names a PNG file (FILE.png): " + *out);
  // The target is tried before the drawing, so a picture that could not be saved is not rendered
  // first.
  const std::string reason = toolWriteTargetProblem(*out);
  if (!reason.empty()) return toolFail("cannot write " + *out + ": " + reason);
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &source->directories, &problem)) return toolFail(problem);
  return 0;
}

// The last step of both commands: fetches the frame, ends the session, writes the file and returns
// the exit code.
int WritePicture(toolPictureSession& pictures, const std::string& out) {
  const gfxPicture frame = pictures.Renderer().Picture();
  // The code is kept and returned after the writing, so the picture is still saved when finishing
  // reports a problem. If the writing fails as well, that failure's code is returned instead.
  const int finished = pictures.Finish();
  toolPicture picture(frame.width, frame.height, 3);
  // Drops the alpha byte: the frame has four bytes a pixel and the PNG three. Pixel 2 is read from
  // bytes 8 to 10 and written to bytes 6 to 8; byte 11 is left behind.
  for (size_t p = 0; p < static_cast<size_t>(frame.width) * frame.height; ++p)
    for (int c = 0; c < 3; ++c) picture.pixels[p * 3 + c] = frame.rgba[p * 4 + c];
  std::string problem;
  if (!toolWritePng(out, picture, &problem)) return toolFail(problem);
  std::printf("Wrote %s\n", out.c_str());
  return finished;
}

// The options are parsed straight into the view and the renderer options, and each is checked
// before the session is opened. The theater is then loaded, the view drawn until it settles, and
// the frame written.
int RunRender(const toolArguments& arguments) {
  toolFieldSource source;
  std::string out;
  if (const int code = ReadCommon(arguments, &source, &out)) return code;
  gfxGLView view;
  double look[2] = {0.0, 0.0};
  if (!arguments.Has("at") || !ParseNumbers(arguments.Value("at"), 3, view.position))
    return arguments.UsageError("--at takes the camera's position X,Y,Z");
  // Both limits of the pitch are allowed, so straight up and straight down can be drawn. The
  // heading has no limits here: 370 is passed on as it is.
  if (!arguments.Has("look") || !ParseNumbers(arguments.Value("look"), 2, look) || look[1] < -90.0 || look[1] > 90.0)
    return arguments.UsageError("--look takes HEADING,PITCH in degrees, the pitch from -90 to 90");
  view.heading = look[0];
  view.pitch = look[1];
  // The value is parsed directly into the view, and the range is tested after a successful parse.
  // That is why a failure has to end the command: the view may already hold the refused number.
  if (arguments.Has("fov") && (!toolParseNumber(arguments.Value("fov"), &view.fieldOfView) || view.fieldOfView < 1.0 ||
                               view.fieldOfView > 170.0))
    return arguments.UsageError("--fov takes a field of view from 1 to 170 degrees");
  gfxGLRendererOptions options;
  if (arguments.Has("size") && !toolParseSize(arguments.Value("size"), &options.width, &options.height))
    return arguments.UsageError("--size takes WIDTHxHEIGHT in pixels, 1 to 16384 each");
  if (arguments.Has("view-distance") && (!toolParseNumber(arguments.Value("view-distance"), &view.viewDistance) ||
                                         view.viewDistance <= 0.0 || view.viewDistance > 1.0e6))
    return arguments.UsageError("--view-distance takes a positive number up to 1000000");

  toolPictureSession pictures;
  if (!pictures.Open(arguments, options)) return 1;
  terLoadSettings settings = toolTheaterLoadSettings();
  // The load and the view must use the same distance, so the load settings' own value is replaced
  // by the one the view is drawn with.
  settings.viewDistance = static_cast<float>(view.viewDistance);
  std::string problem;
  if (!pictures.LoadTheater(source, settings, &problem)) return toolFail(problem);
  // The camera's place is checked as fly checks it: below the ground, higher above it than the
  // view distance, off the terrain or seeing less than a tile, the picture would show little.
  toolFlightWatchClass(pictures.Engine(), view.viewDistance).Check(1, view.position);
  const int frames = pictures.Renderer().DrawSettledView(pictures.Engine(), view);
  // Reaching the limit means that the view may not have been complete. It is a warning and not a
  // failure: the last frame is still written.
  if (frames >= gfxGLMaxSettlingFrames)
    toolWarn("the view was still filling after " + std::to_string(frames) + " frames: far terrain may be missing");
  return WritePicture(pictures, out);
}

// Differs from RunRender in that the default centre depends on the terrain's size, so it can be
// settled no earlier than after the load.
int RunMap(const toolArguments& arguments) {
  toolFieldSource source;
  std::string out;
  if (const int code = ReadCommon(arguments, &source, &out)) return code;
  // Held as a double because toolParseNumber writes one; the comparison with floor then refuses a
  // fraction such as 512.5 before the value is turned into an int.
  double side = 1024.0;
  if (arguments.Has("size") && (!toolParseNumber(arguments.Value("size"), &side) || side < 1.0 || side > 16384.0 ||
                                side != std::floor(side)))
    return arguments.UsageError("--size takes the picture's side in pixels, 1 to 16384");
  double at[2] = {0.0, 0.0};
  const bool centred = arguments.Has("at");
  if (centred && !ParseNumbers(arguments.Value("at"), 2, at)) return arguments.UsageError("--at takes a point X,Y");

  gfxGLRendererOptions options;
  options.width = options.height = static_cast<int>(side);
  toolPictureSession pictures;
  if (!pictures.Open(arguments, options)) return 1;
  std::string problem;
  if (!pictures.LoadTheater(source, toolTheaterLoadSettings(), &problem)) return toolFail(problem);
  terITerrainEngineClass& engine = pictures.Engine();
  const double width = engine.GetTerrainWidth(), depth = engine.GetTerrainDepth();
  // Without --at the middle of the terrain is used; a terrain of 2000 by 1000 gives the point
  // 1000, 500.
  if (!centred) at[0] = width * 0.5, at[1] = depth * 0.5;
  // Half of the longer side is passed, so that the square picture holds the whole terrain. For
  // 2000 by 1000 that is 1000, which spans 0 to 2000 in X and -500 to 1500 in Y. The scale stays
  // the same with --at, which moves the centre alone.
  pictures.Renderer().DrawMap(engine, at[0], at[1], std::max(width, depth) * 0.5);
  return WritePicture(pictures, out);
}

#else

// Without OpenGL the two functions keep their names and signatures, so the command entries below
// serve both builds and the commands remain listed, answering with toolNoRenderer's result.
int RunRender(const toolArguments&) { return toolNoRenderer("terrain render"); }
int RunMap(const toolArguments&) { return toolNoRenderer("terrain map"); }

#endif

TOOL_COMMAND("render", "a view of an installed theater drawn with OpenGL, as a PNG picture",
             "--theater NAME --at X,Y,Z --look HEADING,PITCH [--fov 60] [--size 1280x720]\n"
             " [--date MM/DD] [--view-distance D] --out FILE.png",
             renderDescription, renderOptions, {}, 0, RunRender);

TOOL_COMMAND("map", "the map of an installed theater drawn with OpenGL, as a PNG picture",
             "--theater NAME --out FILE.png [--size N] [--at X,Y] [--date MM/DD]", mapDescription, mapOptions, {}, 0,
             RunMap);

}  // namespace
