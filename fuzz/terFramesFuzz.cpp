// The frames over fuzzed fields and fuzzed viewers, through the engine's operations: one of the
// small theaters of fuzzTheater.h is selected (8), its field files written from the input and
// loaded (12) with the recording graphics service and load settings from the input, then the
// camera is moved step by step and each step draws: the view update (21), the terrain pass (22)
// and the map pass (24), as the step's bits pick. The terrain is closed (13) at the end. The
// input:
//
//   offset 0   theater (bit 0 of byte 0), view distance ((byte 1 % 48 - 8) / 8 tiles: up to 5
//              tiles, negative for an empty ring), object radius (signed byte 2 % 8), mesh level
//              (-3 + byte 3 % 6), detail level (byte 4 % 4), water effect level (byte 4 / 4 % 3),
//              bump mapping (byte 4 bit 7), object limit (byte 5)
//   offset 6   height field columns and rows (8 bits each; 1 + value % 24), cell size (single)
//   offset 12  tile field columns and rows (8 bits each; 1 + value % 16), tile size (single)
//   offset 18  the samples (16 bits each), then the tile records (12 bytes each; the material
//              taken modulo 8: sets 5 to 7 do not exist), row by row; what the input lacks is 0
//   then       steps of 32 bytes, at most 48:
//                byte 0     bits 0-1: 21 and 22, 21 alone, 22 alone, or 24; bit 2: the position
//                           as it is (else each coordinate is mapped into -10 % to 110 % of the
//                           terrain, the height into -10 % to 110 % of eight tiles); bit 3:
//                           the camera answers from its heading and field of view (else from
//                           the scripted flags); bit 4: the ground below is in view; bit 5:
//                           spheres are visible
//                bytes 1-24 the viewer's position (three doubles)
//                byte 25    the heading (1/256 turns)
//                byte 26    the sectors in view (one bit each)
//                byte 27    field of view (1 + value % 180 degrees)
//                bytes 28-31 the visibility distance (single, as it is)
//
// Oracles: every call the service records during a pass refers to a live mesh buffer and every
// map texture to a live texture; after the close every texture and mesh buffer handed out is
// given back once, the service is no longer held, and the module holds what it held before.
//
// Bound: the ring's grids are the service's, not the module's: the module's blocks are the
// fields (two bytes a sample, 12 a tile, and the tile field's ranges and detail), the patches
// and the slots of a ring of at most 5 tiles, the texture list and the data file's text pool.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzzSupport.h"
#include "fuzzTheater.h"
#include "gfxRecordingGraphicsClass.h"
#include "terFieldFiles.h"
#include "terMeshVertex.h"
#include "terTerrainEngine.h"
#include "terTerrainEngineClass.h"

