#pragma once
// How a tile's rotation (its record's orientation, quarter turns) maps tile-local coordinates
// (a, b), each from 0 to 1, to the coordinates (u, v) of its texture, its water mask and its
// map quad. A rotation above 3 reads as 0.
//
//   rotation   (u, v)
//   0          (a, 1 - b)
//   1          (1 - b, 1 - a)
//   2          (1 - a, b)
//   3          (b, a)

inline void terRotateTextureCoordinates(unsigned rotation, float a, float b, float* u, float* v) {
  switch (rotation) {
    case 1:
      *u = 1.0f - b;
      *v = 1.0f - a;
      return;
    case 2:
      *u = 1.0f - a;
      *v = b;
      return;
    case 3:
      *u = b;
      *v = a;
      return;
    default:
      *u = a;
      *v = 1.0f - b;
      return;
  }
}
