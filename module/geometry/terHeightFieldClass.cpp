/*
 * Holds a grid of 16-bit height samples, answers nearest-height, normal, frame and range queries
 * over it, and releases everything built on it. A fill runs TakeSize, which empties the field,
 * then AllocateSamples, the copy and FindSampleRange, in that order. Queries scale world
 * coordinates by inverseCellSize and truncate them to a column and row; unusable or outside
 * positions get a neutral answer, not an error. A null samples marks the field as empty, whatever
 * width and depth still say.
 */
#include "terHeightFieldClass.h"

#include <cstring>

#include "terVectorMath.h"
#include "terWideVectors.h"
#include "utlLog.h"
#include "utlModule.h"

// The engine's field is destroyed at module unload, after the host's free-all took back every
// block: without the memory service there is nothing left to free, and the image grids' objects
// must not be read.
terHeightFieldClass::~terHeightFieldClass() {
  if (utlMemory()) Reset();
}

double terHeightFieldClass::SampleNearest(double x, double y) const {
  if (!samples) return 0.0;
  // The cast below drops the fraction, so the bias moves the switch to the next sample to 0.6 of a
  // cell: 2.5 cells gives 2.9 and sample 2, 2.7 gives 3.1 and sample 3.
  const double gx = x * inverseCellSize + 0.4;
  const double gy = y * inverseCellSize + 0.4;
  // Written as a negated "less than" so that NaN fails too; it must come before the casts, which
  // are undefined for values an int cannot hold.
  if (!(std::fabs(gx) < terCellCoordinateLimit && std::fabs(gy) < terCellCoordinateLimit)) return 0.0;
  const int ix = static_cast<int>(gx);
  const int iy = static_cast<int>(gy);
  if (ix < 0 || ix >= width || iy < 0 || iy >= depth) return 0.0;
  return samples[iy * width + ix];
}

float terHeightFieldClass::NormalAtSample(int k, float* normal) const {
  // Turning away the first and last rows is also what keeps k - width and k + width inside the
  // block.
  if (!samples || k < width || k >= sampleCount - width) {
    terWriteUp(normal);
    return 0.0f;
  }
  const int column = k % width;
  const int left = column > 0 ? samples[k - 1] : samples[k];
  const int right = column < width - 1 ? samples[k + 1] : samples[k];
  // Central differences over two cells, scaled by 2 x cellSize to avoid a division. With cellSize
  // 2, left 10, right 14 and level rows this is (-4, 0, 4), about (-0.71, 0, 0.71) once
  // normalised.
  normal[0] = static_cast<float>(left - right);
  normal[1] = static_cast<float>(samples[k - width] - samples[k + width]);
  normal[2] = static_cast<float>(2.0 * cellSize);
  terNormalise(normal);
  return samples[k];
}

void terHeightFieldClass::NormalAt(double x, double y, float* normal) const {
  int ix, iy;
  double gx, gy;
  // An unusable point and a row outside the interior both end as -1, so one test covers them.
  const int k = CellOf(x, y, &ix, &iy, &gx, &gy) ? InteriorIndex(ix, iy) : -1;
  if (k < 0) {
    terWriteUp(normal);
    return;
  }
  NormalAtSample(k, normal);
}

void terHeightFieldClass::FrameAt(double x, double y, float* frame) const {
  int ix, iy;
  double gx, gy;
  const int k = CellOf(x, y, &ix, &iy, &gx, &gy) ? InteriorIndex(ix, iy) : -1;
  if (k < 0) {
    terWriteIdentity(frame);
    return;
  }
  const int column = k % width;
  const int left = column > 0 ? samples[k - 1] : samples[k];
  const int right = column < width - 1 ? samples[k + 1] : samples[k];
  const float c = static_cast<float>(cellSize);
  // The tangents along x and y over two cells. Their cross product points along (left - right,
  // below - above, 2 x cellSize), the direction NormalAtSample computes.
  float axisX[3] = {2.0f * c, 0.0f, static_cast<float>(right - left)};
  const float axisY[3] = {0.0f, 2.0f * c, static_cast<float>(samples[k + width] - samples[k - width])};
  terOrthonormalFrame(axisX, axisY, frame);
}

