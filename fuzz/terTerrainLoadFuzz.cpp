// The whole terrain load of a fuzzed theater through the engine's operations, with the recording
// graphics service: the catalogue is scanned (0), the theater selected (8) and loaded (12) with
// load settings the input's hash picks, the loaded terrain asked a grid of queries, then closed
// (13) and the catalogue cleared (1). One input in eight reads the fields alone from the same
// files instead (40). For every other input one allocation from the load on, which the input's
// hash picks among the first 384, fails. The input is up to seven parts, written into
// theaters\Demo\:
//
//   0  Demo.INI       the theater's settings, also the terrain entry file ("DataFile")
//   1  DemoData.ini   the terrain data file: mesh settings, materials, texture sections
//   2  Demo.HFD       the height field file
//   3  Demo.TFD       the tile field file
//   4  a.TOD          a tile object file
//   5  a.tga          a texture (the water image of a set with "HasWater" 1)
//   6  h.bmp          a height-map image
//
// A terrain that loads covers what its height field says, every tile names a texture set or 0,
// its heights, normals and frames are sound, and the segments between the diagonals' points
// (of at most 2^12 sampled points) answer 0 or 1 with a clear line of sight meeting no ground.
// After the close nothing is loaded, every texture and mesh buffer the graphics service handed
// out is given back once, the service is no longer held, and the module holds what it held
// before the input.
//
// The view distance is 100, 200 or 400, but at most 32 of the tile field's tiles: the patch ring
// takes a patch and a mesh buffer for every tile within it.
//
// Bound: the text pool of the largest settings file, or one texture set for every twelve bytes
// of the data file (the shortest texture section header), or the patch ring's lookup grid for
// the view distance over the tile field's tile size (the ring is sized by what the host asks to
// see, not by the files), whichever is largest, plus the input's size and the fixed slack.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzzSupport.h"
#include "terPatchRingClass.h"
#include "terTerrainEngine.h"
#include "terTerrainEngineClass.h"
#include "terTextureListClass.h"

namespace {

const char* const partNames[] = {"Demo.INI", "DemoData.ini", "Demo.HFD", "Demo.TFD", "a.TOD", "a.tga", "h.bmp"};
constexpr size_t partCount = sizeof(partNames) / sizeof(partNames[0]);

bool IsUnit(const float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return std::isfinite(length) && std::fabs(length - 1.0f) <= 1e-3f;
}

// The terrain covers what its height field says and holds its samples and tiles.
void CheckExtents(terITerrainEngineClass& engine) {
  const int columns = engine.GetHeightFieldWidth(), rows = engine.GetHeightFieldDepth();
  const float width = engine.GetTerrainWidth(), depth = engine.GetTerrainDepth();
  const float cellSize = static_cast<float>(engine.GetHeightFieldCellSize());
  FUZZ_CHECK(width == static_cast<float>(columns) * cellSize && depth == static_cast<float>(rows) * cellSize,
             "a terrain of %g x %g from %d x %d samples %g apart", width, depth, columns, rows, cellSize);
  FUZZ_CHECK(engine.GetHeightSamples() && engine.GetTileRecords(), "a loaded terrain without samples or tiles");
}

void CheckLoaded(terITerrainEngineClass& engine, int meshLevel) {
  CheckExtents(engine);
  const int columns = engine.GetHeightFieldWidth(), rows = engine.GetHeightFieldDepth();
  const float width = engine.GetTerrainWidth(), depth = engine.GetTerrainDepth();
  const float cellSize = static_cast<float>(engine.GetHeightFieldCellSize());
  const uint16_t* samples = engine.GetHeightSamples();
  const terTileRecord* tiles = engine.GetTileRecords();
  const int sets = engine.GetTextureCount();
  const size_t tileCount = size_t(engine.GetTileFieldWidth()) * size_t(engine.GetTileFieldDepth());
  for (size_t i = 0; i < tileCount; ++i)
    FUZZ_CHECK(tiles[i].material == 0 || tiles[i].material < sets, "tile %zu names texture set %u of %d", i,
               tiles[i].material, sets);
  const auto [lowest, highest] = std::minmax_element(samples, samples + size_t(columns) * size_t(rows));
  // Normals and frames are unit vectors only on ground of sensible spacings: the normalisation
  // leaves a vector shorter than the single epsilon as it is, and a tile of 1e-12 (beside cells of
  // 40, which the load only warns about) gives such vectors.
  const auto sensible = [](double size) { return std::isfinite(size) && size >= 1e-3 && size <= 1e6; };
  const bool sane = sensible(cellSize) && sensible(engine.GetTileSize());
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      const double x = (i + 0.5) / 8.0 * width, y = (j + 0.5) / 8.0 * depth;
      const float height = engine.GetBaseHeight(x, y);
      float normal[3], frame[9];
      engine.GetNormal(x, y, normal);
      engine.GetFrame(x, y, frame);
      engine.GetTileTop(x, y);
      engine.GetDetailedHeight(x, y);
      engine.IsWater(x, y);
      // On the grid's diagonals, a segment from this point, low, to the mirrored point, high,
      // and back.
      const double a[3] = {x, y, *lowest - 5.0}, b[3] = {width - x, depth - y, *highest + 5.0};
      // The sampling step: half a cell over L = 2^(mesh level + 2) detail cells a tile. The
      // segments target asks long segments; here a few thousand points a segment suffice.
      const bool asked =
          (i == j || i + j == 7) && fuzzSegmentWithinBudget(a, b, cellSize * 0.5 / (4 << meshLevel), 4096.0);
      for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        if (!asked) break;
        const int clear = engine.IsLineOfSightClear(from, to);
        terHitRecord hit = {};
        const int contact = engine.IntersectSegment(from, to, &hit);
        FUZZ_CHECK((clear == 0 || clear == 1) && (contact == 0 || contact == 1) &&
                       (contact == 0) == (hit.noContact == 0) && (clear == 0 || contact == 1),
                   "segment answers %d and %d, flag %d", clear, contact, hit.noContact);
      }
      if (!sane) continue;
      const float slack = 1e-3f * (1.0f + *highest);
      FUZZ_CHECK(height == 0.0f || (height >= *lowest - slack && height <= *highest + slack),
                 "height %g at (%g, %g) outside the samples' range %u to %u", height, x, y, *lowest, *highest);
      FUZZ_CHECK(IsUnit(normal) && normal[2] > 0.0f, "normal (%g, %g, %g) at (%g, %g)", normal[0], normal[1],
                 normal[2], x, y);
      FUZZ_CHECK(IsUnit(frame) && IsUnit(frame + 3) && IsUnit(frame + 6), "a frame at (%g, %g) not of unit rows", x,
                 y);
    }
}

