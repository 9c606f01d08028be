/*
 * Does the arithmetic of bounding volumes: point tests, growing, moving, and finding where a
 * segment enters a box. Box operations work axis by axis on the two corners. Spheres built from a
 * box or merged with another sphere take their size from the approximate length at the end, scaled
 * by 1.06, while growing to a single point uses the exact distance. The objects hold plain floats
 * and check nothing, so callers must supply valid boxes and arrays of three coordinates.
 */
#include "utlBoxClass.h"

#include <cmath>
#include <utility>

namespace {

constexpr float floatEpsilon = 1.1920929e-07f;

// Both limits are included, and a NaN value gives false.
bool Within(float value, float low, float high) { return low <= value && value <= high; }

// Both ends on or beyond the same face plane: the segment cannot cross the box.
bool BothBeyondOneFace(const utlBoxClass& box, const float* end, const float* start) {
  for (int axis = 0; axis < 3; ++axis) {
    if (end[axis] >= box.maximum[axis] && start[axis] >= box.maximum[axis]) return true;
    if (end[axis] <= box.minimum[axis] && start[axis] <= box.minimum[axis]) return true;
  }
  return false;
}

}  // namespace

// The result is a point at the origin, not an empty box: extending it by (5, 5, 5) gives a box
// from 0 to 5 that still holds the origin.
void utlBoxClass::Clear() {
  for (int axis = 0; axis < 3; ++axis) maximum[axis] = minimum[axis] = 0.0f;
}

int utlBoxClass::Contains(const float* point) const {
  for (int axis = 0; axis < 3; ++axis)
    if (!Within(point[axis], minimum[axis], maximum[axis])) return 0;
  return 1;
}

void utlBoxClass::Extend(const float* point) {
  for (int axis = 0; axis < 3; ++axis) {
    // The two tests are independent, so a box seeded with its maximum below its minimum takes its
    // first point on both faces.
    if (point[axis] > maximum[axis]) maximum[axis] = point[axis];
    if (point[axis] < minimum[axis]) minimum[axis] = point[axis];
  }
}

void utlBoxClass::Extend(const utlBoxClass& other) {
  Extend(other.maximum);
  Extend(other.minimum);
}

void utlBoxClass::Move(const float* offset) {
  for (int axis = 0; axis < 3; ++axis) {
    maximum[axis] += offset[axis];
    minimum[axis] += offset[axis];
  }
}

int utlBoxClass::SegmentEntry(const float* end, const float* start, float* t) const {
  // This comes before the inside test, so a start on a face with its end further out is a miss,
  // not an entry at 0.
  if (BothBeyondOneFace(*this, end, start)) return 0;
  if (Contains(start)) {
    *t = 0.0f;
    return 1;
  }
  const float direction[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  float best = 1.0f;
  int hit = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // A segment parallel to this pair of faces cannot cross them, and skipping it avoids dividing
    // by a near-zero direction.
    if (!(std::fabs(direction[axis]) > floatEpsilon)) continue;
    const float inverse = 1.0f / direction[axis];
    const float faces[2] = {maximum[axis], minimum[axis]};
    for (float face : faces) {
      const float s = (face - start[axis]) * inverse;
      // Since best starts at 1 and only shrinks, this test keeps the hit on the segment and picks
      // the nearest face. For a box from 0 to 1 and x running from -1 to 3, with y and z at 0.5,
      // the maximum face gives 2 / 4 = 0.5, then the minimum face gives 1 / 4 = 0.25, which stays.
      if (!(s >= 0.0f && s <= best)) continue;
      const int other1 = (axis + 1) % 3;
      const int other2 = (axis + 2) % 3;
      const float c1 = start[other1] + s * direction[other1];
      const float c2 = start[other2] + s * direction[other2];
      if (Within(c1, minimum[other1], maximum[other1]) && Within(c2, minimum[other2], maximum[other2])) {
        hit = 1;
        best = s;
      }
    }
  }
  *t = best;
  return hit;
}

