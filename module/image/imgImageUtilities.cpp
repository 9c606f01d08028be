/*
 * Creates, resizes, expands, crops and copies images through the image interface, working on raw
 * rows. Each operation first checks that its input is loaded and of a format it handles, then
 * makes the result image where one is needed, and then copies pixels by address. Resizing and
 * cropping keep the source's format, so 8-bit results also need its palette. The source stays
 * owned by the caller, and a result is a separate image.
 */
#include "imgImageUtilities.h"

#include <cstring>

#include "imgBMPImageClass.h"
#include "imgPixelCopy.h"
#include "imgTargaImageClass.h"
#include "utlModule.h"

namespace {

// A new image of the given class, or null when it could not be made or holds no pixels.
template <class Image, class... Arguments>
Image* CreateLoaded(Arguments... arguments) {
  Image* image = utlNewObject<Image>(arguments...);
  // The constructor can fail after the object itself was allocated, so the object must be released
  // before null is returned.
  if (image && !image->IsLoaded()) {
    image->Release();
    image = nullptr;
  }
  return image;
}

bool IsLoaded(imgIImageFileClass* image) { return image && image->IsLoaded() && image->GetBuffer(); }

// Bytes per pixel of the formats the utilities handle; 0 for the others.
int BytesPerPixel(int code) {
  // The 0 doubles as the test for an unsupported format: callers return null on it before
  // computing any address.
  switch (code) {
    case imgFormatARGB8888: return 4;
    case imgFormatRGB888: return 3;
    case imgFormatPalette8: return 1;
    default: return 0;
  }
}

// A new image of the same kind as one of format code: a 32-bit Targa image for code 10, a BMP
// image for codes 1 and 9.
imgIImageFileClass* CreateLike(int code, int width, int height) {
  switch (code) {
    case imgFormatARGB8888: return CreateLoaded<imgTargaImageClass>(width, height, 32);
    case imgFormatRGB888: return CreateLoaded<imgBMPImageClass>(width, height, 24);
    case imgFormatPalette8: return CreateLoaded<imgBMPImageClass>(width, height, 8);
    default: return nullptr;
  }
}

void CopyPalette(imgIImageFileClass* source, imgIImageFileClass* destination) {
  const imgPaletteEntry* from = source->GetPalette();
  imgPaletteEntry* to = destination->GetPalette();
  // Copies the whole table, since any index from 0 to 255 may occur in the pixels.
  if (from && to) std::memcpy(to, from, sizeof(imgPaletteEntry) * imgPaletteEntries);
}

uint8_t* PixelAddress(imgIImageFileClass* image, int x, int y, int bytesPerPixel) {
  // Steps by the image's own row size, not width times pixel size, because rows may carry padding.
  // Source and result can therefore have different row sizes.
  return image->GetBuffer() + static_cast<ptrdiff_t>(y) * image->GetRowSize() +
         static_cast<ptrdiff_t>(x) * bytesPerPixel;
}

}  // namespace

imgTargaImageClass* imgCreateTargaImage(int width, int height, int depth) {
  return CreateLoaded<imgTargaImageClass>(width, height, depth);
}

imgTargaImageClass* imgCreateTargaImage(int size, int depth) { return CreateLoaded<imgTargaImageClass>(size, depth); }

imgIImageFileClass* imgResizeImage(imgIImageFileClass* image, int width, int height) {
  if (!IsLoaded(image)) return nullptr;
  const int code = image->GetPixelFormat();
  const int bytes = BytesPerPixel(code);
  if (!bytes || width < 1 || height < 1) return nullptr;
  imgIImageFileClass* result = CreateLike(code, width, height);
  if (!result) return nullptr;
  const int sourceWidth = image->GetWidth();
  const int sourceHeight = image->GetHeight();
  // Source pixels per result pixel. Going from 4 columns to 8 gives 0.5, so the result reads
  // columns 0, 0, 1, 1, 2, 2, 3, 3; going from 10 to 4 gives 2.5 and reads 0, 2, 5, 7.
  const double stepX = static_cast<double>(sourceWidth) / width;
  const double stepY = static_cast<double>(sourceHeight) / height;
  for (int y = 0; y < height; ++y) {
    int sourceY = static_cast<int>(y * stepY);
    // Guards against floating-point rounding that would reach one row past the end; the column
    // below gets the same check.
    if (sourceY >= sourceHeight) sourceY = sourceHeight - 1;
    uint8_t* out = PixelAddress(result, 0, y, bytes);
    for (int x = 0; x < width; ++x, out += bytes) {
      int sourceX = static_cast<int>(x * stepX);
      if (sourceX >= sourceWidth) sourceX = sourceWidth - 1;
      std::memcpy(out, PixelAddress(image, sourceX, sourceY, bytes), bytes);
    }
  }
  // The loop copied palette indices, not colours, so they keep their meaning only with the
  // source's palette.
  if (code == imgFormatPalette8) CopyPalette(image, result);
  return result;
}

