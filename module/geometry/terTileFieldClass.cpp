#include "terTileFieldClass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "terHeightFieldClass.h"
#include "terWideVectors.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPlatform.h"

namespace {

// The block of count records or pairs of element bytes each, or null when it cannot be had.
void* AllocateElements(int count, unsigned elementSize) {
  const uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (count <= 0 || bytes > UINT32_MAX) return nullptr;
  return MemAlloc(static_cast<unsigned int>(bytes));
}

// Far beyond any grid: the end of a span of samples that runs to the grid's edge.
constexpr int64_t beyondGrid = int64_t(1) << 40;

// The samples along one axis that the points of tile `index` (of count) can read: from one
// before the cell its first point falls in to one after the far sample of the cell its last point
// falls in, and to the end of the grid for the first and the last tile (which also take the points
// beyond the tiles). Each end comes from its own product, rounded outwards to a whole sample, so
// that rounding (which can leave a product just short of the sample edge it stands on) loses
// nothing; the extra sample on each side takes the rounding of the points' own coordinates.
void SampleSpan(int index, int count, double tileSize, double inverseCellSize, int64_t* first, int64_t* last) {
  const double start = index * tileSize * inverseCellSize;
  const double end = (index + 1) * tileSize * inverseCellSize;
  if (!(std::fabs(start) < 1.0e9 && std::fabs(end) < 1.0e9)) {
    *first = -beyondGrid;
    *last = beyondGrid;
    return;
  }
  *first = index == 0 ? -beyondGrid : static_cast<int64_t>(std::floor(start)) - 1;
  *last = index == count - 1 ? beyondGrid : static_cast<int64_t>(std::ceil(end)) + 1;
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

namespace {
// The most threads a build spreads over, and the fewest rows of tiles each takes.
constexpr int terLargestBuildThreads = 16;
constexpr int terRowsPerThread = 8;
}  // namespace
//
// The build goes over the tiles row by row. The samples under a row of tiles are folded once per
// sample column (the column's extremes and steepest steps across the rows those tiles read), so
// that each tile's come from the few columns of its own span.

namespace {

// What the build reads of a tile's material: the index of its height-map image, -1 for none, or
// noTextureSet when it names no texture set. The first materials are asked of the source once,
// any beyond them at each look-up.
class terMaterialImages {
 public:
  static constexpr int noTextureSet = -2;

  explicit terMaterialImages(const terTileMaterialSourceClass& source) : source_(source) {
    const int count = source.MaterialCount();
    held_ = count < 0 ? 0 : count < heldCount ? count : heldCount;
    for (int k = 0; k < held_; ++k) images_[k] = static_cast<int16_t>(Ask(k));
  }
  int ImageOf(int index) const { return index >= 0 && index < held_ ? images_[index] : Ask(index); }
  // The number of materials held.
  int Held() const { return held_; }

 private:
  static constexpr int heldCount = 256;

  int Ask(int index) const {
    terTileMaterial material;
    return source_.Material(index, &material) ? terHeightMapImage(material) : noTextureSet;
  }

  const terTileMaterialSourceClass& source_;
  int held_ = 0;
  int16_t images_[heldCount];
};

// A run of samples along one axis, held to the grid; empty when first > last.
struct terSampleSpan {
  int first;
  int last;
  bool Empty() const { return first > last; }
};

// The span of SampleSpan held to a grid of count samples.
terSampleSpan HeldSampleSpan(int index, int tiles, double tileSize, double inverseCellSize, int count) {
  int64_t first, last;
  SampleSpan(index, tiles, tileSize, inverseCellSize, &first, &last);
  first = first < 0 ? 0 : first > count ? count : first;
  last = last < -1 ? -1 : last > count - 1 ? count - 1 : last;
  return {static_cast<int>(first), static_cast<int>(last)};
}

// The extremes and the steepest steps (along a row and along a column) of the samples a tile's
// points read; any is 0 when none of them lies on the grid. zeroBand: they reach into the first
// or the last row.
struct terSampleBounds {
  int any;
  int highest;
  int lowest;
  int stepX;
  int stepY;
  bool zeroBand;
};

uint16_t Larger(uint16_t a, uint16_t b) { return a > b ? a : b; }
uint16_t Smaller(uint16_t a, uint16_t b) { return a < b ? a : b; }
uint16_t Difference(uint16_t a, uint16_t b) { return static_cast<uint16_t>(Larger(a, b) - Smaller(a, b)); }

// Calls step(i) for i from first to last: in runs of a constant count, which the compiler turns
// into whole vector operations, then one by one.
template <class Step>
[[gnu::always_inline]] inline void ForEachColumn(int first, int last, Step step) {
  constexpr int lanes = 16;
  int i = first;
  for (; i + lanes - 1 <= last; i += lanes)
    for (int lane = 0; lane < lanes; ++lane) step(i + lane);
  for (; i <= last; ++i) step(i);
}

// Per sample column, over the rows under one row of tiles: the extremes, the steepest step to
// the next column and the steepest step between neighbouring rows.
class terColumnFolds {
 public:
  // Two sets of folds: a widening reads one and writes the other.
  static uint64_t Bytes(int columns) { return 2u * 4u * static_cast<uint64_t>(columns) * sizeof(uint16_t); }
  // Lays the folds for columns samples out in block (of Bytes(columns)).
  terColumnFolds(void* block, int columns) {
    uint16_t* next = static_cast<uint16_t*>(block);
    for (Set& set : sets_) {
      set.highest = next;
      set.lowest = next + columns;
      set.acrossStep = next + 2 * columns;
      set.alongStep = next + 3 * columns;
      next += 4 * columns;
    }
  }

  // Folds the rows of span over the columns from first to last of the heights.
  void Fold(const terHeightFieldClass& heights, terSampleSpan rows, int first, int last) {
    const Set& set = sets_[current_];
    const uint16_t* row = heights.samples + static_cast<int64_t>(rows.first) * heights.width;
    Start(row, first, last, set.highest, set.lowest, set.acrossStep, set.alongStep);
    for (int j = rows.first + 1; j <= rows.last; ++j) {
      row += heights.width;
      Add(row, row - heights.width, first, last, set.highest, set.lowest, set.acrossStep, set.alongStep);
    }
  }

  // Turns each column's folds into those of the run of `run` columns (a power of two) that
  // starts there, over the folded columns from first to last: runs of twice the length, each from
  // two runs of the length before. Runs that would end beyond last are left out; no span reads them.
  void Widen(int run, int first, int last) {
    for (int half = 1; half < run; half *= 2) {
      const Set& from = sets_[current_];
      const Set& to = sets_[1 - current_];
      const int lastRun = last - 2 * half + 1;
      const auto larger = [](uint16_t a, uint16_t b) { return Larger(a, b); };
      const auto smaller = [](uint16_t a, uint16_t b) { return Smaller(a, b); };
      WidenOnce(half, first, lastRun, from.highest, to.highest, larger);
      WidenOnce(half, first, lastRun, from.lowest, to.lowest, smaller);
      WidenOnce(half, first, lastRun, from.alongStep, to.alongStep, larger);
      // The steps run over the columns before the last.
      WidenOnce(half, first, lastRun - 1, from.acrossStep, to.acrossStep, larger);
      current_ = 1 - current_;
    }
  }

  // The bounds of the folded columns of span (not empty, inside the folded columns), from folds
  // widened to runs of `run` columns (1: not widened), run at most the span's length less one
  // when run > 1: its first run, further runs one after the other and the run that ends at its
  // end, which may overlap the one before (the extremes and steps lose nothing by overlap).
  terSampleBounds Over(terSampleSpan columns, int run) const {
    const Set& set = sets_[current_];
    const int lastRun = columns.last - run + 1;
    uint16_t high = set.highest[lastRun], low = set.lowest[lastRun], stepY = set.alongStep[lastRun];
    for (int i = columns.first; i < lastRun; i += run) {
      high = Larger(high, set.highest[i]);
      low = Smaller(low, set.lowest[i]);
      stepY = Larger(stepY, set.alongStep[i]);
    }
    // The steps to the next column, over the columns before the last.
    uint16_t stepX = 0;
    if (run == 1) {
      for (int i = columns.first; i < columns.last; ++i) stepX = Larger(stepX, set.acrossStep[i]);
    } else {
      stepX = set.acrossStep[lastRun - 1];
      for (int i = columns.first; i < lastRun - 1; i += run) stepX = Larger(stepX, set.acrossStep[i]);
    }
    return {1, high, low, stepX, stepY, false};
  }

 private:
  struct Set {
    uint16_t* highest;
    uint16_t* lowest;
    uint16_t* acrossStep;
    uint16_t* alongStep;
  };

  // Kept out of line, so that the compiler keeps the promise that the blocks do not overlap.
  [[gnu::noinline]] static void Start(const uint16_t* __restrict row, int first, int last, uint16_t* __restrict highest,
                                      uint16_t* __restrict lowest, uint16_t* __restrict acrossStep,
                                      uint16_t* __restrict alongStep) {
    ForEachColumn(first, last, [&](int i) {
      highest[i] = row[i];
      lowest[i] = row[i];
      alongStep[i] = 0;
    });
    ForEachColumn(first, last - 1, [&](int i) { acrossStep[i] = Difference(row[i + 1], row[i]); });
  }

  // One row more: the body of Add and of AddWide.
  [[gnu::always_inline]] static inline void AddRow(const uint16_t* __restrict row, const uint16_t* __restrict previous,
                                                   int first, int last, uint16_t* __restrict highest,
                                                   uint16_t* __restrict lowest, uint16_t* __restrict acrossStep,
                                                   uint16_t* __restrict alongStep) {
    auto add = [&](int i) {
      highest[i] = Larger(highest[i], row[i]);
      lowest[i] = Smaller(lowest[i], row[i]);
      alongStep[i] = Larger(alongStep[i], Difference(row[i], previous[i]));
    };
    // The last column has no step to a next one.
    ForEachColumn(first, last - 1, [&](int i) {
      add(i);
      acrossStep[i] = Larger(acrossStep[i], Difference(row[i + 1], row[i]));
    });
    add(last);
  }

  [[gnu::noinline]] static void Add(const uint16_t* __restrict row, const uint16_t* __restrict previous, int first,
                                    int last, uint16_t* __restrict highest, uint16_t* __restrict lowest,
                                    uint16_t* __restrict acrossStep, uint16_t* __restrict alongStep) {
#if TER_WIDE_VECTORS
    if (terHasWideVectors()) return AddWide(row, previous, first, last, highest, lowest, acrossStep, alongStep);
#endif
    AddRow(row, previous, first, last, highest, lowest, acrossStep, alongStep);
  }

#if TER_WIDE_VECTORS
  // The same in wide vectors: the folds are the bulk of the build.
  [[gnu::noinline, gnu::target("avx2")]] static void AddWide(const uint16_t* __restrict row,
                                                             const uint16_t* __restrict previous, int first, int last,
                                                             uint16_t* __restrict highest, uint16_t* __restrict lowest,
                                                             uint16_t* __restrict acrossStep,
                                                             uint16_t* __restrict alongStep) {
    AddRow(row, previous, first, last, highest, lowest, acrossStep, alongStep);
  }
#endif

  // Runs of twice half columns of one fold from runs of half, up to the run that starts at last:
  // the body of WidenOnce and of WidenOnceWide.
  template <class Join>
  [[gnu::always_inline]] static inline void WidenRuns(int half, int first, int last, const uint16_t* __restrict from,
                                                      uint16_t* __restrict to, Join join) {
    ForEachColumn(first, last, [&](int i) { to[i] = join(from[i], from[i + half]); });
  }

  template <class Join>
  [[gnu::noinline]] static void WidenOnce(int half, int first, int last, const uint16_t* __restrict from,
                                          uint16_t* __restrict to, Join join) {
#if TER_WIDE_VECTORS
    if (terHasWideVectors()) return WidenOnceWide(half, first, last, from, to, join);
#endif
    WidenRuns(half, first, last, from, to, join);
  }

#if TER_WIDE_VECTORS
  template <class Join>
  [[gnu::noinline, gnu::target("avx2")]] static void WidenOnceWide(int half, int first, int last,
                                                                   const uint16_t* __restrict from,
                                                                   uint16_t* __restrict to, Join join) {
    WidenRuns(half, first, last, from, to, join);
  }
#endif

  Set sets_[2];
  int current_ = 0;
};

// The flag bits a tile of mode has for a neighbour of mode other in the direction of bit.
unsigned NeighbourFlags(unsigned mode, unsigned other, unsigned bit) {
  if (mode == terDetailNoise) return other == terDetailNone ? bit : 0u;
  if (mode != terDetailHeightMap) return 0u;
  return (other != terDetailHeightMap ? bit : 0u) | (other == terDetailNoise ? bit << 8 : 0u);
}

// What a tile's detail adds to its range and its slope bound. An empty term is -0, which leaves
// every sum as it is, so that each tile makes the same sums whatever its detail.
struct terDetailTerms {
  float high = -0.0f;
  float low = -0.0f;
  double riseX = -0.0;
  double riseY = -0.0;
};

// The terms of a grid (none when null), with full weight or faded: then anything between none
// and all of its span, and its size times the fading's slope on top of its own slope along each
// axis.
terDetailTerms TermsOf(const terDetailGridClass* grid, bool faded, double fading) {
  terDetailTerms terms;
  if (!grid) return terms;
  terAddDetailSpan(grid->lowestValue, grid->highestValue, faded, &terms.high, &terms.low);
  const double size = std::fmax(std::fabs(grid->lowestValue), std::fabs(grid->highestValue));
  terms.riseX = grid->steepestSlopeX + (faded ? size * fading : 0.0);
  terms.riseY = grid->steepestSlopeY + (faded ? size * fading : 0.0);
  return terms;
}

// The terms of each tile's own detail by its material, mode (0 to 2, as the build's
// normalisation leaves them) and weight, made once for the first materials (any beyond them at
// each look-up), and those of the noise a tile borrows. fading: the fading's slope (2.5 a tile).
class terDetailTable {
 public:
  terDetailTable(const terHeightFieldClass& heights, const terMaterialImages& images, double fading)
      : heights_(heights), images_(images), noise_(heights.GridForMode(terDetailNoise)), fading_(fading) {
    borrowed_[1] = TermsOf(noise_, true, fading);
    held_ = images.Held() < heldMaterials ? images.Held() : heldMaterials;
    for (int material = 0; material < held_; ++material)
      for (unsigned mode = 0; mode < modes; ++mode)
        for (int weighted = 0; weighted < 2; ++weighted)
          own_[material][mode][weighted] = Make(material, mode, weighted);
  }

  // mode: the tile's, normalised (0 to 2) when the material is one of the first; spare holds
  // the terms of any other material.
  const terDetailTerms& Own(const terTileRecord& tile, unsigned mode, terDetailTerms& spare) const {
    const int weighted = tile.edgeFlags != 0;
    if (tile.material < held_) return own_[tile.material][mode][weighted];
    spare = Make(tile.material, mode, weighted);
    return spare;
  }
  // The terms of the noise the tile borrows from noise neighbours, faded in by the noise weight.
  const terDetailTerms& Borrowed(const terTileRecord& tile) const { return borrowed_[(tile.edgeFlags & 0xFF00u) != 0]; }

 private:
  static constexpr int heldMaterials = 64;
  static constexpr unsigned modes = 3;

  terDetailTerms Make(int material, unsigned mode, bool weighted) const {
    if (mode == terDetailNoise) return TermsOf(noise_, weighted, fading_);
    const int image = mode == terDetailHeightMap ? images_.ImageOf(material) : -1;
    if (image < 0) return terDetailTerms{};
    return TermsOf(heights_.GridForMode(static_cast<unsigned>(image) + 2), weighted, fading_);
  }

  const terHeightFieldClass& heights_;
  const terMaterialImages& images_;
  const terDetailGridClass* noise_;
  double fading_;
  int held_ = 0;
  terDetailTerms own_[heldMaterials][modes][2];
  terDetailTerms borrowed_[2];
};

// The tile's range and slope bound from the samples its points read and its detail.
void DetailedBounds(const terTileRecord& tile, unsigned mode, const terDetailTable& detail, const terSampleBounds& samples,
                    double inverseCellSize, float* highest, float* lowest, float* slopes) {
  float high = 0.0f;
  float low = 0.0f;
  if (samples.any) {
    high = static_cast<float>(samples.highest);
    low = static_cast<float>(samples.lowest);
    // In the first and the last row band the base height is 0.
    if (samples.zeroBand) {
      if (high < 0.0f) high = 0.0f;
      if (low > 0.0f) low = 0.0f;
    }
  }
  // Along each axis: on a triangle of a cell the base's slope is the difference of two
  // neighbouring samples along that axis over the cell; the detail adds what its grid adds. The
  // sums are made in the order of the terms.
  terDetailTerms spare;
  const terDetailTerms& own = detail.Own(tile, mode, spare);
  const terDetailTerms& borrowed = detail.Borrowed(tile);
  const double riseX = samples.stepX * inverseCellSize + own.riseX + borrowed.riseX;
  const double riseY = samples.stepY * inverseCellSize + own.riseY + borrowed.riseY;
  *highest = high + own.high + borrowed.high;
  *lowest = low + own.low + borrowed.low;
  // A little over, for the rounding of the sums.
  slopes[0] = static_cast<float>(riseX * 1.0009765625);
  slopes[1] = static_cast<float>(riseY * 1.0009765625);
}

// 1 when every tile's material names a texture set; else 0, logged for the first that does not.
int CheckMaterials(const terTileFieldClass& field, const terMaterialImages& images) {
  const int count = field.width * field.depth;
  for (int k = 0; k < count; ++k) {
    if (images.ImageOf(field.records[k].material) != terMaterialImages::noTextureSet) continue;
    LogError(u"Unable to build tile field: tile (%d, %d) has material %d without a texture set!", k % field.width,
             k / field.width, field.records[k].material);
    return 0;
  }
  return 1;
}

// The edge flags of a tile from its mode and the modes of the three columns of tiles around it,
// each column's three modes (rows r - 1, r, r + 1, each 0 to 2 after NormaliseModes) taken as
// one code, so that a tile's flags are three look-ups.
class terEdgeFlagTables {
 public:
  terEdgeFlagTables() {
    for (unsigned mode = 0; mode < modes; ++mode)
      for (unsigned code = 0; code < codes; ++code) {
        const unsigned previous = code / 9, same = code / 3 % 3, next = code % 3;
        uint16_t* entry[3] = {&left_[mode][code], &middle_[mode][code], &right_[mode][code]};
        *entry[0] = static_cast<uint16_t>(NeighbourFlags(mode, previous, terEdgePreviousColumnPreviousRow) |
                                          NeighbourFlags(mode, same, terEdgePreviousColumn) |
                                          NeighbourFlags(mode, next, terEdgePreviousColumnNextRow));
        *entry[1] = static_cast<uint16_t>(NeighbourFlags(mode, previous, terEdgePreviousRow) |
                                          NeighbourFlags(mode, next, terEdgeNextRow));
        *entry[2] = static_cast<uint16_t>(NeighbourFlags(mode, previous, terEdgeNextColumnPreviousRow) |
                                          NeighbourFlags(mode, same, terEdgeNextColumn) |
                                          NeighbourFlags(mode, next, terEdgeNextColumnNextRow));
      }
  }
  // The code of column c of the rows previous, same and next.
  static unsigned CodeOf(const uint8_t* previous, const uint8_t* same, const uint8_t* next, int c) {
    return 9u * previous[c] + 3u * same[c] + next[c];
  }
  uint16_t FlagsOf(unsigned mode, unsigned left, unsigned middle, unsigned right) const {
    return static_cast<uint16_t>(left_[mode][left] | middle_[mode][middle] | right_[mode][right]);
  }

 private:
  static constexpr unsigned modes = 3;
  static constexpr unsigned codes = 27;
  uint16_t left_[modes][codes];
  uint16_t middle_[modes][codes];
  uint16_t right_[modes][codes];
};

// A tile's detail mode as the build leaves it, by its material and the mode its record holds:
// normalised (without detail scale no tile has detail; a material with a height map forces
// height-map detail; every mode from 2 up, a height-map mode of an earlier build, is height-map
// detail, which needs a height map) and final (height-map tiles name their detail image). Made
// once for the first materials, any beyond them at each look-up.
class terModeTables {
 public:
  terModeTables(const terMaterialImages& images, float detailScale) : images_(images), detailScale_(detailScale) {
    held_ = images.Held();
    for (int material = 0; material < held_; ++material)
      for (unsigned mode = 0; mode < modes; ++mode) {
        normalised_[material][mode] = static_cast<uint8_t>(Normalise(material, mode));
        final_[material][mode] = static_cast<uint16_t>(Name(material, normalised_[material][mode]));
      }
  }
  unsigned Normalised(const terTileRecord& tile) const {
    const unsigned mode = Kind(tile.detailMode);
    return tile.material < held_ ? normalised_[tile.material][mode] : Normalise(tile.material, mode);
  }
  uint16_t Final(const terTileRecord& tile) const {
    const unsigned mode = Kind(tile.detailMode);
    if (tile.material < held_) return final_[tile.material][mode];
    return static_cast<uint16_t>(Name(tile.material, Normalise(tile.material, mode)));
  }

 private:
  static constexpr unsigned modes = 3;
  // 0 or 1 as they are; 2 for every mode from 2 up.
  static unsigned Kind(unsigned mode) { return mode < terDetailHeightMap ? mode : unsigned{terDetailHeightMap}; }

  unsigned Normalise(int material, unsigned kind) const {
    if (!(detailScale_ > 0.0f)) return terDetailNone;
    if (images_.ImageOf(material) >= 0) return terDetailHeightMap;
    return kind < terDetailHeightMap ? kind : unsigned{terDetailNone};
  }
  unsigned Name(int material, unsigned mode) const {
    return mode == terDetailHeightMap ? static_cast<unsigned>(images_.ImageOf(material) + 2) : mode;
  }

  const terMaterialImages& images_;
  const float detailScale_;
  int held_ = 0;
  uint8_t normalised_[256][modes];
  uint16_t final_[256][modes];
};

// The build, in chunks of a few rows of tiles that the threads take in turn, each thread with a
// block of its own (the sample folds and three rows of normalised modes). Within a chunk each row
// gets its flags (from the normalised modes of its neighbours, worked out from the records as
// they came: no record's mode changes while a thread may read it) and its bounds (from the
// samples and the tile's own record). A chunk's records take their final modes once the chunks
// that read them (it and the ones on either side) are done, by whichever thread finishes the last
// of them; a thread never waits for another. So the result is the same for any number of threads.
class terTileRowBuilder {
 public:
  static constexpr int rowsAChunk = 4;

  // scratch: a block of ScratchBytes, with the first thread's block; blocks: one of ThreadBytes
  // for each further thread.
  terTileRowBuilder(terTileFieldClass& field, float detailScale, const terHeightFieldClass& heights,
                    const terMaterialImages& images, void* scratch, char* const* blocks, int threads)
      : field_(field),
        heights_(heights),
        sampleWidth_(SampleWidth(heights)),
        sampleDepth_(heights.HoldsSamples() ? heights.depth : 0),
        threads_(threads),
        chunkCount_(ChunkCount(field)),
        chunkExtremes_(static_cast<float*>(scratch)),
        chunkReaders_(reinterpret_cast<std::atomic<int>*>(chunkExtremes_ + 2 * chunkCount_)),
        columnSpans_(reinterpret_cast<terSampleSpan*>(chunkReaders_ + chunkCount_)),
        blocks_(blocks),
        firstBlock_(reinterpret_cast<char*>(columnSpans_ + field.width)),
        detail_(heights, images, 2.5 * field.inverseTileSize),
        modes_(images, detailScale) {
    for (int chunk = 0; chunk < chunkCount_; ++chunk) new (&chunkReaders_[chunk]) std::atomic<int>(0);
    int shortest = 0;
    for (int column = 0; column < field.width; ++column) {
      const terSampleSpan span =
          HeldSampleSpan(column, field.width, field.tileSize, heights.inverseCellSize, sampleWidth_);
      columnSpans_[column] = span;
      if (span.Empty()) continue;
      if (span.first < firstColumn_) firstColumn_ = span.first;
      if (span.last > lastColumn_) lastColumn_ = span.last;
      const int length = span.last - span.first + 1;
      if (shortest == 0 || length < shortest) shortest = length;
    }
    // The longest run of columns (a power of two) that fits in every span less one column.
    while (2 * run_ <= shortest - 1) run_ *= 2;
  }

  static uint64_t ScratchBytes(const terTileFieldClass& field, const terHeightFieldClass& heights) {
    const uint64_t chunks = static_cast<uint64_t>(ChunkCount(field));
    return chunks * (2 * sizeof(float) + sizeof(std::atomic<int>)) +
           static_cast<uint64_t>(field.width) * sizeof(terSampleSpan) + ThreadBytes(field, heights);
  }
  // A thread's block: the sample folds, then three rows of modes.
  static uint64_t ThreadBytes(const terTileFieldClass& field, const terHeightFieldClass& heights) {
    return terColumnFolds::Bytes(SampleWidth(heights)) + 3u * static_cast<uint64_t>(field.width);
  }

  // Builds every row; the extremes of all ranges go to highest and lowest. Without records, the
  // ranges alone, with the records as they are.
  void Run(bool withRecords, float* highest, float* lowest) {
    std::thread workers[terLargestBuildThreads];
    for (int t = 1; t < threads_; ++t) {
      try {
        workers[t] = std::thread(&terTileRowBuilder::BuildChunks, this, t, withRecords);
      } catch (...) {
        break;  // no more threads to be had: those there are share the chunks
      }
    }
    BuildChunks(0, withRecords);
    for (std::thread& worker : workers)
      if (worker.joinable()) worker.join();
    JoinExtremes(highest, lowest);
  }

 private:
  static int ChunkCount(const terTileFieldClass& field) { return (field.depth + rowsAChunk - 1) / rowsAChunk; }
  static int SampleWidth(const terHeightFieldClass& heights) { return heights.HoldsSamples() ? heights.width : 0; }
  terTileRecord* Row(int row) const { return field_.records + row * field_.width; }

  // The chunks no thread has taken yet, one at a time, until none is left.
  void BuildChunks(int thread, bool withRecords) {
    char* block = thread == 0 ? firstBlock_ : blocks_[thread - 1];
    terColumnFolds folds(block, sampleWidth_);
    uint8_t* modeRows = reinterpret_cast<uint8_t*>(block + terColumnFolds::Bytes(sampleWidth_));
    for (int chunk = nextChunk_.fetch_add(1); chunk < chunkCount_; chunk = nextChunk_.fetch_add(1)) {
      BuildChunk(chunk, withRecords, folds, modeRows);
      FindChunkExtremes(chunk);
      if (withRecords) ChunkDone(chunk);
    }
  }

  void BuildChunk(int chunk, bool withRecords, terColumnFolds& folds, uint8_t* modeRows) {
    const int first = chunk * rowsAChunk;
    const int end = first + rowsAChunk < field_.depth ? first + rowsAChunk : field_.depth;
    // The normalised modes of the rows before, at and after the row built.
    uint8_t* previous = modeRows;
    uint8_t* same = modeRows + field_.width;
    uint8_t* next = modeRows + 2 * field_.width;
    if (withRecords) {
      if (first > 0) NormaliseModes(first - 1, previous);
      NormaliseModes(first, same);
    }
    for (int row = first; row < end; ++row) {
      if (withRecords) {
        if (row + 1 < field_.depth) NormaliseModes(row + 1, next);
        SetEdgeFlags(row, previous, same, next);
      }
      FindBounds(row, folds, withRecords ? same : nullptr);
      uint8_t* oldest = previous;
      previous = same;
      same = next;
      next = oldest;
    }
  }

  void NormaliseModes(int row, uint8_t* modes) const {
    // The width held apart: a store of a byte could change anything as far as the compiler knows.
    const terTileRecord* tiles = Row(row);
    const int width = field_.width;
    for (int column = 0; column < width; ++column) modes[column] = static_cast<uint8_t>(modes_.Normalised(tiles[column]));
  }

  // Each tile's flags from its eight neighbours' modes; the outermost ring has none.
  void SetEdgeFlags(int row, const uint8_t* previous, const uint8_t* same, const uint8_t* next) {
    const int width = field_.width;
    terTileRecord* tiles = Row(row);
    if (row == 0 || row == field_.depth - 1 || width < 3) {
      for (int column = 0; column < width; ++column) tiles[column].edgeFlags = 0;
      return;
    }
    tiles[0].edgeFlags = 0;
    tiles[width - 1].edgeFlags = 0;
    unsigned left = terEdgeFlagTables::CodeOf(previous, same, next, 0);
    unsigned middle = terEdgeFlagTables::CodeOf(previous, same, next, 1);
    for (int column = 1; column < width - 1; ++column) {
      const unsigned right = terEdgeFlagTables::CodeOf(previous, same, next, column + 1);
      tiles[column].edgeFlags = flagTables_.FlagsOf(same[column], left, middle, right);
      left = middle;
      middle = right;
    }
  }

  // Each tile's range and slope bound; modes: the row's normalised modes, or null to take the
  // records' own.
  void FindBounds(int row, terColumnFolds& folds, const uint8_t* modes) {
    const terSampleSpan rows =
        HeldSampleSpan(row, field_.depth, field_.tileSize, heights_.inverseCellSize, sampleDepth_);
    const bool anyRow = !rows.Empty() && firstColumn_ <= lastColumn_;
    if (anyRow) {
      folds.Fold(heights_, rows, firstColumn_, lastColumn_);
      folds.Widen(run_, firstColumn_, lastColumn_);
    }
    const bool zeroBand = rows.first == 0 || rows.last == sampleDepth_ - 1;
    const terTileRecord* tiles = Row(row);
    float* ranges = &field_.ranges[2 * row * field_.width];
    float* slopes = &field_.slopes[2 * row * field_.width];
    for (int column = 0; column < field_.width; ++column) {
      const terSampleSpan columns = columnSpans_[column];
      terSampleBounds samples{0, 0, 0, 0, 0, false};
      if (anyRow && !columns.Empty()) samples = folds.Over(columns, run_);
      samples.zeroBand = zeroBand;
      const terTileRecord& tile = tiles[column];
      const unsigned mode = modes ? modes[column] : tile.detailMode;
      DetailedBounds(tile, mode, detail_, samples, heights_.inverseCellSize, &ranges[2 * column],
                     &ranges[2 * column + 1], &slopes[2 * column]);
    }
  }

  // The extremes of the chunk's ranges, in the order of its tiles: from its first tile's, each
  // later one taken when it lies beyond (or when what is held is not a number, except in the
  // first chunk), so that the chunks joined in their order give what one pass over every tile
  // from the first gives.
  void FindChunkExtremes(int chunk) {
    const int first = chunk * rowsAChunk * field_.width;
    const int end = std::min(first + rowsAChunk * field_.width, field_.width * field_.depth);
    const float* ranges = field_.ranges;
    float high = ranges[2 * first], low = ranges[2 * first + 1];
    const bool skipUndecided = chunk > 0;
    for (int k = first + 1; k < end; ++k) {
      const float tileHigh = ranges[2 * k], tileLow = ranges[2 * k + 1];
      if (tileHigh > high || (skipUndecided && high != high)) high = tileHigh;
      if (tileLow < low || (skipUndecided && low != low)) low = tileLow;
    }
    chunkExtremes_[2 * chunk] = high;
    chunkExtremes_[2 * chunk + 1] = low;
  }

  void JoinExtremes(float* highest, float* lowest) const {
    float high = chunkExtremes_[0], low = chunkExtremes_[1];
    for (int chunk = 1; chunk < chunkCount_; ++chunk) {
      if (chunkExtremes_[2 * chunk] > high) high = chunkExtremes_[2 * chunk];
      if (chunkExtremes_[2 * chunk + 1] < low) low = chunkExtremes_[2 * chunk + 1];
    }
    *highest = high;
    *lowest = low;
  }

  // The chunk is done reading its own rows and its neighbours' edge rows: each chunk it read
  // that no other chunk reads any more takes its final modes.
  void ChunkDone(int chunk) {
    for (int other = chunk - 1; other <= chunk + 1; ++other) {
      if (other < 0 || other >= chunkCount_) continue;
      const int readers = 1 + (other > 0) + (other < chunkCount_ - 1);
      if (chunkReaders_[other].fetch_add(1, std::memory_order_acq_rel) + 1 == readers) NameModes(other);
    }
  }

  void NameModes(int chunk) {
    const int first = chunk * rowsAChunk * field_.width;
    const int end = std::min(first + rowsAChunk * field_.width, field_.width * field_.depth);
    for (int k = first; k < end; ++k) field_.records[k].detailMode = modes_.Final(field_.records[k]);
  }

  terTileFieldClass& field_;
  const terHeightFieldClass& heights_;
  const int sampleWidth_;
  const int sampleDepth_;
  const int threads_;
  const int chunkCount_;
  std::atomic<int> nextChunk_{0};     // the first chunk no thread has taken
  float* chunkExtremes_;              // per chunk (highest, lowest) of its ranges
  std::atomic<int>* chunkReaders_;    // per chunk, the chunks done that read its records
  terSampleSpan* columnSpans_;
  char* const* blocks_;               // the further threads' blocks of ThreadBytes
  char* firstBlock_;                  // the first thread's, in the scratch block
  const terDetailTable detail_;
  const terModeTables modes_;
  const terEdgeFlagTables flagTables_;
  int firstColumn_ = sampleWidth_;    // the sample columns some tile reads
  int lastColumn_ = -1;
  int run_ = 1;                       // the columns a widened fold covers
};

// The threads a build runs on: as the field asks, else the processors the process may use; at most
// terLargestBuildThreads, and at least terRowsPerThread rows for each.
int BuildThreads(const terTileFieldClass& field) {
  int threads = field.buildThreads > 0 ? field.buildThreads : utlProcessorCount();
  const int most = field.depth / terRowsPerThread;
  if (threads > most) threads = most;
  if (threads > terLargestBuildThreads) threads = terLargestBuildThreads;
  return threads < 1 ? 1 : threads;
}

// The build's pass over the rows (withRecords: the modes and flags too, else the ranges alone),
// with the range blocks made first when there are none.
int BuildRows(terTileFieldClass& field, bool withRecords, float detailScale, const terHeightFieldClass& heights,
              const terMaterialImages& images) {
  const uint64_t scratchBytes = terTileRowBuilder::ScratchBytes(field, heights);
  void* scratch = scratchBytes <= UINT32_MAX ? AllocateElements(1, static_cast<unsigned>(scratchBytes)) : nullptr;
  const int count = field.width * field.depth;
  if (scratch && !field.ranges) {
    field.ranges = static_cast<float*>(AllocateElements(count, 2 * sizeof(float)));
    field.slopes = static_cast<float*>(AllocateElements(count, 2 * sizeof(float)));
    if (!field.ranges || !field.slopes) field.ReleaseRanges();
  }
  if (!scratch || !field.ranges) {
    MemFree(scratch);
    LogError(u"Unable to allocate memory for tile height ranges (size %d x %d)!", field.width, field.depth);
    return 0;
  }
  // Each further thread works in a block of its own; without one, fewer threads.
  char* blocks[terLargestBuildThreads] = {};
  const uint64_t threadBytes = terTileRowBuilder::ThreadBytes(field, heights);
  int threads = BuildThreads(field);
  for (int t = 1; t < threads; ++t) {
    blocks[t - 1] = static_cast<char*>(AllocateElements(1, static_cast<unsigned>(threadBytes)));
    if (!blocks[t - 1]) threads = t;
  }
  terTileRowBuilder builder(field, detailScale, heights, images, scratch, blocks, threads);
  builder.Run(withRecords, &field.surfaceHighest, &field.surfaceLowest);
  for (char* block : blocks) MemFree(block);
  MemFree(scratch);
  return 1;
}

// A source of no materials: every tile's detail is none.
class terNoMaterials : public terTileMaterialSourceClass {
 public:
  int MaterialCount() const override { return 0; }
  int Material(int, terTileMaterial*) const override { return 0; }
  void MarkUsed(int) override {}
};

}  // namespace

void terTileFieldClass::SetSamplingStep(double cellSize, int levels) {
  samplingStep = cellSize * 0.5 / (levels < 1 ? 1 : levels);
}

int terTileFieldClass::Build(int levels, float detailScale, const terHeightFieldClass& heights,
                             const terTileMaterialSourceClass& materials) {
  SetSamplingStep(heights.cellSize, levels);
  if (!records || width <= 0 || depth <= 0) return 1;
  const terMaterialImages images(materials);
  // Everything that can fail comes first, so that a failed build leaves the tiles as they were.
  if (detailScale > 0.0f && !CheckMaterials(*this, images)) return 0;
  return BuildRows(*this, true, detailScale, heights, images);
}

int terTileFieldClass::BuildBaseRanges(const terHeightFieldClass& heights) {
  if (!records || width <= 0 || depth <= 0 || heights.HoldsDetail()) return 0;
  const terNoMaterials none;
  const terMaterialImages images(none);
  return BuildRows(*this, false, 0.0f, heights, images);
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
  if ((tile->edgeFlags & 0xFF00u) && noise)
    terAddDetailSpan(noise->lowestValue, noise->highestValue, true, highest, lowest);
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
  records =
      static_cast<terTileRecord*>(AllocateElements(width > 0 && depth > 0 ? width * depth : 0, sizeof(terTileRecord)));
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
