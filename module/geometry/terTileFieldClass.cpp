#include "terTileFieldClass.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "terHeightFieldClass.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

struct terNeighbour {
  int dc;
  int dr;
  unsigned bit;
};

constexpr terNeighbour neighbours[8] = {
    {0, 1, terEdgeNextRow},           {0, -1, terEdgePreviousRow},
    {1, 0, terEdgeNextColumn},        {-1, 0, terEdgePreviousColumn},
    {1, 1, terEdgeNextColumnNextRow}, {-1, 1, terEdgePreviousColumnNextRow},
    {1, -1, terEdgeNextColumnPreviousRow}, {-1, -1, terEdgePreviousColumnPreviousRow},
};

// The block of count records or pairs of element bytes each, or null when it cannot be had.
void* AllocateElements(int count, unsigned elementSize) {
  const uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (count <= 0 || bytes > UINT32_MAX) return nullptr;
  return MemAlloc(static_cast<unsigned int>(bytes));
}

// Far beyond any grid: the end of a span of samples that runs to the grid's edge.
constexpr int64_t beyondGrid = int64_t(1) << 40;

// The samples along one axis that the points of tile `index` (of count) can read: from one
// before its first sample to one after its last, and to the end of the grid for the last tile
// (which also takes the points beyond the tiles). Truncation of the products can lose a sample
// at either end; the extra sample makes up for it.
void SampleSpan(int index, int count, double tileSize, double inverseCellSize, int64_t* first, int64_t* last) {
  const double start = index * tileSize * inverseCellSize;
  const double extent = tileSize * inverseCellSize;
  if (!(std::fabs(start) < 1.0e9 && std::fabs(extent) < 1.0e9)) {
    *first = -beyondGrid;
    *last = beyondGrid;
    return;
  }
  const int64_t i0 = static_cast<int64_t>(start);
  *first = index == 0 ? -beyondGrid : i0 - 1;
  *last = index == count - 1 ? beyondGrid : i0 + static_cast<int64_t>(extent) + 1;
}

}  // namespace

terTileFieldClass::~terTileFieldClass() { Reset(); }

void terTileFieldClass::Reset() {
  MemFree(records);
  records = nullptr;
  ReleaseRanges();
}

void terTileFieldClass::ReleaseRanges() {
  MemFree(ranges);
  ranges = nullptr;
  MemFree(slopes);
  slopes = nullptr;
}

// --- Build -------------------------------------------------------------------------------------

int terTileFieldClass::CheckMaterials(const terTileMaterialSourceClass& materials) const {
  const int count = width * depth;
  for (int k = 0; k < count; ++k) {
    terTileMaterial material;
    if (!materials.Material(records[k].material, &material)) {
      LogError(u"Unable to build tile field: tile (%d, %d) has material %d without a texture set!", k % width,
               k / width, records[k].material);
      return 0;
    }
  }
  return 1;
}

void terTileFieldClass::NormaliseModes(float detailScale, const terTileMaterialSourceClass& materials) {
  const int count = width * depth;
  for (int k = 0; k < count; ++k) {
    terTileRecord& tile = records[k];
    if (detailScale <= 0.0f) {
      tile.detailMode = terDetailNone;
      continue;
    }
    terTileMaterial material;
    materials.Material(tile.material, &material);
    // A material with a height map forces height-map detail; every mode from 2 up (a height-map
    // mode of an earlier build) is height-map detail, which needs a height map.
    const bool hasHeightMap = terHeightMapImage(material) >= 0;
    if (tile.detailMode >= terDetailHeightMap && !hasHeightMap) tile.detailMode = terDetailNone;
    else if (hasHeightMap) tile.detailMode = terDetailHeightMap;
  }
}

unsigned terTileFieldClass::EdgeFlagsOf(int column, int row) const {
  if (column == 0 || row == 0 || column == width - 1 || row == depth - 1) return 0;
  const unsigned mode = records[row * width + column].detailMode;
  unsigned flags = 0;
  for (const terNeighbour& n : neighbours) {
    const unsigned other = records[(row + n.dr) * width + column + n.dc].detailMode;
    if (mode == terDetailNoise) {
      if (other == terDetailNone) flags |= n.bit;
    } else if (mode == terDetailHeightMap) {
      if (other != terDetailHeightMap) flags |= n.bit;
      if (other == terDetailNoise) flags |= n.bit << 8;
    }
  }
  return flags;
}

