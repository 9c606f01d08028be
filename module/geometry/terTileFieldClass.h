#pragma once
// The tile field: the grid of tile records (material, orientation, detail mode, edge flags) with
// the per-tile height ranges, the frame drawing's current tile and the weights that blend tile
// detail across tile edges.
//
// Tile (c, r) covers world x from c * tileSize to (c + 1) * tileSize and y likewise; it is stored
// at r * width + c. The tile field may cover other ground than the height field: a look-up by
// position holds the column and the row to the tiles, so that every point of the terrain has a
// tile (the nearest one) and never reads past the records. A look-up by index is checked, and an
// index without a tile has no record (no material, no water, detail mode 0) and an undecided
// range.
//
// The current tile (and the weights of EdgeWeights) is the frame drawing's scratch state: the
// queries look tiles up as values (SpotAt) and change nothing.
//
// Each tile's range bounds the detailed surface over it: the samples its points can read (one
// more on each side, to the end of the grid for the last column and row), 0 where the base height
// is 0 (the first and the last row band), and what its own detail and the noise it borrows can
// add or take away. Without ranges (before a build, after the records were replaced) every range
// is undecided, and so is stage 1.

#include <cmath>

#include "terRecords.h"
#include "terTileMaterialSource.h"

class terHeightFieldClass;

// Edge flag bits: a neighbour in each direction (low byte: without this tile's kind of detail;
// the same bits shifted left by 8: with noise detail).
enum terEdgeFlag : unsigned {
  terEdgeNextRow = 0x01,                    // (c, r + 1)
  terEdgePreviousRow = 0x02,                // (c, r - 1)
  terEdgeNextColumn = 0x04,                 // (c + 1, r)
  terEdgePreviousColumn = 0x08,             // (c - 1, r)
  terEdgeNextColumnNextRow = 0x10,          // (c + 1, r + 1)
  terEdgePreviousColumnNextRow = 0x20,      // (c - 1, r + 1)
  terEdgeNextColumnPreviousRow = 0x40,      // (c + 1, r - 1)
  terEdgePreviousColumnPreviousRow = 0x80,  // (c - 1, r - 1)
};

// Detail modes of a tile record.
enum terDetailMode : unsigned {
  terDetailNone = 0,
  terDetailNoise = 1,
  terDetailHeightMap = 2,  // before the build; after it, 2 + the index of the detail image
};

// A position in tile units as a column or row of count tiles: truncated toward zero, held to the
// tiles (a value that is not a number counts as 0).
template <class Real>
int terHeldTile(Real value, int count) {
  if (!(value >= 0)) return 0;
  if (value >= static_cast<Real>(count)) return count - 1;
  const int tile = static_cast<int>(value);
  return tile < count ? tile : count - 1;
}

// Widens a range by what a detail between low and high can add or take away: with weight 1
// everywhere (no edge flags) exactly that, else anything between none and all of it. The sums
// are made in the order the detailed height makes them.
inline void terAddDetailSpan(float low, float high, bool weighted, float* highest, float* lowest) {
  if (weighted) {
    low = low < 0.0f ? low : 0.0f;
    high = high > 0.0f ? high : 0.0f;
  }
  *highest += high;
  *lowest += low;
}

// A point looked up on the tiles: the storage index of its tile (-1 for none), the tile's column
// and row, and the point in tile units.
struct terTileSpot {
  int index;
  int column;
  int row;
  float x;
  float y;
};

class terTileFieldClass {
 public:
  terTileFieldClass() = default;
  terTileFieldClass(const terTileFieldClass&) = delete;
  terTileFieldClass& operator=(const terTileFieldClass&) = delete;
  ~terTileFieldClass();

  // Sets every tile's detail mode and edge flags and its height range over the height field and
  // its detail grids (built before, with the same L), the extremes of all ranges, and the
  // sampling step of the line-of-sight test, for L detail cells per tile side. 1 on success;
  // 0 (logged; records and ranges as they were) when a tile's material has no texture set or the
  // range block cannot be had.
  int Build(int levels, float detailScale, const terHeightFieldClass& heights,
            const terTileMaterialSourceClass& materials);
  // The ranges (and their extremes) of a ground without detail, where the detailed height is the
  // base height: the height field holds no detail grids. The records stay as they are. 1 on
  // success; 0 when there are no tiles or the height field holds detail, or (logged; ranges
  // undecided) when the block cannot be had.
  int BuildBaseRanges(const terHeightFieldClass& heights);
  // The sampling step of the line-of-sight test over cells of cellSize with L detail cells per
  // tile side (L below 1 counts as 1): half a detail cell of the height field.
  void SetSamplingStep(double cellSize, int levels);

