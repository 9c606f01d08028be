#pragma once
// The height structure: a regular grid of unsigned 16-bit height samples at a fixed spacing, the
// queries over it, the generator that computes it, and the detail data derived from it.
//
// Sample (i, j) stands at world (i * cellSize, j * cellSize) and is stored at j * width + i; a
// sample value is a height in world units. The interpolation and normal queries answer only in
// the valid interior, every row but the first and the last; outside it they give 0, the up
// vector or the identity frame. Neighbours are always taken from the sample's own row: at the
// first and the last column the missing neighbour is the sample itself.

#include <cmath>
#include <cstdint>

#include "terDetailGridClass.h"
#include "utlPointerArrayClass.h"

class terNoiseClass;
class terDetailImageSourceClass;
class terTileFieldClass;
class terTileMaterialSourceClass;

class terHeightFieldClass {
 public:
  terHeightFieldClass() = default;
  terHeightFieldClass(const terHeightFieldClass&) = delete;
  terHeightFieldClass& operator=(const terHeightFieldClass&) = delete;
  ~terHeightFieldClass();

  // Interpolated height at a world point; 0 outside the valid interior.
  float HeightAt(double x, double y) const;
  // Interpolated height inside cell (ix, iy) at the fractions (fx, fy). Each cell is split into
  // two triangles along its diagonal from corner (ix + 1, iy) to corner (ix, iy + 1).
  float HeightInCell(int ix, int iy, float fx, float fy) const;
  // The stored sample nearest the point (the rounding bias is 0.4); 0 outside the grid.
  double SampleNearest(double x, double y) const;
  // The unit normal at storage index k (up outside the valid interior); returns the sample there,
  // 0 outside.
  float NormalAtSample(int k, float* normal) const;
  // The normal of the sample at the corner of the cell the point falls in.
  void NormalAt(double x, double y, float* normal) const;
  // An orthonormal frame (rows X, Y, Z; Z is the normal) at the same sample.
  void FrameAt(double x, double y, float* frame) const;
  // The extremes of the (n + 1) x (n + 1) samples from the one at (x0, y0), n = extent / cellSize;
  // samples outside the grid are skipped; both 0 when none lies inside.
  void HeightRange(double x0, double y0, double extent, float* highest, float* lowest) const;
  // The extremes of the samples in columns iFirst to iLast and rows jFirst to jLast (inclusive)
  // that lie on the grid. 1 with both written; 0 (nothing written) when none does.
  int SampleRange(int64_t iFirst, int64_t iLast, int64_t jFirst, int64_t jLast, float* highest, float* lowest) const;
  // The extremes of the samples HeightAt reads at (x, y) (0 and 0 where it answers 0), and a key
  // for them: the cell's storage index (row 0 and the last row for the two bands of 0).
  // Monotone in x and in y, so that two points of one key have every point between them share it.
  int BaseBound(double x, double y, float* highest, float* lowest) const;
  // Where y lies across the rows: 0 in the band of 0 before row 1, 2 in the band from the last
  // row on, 1 between them (where the base height follows the samples).
  int BandOf(double y) const {
    const double gy = y * inverseCellSize;
    return !(gy >= 1.0) ? 0 : gy >= depth - 1 ? 2 : 1;
  }

