#pragma once
// Builders of the image files the tests read: Targa, BMP and icon files assembled byte by byte,
// independently of the library's own writers.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using imgBytes = std::vector<uint8_t>;

inline void imgPut16(imgBytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void imgPut32(imgBytes& out, uint32_t value) {
  imgPut16(out, value & 0xFFFF);
  imgPut16(out, value >> 16);
}

inline void imgAppend(imgBytes& out, const imgBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Bytes from a fixed seed, so that every run builds the same files.
inline imgBytes imgRandomBytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  imgBytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
  return bytes;
}

struct imgTargaLayout {
  int width = 2;
  int height = 2;
  int depth = 24;
  int descriptor = 0x00;
  int imageType = 2;
  imgBytes id;                  // image ID bytes (their count is the ID length)
  int colourMapType = 0;
  int colourMapLength = 0;      // entries
  int colourMapEntryBits = 0;
  imgBytes pixels;              // the pixel bytes exactly as they stand in the file
};

// Header, ID, colour map data (filled with 0xCC), then the pixels.
inline imgBytes imgMakeTarga(const imgTargaLayout& layout) {
  imgBytes out;
  out.push_back(static_cast<uint8_t>(layout.id.size()));
  out.push_back(static_cast<uint8_t>(layout.colourMapType));
  out.push_back(static_cast<uint8_t>(layout.imageType));
  imgPut16(out, 0);
  imgPut16(out, static_cast<uint32_t>(layout.colourMapLength));
  out.push_back(static_cast<uint8_t>(layout.colourMapEntryBits));
  imgPut16(out, 0);  // x origin
  imgPut16(out, 0);  // y origin
  imgPut16(out, static_cast<uint32_t>(layout.width));
  imgPut16(out, static_cast<uint32_t>(layout.height));
  out.push_back(static_cast<uint8_t>(layout.depth));
  out.push_back(static_cast<uint8_t>(layout.descriptor));
  imgAppend(out, layout.id);
  if (layout.colourMapType == 1)
    out.insert(out.end(), static_cast<size_t>(layout.colourMapLength) * ((layout.colourMapEntryBits + 7) / 8), 0xCC);
  imgAppend(out, layout.pixels);
  return out;
}

struct imgBitmapLayout {
  int width = 2;
  int height = 2;
  int bitCount = 24;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  int paletteEntries = 256;        // entries written for 8 bits
  imgBytes palette;                // 4 bytes per entry; filled from a seed when empty
  size_t gap = 0;                  // bytes between the palette and the pixels (offset honoured)
  int64_t pixelOffset = -1;        // written offset; -1 for where the pixels really start
  imgBytes rows;                   // the rows as in the file: bottom row first, padded
};

inline int imgTestRowSize(int width, int bitCount) { return (width * bitCount / 8 + 3) / 4 * 4; }

// The 40-byte information header.
inline imgBytes imgMakeInfoHeader(int width, int height, int bitCount, uint32_t compression, uint32_t imageSize,
                                  uint32_t coloursUsed) {
  imgBytes out;
  imgPut32(out, 40);
  imgPut32(out, static_cast<uint32_t>(width));
  imgPut32(out, static_cast<uint32_t>(height));
  imgPut16(out, 1);
  imgPut16(out, static_cast<uint32_t>(bitCount));
  imgPut32(out, compression);
  imgPut32(out, imageSize);
  imgPut32(out, 2835);
  imgPut32(out, 2835);
  imgPut32(out, coloursUsed);
  imgPut32(out, 0);
  return out;
}

inline imgBytes imgMakePalette(const imgBitmapLayout& layout) {
  if (layout.bitCount != 8) return {};
  if (!layout.palette.empty()) return layout.palette;
  imgBytes palette = imgRandomBytes(static_cast<size_t>(layout.paletteEntries) * 4, 77);
  for (size_t i = 3; i < palette.size(); i += 4) palette[i] = 0;
  return palette;
}

inline imgBytes imgMakeBitmap(const imgBitmapLayout& layout) {
  const imgBytes palette = imgMakePalette(layout);
  const uint32_t start = static_cast<uint32_t>(54 + palette.size() + layout.gap);
  const uint32_t offset = layout.pixelOffset >= 0 ? static_cast<uint32_t>(layout.pixelOffset) : start;
  imgBytes out;
  imgPut16(out, 0x4D42);
  imgPut32(out, static_cast<uint32_t>(start + layout.rows.size()));
  imgPut32(out, 0);
  imgPut32(out, offset);
  imgAppend(out, imgMakeInfoHeader(layout.width, layout.height, layout.bitCount, layout.compression,
                                   static_cast<uint32_t>(layout.rows.size()), layout.coloursUsed));
  imgAppend(out, palette);
  out.insert(out.end(), layout.gap, 0xEE);
  imgAppend(out, layout.rows);
  return out;
}

// An icon file in the 6-byte form: reserved, type and image count, then a bitmap file directly.
// As in a bitmap file, the bitmap's pixel data offset counts from the start of the file, here
// the icon file (an explicit layout.pixelOffset is written as it is).
inline imgBytes imgMakeShortIcon(const imgBitmapLayout& layout, int type = 1, int count = 1) {
  constexpr uint32_t directoryBytes = 6;
  imgBytes bitmap = imgMakeBitmap(layout);
  if (layout.pixelOffset < 0) {
    const uint32_t offset = static_cast<uint32_t>(bitmap[10] | bitmap[11] << 8 | bitmap[12] << 16) |
                            static_cast<uint32_t>(bitmap[13]) << 24;
    imgBytes word;
    imgPut32(word, offset + directoryBytes);
    std::copy(word.begin(), word.end(), bitmap.begin() + 10);
  }
  imgBytes out;
  imgPut16(out, 0);
  imgPut16(out, static_cast<uint32_t>(type));
  imgPut16(out, static_cast<uint32_t>(count));
  imgAppend(out, bitmap);
  return out;
}

// A standard icon file with one image: directory, entry, information header (height counting
// the mask rows), palette, colour rows bottom first, then the 1-bit mask.
inline imgBytes imgMakeIcon(int width, int height, int bitCount, const imgBytes& palette, const imgBytes& rows) {
  const int maskRow = (width + 31) / 32 * 4;
  imgBytes image = imgMakeInfoHeader(width, height * 2, bitCount, 0, 0, 0);
  imgAppend(image, palette);
  imgAppend(image, rows);
  image.insert(image.end(), static_cast<size_t>(maskRow) * height, 0x00);
  imgBytes out;
  imgPut16(out, 0);
  imgPut16(out, 1);
  imgPut16(out, 1);
  out.push_back(static_cast<uint8_t>(width));
  out.push_back(static_cast<uint8_t>(height));
  out.push_back(0);
  out.push_back(0);
  imgPut16(out, 1);
  imgPut16(out, static_cast<uint32_t>(bitCount));
  imgPut32(out, static_cast<uint32_t>(image.size()));
  imgPut32(out, 6 + 16);
  imgAppend(out, image);
  return out;
}

inline void imgWriteFile(const std::string& path, const imgBytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline imgBytes imgReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return imgBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