  // The tile of a point as the detailed height takes it: in single precision, column and row
  // held to the tiles, with the point in tile units. Its index is -1 when there are no tiles or a
  // coordinate is not a finite number. Changes nothing, so that queries may ask from several
  // threads at once.
  terTileSpot SpotAt(double x, double y) const;
  // A spot's position inside its tile, 0 to 1 along x and y.
  static void LocalCoordinatesOf(const terTileSpot& spot, float* u, float* v);
  // SpotAt, made the current tile (for the frame drawing's tile patches). Returns its index.
  int TileIndexAt(double x, double y);
  // The current point's position inside the current tile, 0 to 1 along x and y.
  void LocalCoordinates(float* u, float* v) const;
  // The highest value of the range of the tile under the point; 0 when no tile lies there or
  // the ranges are not built. The current tile is not changed.
  float TileTopAt(double x, double y) const;
  // Sets weightU and weightV for the local position; nonzero when it lies in an edge band (the
  // outer 40 % of the tile along either axis).
  int EdgeWeights(float u, float v) { return EdgeWeightsOf(u, v, &weightU, &weightV); }
  // Factor (0 to 1) of the current tile's own detail at (u, v), from its flags and the weights
  // of the last EdgeWeights call for the same (u, v).
  float DetailWeight(float u, float v) const { return DetailWeightOf(CurrentFlags(), u, v, weightU, weightV); }
  // Factor (0 to 1) of noise detail borrowed from noise neighbours at (u, v).
  float NoiseWeight(float u, float v) const { return NoiseWeightOf(CurrentFlags(), u, v, weightU, weightV); }
  // The same for a tile's edge flags and the weights of EdgeWeights, which these write.
  static int EdgeWeightsOf(float u, float v, float* weightU, float* weightV);
  static float DetailWeightOf(unsigned flags, float u, float v, float weightU, float weightV);
  static float NoiseWeightOf(unsigned flags, float u, float v, float weightU, float weightV);

  // Replaces the records by a copy of the caller's (sizes truncated to 16 bits); the ranges are
  // released. 1 on success; 0 with no records when the sizes are not positive, records is null or
  // the block cannot be had.
  int CreateFromRecords(int newWidth, int newDepth, float newTileSize, const terTileRecord* source);
  // Replaces the records by tiles of material 0 with noise detail and a random orientation (RND
  // service); the ranges are released. Returns the number of rows, or 0 with no records when the
  // block cannot be had.
  int GenerateRandomTiles(int newWidth, int newDepth, float newTileSize);

  // Storage index of the tile under the point by truncation in double precision, column and row
  // held to the tiles; -1 when there are no tiles or a coordinate is not a finite number. The
  // current tile is not changed.
  int TileAt(double x, double y) const;
  // The tile by TileAt (exact) and the one TileIndexAt would give (rounded); they differ only
  // within single-precision rounding of a tile edge.
  void TilePairAt(double x, double y, int* exact, int* rounded) const;
  // The range that bounds the detailed surface at a point: that of its tile, joined with that of
  // the tile the detailed height reads there when the two differ. 0 when undecided.
  int RangeAround(double x, double y, float* highest, float* lowest) const;
  // A bound on how fast the detailed surface over the tile at index rises or falls along x (axis
  // 0) or y (axis 1) (height per world unit), away from its edges and the bands of 0; infinite
  // when there is none (no tile, no ranges).
  float SlopeAt(int index, int axis) const { return slopes && ValidIndex(index) ? slopes[2 * index + axis] : HUGE_VALF; }
  // The ranges of a pair of tiles joined (one range when both are the same). 0 when undecided.
  int RangeOfPair(int exact, int rounded, float* highest, float* lowest) const;
  // Widens a base range by what the detail of the tile at index (as it is now: its mode, flags
  // and the height field's grids) can add or take away.
  void AddTileDetail(int index, const terHeightFieldClass& heights, float* highest, float* lowest) const;
  // The record at a storage index, or null when the index names no tile.
  const terTileRecord* RecordAt(int index) const;
  terTileRecord* RecordAt(int index);
  // The range (highest, lowest) of a tile: 1, or 0 when it is undecided (no tile, no ranges).
  int RangeAt(int index, float* highest, float* lowest) const;
  // Edge flags of the current tile; 0 when the current index names no tile.
  unsigned CurrentFlags() const;