void terHeightFieldClass::HeightRange(double x0, double y0, double extent, float* highest, float* lowest) const {
  *highest = 0.0f;
  *lowest = 0.0f;
  const double g[3] = {x0 * inverseCellSize, y0 * inverseCellSize, extent * inverseCellSize};
  for (double value : g)
    if (!(std::fabs(value) < terCellCoordinateLimit)) return;
  const int64_t i0 = static_cast<int>(g[0]);
  const int64_t j0 = static_cast<int>(g[1]);
  const int64_t n = static_cast<int>(g[2]);
  // SampleRange writes nothing when the block misses the grid, or when a negative extent makes it
  // empty, so the zeros set above stand as the answer.
  SampleRange(i0, i0 + n, j0, j0 + n, highest, lowest);
}

int terHeightFieldClass::SampleRange(int64_t iFirst, int64_t iLast, int64_t jFirst, int64_t jLast, float* highest,
                                     float* lowest) const {
  if (!samples) return 0;
  // Only the part of the block that lies on the grid is visited.
  if (iFirst < 0) iFirst = 0;
  if (iLast > width - 1) iLast = width - 1;
  if (jFirst < 0) jFirst = 0;
  if (jLast > depth - 1) jLast = depth - 1;
  // Clamping leaves first beyond last when nothing overlaps: at width 100, columns 98 to 105
  // become 98 to 99, but 100 to 105 become 100 to 99 and are refused.
  if (iFirst > iLast || jFirst > jLast) return 0;
  int high = samples[jFirst * width + iFirst];
  int low = high;
  for (int64_t j = jFirst; j <= jLast; ++j) {
    const uint16_t* row = samples + j * width;
    for (int64_t i = iFirst; i <= iLast; ++i) {
      const int value = row[i];
      if (value > high) high = value;
      if (value < low) low = value;
    }
  }
  *highest = static_cast<float>(high);
  *lowest = static_cast<float>(low);
  return 1;
}

int terHeightFieldClass::BaseBound(double x, double y, float* highest, float* lowest) const {
  *highest = 0.0f;
  *lowest = 0.0f;
  const int w = width;
  const int d = depth;
  if (!samples || w <= 0 || d <= 0) return 0;
  const double gx = x * inverseCellSize;
  const double gy = y * inverseCellSize;
  // A NaN gx fails both comparisons and lands in column 0. Clamping at both ends keeps the key
  // monotone in x.
  const int column = gx >= w - 1 ? w - 1 : gx >= 0.0 ? static_cast<int>(gx) : 0;
  // The rows where the height is 0: before row 1, from the last row on (and no number).
  if (!(gy >= 1.0)) return column;
  if (gy >= d - 1) return (d - 1) * w + column;
  const int row = static_cast<int>(gy);
  const int next = column < w - 1 ? column + 1 : column;
  const uint16_t* lower = samples + row * w;
  const uint16_t* upper = lower + w;
  // Both triangles of the cell have their corners among these four, so the extremes bound the
  // interpolated height wherever the point lies in the cell. At the last column next equals column
  // and the values simply repeat.
  const int corners[4] = {lower[column], lower[next], upper[column], upper[next]};
  int high = corners[0], low = corners[0];
  for (int value : corners) {
    high = value > high ? value : high;
    low = value < low ? value : low;
  }
  *highest = static_cast<float>(high);
  *lowest = static_cast<float>(low);
  // For example, width 100 with gx = 7.3 and gy = 2.8 gives row 2, column 7 and key 207.
  return row * w + column;
}

void terHeightFieldClass::TakeSize(int newWidth, int newDepth, float newCellSize, float newDetailScale) {
  // Must come first: it leaves samples null, which AllocateSamples relies on to recognise a
  // failure.
  Reset();
  cellSize = newCellSize;
  inverseCellSize = 1.0 / cellSize;
  // The cut can change the sign: 40000 becomes -25536, which AllocateSamples then refuses.
  width = static_cast<int16_t>(newWidth);
  depth = static_cast<int16_t>(newDepth);
  detailScale = newDetailScale;
}

int terHeightFieldClass::AllocateSamples() {
  // Two positive 16-bit sizes give at most 32767 x 32767 samples, or 2147352578 bytes, which still
  // fits the unsigned size.
  if (width > 0 && depth > 0) samples = static_cast<uint16_t*>(MemAlloc(static_cast<unsigned int>(width * depth) * 2u));
  if (!samples) {
    LogError(u"Unable to allocate memory for height field (size %d x %d!)", width, depth);
    return 0;
  }
  sampleCount = width * depth;
  return 1;
}

