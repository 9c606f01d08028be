// Stage 3 over tiles without detail: the exact walk of the base cells under a segment. There the
// detailed height is the base height, a surface of planar triangles (each cell split along its
// diagonal, 0 in the bands before row 1 and from the last row on), so the first contact is where
// the segment first meets the plane of a triangle it crosses, found with one plane test a
// triangle instead of a tested point every sampling step.
//
// The march compares its points with the base height in single precision; the walk counts a
// point within that rounding of a plane as touching it, so that it finds every contact the march
// finds (and the thin crossings between the march's points that it misses).

#include <algorithm>
#include <cmath>

#include "terHeightFieldClass.h"
#include "terTerrainSurfaceClass.h"
#include "terTileFieldClass.h"

namespace {

enum terSide { terAbove = 0, terBelow = 1 };

void PointAt(const double* b, const double* d, double t, double* p) {
  for (int i = 0; i < 3; ++i) p[i] = b[i] + d[i] * t;
}

// The crossings of one coordinate of b + d t with the lines k x spacing, lowLine <= k <= highLine,
// in the order of t. The region between two lines is numbered by the lower one: lowLine - 1
// before the first line, highLine from the last on.
class terLineCrossings {
 public:
  terLineCrossings(double origin, double direction, double spacing, int lowLine, int highLine, double t)
      : origin_(origin), direction_(direction), spacing_(spacing), lowLine_(lowLine), highLine_(highLine) {
    const double position = (origin + direction * t) / spacing;
    if (!(position >= lowLine)) {
      region_ = lowLine - 1;
    } else if (position >= highLine) {
      region_ = highLine;
      if (direction < 0.0 && position == highLine) --region_;
    } else {
      region_ = static_cast<int>(std::floor(position));
      if (direction < 0.0 && position == region_) --region_;
    }
    Aim();
  }

  int Region() const { return region_; }
  // The parameter of the next line crossed; HUGE_VAL when none is left.
  double Next() const { return next_; }
  void Cross() {
    region_ += direction_ > 0.0 ? 1 : -1;
    Aim();
  }

 private:
  void Aim() {
    next_ = HUGE_VAL;
    if (direction_ > 0.0 && region_ < highLine_) next_ = ((region_ + 1) * spacing_ - origin_) / direction_;
    if (direction_ < 0.0 && region_ >= lowLine_) next_ = (region_ * spacing_ - origin_) / direction_;
  }

  double origin_, direction_, spacing_;
  int lowLine_, highLine_;
  int region_ = 0;
  double next_ = HUGE_VAL;
};

// A plane of the base surface over one region of cells: height = base + alongX x fx + alongY x fy
// at the fractions (fx, fy) from the region's corner; margin is how far the base height in
// single precision may stand from the plane there.
struct terBasePlane {
  double cornerX, cornerY;  // the corner, in cells
  double base, alongX, alongY;
  double margin;
};

// A bound on the single-precision rounding of the interpolation between the corner samples:
// of the fractions (two units in their last place), the products, the sum and the result, and
// of the choice of triangle beside the diagonal.
double RoundingMargin(double differences, double highest) {
  return differences * 4.76837158203125e-07 + highest * 2.384185791015625e-07;
}

}  // namespace

int terTerrainSurfaceClass::CanWalkBaseCells() const {
  const auto usable = [](double size) { return size > 0.0 && size < HUGE_VAL; };
  const bool tilesUsable = !tiles.records || tiles.width <= 0 || tiles.depth <= 0 || usable(tiles.tileSize);
  return heights.samples && heights.width > 0 && heights.depth > 0 && usable(heights.cellSize) && tilesUsable;
}

