// The water test of a point: by its tile's texture set, which marks water nowhere, everywhere,
// or by the alpha of its water image (a 32-bit Targa laid over the tile with the tile's
// rotation), or else where its height-map detail lies below the base surface.

#include <cstdint>
#include <cstring>

#include "imgTargaImageClass.h"
#include "terTerrainClass.h"
#include "terTextureRotation.h"

namespace {

// The pixel index along one side of the mask: truncate(size x coordinate), held to the side.
int MaskIndex(int size, float coordinate) {
  const float position = static_cast<float>(size) * coordinate;
  if (!(position > 0.0f)) return 0;
  if (position > static_cast<float>(size - 1)) return size - 1;
  return static_cast<int>(position);
}

// The alpha byte, in place, of the mask's pixel under tile-local (a, b) turned by the rotation;
// -1 when the image holds no 32-bit pixels to read there.
int64_t MaskAlpha(imgTargaImageClass& image, unsigned rotation, float a, float b) {
  if (image.GetBitsPerPixel() != 32 || image.IsEncoded()) return -1;
  const int width = image.GetWidth(), height = image.GetHeight(), rowSize = image.GetRowSize();
  const uint8_t* pixels = image.GetBuffer();
  if (!pixels || width <= 0 || height <= 0 || rowSize / 4 < width) return -1;
  if (static_cast<int64_t>(rowSize) * height > image.GetImageSize()) return -1;
  float u, v;
  terRotateTextureCoordinates(rotation, a, b, &u, &v);
  const int column = MaskIndex(width, u);
  const int row = MaskIndex(height, v);
  uint32_t pixel;
  std::memcpy(&pixel, pixels + static_cast<int64_t>(row) * rowSize + 4 * column, sizeof(pixel));
  return pixel & 0xFF000000u;
}

}  // namespace

int terTerrainClass::WaterAt(double x, double y) const {
  if (!Inside(x, y)) return 0;
  const terTileSpot spot = tileField.SpotAt(x, y);
  const terTileRecord* tile = tileField.RecordAt(spot.index);
  if (!tile) return 0;
  const terTextureSet* set = textureList.sets.At(tile->material);
  if (!set || set->hasWater == 0) return 0;
  if (set->hasWater == 2) return 1;
  float a, b;
  terTileFieldClass::LocalCoordinatesOf(spot, &a, &b);
  if (set->waterImageIndex != terNoImage) {
    imgTargaImageClass* image = textureList.waterImages.At(set->waterImageIndex);
    const int64_t alpha = image ? MaskAlpha(*image, tile->orientation, a, b) : -1;
    // As a signed 32-bit result: 0x80000000 and above read negative, and are nonzero all the same.
    if (alpha >= 0) return static_cast<int>(static_cast<uint32_t>(alpha));
  }
  // Without a mask: water where the height-map detail lies below the base surface. An index
  // from 0x8000 on (0xFFFF among them) names no image.
  const int16_t image = static_cast<int16_t>(set->detailImageIndex);
  if (image < 0) return 0;
  const terDetailLayer layer = heightField.DetailLayer(static_cast<unsigned>(image) + 2, tile->orientation);
  const float detail = terDetailGridClass::Interpolated(layer, a, b);
  return detail < 0.0f || detail != detail ? 1 : 0;
}
