// Stages 1 and 2 of the line-of-sight and intersection tests: the clip against the extremes of
// the tiles' ranges, and the walk over the tile edges a segment crosses.

#include <cmath>

#include "terTileFieldClass.h"

namespace {

enum terSide { terAbove = 0, terBelow = 1, terUndecided = 2 };

void Copy(const double* from, double* to) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// The point where the segment from `from` towards `to` comes down to the height. It is found
// from the end nearer the height, so that an end far beyond it (10^20) cannot take the
// precision of the difference, and it lies at the height itself.
void CutAtHeight(const double* from, const double* to, float height, double* cut) {
  const double level = height;
  const bool fromIsNearer = std::fabs(from[2] - level) <= std::fabs(to[2] - level);
  const double* near = fromIsNearer ? from : to;
  const double* far = fromIsNearer ? to : from;
  const double fraction = (level - near[2]) / (far[2] - near[2]);
  for (int i = 0; i < 2; ++i) cut[i] = near[i] + (far[i] - near[i]) * fraction;
  cut[2] = level;
}

// A crossing computed with single-precision slopes lies within this many tile units of the exact
// one; closer than that to a tile edge along the other axis, the tiles beyond it are tested too.
double CrossingTolerance(const double* a, const double* b, double inverseTileSize) {
  const double spread = std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]);
  return (spread * 4.0 * 5.9604644775390625e-08 + 1.0e-6) * inverseTileSize + 1.0e-9;
}

}  // namespace

int terTileFieldClass::ClipSegment(const double* a, const double* b, double* clippedA, double* clippedB) const {
  if (ranges) {
    if (a[2] >= surfaceHighest && b[2] >= surfaceHighest) return 0;
    if (a[2] < surfaceLowest || b[2] < surfaceLowest) return 1;
  }
  return ClipSegmentToTop(a, b, clippedA, clippedB);
}

int terTileFieldClass::ClipSegmentToTop(const double* a, const double* b, double* clippedA, double* clippedB) const {
  if (ranges && a[2] >= surfaceHighest && b[2] >= surfaceHighest) return 0;
  Copy(a, clippedA);
  Copy(b, clippedB);
  if (!ranges) return 2;
  if (a[2] >= surfaceHighest) CutAtHeight(a, b, surfaceHighest, clippedA);
  else if (b[2] >= surfaceHighest) CutAtHeight(b, a, surfaceHighest, clippedB);
  return 2;
}

int terTileFieldClass::EndClass(double z, const int* tileIndices, int count) const {
  float highest = 0.0f, lowest = 0.0f;
  for (int i = 0; i < count; ++i) {
    float high, low;
    if (!RangeAt(tileIndices[i], &high, &low)) return terUndecided;
    if (i == 0 || high > highest) highest = high;
    if (i == 0 || low < lowest) lowest = low;
  }
  const float height = static_cast<float>(z);
  if (height >= highest) return terAbove;
  if (height <= lowest) return terBelow;
  return terUndecided;
}

int terTileFieldClass::OnSide(int column, int row, float z, int k) const {
  float highest, lowest;
  if (column < 0 || column >= width || row < 0 || row >= depth) return 1;  // no such neighbour
  if (!RangeAt(row * width + column, &highest, &lowest)) return 0;
  if (z >= highest) return k == terAbove;
  if (z <= lowest) return k == terBelow;
  return 0;
}

int terTileFieldClass::ClassifySegment(const double* a, const double* b) const {
  if (!ranges || !records || width <= 0 || depth <= 0) return terUndecided;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return terUndecided;

  // The ends against their own tiles (and the tile the detailed height reads there).
  int tilesA[2], tilesB[2];
  TilePairAt(a[0], a[1], &tilesA[0], &tilesA[1]);
  TilePairAt(b[0], b[1], &tilesB[0], &tilesB[1]);
  const int classA = EndClass(a[2], tilesA, 2);
  const int classB = EndClass(b[2], tilesB, 2);
  if (classA == terUndecided || classB == terUndecided) return terUndecided;
  if (classA != classB) return 1;
  const int k = classB;
  if (tilesA[0] == tilesB[0]) {
    // One tile: both ends against everything the points between them can read.
    const int all[4] = {tilesA[0], tilesA[1], tilesB[0], tilesB[1]};
    return EndClass(a[2], all, 4) == k && EndClass(b[2], all, 4) == k ? 0 : terUndecided;
  }

  const int columnA = tilesA[0] % width, rowA = tilesA[0] / width;
  const int columnB = tilesB[0] % width, rowB = tilesB[0] / width;
  const double tolerance = CrossingTolerance(a, b, inverseTileSize);
  if (tolerance > 0.25) return terUndecided;
  // Slopes: the differences a - b in double precision, each rounded to single.
  const float dx = static_cast<float>(a[0] - b[0]);
  const float dy = static_cast<float>(a[1] - b[1]);
  const float dz = static_cast<float>(a[2] - b[2]);

  // Every edge between columns, from b towards a: the height where the segment crosses it,
  // against the tiles on both sides (of the row the crossing lies in, and of the next row when
  // it lies that close to a row edge).
  if (columnA != columnB) {
    const float slopeY = dy / dx;
    const float slopeZ = dz / dx;
    const int step = columnB < columnA ? 1 : -1;
    for (int c = columnB + step;; c += step) {
      const int edge = step > 0 ? c : c + 1;  // between columns edge - 1 and edge
      const double x = edge * tileSize;
      const float z = static_cast<float>((x - b[0]) * slopeZ + b[2]);
      int rows[3] = {rowB, -1, -1};
      if (rowA != rowB) {
        const double units = ((x - b[0]) * slopeY + b[1]) * inverseTileSize;
        rows[0] = terHeldTile(units, depth);
        const double fraction = units - std::floor(units);
        if (fraction < tolerance) rows[1] = rows[0] - 1;
        if (fraction > 1.0 - tolerance) rows[2] = rows[0] + 1;
      }
      for (int row : rows)
        if (row >= 0 && !(OnSide(edge - 1, row, z, k) && OnSide(edge, row, z, k))) return terUndecided;
      if (c == columnA) break;
    }
  }
  // Every edge between rows, the same with the roles of x and y exchanged.
  if (rowA != rowB) {
    const float slopeX = dx / dy;
    const float slopeZ = dz / dy;
    const int step = rowB < rowA ? 1 : -1;
    for (int r = rowB + step;; r += step) {
      const int edge = step > 0 ? r : r + 1;
      const double y = edge * tileSize;
      const float z = static_cast<float>((y - b[1]) * slopeZ + b[2]);
      int columns[3] = {columnB, -1, -1};
      if (columnA != columnB) {
        const double units = ((y - b[1]) * slopeX + b[0]) * inverseTileSize;
        columns[0] = terHeldTile(units, width);
        const double fraction = units - std::floor(units);
        if (fraction < tolerance) columns[1] = columns[0] - 1;
        if (fraction > 1.0 - tolerance) columns[2] = columns[0] + 1;
      }
      for (int column : columns)
        if (column >= 0 && !(OnSide(column, edge - 1, z, k) && OnSide(column, edge, z, k))) return terUndecided;
      if (r == rowA) break;
    }
  }
  return 0;
}
