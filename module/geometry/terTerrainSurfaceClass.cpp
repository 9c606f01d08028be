#include "terTerrainSurfaceClass.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "terHeightFieldClass.h"
#include "terRecords.h"
#include "terTileFieldClass.h"
#include "terVectorMath.h"
#include "utlBoxClass.h"

namespace {

enum terSide { terAbove = 0, terBelow = 1 };

// No segment takes more tested points than this (2^26): dt is at least its inverse.
constexpr double smallestMarchStep = 1.0 / 67108864.0;
// A contact found between two tested points is refined until it lies this close (in parts of the
// sampling step) to the detailed height, or this many times.
constexpr double contactTolerance = 0.01;
constexpr int contactRefinements = 64;

void Copy(const double* from, double* to) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// b + d x t, component by component: each coordinate is monotone in t.
void PointAt(const double* b, const double* d, double t, double* p) {
  for (int i = 0; i < 3; ++i) p[i] = b[i] + d[i] * t;
}

// The largest k with k x dt < 1 (dt at least smallestMarchStep).
int64_t LastSample(double dt) {
  int64_t k = static_cast<int64_t>(1.0 / dt);
  while (k > 0 && static_cast<double>(k) * dt >= 1.0) --k;
  while (static_cast<double>(k + 1) * dt < 1.0) ++k;
  return k;
}

// p + (q - p) x eP / (eQ + eP): the zero of the straight line through the errors of the two
// points; p itself when the errors add up to 0 or to no number.
void Interpolate(const double* q, double errorQ, const double* p, double errorP, double* result) {
  const double sum = errorQ + errorP;
  if (!(sum > 0.0 && sum < HUGE_VAL)) {
    Copy(p, result);
    return;
  }
  const double t = errorP / sum;
  for (int i = 0; i < 3; ++i) result[i] = p[i] + (q[i] - p[i]) * t;
}

bool SamePoint(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// A layer's detail at tile-local (u, v): interpolated, or the nearest sample.
template <bool nearest>
float DetailOf(const terDetailLayer& layer, float u, float v) {
  if (!nearest) return terDetailGridClass::Interpolated(layer, u, v);
  return terDetailGridClass::Element(layer, terDetailGridClass::NearestIndex(u, layer.levels),
                                     terDetailGridClass::NearestIndex(v, layer.levels));
}

}  // namespace

// --- Detailed height, normal and frame ---------------------------------------------------------

template <bool nearest>
float terTerrainSurfaceClass::DetailedHeight(double x, double y) {
  if (!Inside(x, y)) return 0.0f;
  // The base first: its samples and the tile's record are fetched at the same time.
  const float base = heights.HeightAt(x, y);
  const terTileSpot spot = tiles.SpotAt(x, y);
  const terTileRecord* tile = tiles.RecordAt(spot.index);
  if (!tile || tile->detailMode == 0) return base;
  float u, v;
  terTileFieldClass::LocalCoordinatesOf(spot, &u, &v);
  const float detail = DetailOf<nearest>(heights.DetailLayer(tile->detailMode, tile->orientation), u, v);
  const unsigned flags = tile->edgeFlags;
  float weightU, weightV;
  if (flags == 0 || !terTileFieldClass::EdgeWeightsOf(u, v, &weightU, &weightV)) return base + detail;
  const float height = base + terTileFieldClass::DetailWeightOf(flags, u, v, weightU, weightV) * detail;
  if (!(flags & 0xFF00u)) return height;
  const float borrowed = DetailOf<nearest>(heights.noiseGrid.LayerToRead(0), u, v);
  return height + borrowed * terTileFieldClass::NoiseWeightOf(flags, u, v, weightU, weightV);
}

float terTerrainSurfaceClass::DetailedHeightAt(double x, double y) { return DetailedHeight<false>(x, y); }

float terTerrainSurfaceClass::DetailedHeightNearest(double x, double y) { return DetailedHeight<true>(x, y); }

void terTerrainSurfaceClass::NeighbourHeights(double x, double y, float* around, float* spanX, float* spanY) {
  const float d = heights.detailCellSize;
  // The last single-precision positions inside the terrain.
  const float lastX = std::nextafter(width, 0.0f);
  const float lastY = std::nextafter(depth, 0.0f);
  // A point within half a single-precision step of the far edge rounds onto it, outside.
  const float px = std::fmin(static_cast<float>(x), lastX);
  const float py = std::fmin(static_cast<float>(y), lastY);
  float left = px - d, right = px + d, below = py - d, above = py + d;
  const bool clampedX = left < 0.0f || right > lastX;
  const bool clampedY = below < 0.0f || above > lastY;
  if (left < 0.0f) left = 0.0f;
  if (right > lastX) right = lastX;
  if (below < 0.0f) below = 0.0f;
  if (above > lastY) above = lastY;
  around[0] = DetailedHeightAt(left, py);
  around[1] = DetailedHeightAt(right, py);
  around[2] = DetailedHeightAt(px, below);
  around[3] = DetailedHeightAt(px, above);
  *spanX = clampedX ? right - left : 2.0f * d;
  *spanY = clampedY ? above - below : 2.0f * d;
}

void terTerrainSurfaceClass::DetailedNormalAt(double x, double y, float* normal) {
  if (!Inside(x, y)) {
    terWriteUp(normal);
    return;
  }
  const float d = heights.detailCellSize;
  if (!(d > 0.0f && d < FLT_MAX)) {
    heights.NormalAt(x, y, normal);  // no detail built: the base normal
    return;
  }
  float around[4], spanX, spanY;
  NeighbourHeights(x, y, around, &spanX, &spanY);
  const float twice = 2.0f * d;
  // Differences over a shorter span near the edge are scaled to the span of two cells.
  const float scaleX = spanX == twice ? 1.0f : spanX > 0.0f ? twice / spanX : 0.0f;
  const float scaleY = spanY == twice ? 1.0f : spanY > 0.0f ? twice / spanY : 0.0f;
  normal[0] = (around[0] - around[1]) * scaleX;
  normal[1] = (around[2] - around[3]) * scaleY;
  normal[2] = twice;
  terNormalise(normal);
}

void terTerrainSurfaceClass::DetailedFrameAt(double x, double y, float* frame) {
  if (!Inside(x, y)) {
    terWriteIdentity(frame);
    return;
  }
  const float d = heights.detailCellSize;
  if (!(d > 0.0f && d < FLT_MAX)) {
    heights.FrameAt(x, y, frame);
    return;
  }
  float around[4], spanX, spanY;
  NeighbourHeights(x, y, around, &spanX, &spanY);
  float axisX[3] = {spanX, 0.0f, around[1] - around[0]};
  const float axisY[3] = {0.0f, spanY, around[3] - around[2]};
  terOrthonormalFrame(axisX, axisY, frame);
}

// --- Stage 3 -----------------------------------------------------------------------------------

// --- Stage 3 -----------------------------------------------------------------------------------

namespace {

enum terDecidedBy { terByHeight = 0, terByTileRange = 1, terByCell = 2 };

}  // namespace

void terTerrainSurfaceClass::Decide(const double* p, terDecision* decision, const terDecision* previous) {
  tiles.TilePairAt(p[0], p[1], &decision->exact, &decision->rounded);
  decision->cell = -1;
  // Close to the ground the bounds seldom decide: after a detailed height in the same tiles, the
  // next point goes to the detailed height at once. (Any bound that decides agrees with it.)
  const bool nearGround = previous && previous->by == terByHeight && previous->exact == decision->exact &&
                          previous->rounded == decision->rounded;
  float highest, lowest;
  for (int by = terByTileRange; by <= terByCell && !nearGround; ++by) {
    if (by == terByTileRange) {
      if (!tiles.RangeOfPair(decision->exact, decision->rounded, &highest, &lowest)) continue;
    } else {
      // The samples the base height reads here, and what the detail of the tile whose detail
      // the detailed height reads can add or take away.
      decision->cell = heights.BaseBound(p[0], p[1], &highest, &lowest);
      tiles.AddTileDetail(decision->rounded, heights, &highest, &lowest);
    }
    decision->by = by;
    if (p[2] > highest) {
      decision->side = terAbove;
      decision->bound = highest;
      return;
    }
    if (p[2] < lowest) {
      decision->side = terBelow;
      decision->bound = lowest;
      return;
    }
  }
  decision->by = terByHeight;
  decision->bound = DetailedHeightAt(p[0], p[1]);
  decision->side = decision->bound < p[2] ? terAbove : terBelow;
  decision->band = heights.BandOf(p[1]);
}

int terTerrainSurfaceClass::DecidedAlike(const double* q, const terDecision& decision) const {
  int exact, rounded;
  tiles.TilePairAt(q[0], q[1], &exact, &rounded);
  if (exact != decision.exact || rounded != decision.rounded) return 0;
  if (decision.by == terByHeight) return heights.BandOf(q[1]) == decision.band;
  if (decision.by == terByCell) {
    float highest, lowest;
    if (heights.BaseBound(q[0], q[1], &highest, &lowest) != decision.cell) return 0;
  }
  return decision.side == terAbove ? q[2] > decision.bound : q[2] < decision.bound;
}

double terTerrainSurfaceClass::ClearSpan(const double* d, const terDecision& decision, const double* p) const {
  const double slopeX = std::fmax(tiles.SlopeAt(decision.exact, 0), tiles.SlopeAt(decision.rounded, 0));
  const double slopeY = std::fmax(tiles.SlopeAt(decision.exact, 1), tiles.SlopeAt(decision.rounded, 1));
  if (!(slopeX < HUGE_VAL && slopeY < HUGE_VAL)) return 0.0;
  // What the rounding of the sums and of the tile-local coordinates (single precision) can add.
  const double quantum = tiles.tileSize * (tiles.width + tiles.depth + 2) * 2.384185791015625e-07;
  const double margin = 1e-3 + 1e-5 * std::fabs(decision.bound) + (slopeX + slopeY) * quantum;
  const double clearance = std::fabs(p[2] - decision.bound) - margin;
  if (!(clearance > 0.0)) return 0.0;
  // The gap closes at most as fast as the ground rises towards the segment, less what the
  // segment moves away from the ground.
  const double away = decision.side == terAbove ? d[2] : -d[2];
  const double rate = slopeX * std::fabs(d[0]) + slopeY * std::fabs(d[1]) - away;
  return rate > 0.0 ? clearance / rate : HUGE_VAL;
}

double terTerrainSurfaceClass::RegionLimit(const double* b, const double* d, const terDecision& decision) const {
  // The region: the tile, and for a decision by the cell the cell as well; the edge tiles and
  // cells reach beyond the fields.
  double low[2] = {-HUGE_VAL, -HUGE_VAL}, high[2] = {HUGE_VAL, HUGE_VAL};
  if (decision.exact >= 0) {
    const int position[2] = {decision.exact % tiles.width, decision.exact / tiles.width};
    const int count[2] = {tiles.width, tiles.depth};
    for (int axis = 0; axis < 2; ++axis) {
      if (position[axis] > 0) low[axis] = position[axis] * tiles.tileSize;
      if (position[axis] < count[axis] - 1) high[axis] = (position[axis] + 1) * tiles.tileSize;
    }
  }
  // (Rows 0 and depth - 1 stand for the bands of 0 below row 1 and from the last row on.)
  if (decision.by == terByHeight) {
    // The bands of 0 end where the base height jumps to the samples.
    if (decision.band == 0) high[1] = std::fmin(high[1], heights.cellSize);
    if (decision.band == 1) low[1] = std::fmax(low[1], heights.cellSize);
    if (decision.band == 1) high[1] = std::fmin(high[1], (heights.depth - 1) * heights.cellSize);
    if (decision.band == 2) low[1] = std::fmax(low[1], (heights.depth - 1) * heights.cellSize);
  }
  if (decision.by == terByCell && heights.width > 0) {
    const int cell[2] = {decision.cell % heights.width, decision.cell / heights.width};
    const int cells[2] = {heights.width, heights.depth};
    for (int axis = 0; axis < 2; ++axis) {
      if (cell[axis] > 0) low[axis] = std::fmax(low[axis], cell[axis] * heights.cellSize);
      if (cell[axis] < cells[axis] - 1) high[axis] = std::fmin(high[axis], (cell[axis] + 1) * heights.cellSize);
    }
  }
  double limit = 1.0;
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] > 0.0) limit = std::fmin(limit, (high[axis] - b[axis]) / d[axis]);
    if (d[axis] < 0.0) limit = std::fmin(limit, (low[axis] - b[axis]) / d[axis]);
  }
  const bool towards = decision.side == terAbove ? d[2] < 0.0 : d[2] > 0.0;
  if (decision.by != terByHeight && towards) limit = std::fmin(limit, (decision.bound - b[2]) / d[2]);
  return limit;
}