  // --- Line of sight, stages 1 and 2 (terTileFieldSegments.cpp) -------------------------------
  // Stage 1 against the extremes of the ranges: 0 when both ends lie at or above the highest,
  // 1 when an end lies below the lowest, else 2 with the segment cut down to the part below the
  // highest in clippedA, clippedB. Without ranges: 2 with the segment as it is.
  int ClipSegment(const double* a, const double* b, double* clippedA, double* clippedB) const;
  // The same without the test against the lowest.
  int ClipSegmentToTop(const double* a, const double* b, double* clippedA, double* clippedB) const;
  // Stage 2 against the tiles' ranges, walking the tile edges the segment crosses from b towards
  // a: 0 when the whole segment certainly lies on b's side of the ground, 1 when its ends
  // certainly lie on different sides, 2 when stage 3 must decide.
  int ClassifySegment(const double* a, const double* b) const;

  // Frees the records and the ranges.
  void Reset();
  // Frees the ranges (pointer null).
  void ReleaseRanges();

  int16_t width = 0;   // tiles per row
  int16_t depth = 0;   // rows of tiles
  double tileSize = 0.0;
  double inverseTileSize = 0.0;
  terTileRecord* records = nullptr;  // width * depth records; owned
  float* ranges = nullptr;           // per tile (highest, lowest); owned
  float* slopes = nullptr;           // per tile, the bounds of SlopeAt (x, y); owned, made with the ranges
  double samplingStep = 0.0;         // ground distance between the tested points of a line of sight
  int currentIndex = -1;             // storage index of the current tile; -1 for none
  int currentColumn = 0;
  int currentRow = 0;
  float currentX = 0.0f;             // the last looked-up point in tile units
  float currentY = 0.0f;
  float weightU = 0.0f;              // the weights of the last EdgeWeights call
  float weightV = 0.0f;
  float surfaceHighest = 0.0f;       // the extremes of all ranges (set with the ranges)
  float surfaceLowest = 0.0f;
  // The threads a build of the ranges spreads its rows over (the result is the same for any
  // number); 0: the machine's cores. Only the calling thread calls the services.
  int buildThreads = 0;

 private:
  bool ValidIndex(int index) const { return records && index >= 0 && index < width * depth; }
  // The flag bits that name the neighbours on the side of a local position along x and y and
  // across its corner; 0 for an axis whose band is the middle (the corner then too).
  struct terNeighbourBits {
    unsigned sideX, sideY, diagonal;
  };
  static terNeighbourBits NeighbourBits(float u, float v);
  int ColumnOf(double x) const;
  int RowOf(double y) const;
  // Class of an end point against the joined range of tiles: 0 above, 1 below, 2 undecided.
  int EndClass(double z, const int* tileIndices, int count) const;
  // 1 when the height z at the crossing of an edge lies on side k of tile (column, row)'s range.
  int OnSide(int column, int row, float z, int k) const;
  int AllocateRecords(int newWidth, int newDepth, float newTileSize);
};

// --- The look-ups and weights every detailed height takes --------------------------------------

inline terTileSpot terTileFieldClass::SpotAt(double x, double y) const {
  terTileSpot spot = {-1, 0, 0, static_cast<float>(x * inverseTileSize), static_cast<float>(y * inverseTileSize)};
  if (!records || width <= 0 || depth <= 0 || !std::isfinite(x) || !std::isfinite(y)) return spot;
  spot.column = terHeldTile(spot.x, width);
  spot.row = terHeldTile(spot.y, depth);
  spot.index = spot.row * width + spot.column;
  return spot;
}

inline void terTileFieldClass::LocalCoordinatesOf(const terTileSpot& spot, float* u, float* v) {
  *u = spot.x - static_cast<float>(spot.column);
  *v = spot.y - static_cast<float>(spot.row);
}

inline int terTileFieldClass::TileIndexAt(double x, double y) {
  const terTileSpot spot = SpotAt(x, y);
  currentX = spot.x;
  currentY = spot.y;
  currentColumn = spot.column;
  currentRow = spot.row;
  currentIndex = spot.index;
  return currentIndex;
}

