#pragma once
// Height-map images: 8-bit uncompressed BMP files whose pixel values (palette indices, the
// palette itself is not used) give the height-map detail of a texture set.

#include <cstdint>

class terHotSpotImageClass {
 public:
  terHotSpotImageClass() = default;
  ~terHotSpotImageClass() { FreePixels(); }
  terHotSpotImageClass(const terHotSpotImageClass&) = delete;
  terHotSpotImageClass& operator=(const terHotSpotImageClass&) = delete;

  // Reads the file through the file manager. 1 when the pixels were read; on failure the image
  // holds no pixels (its width and height may already be set from the file).
  int Load(const char16_t* path);
  // The 8-bit value at column x, row y counted from the top of the picture; -1 outside the
  // image or when nothing is loaded.
  int PixelAt(int x, int y) const;
  // The value nearest to (s, t), both from 0 to 1; t = 0 is the top row.
  int SampleAt(float s, float t) const;
  void FreePixels();

  uint8_t* pixels = nullptr;  // rowSize × height values, bottom row first as in the file
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowSize = 0;        // width rounded up to a multiple of 4
};