int terTerrainSurfaceClass::SideOf(const double* p) {
  terDecision decision;
  Decide(p, &decision, nullptr);
  return decision.side;
}

namespace {

// The step dt between tested points as a part of the segment d, or 0 when only the ends decide:
// the sampling step is not a positive finite number, the segment is shorter than a step, or dt
// underflows. At most 2^26 points a segment.
double MarchStep(double step, const double* d) {
  if (!(step > 0.0 && step < HUGE_VAL)) return 0.0;
  if (std::fabs(d[0]) <= step && std::fabs(d[1]) <= step) return 0.0;
  const double length = utlApproximateLength(d);
  if (!(length > step)) return 0.0;
  const double dt = step / length;
  if (!(dt >= DBL_MIN)) return 0.0;
  return dt < smallestMarchStep ? smallestMarchStep : dt;
}

}  // namespace

int terTerrainSurfaceClass::FindSideChange(const double* a, const double* b, int sideB, double* previous,
                                           double* found) {
  Copy(b, previous);
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const double dt = MarchStep(tiles.samplingStep, d);
  const int64_t last = dt > 0.0 ? LastSample(dt) : 0;
  if (walkBaseCells && sideB == terAbove && CanWalkBaseCells()) return WalkTiles(a, b, d, dt, last, previous, found);
  if (SideOf(b) != sideB) {  // b touches the ground
    Copy(b, found);
    return 1;
  }
  if (last > 0 && March(b, d, dt, 1, last, sideB, previous, found)) return 1;
  return EndChange(a, b, d, dt, last, sideB, previous, found);
}