  // --- Detail (terHeightFieldDetail.cpp) ---------------------------------------------------
  // Builds the tile patch blocks, the noise grid and one grid per height-map image (each filled
  // from the first texture set, lowest index, that names the image) for tiles of tileSize divided
  // into L detail cells (L below 1 counts as 1). 1 when every block was had; 0 (logged) when some
  // could not be: the missing grids are empty and the queries answer there as without detail.
  int BuildDetail(int levels, float tileSize, const terNoiseClass& noise, const terTileMaterialSourceClass& materials,
                  const terDetailImageSourceClass& images);
  // 1 when some detail grid holds values, so that the detailed height can differ from the base.
  int HoldsDetail() const;
  // The grid of a tile's detail mode (1 noise, n >= 2 height-map image n - 2); null for mode 0,
  // an image without a grid, or a grid that holds no values.
  const terDetailGridClass* GridForMode(unsigned mode) const;
  // Selects the grid of a tile's detail mode and, for height-map detail, its orientation
  // (above 3 reads as 0; noise detail is never turned).
  void SelectDetailGrid(unsigned mode, unsigned orientation);
  // The layer that the selection for a tile's detail mode and orientation reads, without
  // selecting it; terNoDetail when there is none.
  terDetailLayer DetailLayer(unsigned mode, unsigned orientation) const;
  // The selected grid's detail at tile-local (u, v), interpolated or at the nearest detail
  // sample (rounding bias 0.4); 0 when no grid is selected.
  float DetailAt(float u, float v);
  float DetailNearest(float u, float v);
  // The same on the noise grid.
  float NoiseAt(float u, float v);
  float NoiseNearest(float u, float v);

  // Fills the tile patch's base heights for the tile whose world origin is (x0, y0): one per
  // detail sample, with one more beyond each edge.
  void FillTilePatch(double x0, double y0);
  // Sets the patch's detail values for the selected grid and the tile's edge flags: the grid's
  // layer itself without flags, else a copy blended by the tile field's weights for its current
  // tile (the caller makes the tile current) with noise borrowed from noise neighbours. Reuses
  // the last patch when grid, orientation and flags are the same.
  void BuildDetailPatch(terTileFieldClass& tiles, uint32_t flags);
  // The base height at the patch sample nearest tile-local (u, v) (bias 0.4); writes its normal.
  float PatchVertex(float u, float v, float* normal) const;
  // The same with the positive part of the patch's detail added.
  float PatchVertexWithDetail(float u, float v, float* normal) const;

  // Replaces the samples by a copy of the caller's width x depth samples (sizes truncated to
  // 16 bits). 1 on success; 0 with no samples when the sizes are not positive, samples is null
  // or the block cannot be had.
  int CreateFromSamples(int newWidth, int newDepth, float newCellSize, float newDetailScale, const uint16_t* source);
  // Replaces the samples by fractal value noise from the table (the height scale becomes the
  // detail scale). 1 on success; 0 with no samples when the block cannot be had.
  int GenerateFractal(const terNoiseClass& noise, int newWidth, int newDepth, float newCellSize, float heightScale,
                      float frequency);
  // Smooths generated heights: lone peaks and pits are flattened and midpoints kept near the
  // smooth curve through their neighbours, on a lattice of 4 samples and then between.
  void Refine();
  // Removes a lone peak or pit at (x, y) against the samples s away.
  void Smooth(int x, int y, int s);
  // Refines the midpoints of the run of s samples from (x, y) along the row, then its halves.
  void RefineX(int x, int y, int s);
  // The same along the column.
  void RefineY(int x, int y, int s);
  // m held within a band around the Catmull-Rom curve through a, b, c, d at its middle.
  float Midpoint(float a, float b, float c, float d, float m, int s) const;

  // Sets maxHeight and minHeight from the samples (-1 for both when there are none).
  void FindSampleRange();
  // The same over a run of count samples from first, one run after the other (first 0 starts
  // over), so that a reader can take each run while it is still in the cache.
  void TakeSampleRange(int first, int count);
  // Frees the samples and every block derived from them.
  void Reset();

  int HoldsSamples() const { return samples != nullptr; }
  // Sample (x, y), or 0 outside the grid.
  int SampleOrZero(int x, int y) const;

