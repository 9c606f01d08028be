#pragma once
// What the samples of a loaded terrain stand for: its georeference (BASE.GEO beside the fields,
// or beside a theater's), with a theater's own shift and vertical scale from its terrain data
// file (HeightField: HeightShift, VerticalScale), which the engine does not read.

#include <string>

#include "toolGeoreference.h"
#include "toolSession.h"

struct toolSourceHeights {
  toolGeoreferenceState state = toolGeoreferenceState::absent;  // of the .GEO file
  toolGeoreference georeference;  // shift 0 and scale 1 unless a file says otherwise
  bool hasShift = false;          // a file named the shift or the scale
};

// Reads them for the source loaded in the session; false with a problem when a file is there but
// cannot be used.
bool toolReadSourceHeights(toolSession& session, const toolFieldSource& source, toolSourceHeights* heights,
                           std::string* problem);