int terTerrainSurfaceClass::EndChange(const double* a, const double* b, const double* d, double dt, int64_t last,
                                      int sideB, double* previous, double* found) {
  if (SideOf(a) == sideB) return 0;
  if (last > 0) PointAt(b, d, static_cast<double>(last) * dt, previous);
  else Copy(b, previous);
  Copy(a, found);
  return 1;
}

int terTerrainSurfaceClass::March(const double* b, const double* d, double dt, int64_t first, int64_t last, int sideB,
                                  double* previous, double* found) {
  double p[3];
  terDecision decision;
  decision.by = -1;
  for (int64_t k = first; k <= last; ++k) {
    PointAt(b, d, static_cast<double>(k) * dt, p);
    const terDecision previousDecision = decision;
    Decide(p, &decision, &previousDecision);
    if (decision.side != sideB) {
      if (k > 1) PointAt(b, d, static_cast<double>(k - 1) * dt, previous);
      else Copy(b, previous);
      Copy(p, found);
      return 1;
    }

    // The points that follow in the same region are decided the same way: beyond the same bound,
    // or (after a detailed height) closer than the ground can rise to the segment. Skip them.
    // Coordinates, tiles, cells and bands are monotone along the segment, so a run is certain
    // when its last point is.
    auto alike = [&](int64_t j) {
      double q[3];
      PointAt(b, d, static_cast<double>(j) * dt, q);
      return DecidedAlike(q, decision);
    };
    double limit = 1.0;
    if (decision.by == terByHeight) {
      const double span = ClearSpan(d, decision, p);
      if (!(span > dt)) continue;  // the next point is near: no run to skip
      limit = static_cast<double>(k) * dt + span * (1.0 - 1e-9);
    }
    limit = std::fmin(limit, RegionLimit(b, d, decision));
    const double samples = limit / dt;
    // A region that ends at this point or behind it (rounding, or tiles of a negative size)
    // skips nothing.
    if (!(samples > static_cast<double>(k))) continue;
    int64_t j = samples >= static_cast<double>(last) ? last : static_cast<int64_t>(std::ceil(samples)) - 1;
    if (j <= k) continue;
    if (!alike(j)) {
      --j;
      while (j > k && !alike(j)) j = k + (j - k) / 2;
    }
    k = j;
  }
  return 0;
}

