#pragma once
// The size of an image's pixel block, worked out from a width and a height that may come from a
// file. Nothing is computed that could overflow: the width and the height are checked first,
// then the row, then the whole block, each against the 32-bit sizes the images keep.

#include <cstdint>

struct imgImageLayout {
  // Width and height at least 1, the row and the block within 32 bits: the block can be asked for.
  bool valid;
  int32_t rowSize;    // bytes per row; 0 when not valid
  // rowSize x height. When not valid, what the allocation messages print: the product when it
  // fits 32 bits (0 or negative for an empty or negative size), -1 when it does not.
  int32_t imageSize;
};

// Rows of width pixels of bitsPerPixel bits each (width x bitsPerPixel / 8 bytes, rounded up to
// a multiple of rowAlignment), height rows.
imgImageLayout imgLayOutImage(int width, int height, int bitsPerPixel, int rowAlignment);
