#pragma once
// The viewshed: which cells of the height field an observer sees, each decided as the engine's
// line of sight (operation 34) decides the segment from the observer to a target standing
// `targetHeight` above the cell's detailed ground (operation 17).
//
// A loop of operation 34 over every cell repeats most of its work: the rays to neighbouring
// cells cross the same ground. The sweep shares it. Rays fan out from the observer, dense
// enough that every cell lies within a quarter of a cell of one, and each carries the horizon
// outward over the engine's own surface: the steepest rise from the observer to the ground so
// far, exact for the two triangles a cell of samples is drawn with, since along a straight path
// the rise is steepest where it crosses a triangle's edge. A cell is then decided by its target
// against the horizon of its ray short of the cell, and by its own segment over the last cells
// before it, both with bounds on what the ray's offset, the sampling step of the engine's test
// and the tiles' detail can change. The few cells close enough to the horizon that the bounds
// cannot tell are asked of operation 34 itself. The work runs on every core: the rays and the
// cells are independent, and the engine's queries may be called from several threads at once.

#include <cstdint>
#include <string>
#include <vector>

#include "terTerrainEngine.h"

struct toolViewshedRequest {
  double observer[3] = {};    // world point; z is the absolute height
  double radius = 0.0;        // the ground distance from the observer to the farthest cell
  double targetHeight = 1.0;  // above the detailed ground at each cell; above 0
  double samplingStep = 0.0;  // a bound on the engine's (toolLineOfSightStep)
  // false when the terrain has no detail (field files loaded bare, or fields the engine
  // generated), so that its detailed ground is the base surface: the sweep then checks that at
  // every sample instead of at every node of the detail's grids.
  bool groundMayHaveDetail = true;
  bool perCell = false;  // every cell by its own operation 34, without the sweep
  int threads = 0;       // 0: one a processor the process may use
};

enum toolCellVisibility : uint8_t { toolCellHidden = 0, toolCellVisible = 1, toolCellBeyond = 2 };

struct toolViewshed {
  int width = 0, depth = 0;  // as the height field
  double cellSize = 0.0;
  std::vector<uint8_t> cells;  // toolCellVisibility of sample (i, j) at j x width + i
  long cellsInRange = 0;       // cells within the radius and inside the terrain
  long visibleCells = 0;
  long askedCells = 0;  // cells that operation 34 decided
};

// The viewshed over the terrain the engine has loaded. false with a problem when the engine has
// no height field or the request is unusable (the caller checks the numbers first).
bool toolComputeViewshed(terITerrainEngineClass& engine, const toolViewshedRequest& request, toolViewshed* result,
                         std::string* problem);

// A bound on the engine's sampling step of a line of sight (half a detail cell) for the terrains
// the tools load: 16 detail cells a tile side for theaters (mesh level 2), 4 for field files
// loaded bare (mesh level 0). The engine does not tell its step; a larger one than this would
// let the sweep call "hidden" a few cells whose dip under the ground the engine's points miss.
double toolLineOfSightStep(double cellSize, bool theater);