int terTerrainSurfaceClass::SegmentClear(const double* a, const double* b) { return LineOfSight(a, b, SideOf(b)); }

int terTerrainSurfaceClass::LineOfSight(const double* a, const double* b, int sideB) {
  // A point under the ground blocks the view: b itself, or the first one the walk finds.
  if (sideB == terBelow) return 0;
  double previous[3], found[3];
  return FindSideChange(a, b, sideB, previous, found) ? 0 : 1;
}

void terTerrainSurfaceClass::Contact(const double* q, const double* p, int sideB, double* contact) {
  double nearSide[3], farSide[3];
  Copy(q, nearSide);
  Copy(p, farSide);
  double errorNear = q[2] - DetailedHeightAt(q[0], q[1]);
  double errorFar = p[2] - DetailedHeightAt(p[0], p[1]);
  Interpolate(nearSide, std::fabs(errorNear), farSide, std::fabs(errorFar), contact);

  // Where the ground bends between the two points the straight line misses it: the bracket is
  // narrowed (false position, halving the weight of an end kept twice, and every third time the
  // middle) until the contact lies on the ground within the tolerance.
  const double step = tiles.samplingStep;
  if (!(step > 0.0 && step < HUGE_VAL)) return;
  const double tolerance = contactTolerance * step;
  int keptNear = 0, keptFar = 0;
  for (int round = 0; round < contactRefinements; ++round) {
    const double height = DetailedHeightAt(contact[0], contact[1]);
    const double error = contact[2] - height;
    if (std::fabs(error) <= tolerance) return;
    const int side = height < contact[2] ? terAbove : terBelow;
    if (side == sideB) {
      Copy(contact, nearSide);
      errorNear = error;
      keptNear = 0;
      if (++keptFar > 1) errorFar *= 0.5;
    } else {
      Copy(contact, farSide);
      errorFar = error;
      keptFar = 0;
      if (++keptNear > 1) errorNear *= 0.5;
    }
    double next[3];
    if (round % 3 == 2) {
      for (int i = 0; i < 3; ++i) next[i] = farSide[i] + (nearSide[i] - farSide[i]) * 0.5;
    } else {
      Interpolate(nearSide, std::fabs(errorNear), farSide, std::fabs(errorFar), next);
    }
    if (SamePoint(next, nearSide) || SamePoint(next, farSide)) return;  // the bracket cannot narrow
    Copy(next, contact);
  }
}