namespace {

constexpr int largestStepCount = 48;

struct Theater {
  int index;
  terLoadSettings settings;
  int columns, rows;
  float cellSize;
  int tileColumns, tileRows;
  float tileSize;
  std::vector<uint16_t> samples;
  std::vector<terTileRecord> records;
};

Theater TakeTheater(fuzzReader& in) {
  Theater t;
  t.index = in.Take<uint8_t>() & 1;
  const int eighths = in.Take<uint8_t>() % 48 - 8;
  const int objectRadius = in.Take<int8_t>() % 8;
  const int meshLevel = -3 + in.Take<uint8_t>() % 6;
  const uint8_t levels = in.Take<uint8_t>();
  const int objectLimit = in.Take<uint8_t>();
  t.columns = 1 + in.Take<uint8_t>() % 24;
  t.rows = 1 + in.Take<uint8_t>() % 24;
  t.cellSize = in.Take<float>();
  t.tileColumns = 1 + in.Take<uint8_t>() % 16;
  t.tileRows = 1 + in.Take<uint8_t>() % 16;
  t.tileSize = in.Take<float>();
  t.samples.resize(static_cast<size_t>(t.columns) * static_cast<size_t>(t.rows));
  for (uint16_t& sample : t.samples) sample = in.Take<uint16_t>();
  t.records.resize(static_cast<size_t>(t.tileColumns) * static_cast<size_t>(t.tileRows));
  for (terTileRecord& record : t.records) {
    record = in.Take<terTileRecord>();
    record.material %= 8;
  }
  // The view distance in eighths of the tile size the tile field file will hold (as the engine
  // reads it, in double precision).
  const float viewDistance = static_cast<float>(eighths / 8.0 * static_cast<double>(t.tileSize));
  t.settings = {viewDistance,          meshLevel, objectRadius, levels / 4 % 3, 0, levels >> 7, levels % 4,
                objectLimit};
  return t;
}

// The samples of the ring's grids (the module's own blocks): at most a full-detail grid for each of
// the (2R + 1)^2 positions of a ring of R = view distance / tile size, at most 4 here.
size_t RingSampleBytes(const Theater& t) {
  const double tileSize = static_cast<double>(t.tileSize);
  const double radius = std::floor(static_cast<double>(t.settings.viewDistance) * (1.0 / tileSize));
  if (!(tileSize > 0.0 && radius >= 0.0 && radius <= 8.0)) return 0;
  const size_t side = 2 * static_cast<size_t>(radius) + 1;
  const size_t levels = static_cast<size_t>(terTerrainEngineClass::DetailLevels(terTerrainEngineClass::HeldMeshLevel(t.settings.meshLevel)));
  return side * side * (levels + 1) * (levels + 1) * sizeof(terGridSample);
}

// Checks the calls recorded since the last check: each call on a mesh buffer is on a live one
// (live now, or released by a later call of these), each map texture is a live texture (or none).
// Then forgets them.
void CheckRecordedCalls(gfxRecordingGraphicsClass& graphics, const char* pass) {
  const std::vector<gfxRecordedCall>& calls = graphics.Calls();
  std::map<int, size_t> lastRelease;  // buffer id: the index of the call that released it
  for (size_t k = 0; k < calls.size(); ++k)
    if (calls[k].object == "GFX" && calls[k].slot == 20 && !calls[k].arguments.empty())
      lastRelease[static_cast<int>(calls[k].arguments[0])] = k;
  for (size_t k = 0; k < calls.size(); ++k) {
    const gfxRecordedCall& call = calls[k];
    if (call.object.compare(0, 5, "mesh ") == 0) {
      const int id = std::atoi(call.object.c_str() + 5);
      const auto release = lastRelease.find(id);
      const bool live = release != lastRelease.end() ? k < release->second : graphics.MeshBuffer(id) != nullptr;
      FUZZ_CHECK(live, "the %s called mesh buffer %d, which is not live", pass, id);
    } else if (call.object == "GFX" && call.slot == 53 && !call.arguments.empty()) {
      const int handle = static_cast<int>(call.arguments[0]);
      if (handle <= 0) continue;
      bool live = false;
      for (const gfxRecordedTexture& texture : graphics.Textures())
        if (texture.handle == handle) live = texture.releases == 0;
      FUZZ_CHECK(live, "the %s drew with texture %d, which is not live", pass, handle);
    }
  }
  graphics.ClearCalls();
}

void Step(terITerrainEngineClass& engine, gfxRecordingGraphicsClass& graphics, fuzzReader& in, double width,
          double depth, double tileSize) {
  const uint8_t mode = in.Take<uint8_t>();
  const bool asItIs = mode & 4;
  gfxRecordingCameraClass& camera = graphics.Camera();
  camera.position[0] = fuzzCoordinate(in.Take<double>(), asItIs, width);
  camera.position[1] = fuzzCoordinate(in.Take<double>(), asItIs, depth);
  camera.position[2] = fuzzCoordinate(in.Take<double>(), asItIs, 8.0 * tileSize);
  camera.heading = in.Take<uint8_t>() * (6.283185307179586 / 256.0);
  const uint8_t sectors = in.Take<uint8_t>();
  for (int k = 0; k < 8; ++k) camera.sectorVisibility[k] = sectors >> k & 1;
  camera.answersFromView = mode & 8;
  camera.inView = mode >> 4 & 1;
  camera.sphereVisible = mode >> 5 & 1;
  camera.view.fieldOfView = static_cast<float>(1 + in.Take<uint8_t>() % 180);
  const float distance = in.Take<float>();
  camera.view.distance = distance;
  camera.farDistance = distance;
  switch (mode & 3) {
    case 0:
      engine.UpdateView(distance);
      CheckRecordedCalls(graphics, "view update");
      engine.DrawTerrain();
      CheckRecordedCalls(graphics, "terrain pass");
      break;
    case 1:
      engine.UpdateView(distance);
      CheckRecordedCalls(graphics, "view update");
      break;
    case 2:
      engine.DrawTerrain();
      CheckRecordedCalls(graphics, "terrain pass");
      break;
    default:
      engine.DrawMap();
      CheckRecordedCalls(graphics, "map pass");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine host;
  static const bool prepared = (fuzzPrepareTheaters(host), true);
  (void)prepared;
  terITerrainEngineClass& engine = host.Engine();
  fuzzReader in(data, size);
  const Theater theater = TakeTheater(in);

  fuzzInputGraphics graphics(host);

  host.Begin();
  fuzzWriteTheaterFields(theater.index, terHeightFieldBytes(theater.columns, theater.rows, theater.cellSize, theater.samples),
                         terTileFieldBytes(theater.tileColumns, theater.tileRows, theater.tileSize, theater.records));
  // Each sample two bytes, each tile its record, its ranges (two singles) and its detail (a
  // detail grid of 65 x 65 singles at the most), the text pool of the data file, the ring's
  // samples.
  host.memory.SetAllocationLimit(theater.samples.size() * 2 + theater.records.size() * (12 + 8 + 65 * 65 * 4) +
                                     fuzzConfigPoolBytes(4096) + RingSampleBytes(theater) + fuzzFixedSlack,
                                 "a small theater with fields of this size");
  if (engine.SelectTheaterByName(fuzzTheaterName(theater.index)) == 1 && engine.LoadTerrain(&theater.settings, nullptr) == 1) {
    CheckRecordedCalls(graphics, "load");
    const double width = engine.GetTerrainWidth(), depth = engine.GetTerrainDepth();
    const double tileSize = engine.GetTileSize();
    for (int step = 0; step < largestStepCount && in.Remaining() > 0; ++step)
      Step(engine, graphics, in, width, depth, tileSize);
  }
  engine.CloseTerrain();
  graphics.ExpectTerrainClosed();
  host.Finish();
  return 0;
}
