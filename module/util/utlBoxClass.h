#pragma once
// Axis-aligned boxes and bounding spheres in 32-bit floats, with the point tests and the test
// that gives where a segment enters a box.

// Six floats: the maximum corner first, then the minimum corner. A box is valid when no
// minimum lies above its maximum.
class utlBoxClass {
 public:
  float maximum[3];
  float minimum[3];

  // Six zeros.
  void Clear();
  // 1 when minimum <= coordinate <= maximum on every axis (faces included).
  int Contains(const float* point) const;
  // Moves each face that the point lies beyond out to it.
  void Extend(const float* point);
  // The union with another box.
  void Extend(const utlBoxClass& other);
  // Moves the box by a vector.
  void Move(const float* offset);
  // Where the segment from start (parameter 0) to end (parameter 1) enters the box: 1 with the
  // smallest parameter in [0, 1] at which it meets a face within the face's rectangle (0 when
  // start lies inside), else 0 with t = 1. When both ends lie on or beyond the same face plane
  // the result is 0 and t is not written.
  int SegmentEntry(const float* end, const float* start, float* t) const;
};
static_assert(sizeof(utlBoxClass) == 24);

// Centre and radius.
class utlSphereClass {
 public:
  float centre[3];
  float radius;

  // Four zeros.
  void Clear();
  // Moves the centre by a vector.
  void Move(const float* offset);
  // 1 when the point lies within the radius on each axis and its squared distance from the
  // centre is at most the radius squared.
  int Contains(const float* point) const;
  // The sphere around a box: centred on it, radius 1.06 times the approximate length of half
  // its diagonal.
  void SetFromBox(const utlBoxClass& box);
  // Grows the radius to reach the point; the centre stays.
  void Extend(const float* point);
  // Grows the sphere to take in another one; with radiusOnly the centre stays and the radius
  // takes the whole growth, else the two meet half way.
  void Extend(const utlSphereClass& other, int radiusOnly);
};
static_assert(sizeof(utlSphereClass) == 16);

// A quick estimate of a vector's length from its sorted absolute components (within a few
// percent of the true length).
float utlApproximateLength(const float* vector);
// The same estimate for a vector of doubles, in double precision.
double utlApproximateLength(const double* vector);
// Divides the vector by its approximate length when that exceeds the float epsilon.
void utlApproximateNormalise(float* vector);
