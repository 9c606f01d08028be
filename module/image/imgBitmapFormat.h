#pragma once
// The layout of Windows bitmap files, shared by the BMP and icon readers and the terrain's
// height-map images.

#include <cstdint>

#include "imgPixelFormat.h"

constexpr uint16_t imgBitmapType = 0x4D42;      // "BM"
constexpr int imgBitmapFileHeaderSize = 14;
constexpr int imgBitmapInfoHeaderSize = 40;
constexpr int imgBitmapPaletteBytes = imgPaletteEntries * 4;

// The 14-byte file header. Its 32-bit fields are not aligned, so it is kept as bytes (in a
// 16-byte slot) and read through the helpers below.
struct imgBitmapFileHeader {
  uint8_t bytes[16];

  uint16_t Type() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  uint32_t FileSize() const { return Word32(2); }
  uint32_t PixelDataOffset() const { return Word32(10); }
  void SetType(uint16_t type);
  void SetFileSize(uint32_t size) { SetWord32(2, size); }
  void SetPixelDataOffset(uint32_t offset) { SetWord32(10, offset); }

 private:
  uint32_t Word32(int at) const {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
  }
  void SetWord32(int at, uint32_t value);
};
static_assert(sizeof(imgBitmapFileHeader) == 16, "the file header is kept in a 16-byte slot");

// The 40-byte information header.
struct imgBitmapInfoHeader {
  uint32_t size;              // 40 (larger for the later header versions, which begin alike)
  int32_t width;
  int32_t height;             // rows, bottom row first
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t imageSize;
  int32_t xResolution;
  int32_t yResolution;
  uint32_t coloursUsed;       // palette entries in the file; 0 for all 256
  uint32_t coloursImportant;
};
static_assert(sizeof(imgBitmapInfoHeader) == 40, "the information header is 40 bytes");

inline void imgBitmapFileHeader::SetType(uint16_t type) {
  bytes[0] = static_cast<uint8_t>(type);
  bytes[1] = static_cast<uint8_t>(type >> 8);
}

inline void imgBitmapFileHeader::SetWord32(int at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rows are padded to a multiple of this many bytes (see imgLayOutImage).
constexpr int imgBitmapRowAlignment = 4;

// Palette entries an 8-bit file holds: the colours used when the header names 1 to 256, else 256.
inline int imgBitmapPaletteCount(const imgBitmapInfoHeader& info) {
  return info.coloursUsed >= 1 && info.coloursUsed <= imgPaletteEntries ? static_cast<int>(info.coloursUsed)
                                                                         : imgPaletteEntries;
}

// Where the palette starts, counted from the file header: after the whole information header.
inline int64_t imgBitmapPaletteStart(const imgBitmapInfoHeader& info) {
  return imgBitmapFileHeaderSize + (info.size > imgBitmapInfoHeaderSize ? static_cast<int64_t>(info.size)
                                                                        : imgBitmapInfoHeaderSize);
}
