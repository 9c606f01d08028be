#pragma once
// The ground as the engine's queries see it: the height field with its detail grids, the tile
// field with its ranges, and the terrain rectangle 0 <= x < width, 0 <= y < depth. It answers the
// detailed height, normal and frame at a point (engine operations 17, 19 and 20 on tiles with
// detail) and the line of sight and the first contact of a segment (operations 34 and 33).
//
// It holds references only and is made where a query needs it. The queries change nothing: they
// look tiles up as values and read the grids without selecting them, so that several threads may
// ask at once while nothing loads, replaces the fields or draws a frame.
//
// A point is inside when its coordinates are finite numbers within the rectangle; a segment
// needs all three coordinates of both ends finite.

#include <cstdint>

struct terHitRecord;
class terHeightFieldClass;
class terTileFieldClass;

class terTerrainSurfaceClass {
 public:
  terTerrainSurfaceClass(const terHeightFieldClass& heights, const terTileFieldClass& tiles, float width, float depth)
      : heights(heights), tiles(tiles), width(width), depth(depth) {}

  int Inside(double x, double y) const { return x >= 0.0 && x < width && y >= 0.0 && y < depth; }

  // Base height plus the tile's blended detail (and borrowed noise); 0 outside.
  float DetailedHeightAt(double x, double y);
  // The same with the detail and the noise of the nearest detail samples.
  float DetailedHeightNearest(double x, double y);
  // The normal from the detailed heights one detail cell to either side (taken inside the
  // terrain near its edge); up outside.
  void DetailedNormalAt(double x, double y, float* normal);
  // The orthonormal frame (rows X, Y, Z; Z the normal) from the same heights; identity outside.
  void DetailedFrameAt(double x, double y, float* frame);

  // Stage 3: 0 when the point lies above the ground, 1 when below (on the ground counts as
  // below), decided by its tile's range where that can, else by the samples and detail its
  // detailed height can read there, else by the detailed height.
  int SideOf(const double* p);
  // 1 when b, every point tested from b towards a at the tile field's sampling step, and a lie
  // above the ground; 0 when any of them lies below (on) it. Over tiles without detail, for b
  // above the ground, the segment itself is tested: 0 when it comes down to the base surface
  // anywhere there (within the single-precision rounding of the base height).
  int SegmentClear(const double* a, const double* b);
  // The first change of side from b towards a: 0 with the contact (noContact 0 and the point)
  // written to hit, found between two tested points, or over tiles without detail where the
  // segment meets the plane of a base triangle; when there is none, for b below the ground (the
  // whole segment under it) 0 with b as the contact, else 1 with hit untouched.
  int SegmentHit(const double* a, const double* b, terHitRecord* hit);

  // Engine operation 34: 1 when the segment between a and b is free of the ground; 0 when it is
  // not, or when an end is outside.
  int IsLineOfSightClear(const double* a, const double* b);
  // Engine operation 33: with both ends inside, 0 with the contact nearest b in hit, or 1 with
  // hit's noContact set to 1; with an end outside, 0 with hit's noContact 0 and hit's point b, or
  // the point where the segment, followed from b, enters the terrain's column.
  int IntersectSegment(const double* a, const double* b, terHitRecord* hit);

  const terHeightFieldClass& heights;
  const terTileFieldClass& tiles;
  float width;   // extent of the terrain along x
  float depth;   // extent of the terrain along y
  // 1: over tiles without detail, segments from above the ground walk the base cells exactly;
  // 0: stage 3 marches everywhere (the reference the walk is checked against).
  int walkBaseCells = 1;

 private:
  // How a point's side was decided, and what decides it alike for the points that follow.
  struct terDecision {
    int side;
    int by;        // 0 the detailed height, 1 the tile's range, 2 the base cell and tile detail
    int exact;     // the tile pair of the point
    int rounded;
    int cell;      // the base cell's key (by 2)
    int band;      // the band of rows the point lies in (by 0)
    float bound;   // the height the point lies above (or below); by 0 the detailed height
  };
  // The side of p, and how it was decided; previous (or null) is the decision of the point
  // tested before it.
  void Decide(const double* p, terDecision* decision, const terDecision* previous);
  // 1 when q is decided as the point of the decision was, by the same bound.
  int DecidedAlike(const double* q, const terDecision& decision) const;
  // The parameter (from b along d) where the point leaves the region of the decision, at most 1.
  double RegionLimit(const double* b, const double* d, const terDecision& decision) const;
  // For a decision by the detailed height: the parameter span (from the point) over which the
  // ground, rising at most as fast as its tiles allow, cannot reach the segment; 0 for none.
  double ClearSpan(const double* d, const terDecision& decision, const double* p) const;
  int SegmentInside(const double* a, const double* b) const;
  template <bool nearest>
  float DetailedHeight(double x, double y);
  // The detailed heights one detail cell to either side of (x, y) along both axes, and the
  // distances between them.
  void NeighbourHeights(double x, double y, float* heightsAround, float* spanX, float* spanY);
  // Walks from b towards a; 1 with the first point on the other side from b in found and the
  // last point before it (or b) in previous, 0 when there is none. b's side is given: that of
  // the end b was cut from, which b itself may lack where it touches the ground.
  // 2 instead of 1 when the change is a contact the walk over the base cells found exactly (in
  // found and previous both).
  int FindSideChange(const double* a, const double* b, int sideB, double* previous, double* found);
  // The march over the tested points first to last (t = k dt from b along d): 1 with the first
  // point on the other side from b in found and the point tested before it (or b) in previous.
  int March(const double* b, const double* d, double dt, int64_t first, int64_t last, int sideB, double* previous,
            double* found);
  // The end of the march: 1 when a lies on the other side from b (found a, previous the last
  // tested point or b), else 0.
  int EndChange(const double* a, const double* b, const double* d, double dt, int64_t last, int sideB,
                double* previous, double* found);
  // FindSideChange for b above the ground: the parts over tiles without detail (as the detailed
  // height reads them) walked exactly, ends included, the others marched.
  int WalkTiles(const double* a, const double* b, const double* d, double dt, int64_t last, double* previous,
                double* found);
  // 1 when the sizes of the cells and the tiles let the walk lay its lines.
  int CanWalkBaseCells() const;
  // 1 when the detailed height is the base height at every point from t0 to t1.
  int WithoutDetail(const double* b, const double* d, double t0, double t1) const;
  // The exact walk over the base cells from t0 to t1 for b above the ground: 1 with the first
  // contact in contact and its parameter in at, 0 when the segment stays above the ground there.
  int WalkBaseCells(const double* b, const double* d, double t0, double t1, double* contact, double* at) const;
  // The contact between q (on b's side) and p (on the other side).
  void Contact(const double* q, const double* p, int sideB, double* contact);
  // b's side for stage 3 after the clip: above when the clip cut b down to the highest range
  // (the part cut away lies above the ground), else b's own.
  int SideAfterClip(const double* b, const double* clippedB);
  int LineOfSight(const double* a, const double* b, int sideB);
  int FirstContact(const double* a, const double* b, int sideB, terHitRecord* hit);
};
