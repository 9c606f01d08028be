/*
 * Runs the renderer from opening to closing and drives the engine through its frames. Open makes
 * the context and then the service on top of it; it has to succeed before a frame is drawn. A
 * frame sets the camera and scene, begins, lets the engine draw, ends, and waits for GL, after
 * which Picture can read the pixels. The scene lives in the service between frames, so DrawView
 * changes just its time and DrawMap puts it back. gfxSceneFor stands apart and computes the light
 * and haze from a theater and a date.
 */
#include "gfxGLRendererClass.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double degree = 0.017453292519943295;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Counts from 1 in a year of 365 days: 21 June is 151 + 21 = 172. Out-of-range months and days are
// clamped, not rejected.
int DayOfYear(int month, int day) {
  static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return before[std::clamp(month, 1, 12) - 1] + std::clamp(day, 1, 31);
}

// The callers pass the same array as out and a; this works because each component is read before
// it is written.
void Mix(float* out, const float* a, const float* b, float t) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
}

}  // namespace

gfxGLScene gfxSceneFor(const terTheaterInfo* theater, int month, int day, double viewDistance) {
  gfxGLScene scene;
  const double distance = viewDistance > 0.0 && std::isfinite(viewDistance) ? viewDistance : 3200.0;
  double latitude = 45.0, humidity = 0.5;
  if (theater) {
    if (std::isfinite(theater->latitude)) latitude = std::clamp<double>(theater->latitude, -89.0, 89.0);
    if (std::isfinite(theater->averageHumidity)) humidity = std::clamp<double>(theater->averageHumidity, 0.0, 1.0);
    // Both values must be finite, or the scene keeps its default inversion. The amount is halved,
    // so a full inversion adds at most 0.5 of fog.
    if (std::isfinite(theater->inversionFogHeight) && std::isfinite(theater->inversionFogAmount)) {
      scene.inversionHeight = std::max(0.0f, theater->inversionFogHeight);
      scene.inversionAmount = std::clamp(theater->inversionFogAmount, 0.0f, 1.0f) * 0.5f;
    }
  }
  // The sun at half past two in the afternoon, local solar time.
  const double declination = -23.44 * degree * std::cos(2.0 * 3.141592653589793 / 365.0 * (DayOfYear(month, day) + 10));
  // The sun moves 15 degrees an hour, so two and a half hours past noon is 37.5 degrees.
  const double hourAngle = 37.5 * degree, phi = latitude * degree;
  const double sinElevation = std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(hourAngle);
  // Held at 8 degrees or more, so the sun stays above the horizon even in a polar winter.
  const double elevation = std::max(std::asin(std::clamp(sinElevation, -1.0, 1.0)), 8.0 * degree);
  // The angle from south, positive towards the west. At latitude 45 with no declination it is
  // about 47 degrees, which makes the azimuth about 227, in the south-west.
  const double fromSouth =
      std::atan2(std::sin(hourAngle), std::cos(hourAngle) * std::sin(phi) - std::tan(declination) * std::cos(phi));
  const double azimuth = fromSouth + 3.141592653589793;  // clockwise from north
  scene.sunDirection[0] = static_cast<float>(std::sin(azimuth) * std::cos(elevation));
  scene.sunDirection[1] = static_cast<float>(std::cos(azimuth) * std::cos(elevation));
  scene.sunDirection[2] = static_cast<float>(std::sin(elevation));
  // A low sun is warmer and weaker.
  const float lowSun = static_cast<float>(std::clamp(1.0 - elevation / (40.0 * degree), 0.0, 1.0));
  const float warm[3] = {1.0f, 0.80f, 0.62f};
  // No change from 40 degrees of elevation upwards; at the lowest, 8 degrees, lowSun is 0.8 and
  // the colour moves 0.48 of the way to warm.
  Mix(scene.sunColor, scene.sunColor, warm, lowSun * 0.6f);
  // Humid air is greyer and hazier.
  const float grey[3] = {0.74f, 0.76f, 0.78f};
  Mix(scene.fogColor, scene.fogColor, grey, static_cast<float>(humidity) * 0.5f);
  Mix(scene.skyColor, scene.skyColor, grey, static_cast<float>(humidity) * 0.3f);
  scene.fogEnd = static_cast<float>(distance);
  // Between 0.75 of the distance in dry air and 0.45 in the most humid: 3200 at humidity 0.5
  // starts the fog at 1920.
  scene.fogStart = static_cast<float>(distance * (0.75 - 0.3 * humidity));
  return scene;
}

