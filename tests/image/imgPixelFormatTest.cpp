/*
 * Checks the arithmetic that describes a pixel layout by masks, shifts and losses and uses it to
 * convert between packed pixels and 0xRRGGBB colours. A format is built from a code or from masks,
 * then passed to the pack and unpack functions. The palette fill and the power-of-two rounding are
 * tested on their own.
 */
#include "imgPixelFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(imgPixelFormatTest, LayoutsByCode) {
  // A shift is the position of the mask's lowest bit and a loss is 8 minus the channel's width:
  // green 0x07E0 has 6 bits from bit 5, giving 5 and 2. Codes without a layout have empty masks
  // and lose all 8 bits.
  const struct {
    int code;
    uint32_t bits, red, green, blue;
    int redShift, greenShift, blueShift, redLoss, greenLoss, blueLoss;
  } cases[] = {
      {4, 8, 0xE0, 0x1C, 0x03, 5, 2, 0, 5, 5, 6},
      {5, 16, 0xF800, 0x07E0, 0x001F, 11, 5, 0, 3, 2, 3},
      {6, 16, 0x7C00, 0x03E0, 0x001F, 10, 5, 0, 3, 3, 3},
      {7, 16, 0x0F00, 0x00F0, 0x000F, 8, 4, 0, 4, 4, 4},
      {9, 24, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 0, 0, 0, 0},
      {10, 32, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 0, 0, 0, 0},
      {11, 32, 0x0000FF, 0x00FF00, 0xFF0000, 0, 8, 16, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8},
      {1, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8},
      {12, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const imgPixelFormat f = imgBuildPixelFormat(c.code);
    EXPECT_EQ(f.bitsPerPixel, c.bits);
    EXPECT_EQ(f.redMask, c.red);
    EXPECT_EQ(f.greenMask, c.green);
    EXPECT_EQ(f.blueMask, c.blue);
    EXPECT_EQ(f.redShift, c.redShift);
    EXPECT_EQ(f.greenShift, c.greenShift);
    EXPECT_EQ(f.blueShift, c.blueShift);
    EXPECT_EQ(f.redLoss, c.redLoss);
    EXPECT_EQ(f.greenLoss, c.greenLoss);
    EXPECT_EQ(f.blueLoss, c.blueLoss);
  }
}

TEST(imgPixelFormatTest, PackAndUnpackValues) {
  const struct {
    int code;
    uint32_t pixel;    // as packed
    uint32_t colour;   // as unpacked
  } cases[] = {
      {6, 0x7FFF, 0xF8F8F8},  // the freed low bits stay zero
      {6, 0x7C00, 0xF80000},
      {5, 0xFFFF, 0xF8FCF8},
      {5, 0x07E0, 0x00FC00},
      {7, 0x0F0F, 0xF000F0},
      {4, 0xFF, 0xE0E0C0},
      {4, 0x1C, 0x00E000},
      {9, 0x123456, 0x123456},
      {10, 0x123456, 0x123456},
      {11, 0x563412, 0x123456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 0x1000000 + c.pixel);
    const imgPixelFormat f = imgBuildPixelFormat(c.code);
    EXPECT_EQ(imgUnpackPixel(c.pixel, f), c.colour);
    // The round trip is exact only because these colours already have zeros in the bits that
    // packing drops.
    EXPECT_EQ(imgPackPixel(c.colour, f), c.pixel);
  }
  // Full white loses its low bits: 0xFF >> 3 is 31 in each channel.
  EXPECT_EQ(imgPackPixel(0xFFFFFF, imgBuildPixelFormat(6)), 0x7FFFu);
  // Alpha goes into the top byte, which none of the colour masks covers.
  EXPECT_EQ(imgPackPixelWithAlpha(0x123456, 0x80, imgBuildPixelFormat(10)), 0x80123456u);
  EXPECT_EQ(imgPackPixelWithAlpha(0x123456, 0xFF, imgBuildPixelFormat(11)), 0xFF563412u);
  EXPECT_EQ(imgUnpackPixel(0xFF123456, imgBuildPixelFormat(10)), 0x123456u);  // alpha dropped
  // With a loss of 8 each channel is shifted out completely.
  EXPECT_EQ(imgPackPixel(0x123456, imgBuildPixelFormat(0)), 0u);
}

TEST(imgPixelFormatTest, MasksGiveShiftsAndLosses) {
  const imgPixelFormat f = imgBuildPixelFormatFromMasks(16, 0xF000, 0x0FC0, 0x003F);
  EXPECT_EQ(f.redShift, 12);
  EXPECT_EQ(f.redLoss, 4);
  EXPECT_EQ(f.greenShift, 6);
  EXPECT_EQ(f.greenLoss, 2);
  EXPECT_EQ(f.blueShift, 0);
  EXPECT_EQ(f.blueLoss, 2);
  // A channel wider than 8 bits loses nothing.
  EXPECT_EQ(imgBuildPixelFormatFromMasks(32, 0x3FF00000, 0, 0).redLoss, 0);
}

TEST(imgPixelFormatTest, ThreeThreeTwoPalette) {
  imgPaletteEntry palette[256];
  // The entries start out non-zero, so a zero found later was written by the fill, and the marker
  // shows whether the fourth byte was touched.
  for (imgPaletteEntry& e : palette) e = {1, 2, 3, 0x5A};
  imgFillPalette332(palette);
  // Index 0x6A is 011 010 10 in binary: red 3 * 255 / 7 = 109, green 2 * 255 / 7 = 72 and blue 2 *
  // 255 / 3 = 170, rounded down.
  const struct {
    int index, red, green, blue;
  } cases[] = {{0x00, 0, 0, 0}, {0xFF, 255, 255, 255}, {0x1C, 0, 255, 0}, {0xE0, 255, 0, 0},
               {0x03, 0, 0, 255}, {0x25, 36, 36, 85}, {0x6A, 109, 72, 170}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(palette[c.index].red, c.red);
    EXPECT_EQ(palette[c.index].green, c.green);
    EXPECT_EQ(palette[c.index].blue, c.blue);
    EXPECT_EQ(palette[c.index].unused, 0x5A);  // left as it was
  }
}

TEST(imgPixelFormatTest, NextPowerOfTwo) {
  // Values below 1 give 1 and exact powers stay as they are. Above 1 << 30 the next power does not
  // fit a signed int, and the result is 0.
  const struct {
    int n, power;
  } cases[] = {{-7, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {1025, 2048}, {1 << 30, 1 << 30}, {(1 << 30) + 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(imgNextPowerOfTwo(c.n), c.power) << c.n;
}

}  // namespace