int terHeightFieldClass::CreateFromSamples(int newWidth, int newDepth, float newCellSize, float newDetailScale,
                                           const uint16_t* source) {
  // This frees the current samples and all detail grids, so source must not point into this
  // field's own block, and BuildDetail has to run again afterwards.
  TakeSize(newWidth, newDepth, newCellSize, newDetailScale);
  if (!source || !AllocateSamples()) return 0;
  std::memcpy(samples, source, static_cast<size_t>(sampleCount) * 2u);
  FindSampleRange();
  return 1;
}

void terHeightFieldClass::FindSampleRange() {
  if (!samples || sampleCount <= 0) {
    maxHeight = -1.0f;
    minHeight = -1.0f;
    return;
  }
  TakeSampleRange(0, sampleCount);
}

namespace {

// The integer extremes of count samples (count > 0), the same values as a float comparison per
// sample, in lanes of a constant count, which the compiler turns into vector operations (enough
// of them that a lane is taken up again only after several other vectors).
[[gnu::always_inline]] inline void FindExtremes(const uint16_t* run, int count, uint16_t* highest, uint16_t* lowest) {
  constexpr int lanes = 64;
  uint16_t highs[lanes], lows[lanes];
  // Seeding each lane with a real sample means no artificial start value can survive, even when
  // the run is shorter than one block.
  for (int lane = 0; lane < lanes; ++lane) highs[lane] = lows[lane] = run[0];
  int k = 0;
  for (; k + lanes <= count; k += lanes)
    for (int lane = 0; lane < lanes; ++lane) {
      const uint16_t value = run[k + lane];
      highs[lane] = value > highs[lane] ? value : highs[lane];
      lows[lane] = value < lows[lane] ? value : lows[lane];
    }
  uint16_t high = highs[0], low = lows[0];
  for (int lane = 1; lane < lanes; ++lane) {
    high = highs[lane] > high ? highs[lane] : high;
    low = lows[lane] < low ? lows[lane] : low;
  }
  // The remainder that fills no whole block: of 130 samples, two blocks take 128 and this loop
  // takes 2.
  for (; k < count; ++k) {
    high = run[k] > high ? run[k] : high;
    low = run[k] < low ? run[k] : low;
  }
  *highest = high;
  *lowest = low;
}

#if TER_WIDE_VECTORS
// The same body compiled for AVX2. It stays out of line so that those instructions are reached
// only after terHasWideVectors has said yes.
[[gnu::noinline, gnu::target("avx2")]] void FindExtremesWide(const uint16_t* run, int count, uint16_t* highest,
                                                             uint16_t* lowest) {
  FindExtremes(run, count, highest, lowest);
}
#endif

}  // namespace

void terHeightFieldClass::TakeSampleRange(int first, int count) {
  if (count <= 0) return;
  uint16_t high, low;
#if TER_WIDE_VECTORS
  if (terHasWideVectors())
    FindExtremesWide(samples + first, count, &high, &low);
  else
#endif
    FindExtremes(samples + first, count, &high, &low);
  // The run at 0 must come first, because minHeight rests at -1, below every sample, and could
  // never be lowered from there. Runs of 5 to 90 and then 3 to 80 end as 3 and 90.
  if (first == 0 || high > maxHeight) maxHeight = high;
  if (first == 0 || low < minHeight) minHeight = low;
}

void terHeightFieldClass::Reset() {
  MemFree(samples);
  samples = nullptr;
  sampleCount = 0;
  maxHeight = -1.0f;
  minHeight = -1.0f;
  MemFree(patchBase);
  patchBase = nullptr;
  MemFree(patchWork);
  patchWork = nullptr;
  patchDetail = nullptr;  // pointed into a freed layer or patchWork
  noiseGrid.FreeLayers();
  for (int i = 0; i < imageGrids.Count(); ++i) {
    terDetailGridClass* grid = imageGrids.At(i);
    // The list holds only pointers, so each grid is deleted before the list itself is freed.
    utlDeleteObject(grid);
  }
  imageGrids.Free();
  currentGrid = nullptr;
  lastPatchGrid = nullptr;
  lastPatchLayer = -1;
  lastPatchFlags = 0;
}

int terHeightFieldClass::SampleOrZero(int x, int y) const {
  if (!samples || x < 0 || x >= width || y < 0 || y >= depth) return 0;
  return samples[y * width + x];
}

void terHeightFieldClass::SetSample(int x, int y, double value) {
  if (!samples || x < 0 || x >= width || y < 0 || y >= depth) return;
  // Truncated toward zero; only the low 16 bits are kept.
  const int64_t whole = std::fabs(value) < 9.0e18 ? static_cast<int64_t>(value) : 0;
  samples[y * width + x] = static_cast<uint16_t>(whole);
}