void terTileFieldClass::DetailedBoundsOf(int column, int row, const terHeightFieldClass& heights,
                                         const terTileMaterialSourceClass& materials, float* highest,
                                         float* lowest, float* slopes) const {
  int64_t iFirst, iLast, jFirst, jLast;
  SampleSpan(column, width, tileSize, heights.inverseCellSize, &iFirst, &iLast);
  SampleSpan(row, depth, tileSize, heights.inverseCellSize, &jFirst, &jLast);
  float high = 0.0f;
  float low = 0.0f;
  int stepX, stepY;
  const int anySample = heights.SampleRange(iFirst, iLast, jFirst, jLast, &high, &low, &stepX, &stepY);
  // In the first and the last row band the base height is 0.
  if (anySample && (jFirst <= 0 || jLast >= heights.depth - 1)) {
    if (high < 0.0f) high = 0.0f;
    if (low > 0.0f) low = 0.0f;
  }
  // Along each axis: on a triangle of a cell the base's slope is the difference of two
  // neighbouring samples along that axis over the cell; the detail adds its grid's slope, and
  // where it is faded also its size times the fading's slope (2.5 a tile).
  double riseX = stepX * heights.inverseCellSize;
  double riseY = stepY * heights.inverseCellSize;
  const double fading = 2.5 * inverseTileSize;
  const terTileRecord& tile = records[row * width + column];
  const bool weighted = tile.edgeFlags != 0;
  const terDetailGridClass* own = nullptr;
  if (tile.detailMode == terDetailNoise) {
    own = heights.GridForMode(terDetailNoise);
  } else if (tile.detailMode == terDetailHeightMap) {
    terTileMaterial material;
    if (materials.Material(tile.material, &material) && terHeightMapImage(material) >= 0)
      own = heights.GridForMode(static_cast<unsigned>(terHeightMapImage(material)) + 2);
  }
  auto add = [&](const terDetailGridClass& grid, bool faded) {
    terAddDetailSpan(grid.lowestValue, grid.highestValue, faded, &high, &low);
    const double size = std::fmax(std::fabs(grid.lowestValue), std::fabs(grid.highestValue));
    riseX += grid.steepestSlopeX + (faded ? size * fading : 0.0);
    riseY += grid.steepestSlopeY + (faded ? size * fading : 0.0);
  };
  if (tile.detailMode != terDetailNone) {
    if (own) add(*own, weighted);
    // Noise borrowed from noise neighbours, faded in by the noise weight.
    const terDetailGridClass* noise = heights.GridForMode(terDetailNoise);
    if ((tile.edgeFlags & 0xFF00u) && noise) add(*noise, true);
  }
  *highest = high;
  *lowest = low;
  // A little over, for the rounding of the sums.
  slopes[0] = static_cast<float>(riseX * 1.0009765625);
  slopes[1] = static_cast<float>(riseY * 1.0009765625);
}

int terTileFieldClass::Build(int levels, float detailScale, const terHeightFieldClass& heights,
                             const terTileMaterialSourceClass& materials) {
  if (levels < 1) levels = 1;
  samplingStep = heights.cellSize * 0.5 / levels;
  if (!records || width <= 0 || depth <= 0) return 1;
  // Everything that can fail comes first, so that a failed build leaves the tiles as they were.
  if (detailScale > 0.0f && !CheckMaterials(materials)) return 0;
  if (!ranges) {
    ranges = static_cast<float*>(AllocateElements(width * depth, 2 * sizeof(float)));
    slopes = static_cast<float*>(AllocateElements(width * depth, 2 * sizeof(float)));
    if (!ranges || !slopes) {
      ReleaseRanges();
      LogError(u"Unable to allocate memory for tile height ranges (size %d x %d)!", width, depth);
      return 0;
    }
  }
  NormaliseModes(detailScale, materials);
  for (int row = 0; row < depth; ++row)
    for (int column = 0; column < width; ++column) {
      const int k = row * width + column;
      records[k].edgeFlags = static_cast<uint16_t>(EdgeFlagsOf(column, row));
      DetailedBoundsOf(column, row, heights, materials, &ranges[2 * k], &ranges[2 * k + 1], &slopes[2 * k]);
    }
  surfaceHighest = ranges[0];
  surfaceLowest = ranges[1];
  const int count = width * depth;
  for (int k = 1; k < count; ++k) {
    if (ranges[2 * k] > surfaceHighest) surfaceHighest = ranges[2 * k];
    if (ranges[2 * k + 1] < surfaceLowest) surfaceLowest = ranges[2 * k + 1];
  }
  // Height-map tiles now name their detail image.
  for (int k = 0; k < count; ++k) {
    terTileRecord& tile = records[k];
    if (tile.detailMode != terDetailHeightMap) continue;
    terTileMaterial material;
    materials.Material(tile.material, &material);
    tile.detailMode = static_cast<uint16_t>(terHeightMapImage(material) + 2);
  }
  return 1;
}