  int16_t width = 0;   // samples per row
  int16_t depth = 0;   // number of rows
  double cellSize = 0.0;
  double inverseCellSize = 0.0;
  float detailScale = 0.0f;       // amplitude of the noise detail; 0 when not set
  float detailFrequency = 0.0f;   // frequency of the noise detail
  float maxHeight = -1.0f;        // highest sample; -1 when there is none
  float minHeight = -1.0f;        // lowest sample; -1 when there is none
  int sampleCount = 0;            // width * depth of the samples held; 0 when none
  uint16_t* samples = nullptr;    // owned; null when empty

  // Detail data (built at terrain load).
  int currentLayer = 0;                            // orientation of the last grid selection
  terDetailGridClass* currentGrid = nullptr;       // grid of the last selection; null for none
  terDetailGridClass noiseGrid;                    // the noise detail
  utlPointerArrayClass<terDetailGridClass> imageGrids;  // one per detail image; owned (utlNewObject)
  uint32_t lastPatchFlags = 0;                     // edge flags of the last tile patch built
  int lastPatchLayer = -1;                         // its orientation; -1 when none
  terDetailGridClass* lastPatchGrid = nullptr;     // its grid
  int patchStride = 0;                             // samples per row of the tile patch: L + 3
  float* patchBase = nullptr;                      // patchStride^2 base heights; owned
  float* patchDetail = nullptr;                    // the detail values in use; not owned
  float* patchWork = nullptr;                      // patchStride^2 working detail values; owned
  float detailCellSize = 0.0f;                     // tile size / L
  float inverseTileSize = 0.0f;                    // 1 / tile size
  float levels = 0.0f;                             // L

 private:
  // Empties the field and takes the new size (cut to 16 bits), spacing and detail scale.
  void TakeSize(int newWidth, int newDepth, float newCellSize, float newDetailScale);
  // Allocates the samples of the size taken; 0 after logging the allocation message when the
  // size is empty or the block cannot be had.
  int AllocateSamples();
  // Column and row of the cell a point falls in, the column clamped to the grid; false when the
  // point is not a usable number.
  bool CellOf(double x, double y, int* ix, int* iy, double* gx, double* gy) const;
  // Storage index of (ix, iy) when its row lies in the valid interior, else -1.
  int InteriorIndex(int ix, int iy) const;
  void SetSample(int x, int y, double value);
  // Storage index in the tile patch of the detail sample nearest tile-local (u, v), held to the
  // tile's samples so that its four neighbours lie in the patch.
  int PatchElement(float u, float v) const;
  // The two-triangle interpolation in a cell of the valid interior; step is 1, or 0 at the last
  // column (whose neighbours along x are its own samples).
  static float Interpolate(const uint16_t* samples, int width, int ix, int iy, float fx, float fy, int step);
};

// Beyond this many cells from the origin a coordinate is taken as unusable (it would overflow
// the integer cell index).
constexpr double terCellCoordinateLimit = 1.0e9;

inline bool terHeightFieldClass::CellOf(double x, double y, int* ix, int* iy, double* gx, double* gy) const {
  *gx = x * inverseCellSize;
  *gy = y * inverseCellSize;
  if (!(std::fabs(*gx) < terCellCoordinateLimit && std::fabs(*gy) < terCellCoordinateLimit)) return false;
  *ix = static_cast<int>(*gx);
  *iy = static_cast<int>(*gy);
  return true;
}

inline int terHeightFieldClass::InteriorIndex(int ix, int iy) const {
  if (!samples || iy < 1 || iy >= depth - 1) return -1;
  if (ix < 0) ix = 0;
  if (ix > width - 1) ix = width - 1;
  return iy * width + ix;
}

