#pragma once
// Pixel access and the row loops shared by the converting copies of the image classes.
// Pixels are little-endian: a 24-bit pixel (blue, green, red bytes) read as a number is the
// colour 0x00RRGGBB itself.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imgIImageFileClass.h"

static_assert(std::endian::native == std::endian::little, "the image files and pixels are little-endian");

inline uint32_t imgReadPixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3: return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default: return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
  }
}

inline void imgWritePixel(uint8_t* p, int bytes, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  if (bytes > 1) p[1] = static_cast<uint8_t>(value >> 8);
  if (bytes > 2) p[2] = static_cast<uint8_t>(value >> 16);
  if (bytes > 3) p[3] = static_cast<uint8_t>(value >> 24);
}

// The part of an image that a copy reaches, with the destination place it starts at.
struct imgCopyArea {
  int left;
  int top;
  int columns;  // 0 when nothing is copied
  int rows;
  int destinationX;
  int destinationY;
};

// The rectangle (whole image when null) cut to the image, placed at the point ((0, 0) when
// null). Parts that would land before the destination's first row or column are left out.
inline imgCopyArea imgClipCopyArea(int width, int height, const imgRectangle* rectangle, const imgPoint* point) {
  int left = 0, top = 0, right = width, bottom = height;
  if (rectangle) {
    left = rectangle->left < 0 ? 0 : rectangle->left;
    top = rectangle->top < 0 ? 0 : rectangle->top;
    right = rectangle->right < width ? rectangle->right : width;
    bottom = rectangle->bottom < height ? rectangle->bottom : height;
  }
  int x = point ? point->x : 0;
  int y = point ? point->y : 0;
  if (x < 0) {
    if (left > right + x) left = right;
    else left -= x;
    x = 0;
  }
  if (y < 0) {
    if (top > bottom + y) top = bottom;
    else top -= y;
    y = 0;
  }
  imgCopyArea area = {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0, x, y};
  if (!area.columns || !area.rows) area.columns = area.rows = 0;
  return area;
}

// Runs convert(sourcePixel, destinationPixel) over every pixel of an area.
template <class Convert>
void imgConvertArea(const uint8_t* source, int sourceRowSize, int sourceBytes, uint8_t* destination,
                    int destinationRowSize, int destinationBytes, const imgCopyArea& area, Convert convert) {
  for (int y = 0; y < area.rows; ++y) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(area.top + y) * sourceRowSize +
                        static_cast<ptrdiff_t>(area.left) * sourceBytes;
    uint8_t* out = destination + static_cast<ptrdiff_t>(area.destinationY + y) * destinationRowSize +
                   static_cast<ptrdiff_t>(area.destinationX) * destinationBytes;
    for (int x = 0; x < area.columns; ++x, in += sourceBytes, out += destinationBytes) convert(in, out);
  }
}

// Copies the bytes of every row of an area unchanged.
inline void imgCopyAreaBytes(const uint8_t* source, int sourceRowSize, int bytesPerPixel, uint8_t* destination,
                             int destinationRowSize, const imgCopyArea& area) {
  for (int y = 0; y < area.rows; ++y)
    std::memcpy(destination + static_cast<ptrdiff_t>(area.destinationY + y) * destinationRowSize +
                    static_cast<ptrdiff_t>(area.destinationX) * bytesPerPixel,
                source + static_cast<ptrdiff_t>(area.top + y) * sourceRowSize +
                    static_cast<ptrdiff_t>(area.left) * bytesPerPixel,
                static_cast<size_t>(area.columns) * bytesPerPixel);
}

// Writes a colour 0x00RRGGBB as a destination pixel of the format: 32 bits packed with the alpha,
// 24 bits as blue, green, red bytes, 16 bits packed.
inline void imgWriteColour(uint8_t* out, int destinationBits, uint32_t colour, uint32_t alpha,
                           const imgPixelFormat& format) {
  switch (destinationBits) {
    case 32: imgWritePixel(out, 4, imgPackPixelWithAlpha(colour, alpha, format)); break;
    case 24: imgWritePixel(out, 3, colour); break;
    case 16: imgWritePixel(out, 2, imgPackPixel(colour, format)); break;
    default: break;
  }
}
