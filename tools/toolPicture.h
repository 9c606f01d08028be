#pragma once
// What terrain picture draws, for the commands that draw over it (terrain viewshed).

#include <string>
#include <vector>

#include "toolCommand.h"
#include "toolHillshade.h"
#include "toolSession.h"

struct toolPictureOptions {
  std::string out;
  toolSun sun;
  bool materials = false;
  int size = 0;              // the longer side; 0: one pixel a sample
  std::vector<double> path;  // x, y of each point of the path to draw
};

// --out, --sun, --size, --materials and --path; 0, or the exit code after reporting the problem.
int toolReadPictureOptions(const toolArguments& arguments, toolPictureOptions* options);
// The picture of the terrain the session has loaded (a theater when `theater`).
bool toolMakePicture(toolSession& session, bool theater, const toolPictureOptions& options, toolPicture* picture,
                     std::string* problem);
