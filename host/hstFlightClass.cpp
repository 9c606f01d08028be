/*
 * Reads a flight path from text, finds places along it, and measures engine frames. Parse fills
 * the points, and At turns a distance along them into a position and heading of the kind Frame
 * takes. Frame places the recording camera, runs the engine's two passes and draws its statistics
 * from the calls recorded meanwhile. Calls are picked out by their index in the recording, so the
 * list must not be cleared during a frame.
 */
#include "hstFlightClass.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The header kinds the module gives its buffers: patch grids, terrain batches, object meshes.
constexpr int patchGridKind = 5;
constexpr int objectMeshKind = 71;

// Blanks may stand around the numbers, since strtod skips those in front and the loops skip those
// behind. The point is written only when the whole line fits.
bool ParsePoint(const std::string& line, hstFlightPoint* point) {
  double values[3];
  const char* at = line.c_str();
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    values[k] = std::strtod(at, &end);
    // No digits leave end at the start; the finite test also turns away inf, nan and overflows
    // such as 1e999.
    if (end == at || !std::isfinite(values[k])) return false;
    at = end;
    while (*at == ' ' || *at == '\t') ++at;
    if (k < 2) {
      if (*at != ',') return false;
      ++at;
    }
  }
  while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
  if (*at) return false;
  *point = {values[0], values[1], values[2]};
  return true;
}

double Distance(const hstFlightPoint& a, const hstFlightPoint& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

}  // namespace

// Blank and # lines are skipped but still counted, so the number reported is the line's place in
// the text. After a failure the path holds the points read before the bad line.
bool hstFlightPathClass::Parse(const std::string& text, hstFlightPathClass* path, std::string* problem) {
  path->points.clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a CR LF line end
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    hstFlightPoint point;
    if (!ParsePoint(line.substr(first), &point)) {
      *problem = "line " + std::to_string(number) + " is not a point x,y,z of finite numbers: " + line;
      return false;
    }
    path->Add(point);
  }
  if (path->points.empty()) {
    *problem = "the path has no point";
    return false;
  }
  return true;
}

double hstFlightPathClass::Length() const {
  double length = 0.0;
  for (size_t k = 1; k < points.size(); ++k) length += Distance(points[k - 1], points[k]);
  return length;
}

// Walks the legs, taking each one's length off s. With (0,0,0), (100,0,0) and (100,50,0), s = 120
// leaves 20 on the second leg, so f = 0.4 and the place is (100,20,0). Distances before the start
// or past the end give the first or last point. The heading is in radians, anticlockwise from the
// x axis.
void hstFlightPathClass::At(double s, double* position, double* heading) const {
  *heading = 0.0;
  if (points.empty()) {
    position[0] = position[1] = position[2] = 0.0;
    return;
  }
  hstFlightPoint at = points[0];
  for (size_t k = 1; k < points.size(); ++k) {
    const hstFlightPoint& a = points[k - 1];
    const hstFlightPoint& b = points[k];
    // A vertical or zero-length leg has no direction on the ground, so the previous heading stays.
    if (b.x != a.x || b.y != a.y) *heading = std::atan2(b.y - a.y, b.x - a.x);
    const double leg = Distance(a, b);
    if (s <= leg || k + 1 == points.size()) {
      const double f = leg > 0.0 ? std::min(1.0, std::max(0.0, s / leg)) : 1.0;
      at = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
      break;
    }
    s -= leg;
  }
  position[0] = at.x;
  position[1] = at.y;
  position[2] = at.z;
}

// Objects are named by number, so "mesh 12" asks for buffer 12; -1 means that the call was not on
// a known mesh buffer. The kind is the one in the header now, not when the call was recorded.
int hstFlightClass::KindOf(const gfxRecordedCall& call) const {
  if (call.object.rfind("mesh ", 0) != 0) return -1;
  const gfxRecordingMeshBufferClass* buffer = graphics_.MeshBuffer(std::atoi(call.object.c_str() + 5));
  return buffer ? buffer->Header().kind : -1;
}

hstFrameStatistics hstFlightClass::Frame(const double* position, double heading, float visibility) {
  gfxRecordingCameraClass& camera = graphics_.Camera();
  for (int axis = 0; axis < 3; ++axis) camera.position[axis] = position[axis];
  camera.heading = heading;

  const bool timed = graphics_.timeCalls;
  graphics_.timeCalls = true;
  // The service's time is a running total, so a frame's share is the difference taken afterwards.
  const double serviceBefore = graphics_.ServiceSeconds();
  const size_t first = graphics_.Calls().size();
  const auto start = std::chrono::steady_clock::now();
  engine_.UpdateView(visibility);
  // Marks where the second pass begins, so that the count of batch vertices can leave out calls
  // made by UpdateView.
  const size_t terrainPass = graphics_.Calls().size();
  engine_.DrawTerrain();
  const auto end = std::chrono::steady_clock::now();
  graphics_.timeCalls = timed;

  hstFrameStatistics statistics;
  statistics.frame = ++frames_;
  for (int axis = 0; axis < 3; ++axis) statistics.position[axis] = position[axis];
  statistics.heading = heading;
  statistics.frameSeconds = std::chrono::duration<double>(end - start).count();
  statistics.moduleSeconds = statistics.frameSeconds - (graphics_.ServiceSeconds() - serviceBefore);
  const std::vector<gfxRecordedCall>& calls = graphics_.Calls();
  statistics.calls = static_cast<int>(calls.size() - first);
  for (size_t k = first; k < calls.size(); ++k) {
    const gfxRecordedCall& call = calls[k];
    const int kind = KindOf(call);
    if (call.slot == 8 && kind == patchGridKind) ++statistics.nearPatches;
    if (call.slot == 8 && kind == objectMeshKind) ++statistics.objects;
    // Batches are counted in both passes, vertices just in the second: a call with 40 before the
    // mark and one with 60 after it give 2 batches and 60 vertices.
    if (call.slot == 15 && kind >= 0 && k >= terrainPass && !call.arguments.empty())
      statistics.batchVertices += static_cast<int>(call.arguments[0]);
    if (call.slot == 15 && kind >= 0) ++statistics.batches;
  }
  return statistics;
}

void hstFlightClass::Map() { engine_.DrawMap(); }
