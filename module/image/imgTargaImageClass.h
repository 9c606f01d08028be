#pragma once
// Uncompressed true-colour Targa files (image type 2) of 16, 24 or 32 bits per pixel. The pixels
// are kept top row first, left to right, without row padding, whatever the file's pixel order.

#include <cstdint>

#include "imgIImageFileClass.h"

class imgFileReader;
class imgFileWriter;

// The 18-byte file header, little-endian.
struct imgTargaHeader {
  uint8_t idLength;                   // bytes of image ID after the header
  uint8_t colourMapType;              // 1 when colour map data follows the ID
  uint8_t imageType;                  // 2: uncompressed true colour
  uint8_t colourMapSpecification[5];  // first entry (16 bits), length (16 bits), entry bits (8)
  uint16_t xOrigin;
  uint16_t yOrigin;
  uint16_t width;
  uint16_t height;
  uint8_t depth;                      // bits per pixel
  uint8_t descriptor;                 // bits 4 and 5: the pixel order of the file
};
static_assert(sizeof(imgTargaHeader) == 18, "the Targa header is 18 bytes");

// Pixel orders of the file, from the descriptor's bits 4 and 5.
enum imgTargaOrder : uint8_t {
  imgTargaBottomLeft = 0x00,   // bottom row first, left to right
  imgTargaBottomRight = 0x10,  // bottom row first, right to left
  imgTargaTopLeft = 0x20,      // top row first, left to right
  imgTargaTopRight = 0x30,     // top row first, right to left
};

class imgTargaImageClass : public imgIImageFileClass {
 public:
  // Loads the file at once; on failure the image exists but is not loaded.
  explicit imgTargaImageClass(const char16_t* path);
  // A blank image of 16, 24 or 32 bits, top row first; its pixels are not cleared.
  imgTargaImageClass(int width, int height, int depth);
  imgTargaImageClass(int size, int depth);

  int Save(const char16_t* path) override;
  int GetWidth() const override;
  int GetHeight() const override;
  int GetBitsPerPixel() const override;
  int GetPixelFormat() const override;
  int CopyTo(void* destination, int destinationRowSize, const imgPixelFormat& format,
             const imgRectangle* rectangle, const imgPoint* point) override;
  int CopyAllTo(void* destination, int destinationRowSize, const imgPixelFormat& format) override;
  int CopyRaw(void* destination) override;
  int CopyFrom(const void* source, int sourceRowSize, const imgPixelFormat& format) override;

  // As read from the file (or built for a blank image).
  imgTargaHeader header = {};

 protected:
  ~imgTargaImageClass() = default;

 private:
  void Load(const char16_t* path);
  // Reads the pixels in the file's order into the buffer, top row first, left to right.
  bool ReadPixels(imgFileReader& file);
  bool WritePixels(imgFileWriter& file) const;
};
