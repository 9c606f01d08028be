/*
 * Turns channel masks into shift and loss numbers, and supplies the fixed palette and a
 * power-of-two helper. A layout code is only a choice of masks: imgBuildPixelFormat hands them to
 * imgBuildPixelFormatFromMasks, which measures each mask on its own. The functions keep no state
 * between calls, so their order does not matter.
 */
#include "imgPixelFormat.h"

namespace {

struct ChannelPlace {
  uint8_t shift;
  uint8_t loss;
};

// Shift: the zero bits below the mask; loss: 8 minus the run of set bits from there.
ChannelPlace PlaceOf(uint32_t mask) {
  // An empty mask must leave here, since the loop below would never find a set bit. Loss 8 makes
  // packing shift the whole channel away.
  if (!mask) return {0, 8};
  uint8_t shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  int bits = 0;
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
  // The mask 0x07E0 gives shift 5 and six set bits, so loss 2. A run longer than 8 bits is held at
  // loss 0.
  return {shift, static_cast<uint8_t>(bits >= 8 ? 0 : 8 - bits)};
}

}  // namespace

imgPixelFormat imgBuildPixelFormatFromMasks(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                            uint32_t blueMask) {
  const ChannelPlace red = PlaceOf(redMask);
  const ChannelPlace green = PlaceOf(greenMask);
  const ChannelPlace blue = PlaceOf(blueMask);
  imgPixelFormat format;
  format.bitsPerPixel = bitsPerPixel;
  format.blueLoss = blue.loss;
  format.greenLoss = green.loss;
  format.redLoss = red.loss;
  format.blueShift = blue.shift;
  format.greenShift = green.shift;
  format.redShift = red.shift;
  format.redMask = redMask;
  format.greenMask = greenMask;
  format.blueMask = blueMask;
  return format;
}

imgPixelFormat imgBuildPixelFormat(int code) {
  switch (code) {
    case imgFormatRGB332: return imgBuildPixelFormatFromMasks(8, 0xE0, 0x1C, 0x03);
    case imgFormatRGB565: return imgBuildPixelFormatFromMasks(16, 0xF800, 0x07E0, 0x001F);
    case imgFormatRGB555: return imgBuildPixelFormatFromMasks(16, 0x7C00, 0x03E0, 0x001F);
    case imgFormatRGB444: return imgBuildPixelFormatFromMasks(16, 0x0F00, 0x00F0, 0x000F);
    case imgFormatRGB888: return imgBuildPixelFormatFromMasks(24, 0xFF0000, 0x00FF00, 0x0000FF);
    case imgFormatARGB8888: return imgBuildPixelFormatFromMasks(32, 0xFF0000, 0x00FF00, 0x0000FF);
    case imgFormatABGR8888: return imgBuildPixelFormatFromMasks(32, 0x0000FF, 0x00FF00, 0xFF0000);
    default: return imgBuildPixelFormatFromMasks(0, 0, 0, 0);
  }
}

void imgFillPalette332(imgPaletteEntry* palette) {
  if (!palette) return;
  for (int i = 0; i < imgPaletteEntries; ++i) {
    // Multiplying before dividing lets the top step reach exactly 255; step 3 of 7 gives 109.
    palette[i].red = static_cast<uint8_t>((i >> 5) * 255 / 7);
    palette[i].green = static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7);
    palette[i].blue = static_cast<uint8_t>((i & 3) * 255 / 3);
  }
}

int imgNextPowerOfTwo(int n) {
  if (n < 2) return 1;
  // Above 2^30 the doubling below would pass what an int can hold.
  if (n > (1 << 30)) return 0;
  int power = 1;
  while (power < n) power <<= 1;
  return power;
}
