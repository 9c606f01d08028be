#pragma once
// The small vector operations of the normal and frame queries, in single precision.

#include <cmath>

// Scales the vector to unit length when its length is above the float epsilon; leaves it as it
// is otherwise.
inline void terNormalise(float* vector) {
  const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  if (!(length > 1.1920929e-07f)) return;
  const float inverse = 1.0f / length;
  for (int i = 0; i < 3; ++i) vector[i] *= inverse;
}

inline void terCross(const float* a, const float* b, float* result) {
  result[0] = a[1] * b[2] - a[2] * b[1];
  result[1] = a[2] * b[0] - a[0] * b[2];
  result[2] = a[0] * b[1] - a[1] * b[0];
}

inline void terWriteUp(float* normal) {
  normal[0] = 0.0f;
  normal[1] = 0.0f;
  normal[2] = 1.0f;
}

inline void terWriteIdentity(float* frame) {
  for (int i = 0; i < 9; ++i) frame[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

// Writes the orthonormal frame of the two tangents as nine singles, rows X, Y, Z: X normalised,
// Z = X x Y normalised (the surface normal), Y = Z x X.
inline void terOrthonormalFrame(float* axisX, const float* axisY, float* frame) {
  float axisZ[3];
  terNormalise(axisX);
  terCross(axisX, axisY, axisZ);
  terNormalise(axisZ);
  float orthogonalY[3];
  terCross(axisZ, axisX, orthogonalY);
  for (int i = 0; i < 3; ++i) {
    frame[i] = axisX[i];
    frame[3 + i] = orthogonalY[i];
    frame[6 + i] = axisZ[i];
  }
}