// --- Look-ups ----------------------------------------------------------------------------------

int terTileFieldClass::ColumnOf(double x) const { return terHeldTile(x * inverseTileSize, width); }

int terTileFieldClass::RowOf(double y) const { return terHeldTile(y * inverseTileSize, depth); }

int terTileFieldClass::TileAt(double x, double y) const {
  if (!records || width <= 0 || depth <= 0 || !std::isfinite(x) || !std::isfinite(y)) return -1;
  return RowOf(y) * width + ColumnOf(x);
}

void terTileFieldClass::TilePairAt(double x, double y, int* exact, int* rounded) const {
  *exact = TileAt(x, y);
  if (*exact < 0) {
    *rounded = -1;
    return;
  }
  const float columnUnits = static_cast<float>(x * inverseTileSize);
  const float rowUnits = static_cast<float>(y * inverseTileSize);
  *rounded = terHeldTile(rowUnits, depth) * width + terHeldTile(columnUnits, width);
}

int terTileFieldClass::RangeOfPair(int exact, int rounded, float* highest, float* lowest) const {
  if (!RangeAt(exact, highest, lowest)) return 0;
  if (rounded == exact) return 1;
  float otherHighest, otherLowest;
  if (!RangeAt(rounded, &otherHighest, &otherLowest)) return 0;
  if (otherHighest > *highest) *highest = otherHighest;
  if (otherLowest < *lowest) *lowest = otherLowest;
  return 1;
}

void terTileFieldClass::AddTileDetail(int index, const terHeightFieldClass& heights, float* highest,
                                      float* lowest) const {
  const terTileRecord* tile = RecordAt(index);
  if (!tile || tile->detailMode == terDetailNone) return;
  if (const terDetailGridClass* own = heights.GridForMode(tile->detailMode))
    terAddDetailSpan(own->lowestValue, own->highestValue, tile->edgeFlags != 0, highest, lowest);
  const terDetailGridClass* noise = heights.GridForMode(terDetailNoise);
  if ((tile->edgeFlags & 0xFF00u) && noise) terAddDetailSpan(noise->lowestValue, noise->highestValue, true, highest, lowest);
}

int terTileFieldClass::RangeAround(double x, double y, float* highest, float* lowest) const {
  int exact, rounded;
  TilePairAt(x, y, &exact, &rounded);
  return RangeOfPair(exact, rounded, highest, lowest);
}

float terTileFieldClass::TileTopAt(double x, double y) const {
  float highest, lowest;
  return RangeAt(TileAt(x, y), &highest, &lowest) ? highest : 0.0f;
}

int terTileFieldClass::RangeAt(int index, float* highest, float* lowest) const {
  if (!ranges || !ValidIndex(index)) return 0;
  *highest = ranges[2 * index];
  *lowest = ranges[2 * index + 1];
  return 1;
}

// --- Creation ----------------------------------------------------------------------------------

int terTileFieldClass::AllocateRecords(int newWidth, int newDepth, float newTileSize) {
  Reset();
  tileSize = newTileSize;
  inverseTileSize = 1.0 / tileSize;
  width = static_cast<int16_t>(newWidth);
  depth = static_cast<int16_t>(newDepth);
  records = static_cast<terTileRecord*>(AllocateElements(width > 0 && depth > 0 ? width * depth : 0,
                                                         sizeof(terTileRecord)));
  if (!records) {
    LogError(u"Unable to allocate memory for tile field!  w = %d, h = %d", width, depth);
    return 0;
  }
  return 1;
}

int terTileFieldClass::CreateFromRecords(int newWidth, int newDepth, float newTileSize, const terTileRecord* source) {
  if (!source) {
    Reset();
    return 0;
  }
  if (!AllocateRecords(newWidth, newDepth, newTileSize)) return 0;
  std::memcpy(records, source, static_cast<size_t>(width * depth) * sizeof(terTileRecord));
  return 1;
}

int terTileFieldClass::GenerateRandomTiles(int newWidth, int newDepth, float newTileSize) {
  if (!AllocateRecords(newWidth, newDepth, newTileSize)) return 0;
  rndIRandomClass* random = utlRandom();
  const int count = width * depth;
  for (int k = 0; k < count; ++k) {
    terTileRecord& tile = records[k];
    tile.material = 0;
    tile.orientation = static_cast<uint16_t>(random ? random->RandomInteger(4) : 0);
    tile.detailMode = terDetailNoise;
    tile.edgeFlags = 0;
    tile.spare = 0;  // so that saved generated fields are reproducible
  }
  return depth;
}
