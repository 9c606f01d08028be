#include "toolViewshed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "utlPlatform.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Cells closer to the observer than this (in cells) are asked of operation 34: their rays are
// too short for the sweep to save anything.
constexpr double nearObserverCells = 3.0;
// The part of a cell's own segment, before the cell, that is followed over the ground itself
// rather than taken from its ray (in cells).
constexpr double ownSegmentCells = 1.5;
// Ray bins along each ray (in cells): a cell takes its ray's horizon up to the last bin end
// before its own segment.
constexpr double binCells = 1.0;
// Where a gradient is not bounded (the cliffs at the rows of 0 the engine answers at the field's
// first and last rows).
constexpr double unbounded = 1.0e30;

// Runs work(first, last) over [0, count) in as many contiguous chunks as there are threads.
template <typename Work>
void ParallelFor(long count, int threads, const Work& work) {
  if (count <= 0) return;
  const long chunks = std::min<long>(std::max(threads, 1) * 8L, count);
  std::atomic<long> next{0};
  auto runner = [&]() {
    for (long chunk; (chunk = next.fetch_add(1)) < chunks;) work(count * chunk / chunks, count * (chunk + 1) / chunks);
  };
  // The chunks are taken from one counter, so a thread the system refuses only leaves more of
  // them to the others (the calling thread answers them all at worst).
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < std::min<long>(threads, chunks); ++t) pool.emplace_back(runner);
  } catch (const std::exception&) {
  }
  runner();
  for (std::thread& thread : pool) thread.join();
}

// The engine's base surface over the samples, in sample units (u = x / cell, v = y / cell): two
// triangles a cell split along the diagonal from (1, 0) to (0, 1), 0 in the first and the last
// row of cells, the last column's samples alone beyond it.
class Surface {
 public:
  Surface(const uint16_t* samples, int width, int depth) : samples_(samples), width_(width), depth_(depth) {}

  double Height(double u, double v) const {
    if (!(v >= 1.0 && v < depth_ - 1)) return 0.0;
    const int iy = static_cast<int>(v);
    const double fy = v - iy;
    int ix = 0, step = width_ > 1 ? 1 : 0;
    double fx = 0.0;
    if (u >= width_ - 1) {
      ix = width_ - 1;
      step = 0;
    } else if (u >= 0.0) {
      ix = static_cast<int>(u);
      fx = u - ix;
    }
    const uint16_t* corner = samples_ + static_cast<size_t>(iy) * width_ + ix;
    const double h00 = corner[0], h10 = corner[step], h01 = corner[width_], h11 = corner[width_ + step];
    if (step == 0 || fx < 1.0 - fy) return h00 - ((h00 - h10) * fx + (h00 - h01) * fy);
    return h11 - ((h01 - h11) * (fx - 1.0) + (h10 - h11) * (fy - 1.0));
  }

 private:
  const uint16_t* samples_;
  int width_, depth_;
};

// The steepest gradient (height per world unit) of the surface over each cell and the cells
// around it, so that a bound holds along any short path near the cell.
std::vector<float> GradientBounds(const uint16_t* s, int width, int depth, double cellSize, int threads) {
  const size_t count = static_cast<size_t>(width) * depth;
  std::vector<float> own(count), across(count), around(count);
  ParallelFor(depth, threads, [&](long first, long last) {
    for (long j = first; j < last; ++j)
      for (int i = 0; i < width; ++i) {
        float steepest = static_cast<float>(unbounded);  // the bands of 0 and the cliffs where they end
        if (j >= 1 && j + 1 < depth - 1) {
          const size_t k = static_cast<size_t>(j) * width + i;
          const size_t step = i + 1 < width ? 1 : 0;
          const double h00 = s[k], h10 = s[k + step], h01 = s[k + width], h11 = s[k + width + step];
          const double lower = (h10 - h00) * (h10 - h00) + (h01 - h00) * (h01 - h00);
          const double upper = (h11 - h01) * (h11 - h01) + (h11 - h10) * (h11 - h10);
          steepest = static_cast<float>(std::sqrt(std::max(lower, upper)) / cellSize);
        }
        own[static_cast<size_t>(j) * width + i] = steepest;
      }
  });
  // The largest of the 3 x 3 cells around each: along the rows, then across them.
  ParallelFor(depth, threads, [&](long first, long last) {
    for (long j = first; j < last; ++j) {
      const float* row = own.data() + static_cast<size_t>(j) * width;
      for (int i = 0; i < width; ++i)
        across[static_cast<size_t>(j) * width + i] =
            std::max({row[std::max(i - 1, 0)], row[i], row[std::min(i + 1, width - 1)]});
    }
  });
  ParallelFor(depth, threads, [&](long first, long last) {
    for (long j = first; j < last; ++j) {
      const float* below = across.data() + static_cast<size_t>(std::max<long>(j - 1, 0)) * width;
      const float* here = across.data() + static_cast<size_t>(j) * width;
      const float* above = across.data() + static_cast<size_t>(std::min<long>(j + 1, depth - 1)) * width;
      for (int i = 0; i < width; ++i)
        around[static_cast<size_t>(j) * width + i] = std::max({below[i], here[i], above[i]});
    }
  });
  return around;
}