inline float terHeightFieldClass::HeightAt(double x, double y) const {
  // The members are read before any test, so that a loop of queries reads them once.
  const uint16_t* const block = samples;
  const int w = width;
  const int d = depth;
  const double gx = x * inverseCellSize;
  const double gy = y * inverseCellSize;
  // Rows 1 to depth - 2 only; this also turns away NaN and rows too far out for a cell index.
  if (!block || !(gy >= 1.0 && gy < d - 1)) return 0.0f;
  const int iy = static_cast<int>(gy);
  const float fy = static_cast<float>(gy - iy);
  // Beyond the last column its samples alone (no step along x); before the first, the first
  // column's edge. One interpolation for all three keeps the query small enough to inline.
  int ix = 0, step = w > 1 ? 1 : 0;
  float fx = 0.0f;
  if (gx >= w - 1) {
    ix = w - 1;
    step = 0;
  } else if (gx >= 0.0) {
    ix = static_cast<int>(gx);
    fx = static_cast<float>(gx - ix);
    step = 1;
  } else if (gx != gx) {
    return 0.0f;
  }
  return Interpolate(block, w, ix, iy, fx, fy, step);
}

inline float terHeightFieldClass::HeightInCell(int ix, int iy, float fx, float fy) const {
  if (!samples || iy < 1 || iy >= depth - 1) return 0.0f;
  if (ix < 0) {
    ix = 0;
    fx = 0.0f;
  }
  if (ix >= width - 1) return Interpolate(samples, width, width - 1, iy, fx, fy, 0);
  return Interpolate(samples, width, ix, iy, fx, fy, 1);
}

inline float terHeightFieldClass::Interpolate(const uint16_t* samples, int width, int ix, int iy, float fx, float fy,
                                              int step) {
  const uint16_t* corner = samples + iy * width + ix;
  const int h00 = corner[0];
  const int h10 = corner[step];
  const int h01 = corner[width];
  const int h11 = corner[width + step];
  // The upper triangle is the lower one seen from the opposite corner: the same formula with
  // the corners and fractions swapped (negating both factors of a product is exact). Choosing
  // values instead of formulas keeps an unpredictable branch out of the query.
  const bool upper = step != 0 && !(fx < 1.0f - fy);
  const int base = upper ? h11 : h00;
  const int alongX = upper ? h01 : h10;
  const int alongY = upper ? h10 : h01;
  const float a = upper ? 1.0f - fx : fx;
  const float b = upper ? 1.0f - fy : fy;
  return static_cast<float>(base) - (static_cast<float>(base - alongX) * a + static_cast<float>(base - alongY) * b);
}

inline void terHeightFieldClass::SelectDetailGrid(unsigned mode, unsigned orientation) {
  currentGrid = nullptr;
  if (mode == 1) {
    currentLayer = 0;
    if (noiseGrid.HoldsValues()) currentGrid = &noiseGrid;
  } else if (mode >= 2 && mode - 2 < static_cast<unsigned>(imageGrids.Count())) {
    terDetailGridClass* grid = imageGrids.Select(static_cast<int>(mode - 2));
    currentLayer = orientation > 3 ? 0 : static_cast<int>(orientation);
    if (grid && grid->HoldsValues()) currentGrid = grid;
  }
}

inline terDetailLayer terHeightFieldClass::DetailLayer(unsigned mode, unsigned orientation) const {
  // Noise or image by selecting values, not by a branch: tiles of both kinds lie side by side.
  const unsigned image = mode - 2;  // beyond every image for modes 0 and 1
  const bool isImage = image < static_cast<unsigned>(imageGrids.Count());
  const terDetailGridClass* imageGrid = imageGrids.Count() > 0 ? imageGrids.elements[isImage ? image : 0] : nullptr;
  const terDetailGridClass* grid = isImage ? imageGrid : mode == 1 ? &noiseGrid : nullptr;
  if (!grid) return terNoDetail;
  return grid->LayerToRead(isImage ? orientation : 0);
}

inline float terHeightFieldClass::DetailAt(float u, float v) {
  return currentGrid ? currentGrid->SampleInterpolated(u, v, static_cast<unsigned>(currentLayer)) : 0.0f;
}

inline float terHeightFieldClass::NoiseAt(float u, float v) { return noiseGrid.SampleInterpolated(u, v, 0); }
