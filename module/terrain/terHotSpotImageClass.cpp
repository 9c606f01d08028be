#include "terHotSpotImageClass.h"

#include <cstddef>

#include "imgBitmapFormat.h"
#include "imgFileAccess.h"
#include "imgImageLayout.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// Half away from zero, in single precision.
int RoundToNearest(float value) { return static_cast<int>(value > 0.0f ? value + 0.5f : value - 0.5f); }

}  // namespace

int terHotSpotImageClass::Load(const char16_t* path) {
  FreePixels();
  imgFileReader file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to open HotSpot Image file %s!", path);
    return 0;
  }
  imgBitmapFileHeader fileHeader = {};
  if (!file.Read(fileHeader.bytes, imgBitmapFileHeaderSize)) {
    LogError(u"...error reading HotSpot Image file header!");
    return 0;
  }
  imgBitmapInfoHeader info;
  if (!file.Read(&info, sizeof(info)) || info.compression != 0) {
    LogError(u"...error reading HotSpot Image file info!");
    return 0;
  }
  width = info.width;
  height = info.height;
  if (info.bitCount != 8) {
    LogError(u"...HotSpot Image is %d-bit, it must be 8-bit!", info.bitCount);
    return 0;
  }
  // The palette is read past, not used.
  imgPaletteEntry palette[imgPaletteEntries];
  const int64_t paletteStart = imgBitmapPaletteStart(info);
  if ((file.Position() != paletteStart && !file.Seek(paletteStart)) ||
      !file.Read(palette, imgBitmapPaletteCount(info) * 4)) {
    LogError(u"...error reading HotSpot Image file palette!");
    return 0;
  }

  const imgImageLayout layout = imgLayOutImage(width, height, 8, imgBitmapRowAlignment);
  if (!layout.valid) {
    LogError(u"...unable to allocate memory for HotSpot Image file %s, size = %d!", path, layout.imageSize);
    return 0;
  }
  // The file must hold the pixels before their block is taken.
  const uint32_t offset = fileHeader.PixelDataOffset();
  const int64_t pixelStart = offset ? offset : file.Position();
  if (!file.Reaches(pixelStart + layout.imageSize) || !file.Seek(pixelStart)) {
    LogError(u"...error reading HotSpot Image file!");
    return 0;
  }
  rowSize = layout.rowSize;
  pixels = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(layout.imageSize)));
  if (!pixels) {
    LogError(u"...unable to allocate memory for HotSpot Image file %s, size = %d!", path, layout.imageSize);
    return 0;
  }
  if (!file.Read(pixels, layout.imageSize)) {
    LogError(u"...error reading HotSpot Image file!");
    FreePixels();
    return 0;
  }
  return 1;
}

int terHotSpotImageClass::PixelAt(int x, int y) const {
  if (!pixels || x < 0 || x >= width || y < 0 || y >= height) return -1;
  // y counts from the top, the file stores the bottom row first.
  return pixels[static_cast<ptrdiff_t>(height - y - 1) * rowSize + x];
}

int terHotSpotImageClass::SampleAt(float s, float t) const {
  // A failed load may have kept any size from the file: only a loaded image is sampled.
  if (!pixels) return -1;
  const float column = static_cast<float>(width - 1) * s;
  const float row = static_cast<float>(height - 1) * t;
  // Far outside (or not a number): no pixel, and nothing to convert.
  if (!(column > -1.0f && column < static_cast<float>(width)) || !(row > -1.0f && row < static_cast<float>(height)))
    return -1;
  return PixelAt(RoundToNearest(column), RoundToNearest(row));
}

void terHotSpotImageClass::FreePixels() {
  if (pixels) MemFreeObject(pixels);
  pixels = nullptr;
}