// The points where a straight path in sample units crosses the lines u = n, v = n and
// u + v = n (the triangles' edges), in order of the path's parameter.
class EdgeCrossings {
 public:
  // The path p(t) = start + direction x t, t from 0 to end.
  EdgeCrossings(const double* start, const double* direction, double end) : end_(end) {
    const double d[3] = {direction[0], direction[1], direction[0] + direction[1]};
    const double p[3] = {start[0], start[1], start[0] + start[1]};
    for (int family = 0; family < 3; ++family) {
      if (d[family] == 0.0) {
        next_[family] = HUGE_VAL;
        step_[family] = HUGE_VAL;
        continue;
      }
      const double line = d[family] > 0.0 ? std::floor(p[family]) + 1.0 : std::ceil(p[family]) - 1.0;
      next_[family] = (line - p[family]) / d[family];
      step_[family] = 1.0 / std::fabs(d[family]);
    }
  }
  // The next crossing's parameter; false past the end.
  bool Next(double* t) {
    int family = 0;
    if (next_[1] < next_[family]) family = 1;
    if (next_[2] < next_[family]) family = 2;
    if (!(next_[family] <= end_)) return false;
    *t = next_[family];
    next_[family] += step_[family];
    return true;
  }

 private:
  double next_[3], step_[3];
  double end_;
};

struct Grid {
  int width, depth;
  double cellSize;
  float terrainWidth, terrainDepth;
};

// What a ray carries to the end of each bin: the steepest rise from the observer to the ground,
// over the ground raised (and lowered) by what it can differ from the ground under any segment
// whose direction is nearest this ray's (the ray's angle to it times the local gradient, the
// detail's bound and the engine's rounding), and where the lowered one was reached.
struct RayBin {
  float highest;      // no segment of a direction nearest this ray meets ground steeper
  float lowest;       // every such segment meets ground at least this steep
  float lowestAt;     // the distance of that ground from the observer (world units); 0: none
  float lowestSteep;  // the gradient bound there
};

// The rays are swept in slices of neighbouring rays, each followed by the cells whose nearest ray
// lies in it, so that the table stays within this many bytes whatever the field's size.
constexpr size_t largestSweepTable = size_t(1) << 28;

struct Sweep {
  int rays = 0, bins = 0;
  double angleStep = 0.0;
  int firstRay = 0, sliceRays = 0;  // the slice in the table
  // Ray by ray of the slice, bin by bin (bin b ends at (b + 1) x binCells cells); each ray's bins
  // up to its last (a little beyond the grid) are written, the others never read.
  std::unique_ptr<RayBin[]> table;
  std::vector<int> lastBin;
  const RayBin& At(int ray, int bin) const { return table[static_cast<size_t>(ray - firstRay) * bins + bin]; }
  int LastBin(int ray) const { return lastBin[ray - firstRay]; }
};

class Viewshed {
 public:
  Viewshed(terITerrainEngineClass& engine, const toolViewshedRequest& request, const Grid& grid,
           const uint16_t* samples, int threads)
      : engine_(engine),
        request_(request),
        grid_(grid),
        surface_(samples, grid.width, grid.depth),
        threads_(threads),
        step_(request.samplingStep > 0.0 ? request.samplingStep : toolLineOfSightStep(grid.cellSize, false)),
        gradients_(GradientBounds(samples, grid.width, grid.depth, grid.cellSize, threads)) {
    observer_[0] = request.observer[0] / grid.cellSize;
    observer_[1] = request.observer[1] / grid.cellSize;
  }