int terTerrainSurfaceClass::WithoutDetail(const double* b, const double* d, double t0, double t1) const {
  // The tile the detailed height reads is monotone in each coordinate along the segment: the
  // tiles between those of the two ends are all it can read.
  double p[3], q[3];
  PointAt(b, d, t0, p);
  PointAt(b, d, t1, q);
  const terTileSpot first = tiles.SpotAt(p[0], p[1]), last = tiles.SpotAt(q[0], q[1]);
  if (first.index < 0 || last.index < 0) return first.index == last.index;  // no tiles: the base
  const int columns[2] = {std::min(first.column, last.column), std::max(first.column, last.column)};
  const int rows[2] = {std::min(first.row, last.row), std::max(first.row, last.row)};
  for (int row = rows[0]; row <= rows[1]; ++row)
    for (int column = columns[0]; column <= columns[1]; ++column) {
      const terTileRecord* tile = tiles.RecordAt(row * tiles.width + column);
      if (tile && tile->detailMode != terDetailNone) return 0;
    }
  return 1;
}

int terTerrainSurfaceClass::WalkTiles(const double* a, const double* b, const double* d, double dt, int64_t last,
                                      double* previous, double* found) {
  // The pieces of the segment over one tile each, from b: one without detail is walked where the
  // segment reaches into its tile's range; one with detail marches the tested points in it (and
  // the one on either side, which a walk covers too), and b or a where it holds them.
  terLineCrossings columns(b[0], d[0], tiles.tileSize, 1, tiles.width - 1, 0.0);
  terLineCrossings rows(b[1], d[1], tiles.tileSize, 1, tiles.depth - 1, 0.0);
  double start = 0.0;
  bool marched = false;  // the piece before has detail
  while (start < 1.0) {
    const double end = std::min(1.0, std::min(columns.Next(), rows.Next()));
    const int index = rows.Region() * tiles.width + columns.Region();
    if (WithoutDetail(b, d, start, end)) {
      double p[3], q[3];
      PointAt(b, d, start, p);
      PointAt(b, d, end, q);
      float highest, lowest;
      const bool over = tiles.RangeAt(index, &highest, &lowest) &&
                        std::min(p[2], q[2]) > highest + RoundingMargin(4.0 * (highest - lowest), std::fabs(highest));
      double at;
      if (!over && WalkBaseCells(b, d, start, end, found, &at)) {
        if (at == start && marched) {
          // Already under the ground where the tile begins: the contact lies behind, after the
          // last point the march tested on b's side.
          const double k = dt > 0.0 ? std::floor(start / dt) : 0.0;
          if (k >= 1.0) PointAt(b, d, k * dt, previous);
          return 1;
        }
        for (int i = 0; i < 3; ++i) previous[i] = found[i];
        return 2;
      }
      marched = false;
    } else {
      if (start == 0.0 && SideOf(b) != terAbove) {  // b touches the ground
        for (int i = 0; i < 3; ++i) found[i] = b[i];
        return 1;
      }
      if (dt > 0.0) {
        const double first = std::floor(start / dt), final = std::ceil(end / dt);
        const double points = static_cast<double>(last);
        const int64_t from = first < 1.0 ? 1 : first < points ? static_cast<int64_t>(first) : last;
        const int64_t to = final < 1.0 ? 0 : final < points ? static_cast<int64_t>(final) : last;
        if (from <= to && March(b, d, dt, from, to, terAbove, previous, found)) return 1;
      }
      if (end >= 1.0) return EndChange(a, b, d, dt, last, terAbove, previous, found);
      marched = true;
    }
    if (end >= 1.0) break;
    if (columns.Next() <= end) columns.Cross();
    if (rows.Next() <= end) rows.Cross();
    start = end;
  }
  return 0;
}

