#pragma once
// What terrain fly shares between its two ways of drawing: the flight it was asked for, and the
// watch over the camera (the ground under it, and the warnings when it goes below the ground,
// leaves the terrain, or sees less than one tile).

#include <string>

#include "hstFlightClass.h"
#include "terTerrainEngine.h"
#include "toolCommand.h"
#include "toolFields.h"

struct toolFlightPlan {
  hstFlightPathClass path;
  toolFieldSource source;
  double speed = 300.0;
  double step = 5.0;  // world units a frame
  int frames = 1;     // 0: until the window is closed
  double viewDistance = 3200.0;
};

// The ground under the camera and the camera's height above it.
struct toolGroundUnder {
  double ground = 0.0;
  double above = 0.0;
};

class toolFlightWatchClass {
 public:
  // Warns at once when the view distance is smaller than one tile.
  toolFlightWatchClass(terITerrainEngineClass& engine, double viewDistance);
  // The ground under the frame's camera (the detailed height the frames draw); warns the first
  // time the camera is below it, the first time it is higher above it than the view distance
  // (all the ground is then beyond the view) and the first time it is outside the terrain.
  toolGroundUnder Check(int frame, const double* position);

 private:
  terITerrainEngineClass& engine_;
  double viewDistance_;
  bool warnedBelow_ = false;
  bool warnedHigh_ = false;
  bool warnedOutside_ = false;
};

// fly with --frames-dir or --window: the frames drawn by the OpenGL renderer.
int toolFlyWithPictures(const toolArguments& arguments, const toolFlightPlan& plan);