  // The detail's bound: how far the detailed ground lies from the base surface (0 when no tile
  // has detail). The detail is interpolated between the nodes of its grid (16 a tile side), so
  // the detailed heights at the nodes bound it, with a quarter more for the edge weights.
  void MeasureDetail(const std::vector<uint8_t>& tileHasDetail, double tileSize) {
    detail_ = 0.0;
    if (std::find(tileHasDetail.begin(), tileHasDetail.end(), 1) == tileHasDetail.end()) return;
    const double spacing = tileSize > 0.0 ? tileSize / 16.0 : grid_.cellSize;
    const long columns = static_cast<long>(std::ceil(grid_.terrainWidth / spacing));
    const long rows = static_cast<long>(std::ceil(grid_.terrainDepth / spacing));
    if (!(columns > 0 && rows > 0 && static_cast<double>(columns) * rows < 1.0e9)) {
      detail_ = HUGE_VAL;  // no bound: every cell is asked
      return;
    }
    std::vector<double> largest(rows, 0.0);
    ParallelFor(rows, threads_, [&](long first, long last) {
      for (long r = first; r < last; ++r)
        for (long c = 0; c < columns; ++c) {
          const double x = c * spacing, y = r * spacing;
          if (!(x < grid_.terrainWidth && y < grid_.terrainDepth)) continue;
          const double base = surface_.Height(x / grid_.cellSize, y / grid_.cellSize);
          largest[r] = std::max(largest[r], std::fabs(engine_.GetDetailedHeight(x, y) - base));
        }
    });
    detail_ = 1.25 * *std::max_element(largest.begin(), largest.end()) + 0.01;
  }

  // Every cell in range (cells not toolCellBeyond): visible, hidden, or asked of operation 34
  // when the sweep's bounds cannot tell (every cell with perCell).
  void Run(double radiusCells, std::vector<uint8_t>& cells, const std::vector<float>& ground, long* asked) {
    std::atomic<long> askedCells{0};
    highestTarget_ = -HUGE_VAL;
    for (size_t k = 0; k < cells.size(); ++k)
      if (cells[k] != toolCellBeyond) highestTarget_ = std::max<double>(highestTarget_, ground[k]);
    highestTarget_ += request_.targetHeight;
    if (request_.perCell) {
      ParallelFor(grid_.depth, threads_, [&](long first, long last) {
        for (long j = first; j < last; ++j)
          for (int i = 0; i < grid_.width; ++i) Settle(i, static_cast<int>(j), -1, cells, ground, askedCells);
      });
      *asked = askedCells;
      return;
    }
    sweep_.bins = static_cast<int>(std::ceil(radiusCells / binCells)) + 1;
    // Rays half a cell apart at the radius at most.
    sweep_.rays = std::max(64, static_cast<int>(std::ceil(2.0 * pi * radiusCells / 0.5)));
    sweep_.angleStep = 2.0 * pi / sweep_.rays;
    const size_t rayBytes = static_cast<size_t>(sweep_.bins) * sizeof(RayBin);
    const int sliceRays = static_cast<int>(std::clamp<size_t>(largestSweepTable / rayBytes, 1, sweep_.rays));
    const int slices = (sweep_.rays + sliceRays - 1) / sliceRays;
    // Left unset: a table of this size is as much work to clear as to fill.
    sweep_.table.reset(new RayBin[static_cast<size_t>(sliceRays) * sweep_.bins]);
    sweep_.lastBin.assign(sliceRays, -1);

    // The cells in range by the slice of their nearest ray (a counting sort).
    std::vector<int> sliceOf(cells.size(), -1);
    std::vector<size_t> starts(slices + 1, 0);
    for (size_t k = 0; k < cells.size(); ++k) {
      if (cells[k] == toolCellBeyond) continue;
      sliceOf[k] = RayOf(static_cast<int>(k % grid_.width), static_cast<int>(k / grid_.width)) / sliceRays;
      ++starts[sliceOf[k] + 1];
    }
    for (int slice = 0; slice < slices; ++slice) starts[slice + 1] += starts[slice];
    std::vector<size_t> order(starts[slices]);
    std::vector<size_t> fill(starts.begin(), starts.end() - 1);
    for (size_t k = 0; k < cells.size(); ++k)
      if (sliceOf[k] >= 0) order[fill[sliceOf[k]]++] = k;

    for (int slice = 0; slice < slices; ++slice) {
      sweep_.firstRay = slice * sliceRays;
      sweep_.sliceRays = std::min(sliceRays, sweep_.rays - sweep_.firstRay);
      ParallelFor(sweep_.sliceRays, threads_, [&](long first, long last) {
        for (long r = first; r < last; ++r) SweepRay(sweep_.firstRay + static_cast<int>(r));
      });
      ParallelFor(static_cast<long>(starts[slice + 1] - starts[slice]), threads_, [&](long first, long last) {
        for (long n = first; n < last; ++n) {
          const size_t k = order[starts[slice] + n];
          Settle(static_cast<int>(k % grid_.width), static_cast<int>(k / grid_.width), 0, cells, ground, askedCells);
        }
      });
    }
    *asked = askedCells;
  }