// The tile size the tile field file states; 0 when it is too short to state one.
double StatedTileSize(std::string_view tileField) {
  double tileSize = 0.0;
  if (tileField.size() >= 16) std::memcpy(&tileSize, tileField.data() + 8, sizeof(tileSize));
  return tileSize;
}

// The ring has a patch (and a mesh buffer of the graphics service) for every tile within the view
// distance: a view of 400 over tiles of 1e-3 would ask for 10^11 of them. The host asks a view of
// at most this many tiles, as a host that can afford its ring does.
constexpr double largestViewInTiles = 32.0;

// The largest block of the patch ring a view of viewDistance takes over tiles of tileSize with
// full-detail grids of L cells, R the view distance in tiles: a lookup grid of (2R + 1)^2
// pointers, or a block with an entry for each of the at most (2R + 1)^2 patches (a slot, a patch,
// or the samples of its grid, at most a full-detail one).
size_t RingBytes(double tileSize, float viewDistance, int levels) {
  const double radius = std::floor(static_cast<double>(viewDistance) * (1.0 / tileSize));
  if (!(radius >= 0.0 && radius <= largestViewInTiles + 1.0)) return 0;
  const size_t side = 2 * static_cast<size_t>(radius) + 1;
  const size_t gridBytes = static_cast<size_t>(levels + 1) * (levels + 1) * sizeof(terGridSample);
  return side * side * std::max({sizeof(terPatchSlot), sizeof(terPatch), sizeof(terPatchSlot*), gridBytes});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine host;
  static const std::u16string catalogueDirectory = fuzzModulePath("catalogue");
  static const std::u16string theatersDirectory = fuzzModulePath("theaters");
  terITerrainEngineClass& engine = host.Engine();
  const std::vector<std::string_view> parts = fuzzSplitParts(data, size, partCount);
  fuzzRemove("theaters");
  fuzzRemove("catalogue");
  fuzzWriteFile("catalogue/.keep", "");
  for (size_t i = 0; i < parts.size(); ++i) fuzzWriteFile(std::string("theaters/Demo/") + partNames[i], parts[i]);

  const size_t choice = fuzzHash(data, size);
  // A view of a few tiles: operation 12 builds the patch ring for it. Most of the load's time
  // goes to the ring's mesh buffers, so the view stays short.
  const double tileSize = StatedTileSize(parts.size() > 3 ? parts[3] : std::string_view());
  float viewDistance = 100.0f * static_cast<float>(1 << (choice / 48384 % 3));
  if (std::isfinite(tileSize) && tileSize > 0.0 && viewDistance > largestViewInTiles * tileSize)
    viewDistance = static_cast<float>(largestViewInTiles * tileSize);
  const terLoadSettings settings = {viewDistance, static_cast<int>(choice % 3), 2, static_cast<int>(choice / 3 % 3),
                                    0, static_cast<int>(choice / 9 % 2), static_cast<int>(choice / 18 % 4), 32};
  const terDate date = {2026, static_cast<int>(1 + choice / 72 % 12), static_cast<int>(1 + choice / 864 % 28)};
  fuzzInputGraphics graphics(host);
  graphics.capabilityLevel = choice / 24192 % 2 ? 10 : 9;

  host.Begin();
  const size_t dataBytes = parts.size() > 1 ? parts[1].size() : 0;
  const size_t ringBytes = RingBytes(tileSize, viewDistance, terTerrainEngineClass::DetailLevels(settings.meshLevel));
  host.memory.SetAllocationLimit(
      std::max({fuzzConfigPoolBytes(size), (dataBytes / 12 + 1) * sizeof(terTextureSet), ringBytes}) + size +
          fuzzFixedSlack,
      "a theater of this size");
  engine.SetCatalogueDirectories(catalogueDirectory.c_str(), theatersDirectory.c_str());
  engine.LoadCatalogue();
  // Every other input has one allocation of the load (or of what follows) failing.
  const size_t failing = choice / 145152 % 2 ? 1 + choice / 290304 % 384 : 0;
  if (choice / 111476736 % 8 == 0) {
    // The fields alone, from the same files (40).
    host.memory.FailAllocation(failing);
    if (engine.LoadTerrainFields(u"theaters\\Demo\\Demo") == 1) CheckExtents(engine);
    engine.CloseTerrain();
  } else if (engine.GetTheaterCount() > 0 && engine.SelectTheater(0) == 1) {
    host.memory.FailAllocation(failing);
    if (engine.LoadTerrain(&settings, &date) == 1) CheckLoaded(engine, settings.meshLevel);
    engine.CloseTerrain();
  }
  engine.ClearCatalogue();
  host.memory.FailAllocation(0);
  graphics.ExpectTerrainClosed();
  host.Finish();
  return 0;
}
