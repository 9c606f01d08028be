#pragma once
// What the headers of encoded images say, read without decoding them: the frame header of a
// JPG file, the header of a DDS file. Every size and offset is checked against the bytes there
// are, so a damaged or hostile file gives a clear problem, never a read outside them.

#include <cstddef>
#include <cstdint>
#include <string>

struct toolEncodedImageHeader {
  uint32_t width = 0, height = 0;  // a JPG height of 0 is given later, by a DNL marker
  int components = 0;              // colour components per pixel
  int bitsPerPixel = 0;            // 0 when the format does not say
  int bitsPerSample = 0;           // JPG: the frame's sample precision
  uint32_t mipLevels = 0;          // DDS: the levels the header counts (1 without mip maps)
  std::string coding;              // "baseline", "progressive", ...; "DXT1", "RGB", ...
};

// false with the problem when the bytes are no JPG file whose frame header can be read.
bool toolReadJpgHeader(const uint8_t* bytes, size_t size, toolEncodedImageHeader* header, std::string* problem);
// false with the problem when the bytes are no DDS file whose header can be read.
bool toolReadDdsHeader(const uint8_t* bytes, size_t size, toolEncodedImageHeader* header, std::string* problem);