int terTerrainSurfaceClass::WalkBaseCells(const double* b, const double* d, double t0, double t1, double* contact,
                                          double* at) const {
  const int w = heights.width, rowsCount = heights.depth;
  const uint16_t* samples = heights.samples;
  const double cell = heights.cellSize;
  terLineCrossings columns(b[0], d[0], cell, 0, w - 1, t0);
  terLineCrossings rows(b[1], d[1], cell, 1, rowsCount - 1, t0);
  // The plane over the region (column, row), upper or lower triangle of an interior cell.
  auto planeOf = [&](int column, int row, bool upper) {
    terBasePlane plane = {static_cast<double>(column), static_cast<double>(row), 0.0, 0.0, 0.0, 0.0};
    if (row < 1 || row >= rowsCount - 1) return plane;  // a band of 0
    const bool beside = column < 0 || column >= w - 1;  // before the first column, from the last on
    const int ix = column < 0 ? 0 : column >= w - 1 ? w - 1 : column;
    const uint16_t* corner = samples + row * w + ix;
    const int step = beside ? 0 : 1;
    const double h00 = corner[0], h10 = corner[step], h01 = corner[w], h11 = corner[w + step];
    if (upper) {
      // From the far corner: height = h11 + (h01 - h11)(1 - fx) + (h10 - h11)(1 - fy).
      plane.base = h11 + (h01 - h11) + (h10 - h11);
      plane.alongX = h11 - h01;
      plane.alongY = h11 - h10;
    } else {
      plane.base = h00;
      plane.alongX = h10 - h00;
      plane.alongY = h01 - h00;
    }
    if (beside) plane.alongX = 0.0;
    const double differences =
        std::fabs(h10 - h00) + std::fabs(h01 - h00) + std::fabs(h11 - h01) + std::fabs(h11 - h10);
    plane.margin = RoundingMargin(differences, std::fmax(std::fmax(h00, h10), std::fmax(h01, h11)));
    return plane;
  };
  // How far the point at t lies above the plane, and less what rounding may hide.
  struct terClearance {
    double above, beyond;
  };
  auto clearance = [&](const terBasePlane& plane, double t) {
    double p[3];
    PointAt(b, d, t, p);
    const double fx = p[0] * heights.inverseCellSize - plane.cornerX;
    const double fy = p[1] * heights.inverseCellSize - plane.cornerY;
    const double above = p[2] - (plane.base + plane.alongX * fx + plane.alongY * fy);
    const double rounding = plane.margin + (std::fabs(p[2]) + std::fabs(b[2])) * 3.552713678800501e-15;
    return terClearance{above, above - rounding};
  };
  // The first contact over the part s0 to s1 of one triangle: where the segment comes down to
  // its plane within the rounding.
  auto meets = [&](const terBasePlane& plane, double s0, double s1) {
    const terClearance c0 = clearance(plane, s0);
    double t = s0;
    if (c0.beyond > 0.0) {
      const terClearance c1 = clearance(plane, s1);
      if (c1.beyond > 0.0) return false;
      t = s0 + (s1 - s0) * (c0.beyond / (c0.beyond - c1.beyond));
    }
    *at = t;
    PointAt(b, d, t, contact);
    return true;
  };

  const double diagonalRate = (d[0] + d[1]) * heights.inverseCellSize;
  double start = t0;
  for (;;) {
    const double end = std::min(t1, std::min(columns.Next(), rows.Next()));
    const int column = columns.Region(), row = rows.Region();
    const bool interior = column >= 0 && column < w - 1 && row >= 1 && row < rowsCount - 1;
    double middle = start;
    if (interior && diagonalRate != 0.0) {
      // The diagonal from corner (column + 1, row) to (column, row + 1): fx + fy = 1.
      const double along = (b[0] + b[1]) * heights.inverseCellSize;
      const double t = (column + row + 1 - along) / diagonalRate;
      if (t > start && t < end) middle = t;
    }
    for (int part = middle > start ? 0 : 1; part < 2; ++part) {
      const double s0 = part == 0 ? start : middle, s1 = part == 0 ? middle : end;
      bool upper = false;
      if (interior) {
        double p[3];
        PointAt(b, d, 0.5 * (s0 + s1), p);
        upper = !(p[0] * heights.inverseCellSize - column + p[1] * heights.inverseCellSize - row < 1.0);
      }
      if (meets(planeOf(column, row, upper), s0, s1)) return 1;
    }
    if (end >= t1) return 0;
    if (columns.Next() <= end) columns.Cross();
    if (rows.Next() <= end) rows.Cross();
    start = end;
  }
}