int terTerrainSurfaceClass::SegmentHit(const double* a, const double* b, terHitRecord* hit) {
  return FirstContact(a, b, SideOf(b), hit);
}

int terTerrainSurfaceClass::FirstContact(const double* a, const double* b, int sideB, terHitRecord* hit) {
  double previous[3], found[3];
  const int change = FindSideChange(a, b, sideB, previous, found);
  if (!change) {
    if (sideB == terAbove) return 1;
    // Wholly under the ground: the first point under it is b itself.
    hit->noContact = 0;
    Copy(b, hit->point);
    return 0;
  }
  hit->noContact = 0;
  if (change == 2) Copy(found, hit->point);  // exact on the base surface
  else Contact(previous, found, sideB, hit->point);
  return 0;
}

int terTerrainSurfaceClass::SideAfterClip(const double* b, const double* clippedB) {
  return clippedB[2] != b[2] ? terAbove : SideOf(clippedB);
}

// --- Engine operations 33 and 34 ---------------------------------------------------------------

int terTerrainSurfaceClass::SegmentInside(const double* a, const double* b) const {
  return std::isfinite(a[2]) && std::isfinite(b[2]) && Inside(a[0], a[1]) && Inside(b[0], b[1]);
}

int terTerrainSurfaceClass::IsLineOfSightClear(const double* a, const double* b) {
  if (!a || !b || !SegmentInside(a, b)) return 0;
  double clippedA[3], clippedB[3];
  switch (tiles.ClipSegment(a, b, clippedA, clippedB)) {
    case 0:
      return 1;
    case 1:
      return 0;
  }
  // Stage 2 tells only whether the segment stays on b's side: under the ground that is blocked.
  const int sideB = SideAfterClip(b, clippedB);
  if (sideB == terBelow) return 0;
  switch (tiles.ClassifySegment(clippedA, clippedB)) {
    case 0:
      return 1;
    case 1:
      return 0;
  }
  return LineOfSight(clippedA, clippedB, sideB);
}

int terTerrainSurfaceClass::IntersectSegment(const double* a, const double* b, terHitRecord* hit) {
  if (!a || !b || !hit) return 0;
  if (SegmentInside(a, b)) {
    double clippedA[3], clippedB[3];
    if (tiles.ClipSegmentToTop(a, b, clippedA, clippedB) != 2) {
      hit->noContact = 1;
      return 1;
    }
    // Stage 2 tells only whether the segment stays on b's side: under the ground that is a contact.
    const int sideB = SideAfterClip(b, clippedB);
    if (sideB == terAbove && tiles.ClassifySegment(clippedA, clippedB) == 0) {
      hit->noContact = 1;
      return 1;
    }
    const int result = FirstContact(clippedA, clippedB, sideB, hit);
    if (result == 1) hit->noContact = 1;
    return result;
  }
  // From outside: where the segment, followed from b, enters the terrain's column.
  hit->noContact = 0;
  Copy(b, hit->point);
  utlBoxClass column;
  column.maximum[0] = width;
  column.maximum[1] = depth;
  column.maximum[2] = 3.4028235e38f;
  column.minimum[0] = 0.0f;
  column.minimum[1] = 0.0f;
  column.minimum[2] = -3.4028235e38f;
  const float end[3] = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
  const float start[3] = {static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2])};
  float t;
  // Entered at b itself: b, also when a has a coordinate that is not finite (times 0 no number).
  if (!column.SegmentEntry(end, start, &t) || !(t > 0.0f)) return 0;
  for (int i = 0; i < 3; ++i) hit->point[i] = b[i] + (a[i] - b[i]) * t;
  return 0;
}
