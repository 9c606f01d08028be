/*
 * Measures the camera's height above the terrain frame by frame and gives each kind of warning at
 * most once per flight. The constructor compares the view distance with a tile, and Check, called
 * for each frame, tests the position against the terrain's bounds, the ground and the view
 * distance. The three flags carry what was already said from one call to the next.
 */
#include <cstdio>

#include "toolFlight.h"

namespace {

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f", value);
  return text;
}

}  // namespace

toolFlightWatchClass::toolFlightWatchClass(terITerrainEngineClass& engine, double viewDistance)
    : engine_(engine), viewDistance_(viewDistance) {
  const double tile = engine_.GetTileSize();
  // A view shorter than a tile is said once here, and then not again for a camera above it.
  warnedHigh_ = viewDistance < tile;
  if (viewDistance < tile)
    toolWarn("the view distance " + Shown(viewDistance) + " is smaller than one tile (" + Shown(tile) +
             "): nothing far is drawn");
}

toolGroundUnder toolFlightWatchClass::Check(int frame, const double* position) {
  toolGroundUnder under;
  const double x = position[0], y = position[1];
  const double width = engine_.GetTerrainWidth(), depth = engine_.GetTerrainDepth();
  // The far edges are outside: on a terrain 1000 wide, x = 999.9 is inside and x = 1000 is not.
  const bool inside = x >= 0.0 && y >= 0.0 && x < width && y < depth;
  if (!inside && !warnedOutside_) {
    warnedOutside_ = true;
    toolWarn("the camera leaves the terrain at frame " + std::to_string(frame) + " (" + Shown(x) + "," + Shown(y) +
             " is outside 0,0 to " + Shown(width) + "," + Shown(depth) + ")");
  }
  // Outside there is no ground to ask for; it counts as 0, so the height above it is the camera's
  // own z, and the two warnings below are held back.
  under.ground = inside ? engine_.GetDetailedHeight(x, y) : 0.0;
  under.above = position[2] - under.ground;
  if (inside && under.above < 0.0 && !warnedBelow_) {
    warnedBelow_ = true;
    toolWarn("the camera is below the ground at frame " + std::to_string(frame) + " (" + Shown(x) + "," + Shown(y) +
             ": ground " + Shown(under.ground) + ", camera " + Shown(position[2]) + ")");
  }
  if (inside && under.above > viewDistance_ && !warnedHigh_) {
    warnedHigh_ = true;
    toolWarn("the camera is " + Shown(under.above) + " above the ground at frame " + std::to_string(frame) +
             ", farther than the view distance " + Shown(viewDistance_) +
             ": the ground lies beyond it (a longer --view-distance shows it)");
  }
  return under;
}