 private:
  terITerrainEngineClass& engine_;
  const toolViewshedRequest& request_;
  const Grid grid_;
  const Surface surface_;
  const int threads_;
  const double step_;
  const std::vector<float> gradients_;
  double observer_[2];
  double detail_ = 0.0;
  double highestTarget_ = HUGE_VAL;  // the highest target of any cell in range
  Sweep sweep_;

  float GradientNear(double u, double v) const {
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, grid_.width - 1);
    const int j = std::clamp(static_cast<int>(std::floor(v)), 0, grid_.depth - 1);
    return gradients_[static_cast<size_t>(j) * grid_.width + i];
  }
  // A margin for the rounding of heights and points to single precision in the engine.
  double Rounding() const { return 0.01 + 1.0e-6 * std::fabs(request_.observer[2]); }

  void SweepRay(int k) {
    const double angle = k * sweep_.angleStep;
    const double direction[2] = {std::cos(angle), std::sin(angle)};
    // The ray ends where it leaves the grid: no cell lies beyond.
    double end = sweep_.bins * binCells;
    const double limits[2] = {grid_.width - 1.0, grid_.depth - 1.0};
    for (int axis = 0; axis < 2; ++axis) {
      if (direction[axis] > 1e-12) end = std::min(end, (limits[axis] - observer_[axis]) / direction[axis]);
      if (direction[axis] < -1e-12) end = std::min(end, -observer_[axis] / direction[axis]);
    }
    // A cell near the grid's edge may lie a little farther out than its ray leaves the grid.
    const int lastBin = std::clamp(static_cast<int>(std::ceil(end / binCells)) + 2, 0, sweep_.bins - 1);
    sweep_.lastBin[k - sweep_.firstRay] = lastBin;
    EdgeCrossings crossings(observer_, direction, sweep_.bins * binCells);
    double highest = -HUGE_VAL, lowest = -HUGE_VAL, lowestAt = 0.0, lowestSteep = 0.0;
    // The slope error of a point's ground over the gap to a segment nearest this ray: the gap is
    // at most half the angle between rays times the distance, the height error the gradient
    // times the gap.
    const double halfAngle = 0.5001 * sweep_.angleStep;
    const double rounding = Rounding();
    // Once every target farther out lies well below the horizon, the ray stops following the
    // ground and keeps its horizon as it is: a horizon that can only rise hides no less. It then
    // sees no cell (highest is infinite).
    bool frozen = false;
    auto visit = [&](double t) {
      if (frozen || !(t > 0.0)) return;
      const double u = observer_[0] + direction[0] * t, v = observer_[1] + direction[1] * t;
      const double distance = t * grid_.cellSize;
      const double rise = surface_.Height(u, v) - request_.observer[2];
      const double steep = GradientNear(u, v);
      const double lateral = halfAngle * steep;
      highest = std::max(highest, (rise + detail_ + rounding) / distance + lateral);
      const double low = (rise - detail_ - rounding) / distance - lateral;
      if (low > lowest) lowest = low, lowestAt = distance, lowestSteep = steep;
    };
    double t = 0.0;
    bool more = crossings.Next(&t);
    for (int bin = 0; bin <= lastBin; ++bin) {
      const double end = (bin + 1) * binCells;
      for (; more && t <= end; more = crossings.Next(&t)) visit(t);
      visit(end);
      if (!frozen && lowestAt > 0.0 && lowestSteep < 1.0e6) {
        const double steepestTarget = (highestTarget_ - request_.observer[2]) / (end * grid_.cellSize);
        const double dip = (4.0 * step_ * (lowestSteep + 1.0) + rounding) / lowestAt;
        if (steepestTarget < lowest - 2.0 * dip) {
          frozen = true;
          highest = HUGE_VAL;
        }
      }
      sweep_.table[static_cast<size_t>(k - sweep_.firstRay) * sweep_.bins + bin] = {
          static_cast<float>(highest), static_cast<float>(lowest), static_cast<float>(lowestAt),
          static_cast<float>(lowestSteep)};
    }
  }

  // Decides cell (i, j) when it is in range: by the sweep unless `decided` is -1, else (and when
  // the sweep cannot tell) by operation 34.
  void Settle(int i, int j, int decided, std::vector<uint8_t>& cells, const std::vector<float>& ground,
              std::atomic<long>& asked) const {
    const size_t k = static_cast<size_t>(j) * grid_.width + i;
    if (cells[k] == toolCellBeyond) return;
    if (decided == 0) decided = Decide(i, j, ground[k]);
    if (decided < 0) {
      decided = Ask(i, j, ground[k]);
      asked.fetch_add(1, std::memory_order_relaxed);
    }
    cells[k] = decided ? toolCellVisible : toolCellHidden;
  }

  // The ray nearest the direction from the observer to cell (i, j).
  int RayOf(int i, int j) const {
    double angle = std::atan2(j - observer_[1], i - observer_[0]);
    if (angle < 0.0) angle += 2.0 * pi;
    return static_cast<int>(std::lround(angle / sweep_.angleStep)) % sweep_.rays;
  }

  // 1 visible, 0 hidden, -1 when the bounds cannot tell.
  int Decide(int i, int j, float ground) const {
    const double du = i - observer_[0], dv = j - observer_[1];
    const double cells = std::hypot(du, dv);
    if (cells < nearObserverCells) return -1;
    const double distance = cells * grid_.cellSize;
    const double targetZ = ground + request_.targetHeight;
    const double slope = (targetZ - request_.observer[2]) / distance;
    const double rounding = Rounding();

    // The ray's horizon up to the last bin end before the cell's own segment.
    const int bin = static_cast<int>(std::floor((cells - ownSegmentCells) / binCells)) - 1;
    double ownFrom = 0.0;  // where the own segment begins, in cells from the observer
    bool farClear = true, farBlocked = false;
    if (bin >= 0) {
      ownFrom = (bin + 1) * binCells;
      const int ray = RayOf(i, j);
      if (bin > sweep_.LastBin(ray)) return -1;
      const RayBin& horizon = sweep_.At(ray, bin);
      // Below the horizon the segment dips under the ground; the engine's tested points find the
      // dip when it is wider than their spacing.
      farClear = slope > horizon.highest;
      const double dip = 2.0 * step_ * (horizon.lowestSteep + std::fabs(slope)) + rounding;
      farBlocked =
          horizon.lowestAt > 0.0f && horizon.lowestSteep < 1.0e6f && slope < horizon.lowest - dip / horizon.lowestAt;
      if (farBlocked) return 0;
      if (!farClear) return -1;
    }
    // The cell's own segment from ownFrom on: the lowest clearance over the ground, at the edge
    // crossings (between them both the segment and the ground are straight).
    const double start[2] = {observer_[0] + du * ownFrom / cells, observer_[1] + dv * ownFrom / cells};
    const double direction[2] = {du / cells, dv / cells};
    EdgeCrossings crossings(start, direction, cells - ownFrom);
    double lowestClearance = HUGE_VAL, steepest = 0.0;
    auto visit = [&](double t) {
      const double along = ownFrom + t;
      if (!(along > 0.0)) return;
      const double u = start[0] + direction[0] * t, v = start[1] + direction[1] * t;
      const double z = request_.observer[2] + slope * along * grid_.cellSize;
      lowestClearance = std::min(lowestClearance, z - surface_.Height(u, v));
      steepest = std::max<double>(steepest, GradientNear(u, v));
    };
    // The target's end too: the last piece runs straight into it (the target itself stands
    // clear of the ground, but the base surface there may lie above it by up to the detail).
    visit(0.0);
    for (double t; crossings.Next(&t);)
      if (t < cells - ownFrom) visit(t);
    visit(cells - ownFrom);
    if (!(steepest < 1.0e6)) return -1;
    if (lowestClearance > detail_ + rounding) return 1;
    const double dip = 2.0 * step_ * (steepest + std::fabs(slope)) + rounding;
    if (lowestClearance < -(detail_ + dip)) return 0;
    return -1;
  }

  int Ask(int i, int j, float ground) const {
    const double target[3] = {i * grid_.cellSize, j * grid_.cellSize, ground + request_.targetHeight};
    return engine_.IsLineOfSightClear(target, request_.observer);
  }
};

}  // namespace