void utlSphereClass::Clear() { centre[0] = centre[1] = centre[2] = radius = 0.0f; }

void utlSphereClass::Move(const float* offset) {
  for (int axis = 0; axis < 3; ++axis) centre[axis] += offset[axis];
}

int utlSphereClass::Contains(const float* point) const {
  float squared = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float delta = point[axis] - centre[axis];
    // Besides rejecting distant points early, this turns away every point when the radius is
    // negative; the squared comparison alone would lose the sign.
    if (std::fabs(delta) > radius) return 0;
    squared += delta * delta;
  }
  return squared <= radius * radius ? 1 : 0;
}

void utlSphereClass::SetFromBox(const utlBoxClass& box) {
  float half[3];
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = (box.maximum[axis] + box.minimum[axis]) * 0.5f;
    half[axis] = box.maximum[axis] - centre[axis];
  }
  radius = 1.06f * utlApproximateLength(half);
}

void utlSphereClass::Extend(const float* point) {
  const float dx = point[0] - centre[0];
  const float dy = point[1] - centre[1];
  const float dz = point[2] - centre[2];
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (distance > radius) radius = distance;
}

void utlSphereClass::Extend(const utlSphereClass& other, int radiusOnly) {
  float direction[3] = {other.centre[0] - centre[0], other.centre[1] - centre[1], other.centre[2] - centre[2]};
  // The distance from this centre to the far side of the other sphere, using the widened estimate.
  const float reach = 1.06f * utlApproximateLength(direction) + other.radius;
  if (reach <= radius) return;
  // Decided before the other sphere can be copied, so the centre stays put even when the other one
  // encloses this one.
  if (radiusOnly) {
    radius = reach;
    return;
  }
  // Half the span from this sphere's far side to the reach. With radii of 1 and centres 4 apart on
  // one axis, reach is 4.24 + 1 = 5.24, grown is 3.12 and the centre shifts by 2.12, so the span
  // runs from -1 to 5.24.
  const float grown = (reach + radius) * 0.5f;
  // Equivalent to the widened distance plus this radius fitting within the other radius: the other
  // sphere already covers this one.
  if (grown <= other.radius) {
    *this = other;
    return;
  }
  const float shift = reach - grown;
  radius = grown;
  utlApproximateNormalise(direction);
  for (int axis = 0; axis < 3; ++axis) centre[axis] += direction[axis] * shift;
}

float utlApproximateLength(const float* vector) {
  float a = std::fabs(vector[0]);
  float b = std::fabs(vector[1]);
  float c = std::fabs(vector[2]);
  // Sort so that a >= b >= c.
  if (a < b) std::swap(a, b);
  if (b < c) std::swap(b, c);
  if (a < b) std::swap(a, b);
  // A negligible smallest component switches to the two-component weights, and a vector along one
  // axis gets its exact length. For (3, -4, 0) the result is 0.96 * 4 + 0.4 * 3 = 5.04, against a
  // true 5.
  if (c < floatEpsilon) return b < floatEpsilon ? a : 0.96f * a + 0.4f * b;
  return 0.94f * a + 0.39f * b + 0.298f * c;
}

double utlApproximateLength(const double* vector) {
  // The same value as the float epsilon, so both versions change weights at the same component
  // size.
  constexpr double epsilon = 1.1920928955078125e-07;
  double a = std::fabs(vector[0]);
  double b = std::fabs(vector[1]);
  double c = std::fabs(vector[2]);
  if (a < b) std::swap(a, b);
  if (b < c) std::swap(b, c);
  if (a < b) std::swap(a, b);
  if (c >= epsilon) return 0.94 * a + 0.39 * b + 0.298 * c;
  if (b >= epsilon) return 0.96 * a + 0.4 * b;
  return a;
}

void utlApproximateNormalise(float* vector) {
  const float length = utlApproximateLength(vector);
  // A zero or tiny vector is left as it is, so callers cannot count on unit length afterwards.
  if (!(length > floatEpsilon)) return;
  for (int axis = 0; axis < 3; ++axis) vector[axis] /= length;
}
