#pragma once
// Uncompressed Windows bitmap files of 8 bits (palette indices) or 24 bits (blue, green, red)
// per pixel. The pixels are kept top row first, each row padded to a multiple of 4 bytes.

#include <cstdint>

#include "imgBitmapFormat.h"
#include "imgIImageFileClass.h"

class imgFileReader;

class imgBMPImageClass : public imgIImageFileClass {
 public:
  // Loads the file at once; on failure the image exists but is not loaded.
  explicit imgBMPImageClass(const char16_t* path);
  // A blank image of 8 or 24 bits with the 3-3-2 palette; its pixels are not cleared.
  imgBMPImageClass(int width, int height, int bitCount);
  imgBMPImageClass(int size, int bitCount);

  // Writes a plain bitmap: headers, the palette for 8 bits, the rows bottom first.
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
  imgPaletteEntry* GetPalette() override;
  int GetPaletteSize() const override;

  imgBitmapFileHeader fileHeader = {};
  imgBitmapInfoHeader infoHeader = {};
  imgPaletteEntry palette[imgPaletteEntries] = {};

 protected:
  imgBMPImageClass() = default;
  ~imgBMPImageClass() = default;

  // Reads a bitmap whose 14-byte file header starts at headerStart, where the open file stands.
  // The palette follows the headers; the header's pixel data offset counts from the start of
  // the file, wherever the bitmap begins.
  void LoadBitmap(imgFileReader& file, int64_t headerStart, const char16_t* path);
  // Reads the palette and the pixels once infoHeader is known. paletteStart and pixelStart are
  // file positions; a pixelStart below 0 means right after the palette.
  void LoadBody(imgFileReader& file, int64_t paletteStart, int64_t pixelStart, const char16_t* path);
  // Makes a pair of headers describe the pixels held as a plain bitmap file: pixels right after
  // the headers and the palette.
  void DescribePlainBitmap(imgBitmapFileHeader& file, imgBitmapInfoHeader& info) const;
};
