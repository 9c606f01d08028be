#pragma once
// Pictures of a loaded terrain through the OpenGL renderer: the context (headless or a window),
// the graphics service the module draws through, and the frames a host draws: a view (engine
// operations 21 and 22) and the map (operation 24).

#include <memory>
#include <string>
#include <vector>

#include "gfxGLContextClass.h"
#include "gfxGLGraphicsClass.h"
#include "terTerrainEngine.h"
#include "terTheaterRecords.h"

// A frame's pixels.
struct gfxPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // four bytes a pixel, top row first
};

struct gfxGLRendererOptions {
  int width = 1280;
  int height = 720;
  bool window = false;
#ifdef NDEBUG
  bool debug = false;
#else
  bool debug = true;  // a debug context: every GL error is reported as it happens
#endif
};

// Where the camera is and what it sees; angles in degrees (heading clockwise from north).
struct gfxGLView {
  double position[3] = {};
  double heading = 0.0;
  double pitch = 0.0;
  double fieldOfView = 60.0;  // horizontal
  double viewDistance = 3200.0;
  double seconds = 0.0;  // the time of the frame, which moves the water
};

// How a frame's time went: the module's operations (less the time inside the renderer's draws),
// the renderer's draws, and finishing the picture (the GL working through what it was given).
struct gfxGLFrameTimes {
  double moduleSeconds = 0.0;
  double drawSeconds = 0.0;
  double finishSeconds = 0.0;
  int draws = 0;
};

// The light and air of a theater on a date for a view distance: the sun from the theater's
// latitude and the date (in the afternoon), haze from its humidity and inversion fog, the fog
// reaching the sky colour at the view distance. Without a theater: the defaults of gfxGLScene.
gfxGLScene gfxSceneFor(const terTheaterInfo* theater, int month, int day, double viewDistance);

// More than a ring of the largest view distance needs to fill from nothing.
constexpr int gfxGLMaxSettlingFrames = 256;

class gfxGLRendererClass {
 public:
  gfxGLRendererClass() = default;
  ~gfxGLRendererClass();
  gfxGLRendererClass(const gfxGLRendererClass&) = delete;
  gfxGLRendererClass& operator=(const gfxGLRendererClass&) = delete;

  // Opens the context and the service; false with the reason.
  bool Open(const gfxGLRendererOptions& options, std::string* problem);
  gfxGLGraphicsClass& Service() { return *service_; }
  gfxGLContextClass& Context() { return context_; }

  // One frame of the view: the camera placed, operations 21 and 22, the alpha objects. With
  // times given, they receive how the frame's time went.
  void DrawView(terITerrainEngineClass& engine, const gfxGLView& view, gfxGLFrameTimes* times = nullptr);
  // Frames of the same view until one draws no more than the one before: the module builds a
  // limited number of first-seen patches a frame, so after a load or a jump the far ring fills
  // over a few frames. At most maxFrames; returns how many were drawn, the last one complete
  // unless that bound was reached.
  int DrawSettledView(terITerrainEngineClass& engine, const gfxGLView& view, int maxFrames = gfxGLMaxSettlingFrames);
  // The map pass centred on (x, y), showing halfExtent world units each way across.
  void DrawMap(terITerrainEngineClass& engine, double x, double y, double halfExtent);
  // The last frame's pixels.
  gfxPicture Picture() const;
  // Shows the last frame in the window (nothing headless).
  void Present() const { context_.Present(); }
  // Releases the service's objects and the context. Call after the terrain is closed.
  void Close();

 private:
  gfxGLContextClass context_;
  std::unique_ptr<gfxGLGraphicsClass> service_;
};
