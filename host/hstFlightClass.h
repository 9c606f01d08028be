#pragma once
// A scripted flight: a camera path replayed through the recording graphics service, one frame
// (engine operations 21 and 22) per step, with what each frame drew.
//
// A path is a polyline of points "x,y,z", one per line of a path file ('#' comments and empty
// lines are skipped). The camera travels along it at a steady speed, sixty frames a second, and
// looks level along the direction of travel; along a vertical leg it keeps the heading it had.

#include <string>
#include <vector>

#include "gfxRecordingGraphicsClass.h"
#include "terTerrainEngine.h"

struct hstFlightPoint {
  double x, y, z;
};

class hstFlightPathClass {
 public:
  // Reads a path file's text; false with the problem (and its line number) when a line holds no
  // point of three finite numbers, or when the path has no point.
  static bool Parse(const std::string& text, hstFlightPathClass* path, std::string* problem);

  void Add(const hstFlightPoint& point) { points.push_back(point); }
  double Length() const;
  // Where the camera is after travelling distance s along the path (held at its ends), and its
  // heading (radians from +x towards +y).
  void At(double s, double* position, double* heading) const;

  std::vector<hstFlightPoint> points;
};

// What one frame drew, counted from the calls it made.
struct hstFrameStatistics {
  int frame = 0;
  double position[3] = {};
  double heading = 0.0;
  int nearPatches = 0;  // patch grids drawn at a position by the near pass (operation 21)
  int batchVertices = 0;  // vertices the batches drew in the terrain pass (operation 22)
  int batches = 0;      // batch draws
  int objects = 0;      // object mesh draws
  int calls = 0;        // calls of the frame to the service, its camera and its buffers
  double frameSeconds = 0.0;   // operations 21 and 22, wall time
  double moduleSeconds = 0.0;  // of that, the time outside the graphics service
};

class hstFlightClass {
 public:
  static constexpr double framesPerSecond = 60.0;

  hstFlightClass(terITerrainEngineClass& engine, gfxRecordingGraphicsClass& graphics)
      : engine_(engine), graphics_(graphics) {}

  // One frame with the camera at position looking along heading: operation 21 with the
  // visibility distance, then operation 22. The calls stay recorded (after those recorded
  // before), and the frame's are counted.
  hstFrameStatistics Frame(const double* position, double heading, float visibility);
  // Operation 24 with the camera where the last frame left it.
  void Map();

 private:
  terITerrainEngineClass& engine_;
  gfxRecordingGraphicsClass& graphics_;
  int frames_ = 0;

  int KindOf(const gfxRecordedCall& call) const;
};