inline void terTileFieldClass::LocalCoordinates(float* u, float* v) const {
  *u = currentX - static_cast<float>(currentColumn);
  *v = currentY - static_cast<float>(currentRow);
}

inline const terTileRecord* terTileFieldClass::RecordAt(int index) const {
  return ValidIndex(index) ? &records[index] : nullptr;
}

inline terTileRecord* terTileFieldClass::RecordAt(int index) { return ValidIndex(index) ? &records[index] : nullptr; }

inline unsigned terTileFieldClass::CurrentFlags() const {
  return ValidIndex(currentIndex) ? records[currentIndex].edgeFlags : 0;
}

inline int terTileFieldClass::EdgeWeightsOf(float u, float v, float* weightU, float* weightV) {
  u = u >= 0.0f ? (u <= 1.0f ? u : 1.0f) : 0.0f;
  v = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
  const bool lowU = u < 0.4f, highU = u > 0.6f, lowV = v < 0.4f, highV = v > 0.6f;
  *weightU = lowU ? 2.5f * u : highU ? 2.5f * (1.0f - u) : 1.0f;
  *weightV = lowV ? 2.5f * v : highV ? 2.5f * (1.0f - v) : 1.0f;
  return lowU || highU || lowV || highV;
}

// The bands are compared unclamped, as passed: low below 0.4, high above 0.6.
inline terTileFieldClass::terNeighbourBits terTileFieldClass::NeighbourBits(float u, float v) {
  const bool lowU = u < 0.4f, highU = u > 0.6f, lowV = v < 0.4f, highV = v > 0.6f;
  terNeighbourBits bits;
  bits.sideX = lowU ? terEdgePreviousColumn : highU ? terEdgeNextColumn : 0u;
  bits.sideY = lowV ? terEdgePreviousRow : highV ? terEdgeNextRow : 0u;
  const unsigned corner = lowU ? (lowV ? terEdgePreviousColumnPreviousRow : terEdgePreviousColumnNextRow)
                               : (lowV ? terEdgeNextColumnPreviousRow : terEdgeNextColumnNextRow);
  bits.diagonal = bits.sideX && bits.sideY ? corner : 0u;
  return bits;
}

// Along an edge the side's weight when that neighbour lacks this tile's detail; in a corner the
// smaller of both sides' weights, one side's, or for the diagonal neighbour alone the larger.
// (The middle of an axis names no neighbour, so the same choice covers every region.)
inline float terTileFieldClass::DetailWeightOf(unsigned flags, float u, float v, float wu, float wv) {
  const unsigned f = flags & 0xFFu;
  const terNeighbourBits bits = NeighbourBits(u, v);
  const bool x = f & bits.sideX, y = f & bits.sideY, d = f & bits.diagonal;
  const float both = wu < wv ? wu : wv;
  const float either = wu > wv ? wu : wv;
  return x && y ? both : x ? wu : y ? wv : d ? either : 1.0f;
}

// 1 - w, with w from the noise neighbours (high byte) as the own weight is from the low byte,
// widened where a side or the diagonal without noise fades this tile's detail as well.
inline float terTileFieldClass::NoiseWeightOf(unsigned flags, float u, float v, float wu, float wv) {
  const unsigned h = (flags >> 8) & 0xFFu, f = flags & 0xFFu;
  const terNeighbourBits bits = NeighbourBits(u, v);
  const bool hx = h & bits.sideX, hy = h & bits.sideY, hd = h & bits.diagonal;
  const bool fx = f & bits.sideX, fy = f & bits.sideY, fd = f & bits.diagonal;
  const bool diagonalFades = !hd && fd;
  const float both = wu < wv ? wu : wv;
  const float fadedBoth = (1.0f - wu) < (1.0f - wv) ? 1.0f - wu : 1.0f - wv;
  const float cornerBoth = diagonalFades && fadedBoth > both ? fadedBoth : both;
  const float sideU = (fy || diagonalFades) && 1.0f - wv > wu ? 1.0f - wv : wu;
  const float sideV = (fx || diagonalFades) && 1.0f - wu > wv ? 1.0f - wu : wv;
  const float diagonal = !fx && !fy ? (wu > wv ? wu : wv) : 1.0f;
  const float w = hx && hy ? cornerBoth : hx ? sideU : hy ? sideV : hd ? diagonal : 1.0f;
  return 1.0f - w;
}
