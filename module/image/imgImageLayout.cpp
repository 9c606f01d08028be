#include "imgImageLayout.h"

#include <climits>

namespace {

// The row in 64 bits: at most 2^31 pixels of 32 bits, so it cannot overflow. The rounding goes
// toward zero, so a negative width gives a negative row.
int64_t RowBytes(int width, int bitsPerPixel, int rowAlignment) {
  const int64_t used = static_cast<int64_t>(width) * bitsPerPixel / 8;
  return (used + rowAlignment - 1) / rowAlignment * rowAlignment;
}

// The block of an image that cannot be held, as the messages print it.
int32_t ReportedBlock(int64_t row, int height) {
  if (row < INT_MIN || row > INT_MAX) return -1;
  const int64_t block = row * height;  // within 63 bits
  return block >= INT_MIN && block <= INT_MAX ? static_cast<int32_t>(block) : -1;
}

}  // namespace

imgImageLayout imgLayOutImage(int width, int height, int bitsPerPixel, int rowAlignment) {
  const int64_t row = RowBytes(width, bitsPerPixel, rowAlignment);
  // In this order: a row of at most INT_MAX bytes times a height below 2^31 stays within 63 bits.
  if (width >= 1 && height >= 1 && row <= INT_MAX && row * height <= INT_MAX)
    return {true, static_cast<int32_t>(row), static_cast<int32_t>(row * height)};
  return {false, 0, ReportedBlock(row, height)};
}