gfxGLRendererClass::~gfxGLRendererClass() { Close(); }

bool gfxGLRendererClass::Open(const gfxGLRendererOptions& options, std::string* problem) {
  const bool opened = options.window
                          ? context_.OpenWindow(options.width, options.height, "terrain", options.debug, problem)
                          : context_.OpenHeadless(options.width, options.height, options.debug, problem);
  if (!opened) return false;
  service_ = std::make_unique<gfxGLGraphicsClass>(context_);
  if (!service_->Ready()) {
    *problem = "the renderer could not start: " + service_->Problem();
    // The message is built before this, since Close destroys the service it comes from.
    Close();
    return false;
  }
  return true;
}

void gfxGLRendererClass::DrawView(terITerrainEngineClass& engine, const gfxGLView& view, gfxGLFrameTimes* times) {
  gfxGLGraphicsClass& service = *service_;
  // The near plane follows the height above the ground, for the depth buffer's sake.
  const double ground = engine.GetDetailedHeight(view.position[0], view.position[1]);
  const double above = std::fabs(view.position[2] - ground);
  // A quarter of the height: 40 units up gives 10, with the limits reached at 2 and 80 units.
  const double nearPlane = std::clamp(above * 0.25, 0.5, 20.0);
  const double aspect = static_cast<double>(context_.Width()) / context_.Height();
  service.Camera().SetLens(view.fieldOfView, aspect, nearPlane, view.viewDistance * 1.3 + 100.0, view.viewDistance);
  service.Camera().Place(view.position, view.heading, view.pitch);
  gfxGLScene scene = service.Scene();
  scene.seconds = view.seconds;
  service.SetScene(scene);
  service.BeginFrame(true);
  const auto start = Clock::now();
  engine.UpdateView(static_cast<float>(view.viewDistance));
  engine.DrawTerrain();
  // The engine draws through the service during its own calls, so this span includes the draws,
  // which are taken off again below.
  const double operations = Since(start);
  const double draws = service.DrawSeconds();
  const auto finish = Clock::now();
  service.EndFrame();
  // Waits until GL has done the work, so that finishSeconds covers it and not just the queueing of
  // commands.
  glFinish();
  if (times) {
    times->moduleSeconds = operations - draws;
    times->drawSeconds = draws;
    times->finishSeconds = Since(finish);
    times->draws = service.Draws();
  }
}

// The start value of -1 lets the first frame pass as progress, so a view that is already full
// takes two frames. Counts of 900, 1500 and 1500 indices return 3.
int gfxGLRendererClass::DrawSettledView(terITerrainEngineClass& engine, const gfxGLView& view, int maxFrames) {
  long long before = -1;
  for (int frame = 1; frame <= maxFrames; ++frame) {
    DrawView(engine, view);
    const long long drawn = service_->DrawnIndices();
    if (drawn <= before) return frame;
    before = drawn;
  }
  return maxFrames;
}

void gfxGLRendererClass::DrawMap(terITerrainEngineClass& engine, double x, double y, double halfExtent) {
  gfxGLGraphicsClass& service = *service_;
  const double aspect = static_cast<double>(context_.Width()) / context_.Height();
  const double position[3] = {x, y, 0.0};
  // A field of view of 90 degrees: the view record's distance is the half width shown.
  service.Camera().SetLens(90.0, aspect, 1.0, 2.0, halfExtent);
  service.Camera().Place(position, 0.0, -90.0);
  // Kept to be set again after the map, so that the dark background colour does not carry over
  // into later views.
  const gfxGLScene scene = service.Scene();
  gfxGLScene background = scene;
  background.fogColor[0] = background.fogColor[1] = 0.12f;
  background.fogColor[2] = 0.14f;
  service.SetScene(background);
  service.BeginFrame(false);
  engine.DrawMap();
  service.EndFrame();
  service.SetScene(scene);
  glFinish();
}

gfxPicture gfxGLRendererClass::Picture() const {
  gfxPicture picture;
  picture.width = context_.Width();
  picture.height = context_.Height();
  picture.rgba = context_.ReadPixels();
  return picture;
}

// The service goes first because its GL objects can be deleted only while the context exists. The
// destructor comes here too, hence the test for a service already gone.
void gfxGLRendererClass::Close() {
  if (service_) service_->Close();
  service_.reset();
  context_.Close();
}
