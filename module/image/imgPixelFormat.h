#pragma once
// Pixel layouts: the descriptor a caller uses to describe its own buffer to the converting
// copies of the image classes, the codes that name the known layouts, and the rules that move a
// pixel between layouts (unpack to 8-bit red, green and blue, pack again).

#include <cstdint>

// Pixel format codes, as the images report them.
enum imgPixelFormatCode : int {
  imgFormatUnknown = 0,    // no layout
  imgFormatPalette8 = 1,   // 8-bit palette indices
  imgFormatRGB332 = 4,     // 8 bits: red 0xE0, green 0x1C, blue 0x03
  imgFormatRGB565 = 5,     // 16 bits: 0xF800, 0x07E0, 0x001F
  imgFormatRGB555 = 6,     // 16 bits: 0x7C00, 0x03E0, 0x001F
  imgFormatRGB444 = 7,     // 16 bits: 0x0F00, 0x00F0, 0x000F
  imgFormatRGB888 = 9,     // 24 bits: blue, green, red bytes
  imgFormatARGB8888 = 10,  // 32 bits: blue, green, red, alpha bytes
  imgFormatABGR8888 = 11,  // 32 bits: red, green, blue, alpha bytes
};

struct imgPixelFormat {
  uint32_t bitsPerPixel;   // 8, 16, 24 or 32; 0 for no layout
  uint8_t blueLoss;        // 8 minus the bits of the channel
  uint8_t greenLoss;
  uint8_t redLoss;
  uint8_t blueShift;       // position of the channel's lowest bit
  uint8_t greenShift;
  uint8_t redShift;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};
static_assert(sizeof(imgPixelFormat) == 24, "imgPixelFormat is shared with hosts");

// One palette entry of an 8-bit image.
struct imgPaletteEntry {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t unused;
};
static_assert(sizeof(imgPaletteEntry) == 4, "palette entries are 4 bytes");

constexpr int imgPaletteEntries = 256;

// The layout of a code; an unknown code gives bits 0, masks 0, shifts 0 and losses 8.
imgPixelFormat imgBuildPixelFormat(int code);
// The layout given by its masks.
imgPixelFormat imgBuildPixelFormatFromMasks(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                            uint32_t blueMask);

// A pixel as colour 0x00RRGGBB; the bits a channel lacks come back as zero (5-bit 31 is 248).
inline uint32_t imgUnpackPixel(uint32_t pixel, const imgPixelFormat& format) {
  const uint32_t red = (((pixel & format.redMask) >> format.redShift) << format.redLoss) & 0xFF;
  const uint32_t green = (((pixel & format.greenMask) >> format.greenShift) << format.greenLoss) & 0xFF;
  const uint32_t blue = (((pixel & format.blueMask) >> format.blueShift) << format.blueLoss) & 0xFF;
  return red << 16 | green << 8 | blue;
}

// Colour 0x00RRGGBB as a pixel of the layout.
inline uint32_t imgPackPixel(uint32_t colour, const imgPixelFormat& format) {
  return (((colour >> 16) & 0xFF) >> format.redLoss) << format.redShift |
         (((colour >> 8) & 0xFF) >> format.greenLoss) << format.greenShift |
         ((colour & 0xFF) >> format.blueLoss) << format.blueShift;
}

// As imgPackPixel, with alpha (0..255) in bits 24 to 31.
inline uint32_t imgPackPixelWithAlpha(uint32_t colour, uint32_t alpha, const imgPixelFormat& format) {
  return imgPackPixel(colour, format) | (alpha & 0xFF) << 24;
}

// The standard palette of 8-bit images: 3 bits red, 3 bits green, 2 bits blue. Fills blue, green
// and red of 256 entries and leaves the fourth byte as it was.
void imgFillPalette332(imgPaletteEntry* palette);

// 1 for n < 2, else the smallest power of two not below n (0 when that does not fit).
int imgNextPowerOfTwo(int n);