double toolLineOfSightStep(double cellSize, bool theater) { return cellSize * 0.5 / (theater ? 16.0 : 4.0); }

bool toolComputeViewshed(terITerrainEngineClass& engine, const toolViewshedRequest& request, toolViewshed* result,
                         std::string* problem) {
  const uint16_t* samples = engine.GetHeightSamples();
  Grid grid{engine.GetHeightFieldWidth(), engine.GetHeightFieldDepth(), engine.GetHeightFieldCellSize(),
            engine.GetTerrainWidth(), engine.GetTerrainDepth()};
  if (!samples || grid.width < 2 || grid.depth < 2 || !(grid.cellSize > 0.0))
    return *problem = "the terrain has no height field", false;
  if (!(request.radius > 0.0) || !(request.targetHeight > 0.0)) return *problem = "the request is not usable", false;
  const int threads = request.threads > 0 ? request.threads : utlProcessorCount();

  result->width = grid.width;
  result->depth = grid.depth;
  result->cellSize = grid.cellSize;
  result->cells.assign(static_cast<size_t>(grid.width) * grid.depth, toolCellBeyond);
  const double* o = request.observer;
  const bool observerInside = o[0] >= 0.0 && o[0] < grid.terrainWidth && o[1] >= 0.0 && o[1] < grid.terrainDepth;

  // The cells in range and the ground under each (operation 17).
  std::vector<float> ground(result->cells.size(), 0.0f);
  std::atomic<long> inRange{0};
  std::vector<double> farthest(grid.depth, 0.0);      // of each row's cells in range
  std::vector<double> sampleDetail(grid.depth, 0.0);  // the largest detail at a row's samples
  const Surface base(samples, grid.width, grid.depth);
  ParallelFor(grid.depth, threads, [&](long first, long last) {
    long count = 0;
    for (long j = first; j < last; ++j)
      for (int i = 0; i < grid.width; ++i) {
        const double x = i * grid.cellSize, y = j * grid.cellSize;
        if (!(x < grid.terrainWidth && y < grid.terrainDepth)) continue;
        const double distance = std::hypot(x - o[0], y - o[1]);
        if (distance > request.radius) continue;
        farthest[j] = std::max(farthest[j], distance);
        const size_t k = static_cast<size_t>(j) * grid.width + i;
        ground[k] = engine.GetDetailedHeight(x, y);
        sampleDetail[j] = std::max(sampleDetail[j], std::fabs(ground[k] - base.Height(i, static_cast<double>(j))));
        result->cells[k] = toolCellHidden;
        ++count;
      }
    inRange.fetch_add(count);
  });
  result->cellsInRange = inRange;

  // From outside the terrain operation 34 answers "blocked" for every segment.
  if (observerInside) {
    toolViewshedRequest settled = request;
    Viewshed viewshed(engine, settled, grid, samples, threads);
    std::vector<uint8_t> tileHasDetail;
    if (const terTileRecord* records = engine.GetTileRecords()) {
      const long tiles = static_cast<long>(engine.GetTileFieldWidth()) * engine.GetTileFieldDepth();
      for (long t = 0; t < tiles; ++t) tileHasDetail.push_back(records[t].detailMode != 0);
    }
    const bool detailAtSamples = *std::max_element(sampleDetail.begin(), sampleDetail.end()) > 0.01;
    if (request.groundMayHaveDetail || detailAtSamples) viewshed.MeasureDetail(tileHasDetail, engine.GetTileSize());
    // An observer on or under the ground sees as operation 34 says, cell by cell: the sweep
    // starts from an eye above the ground.
    if (!(o[2] > engine.GetDetailedHeight(o[0], o[1]) + 0.01)) settled.perCell = true;
    viewshed.Run(*std::max_element(farthest.begin(), farthest.end()) / grid.cellSize + 2.0, result->cells, ground,
                 &result->askedCells);
  }
  result->visibleCells = static_cast<long>(std::count(result->cells.begin(), result->cells.end(), toolCellVisible));
  return true;
}