imgTargaImageClass* imgExpandTo32Bits(imgIImageFileClass* image) {
  if (!IsLoaded(image)) return nullptr;
  const int code = image->GetPixelFormat();
  if (code != imgFormatPalette8 && code != imgFormatRGB888) return nullptr;
  const imgPaletteEntry* palette = image->GetPalette();
  // Without a palette the 8-bit indices cannot be turned into colours.
  if (code == imgFormatPalette8 && !palette) return nullptr;
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  imgTargaImageClass* result = imgCreateTargaImage(width, height, 32);
  if (!result) return nullptr;
  const imgPixelFormat format = imgBuildPixelFormat(imgFormatARGB8888);
  const int bytes = BytesPerPixel(code);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = PixelAddress(image, 0, y, bytes);
    uint8_t* out = PixelAddress(result, 0, y, 4);
    for (int x = 0; x < width; ++x, in += bytes, out += 4) {
      uint32_t colour;
      if (code == imgFormatPalette8) {
        const imgPaletteEntry& entry = palette[*in];
        // Puts red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: red 255, green 128, blue
        // 0 gives 0xFF8000. An entry of all zeros gives 0, which the test below makes transparent
        // whatever its index.
        colour = static_cast<uint32_t>(entry.red) << 16 | static_cast<uint32_t>(entry.green) << 8 | entry.blue;
      } else {
        colour = imgReadPixel(in, 3);
      }
      // Pure black becomes transparent.
      imgWritePixel(out, 4, imgPackPixelWithAlpha(colour, colour ? 255 : 0, format));
    }
  }
  return result;
}

imgIImageFileClass* imgCropImage(imgIImageFileClass* image, int left, int top, int width, int height) {
  if (!IsLoaded(image)) return nullptr;
  const int code = image->GetPixelFormat();
  const int bytes = BytesPerPixel(code);
  if (!bytes) return nullptr;
  const int clampedLeft = left < 0 ? 0 : left;
  const int clampedTop = top < 0 ? 0 : top;
  // A negative start takes its overhang off the size: left -10 with width 50 leaves 40 columns
  // from column 0. If the image is 30 wide, the smaller value, 30, is used. The sums are in 64
  // bits so that extreme arguments cannot overflow.
  const int64_t wanted = static_cast<int64_t>(width) - (static_cast<int64_t>(clampedLeft) - left);
  const int64_t wantedRows = static_cast<int64_t>(height) - (static_cast<int64_t>(clampedTop) - top);
  const int64_t available = static_cast<int64_t>(image->GetWidth()) - clampedLeft;
  const int64_t availableRows = static_cast<int64_t>(image->GetHeight()) - clampedTop;
  const int64_t columns = wanted < available ? wanted : available;
  const int64_t rows = wantedRows < availableRows ? wantedRows : availableRows;
  // Catches a start beyond the image, where the available count is 0 or negative, as well as an
  // empty or negative size.
  if (columns < 1 || rows < 1) return nullptr;
  imgIImageFileClass* result = CreateLike(code, static_cast<int>(columns), static_cast<int>(rows));
  if (!result) return nullptr;
  for (int y = 0; y < rows; ++y)
    std::memcpy(PixelAddress(result, 0, y, bytes), PixelAddress(image, clampedLeft, clampedTop + y, bytes),
                static_cast<size_t>(columns) * bytes);
  if (code == imgFormatPalette8) CopyPalette(image, result);
  return result;
}

namespace {

// Moves a negative start of either side to 0, shortening the run and moving the other side along.
void ClampRun(int64_t& source, int64_t& destination, int64_t& length) {
  // Source -5, destination 2 and length 20 become 0, 7 and 15. When both are negative, as with -5,
  // -8 and 20, the first step gives 0, -3 and 15, and the second 3, 0 and 12. The second step can
  // only raise the source, so neither start ends below 0.
  if (source < 0) {
    length += source;
    destination -= source;
    source = 0;
  }
  if (destination < 0) {
    length += destination;
    source -= destination;
    destination = 0;
  }
}

// Cuts a run to what both images hold.
void CutRun(int64_t source, int64_t destination, int64_t& length, int64_t sourceLimit, int64_t destinationLimit) {
  // The length turns 0 or negative when a start lies at or beyond its image's edge; the caller
  // tests for that.
  if (length > sourceLimit - source) length = sourceLimit - source;
  if (length > destinationLimit - destination) length = destinationLimit - destination;
}

}  // namespace

int imgCopyRectangle(imgIImageFileClass* source, imgIImageFileClass* destination, int sourceLeft, int sourceTop,
                     int destinationLeft, int destinationTop, int width, int height) {
  if (!IsLoaded(source) || !IsLoaded(destination)) return 0;
  const int code = source->GetPixelFormat();
  // Bytes are copied without conversion, so both formats must match. For 8-bit images only the
  // indices move; the destination keeps its own palette.
  if (code != destination->GetPixelFormat() || (code != imgFormatPalette8 && code != imgFormatRGB888)) return 0;
  int64_t sx = sourceLeft, sy = sourceTop, dx = destinationLeft, dy = destinationTop;
  int64_t columns = width, rows = height;
  // Clamping must come before cutting, because it moves the starts from which the remaining room
  // is measured. Columns and rows are handled independently.
  ClampRun(sx, dx, columns);
  ClampRun(sy, dy, rows);
  CutRun(sx, dx, columns, source->GetWidth(), destination->GetWidth());
  CutRun(sy, dy, rows, source->GetHeight(), destination->GetHeight());
  // Must precede the copy: a negative column count would become a huge size_t.
  if (columns < 1 || rows < 1) return 0;
  const int bytes = BytesPerPixel(code);
  for (int64_t y = 0; y < rows; ++y)
    std::memcpy(PixelAddress(destination, static_cast<int>(dx), static_cast<int>(dy + y), bytes),
                PixelAddress(source, static_cast<int>(sx), static_cast<int>(sy + y), bytes),
                static_cast<size_t>(columns) * bytes);
  return 1;
}
