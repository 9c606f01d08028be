/*
 * Loads, creates, converts and saves uncompressed bitmaps of 8 or 24 bits per pixel. Loading runs
 * from the path constructor through LoadBitmap, which reads the headers, to LoadBody, which reads
 * the palette and pixels; the size constructors build the same state without a file. Constructors
 * report failure only through the log and a null buffer, so Save and the copy methods test buffer
 * first. Rows lie top first in memory and bottom first in the file, so loading and saving each
 * reverse them once. The copy methods share rowSize, infoHeader and the palette, which must keep
 * describing the block in buffer.
 */
#include "imgBMPImageClass.h"

#include <cstring>

#include "imgFileAccess.h"
#include "imgImageLayout.h"
#include "imgPixelCopy.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// Without a palette the pixels start at 14 + 40 = byte 54.
constexpr uint32_t plainOffset24 = imgBitmapFileHeaderSize + imgBitmapInfoHeaderSize;
// A full palette adds 256 entries of 4 bytes, so 8-bit pixels start at 54 + 1024 = byte 1078.
constexpr uint32_t plainOffset8 = plainOffset24 + imgBitmapPaletteBytes;

uint32_t PlainPixelOffset(int bitCount) { return bitCount == 8 ? plainOffset8 : plainOffset24; }

bool IsSupportedBitCount(int bitCount) { return bitCount == 8 || bitCount == 24; }

// Packs an entry as red, green, blue from the high byte down: red 255, green 128, blue 0 gives
// 0xFF8000.
uint32_t PaletteColour(const imgPaletteEntry& entry) {
  return static_cast<uint32_t>(entry.red) << 16 | static_cast<uint32_t>(entry.green) << 8 | entry.blue;
}

}  // namespace

imgBMPImageClass::imgBMPImageClass(const char16_t* path) {
  imgFileReader file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to open .BMP file %s!", path);
    return;
  }
  LoadBitmap(file, 0, path);
}

imgBMPImageClass::imgBMPImageClass(int size, int bitCount) : imgBMPImageClass(size, size, bitCount) {}

imgBMPImageClass::imgBMPImageClass(int width, int height, int bitCount) {
  if (!IsSupportedBitCount(bitCount)) {
    LogError(u"....bmp color depth of %d bit is not supported!!", bitCount);
    return;
  }
  // Row padding counts towards the size: 5 pixels of 24 bits take 15 bytes, padded to 16, so 3
  // such rows need 48 bytes.
  const imgImageLayout layout = imgLayOutImage(width, height, bitCount, imgBitmapRowAlignment);
  // The file header holds the size of the whole file in 32 bits too.
  if (!layout.valid || layout.imageSize > INT32_MAX - static_cast<int32_t>(plainOffset8)) {
    LogError(u"...unable to allocate enough memory for .BMP file (size %d)!", layout.imageSize);
    return;
  }
  rowSize = layout.rowSize;
  imageSize = layout.imageSize;
  infoHeader.width = width;
  infoHeader.height = height;
  infoHeader.bitCount = static_cast<uint16_t>(bitCount);
  // Needs imageSize and infoHeader.bitCount, so both are set before this call.
  DescribePlainBitmap(fileHeader, infoHeader);
  imgFillPalette332(palette);
  buffer = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(imageSize)));
  if (!buffer) {
    LogError(u"...unable to allocate enough memory for .BMP file (size %d)!", imageSize);
    return;
  }
  // A new image is black, with its rows' padding zero.
  std::memset(buffer, 0, static_cast<size_t>(imageSize));
}

// Works on whichever headers it is given and reads only imageSize from the image; width, height
// and the resolutions stay as they were. The info size becomes 40 even when a longer header was
// loaded, since only 40 bytes are written. For 8 bits a coloursUsed of 16 becomes 256, because
// Save writes the whole palette, while 0 stays 0 and already means 256.
void imgBMPImageClass::DescribePlainBitmap(imgBitmapFileHeader& file, imgBitmapInfoHeader& info) const {
  const uint32_t offset = PlainPixelOffset(info.bitCount);
  file.SetType(imgBitmapType);
  file.SetPixelDataOffset(offset);
  file.SetFileSize(offset + static_cast<uint32_t>(imageSize));
  info.size = imgBitmapInfoHeaderSize;
  info.planes = 1;
  info.compression = 0;
  info.imageSize = static_cast<uint32_t>(imageSize);
  // The palette written is complete (8 bits) or absent (24 bits).
  if (info.bitCount != 8 || info.coloursUsed > imgPaletteEntries) info.coloursUsed = 0;
  else if (info.coloursUsed != 0) info.coloursUsed = imgPaletteEntries;
}

void imgBMPImageClass::LoadBitmap(imgFileReader& file, int64_t headerStart, const char16_t* path) {
  if (!file.Read(fileHeader.bytes, imgBitmapFileHeaderSize)) {
    LogError(u"...error reading .BMP file header for %s!", path);
    return;
  }
  // Only the 40 bytes common to the header versions are read; a longer header is skipped later
  // through its size field, when the palette is located.
  if (!file.Read(&infoHeader, sizeof(infoHeader)) || infoHeader.compression != 0) {
    LogError(u"...error reading .BMP file info for %s!", path);
    return;
  }
  // The palette follows the headers; the pixel data offset counts from the start of the file.
  const uint32_t offset = fileHeader.PixelDataOffset();
  // The palette position is relative to this bitmap's own header: with headerStart 0, a 40-byte
  // info header puts it at 54 and a 108-byte one at 122.
  LoadBody(file, headerStart + imgBitmapPaletteStart(infoHeader), offset ? offset : -1, path);
}

void imgBMPImageClass::LoadBody(imgFileReader& file, int64_t paletteStart, int64_t pixelStart, const char16_t* path) {
  const int bitCount = infoHeader.bitCount;
  if (!IsSupportedBitCount(bitCount)) {
    LogError(u"...color depth of %d bit is not supported!!", bitCount);
    return;
  }
  if (bitCount == 8) {
    const int entries = imgBitmapPaletteCount(infoHeader);
    // After a 40-byte info header the file already stands at the palette, so the seek happens only
    // when a longer header leaves bytes to skip.
    if ((file.Position() != paletteStart && !file.Seek(paletteStart)) || !file.Read(palette, entries * 4)) {
      LogError(u"...error reading .BMP file palette!");
      return;
    }
    // A file may hold fewer than 256 colours; the remaining entries become zero, so a pixel index
    // beyond the stored colours shows black.
    std::memset(palette + entries, 0, sizeof(imgPaletteEntry) * (imgPaletteEntries - entries));
  } else {
    imgFillPalette332(palette);
  }

  const int height = infoHeader.height;
  const imgImageLayout layout = imgLayOutImage(infoHeader.width, height, bitCount, imgBitmapRowAlignment);
  if (!layout.valid) {
    LogError(u"...unable to allocate enough memory for .BMP file (size %d)!", layout.imageSize);
    return;
  }
  // The file must hold the pixels before their block is taken.
  if (pixelStart < 0) pixelStart = bitCount == 8 ? file.Position() : paletteStart;
  // The sum is formed in 64 bits, so a large pixel offset plus the image size cannot wrap round
  // and pass the length check.
  if (!file.Reaches(pixelStart + layout.imageSize) || !file.Seek(pixelStart)) {
    LogError(u"...error reading .BMP file!");
    return;
  }
  rowSize = layout.rowSize;
  imageSize = layout.imageSize;
  buffer = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(imageSize)));
  if (!buffer) {
    LogError(u"...unable to allocate enough memory for .BMP file (size %d)!", imageSize);
    return;
  }
  // The file stores the bottom row first.
  if (!imgReadRowsBottomFirst(file, buffer, height, rowSize)) {
    // Gives back the partly read block, as a buffer that is present counts as a complete image.
    FreeBuffer();
    LogError(u"...error reading .BMP file!");
    return;
  }
  // Reached only after every row was read, so a failed load does not set the name.
  SetFileName(path);
}

int imgBMPImageClass::Save(const char16_t* path) {
  if (!buffer) {
    LogError(u"...invalid .bmp file!");
    return 0;
  }
  imgFileWriter file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to create .BMP file %s!", path);
    return 0;
  }
  // The written headers say where the pixels go: right after the headers and the palette.
  imgBitmapFileHeader plainFileHeader = fileHeader;
  // The headers are adjusted in copies, so saving leaves the loaded header values in the image
  // unchanged.
  imgBitmapInfoHeader plainInfoHeader = infoHeader;
  DescribePlainBitmap(plainFileHeader, plainInfoHeader);
  if (!file.Write(plainFileHeader.bytes, imgBitmapFileHeaderSize)) {
    LogError(u"...error writing .BMP file header for %s!", path);
    return 0;
  }
  if (!file.Write(&plainInfoHeader, sizeof(plainInfoHeader))) {
    LogError(u"...error writing .BMP file info for %s!", path);
    return 0;
  }
  if (infoHeader.bitCount == 8 && !file.Write(palette, sizeof(palette))) {
    LogError(u"...error writeing .BMP file palette!");
    return 0;
  }
  const int height = GetHeight();
  // Counts down because the file wants the bottom row first; each row is written with its padding,
  // rowSize bytes in all.
  for (int i = height - 1; i >= 0; --i) {
    if (!file.Write(buffer + static_cast<ptrdiff_t>(i) * rowSize, rowSize)) {
      LogError(u"...error writing .BMP file!");
      return 0;
    }
  }
  return 1;
}

int imgBMPImageClass::GetWidth() const { return infoHeader.width; }

int imgBMPImageClass::GetHeight() const { return infoHeader.height; }

int imgBMPImageClass::GetBitsPerPixel() const { return infoHeader.bitCount; }

int imgBMPImageClass::GetPixelFormat() const {
  switch (infoHeader.bitCount) {
    case 8: return imgFormatPalette8;
    case 24: return imgFormatRGB888;
    default: return imgFormatUnknown;
  }
}

// A 24-bit image also has its palette array filled, but its pixels do not index it, so callers get
// null.
imgPaletteEntry* imgBMPImageClass::GetPalette() { return infoHeader.bitCount == 8 ? palette : nullptr; }

// Gives the full table size for 24-bit images too; test GetPalette for null before using the
// count.
int imgBMPImageClass::GetPaletteSize() const { return imgPaletteEntries; }

int imgBMPImageClass::CopyRaw(void* destination) {
  if (!buffer) {
    LogError(u"...invalid .bmp file!");
    return 0;
  }
  // The destination must have room for imageSize bytes: all rows, top first, padding included.
  std::memcpy(destination, buffer, static_cast<size_t>(imageSize));
  return 1;
}

int imgBMPImageClass::CopyTo(void* destination, int destinationRowSize, const imgPixelFormat& format,
                             const imgRectangle* rectangle, const imgPoint* point) {
  if (!buffer) {
    LogError(u"...invalid .bmp file!");
    return 0;
  }
  const int bitCount = infoHeader.bitCount;
  if (!IsSupportedBitCount(bitCount)) return 1;
  const int destinationBits = static_cast<int>(format.bitsPerPixel);
  // An 8-bit destination is accepted only from an 8-bit image, since nothing here maps colours
  // back to palette indices.
  const bool supported = destinationBits == 32 || destinationBits == 24 || destinationBits == 16 ||
                         (destinationBits == 8 && bitCount == 8);
  if (!supported) {
    LogError(u"...buffer color depth of %d is unsupported!", destinationBits);
    return 0;
  }
  const imgCopyArea area = imgClipCopyArea(GetWidth(), GetHeight(), rectangle, point);
  uint8_t* out = static_cast<uint8_t*>(destination);
  const int sourceBytes = bitCount / 8;
  // Equal depths copy bytes as they are, without consulting the format's colour layout: 8-bit
  // pixels arrive as indices, without their palette, and 24-bit pixels as blue, green, red.
  if (destinationBits == bitCount) {
    imgCopyAreaBytes(buffer, rowSize, sourceBytes, out, destinationRowSize, area);
    return 1;
  }
  // Both source depths are first brought to one packed colour, so a single writer serves 16, 24
  // and 32 bits. An 8-bit pixel goes through the palette on the way.
  imgConvertArea(buffer, rowSize, sourceBytes, out, destinationRowSize, destinationBits / 8, area,
                 [&](const uint8_t* in, uint8_t* pixel) {
                   const uint32_t colour = bitCount == 8 ? PaletteColour(palette[*in]) : imgReadPixel(in, 3);
                   imgWriteColour(pixel, destinationBits, colour, 255, format);
                 });
  return 1;
}

int imgBMPImageClass::CopyAllTo(void* destination, int destinationRowSize, const imgPixelFormat& format) {
  return CopyTo(destination, destinationRowSize, format, nullptr, nullptr);
}

// Replaces the pixels of an existing 24-bit image without resizing it, so source must supply
// GetWidth by GetHeight pixels, top row first, with rows sourceRowSize bytes apart.
int imgBMPImageClass::CopyFrom(const void* source, int sourceRowSize, const imgPixelFormat& format) {
  if (!buffer) {
    LogError(u"...invalid .bmp file!");
    return 0;
  }
  if (infoHeader.bitCount != 24) {
    LogError(u"...copying to %d bit .bmp is not supported!!", infoHeader.bitCount);
    return 0;
  }
  const int sourceBits = static_cast<int>(format.bitsPerPixel);
  if (sourceBits != 32 && sourceBits != 24 && sourceBits != 16) {
    LogError(u"...buffer color depth of %d is unsupported!", sourceBits);
    return 0;
  }
  const imgCopyArea area = {0, 0, GetWidth(), GetHeight(), 0, 0};
  const uint8_t* in = static_cast<const uint8_t*>(source);
  if (sourceBits == 24) {
    // The format is not consulted for 24 bits, so the source must already be in blue, green, red
    // order.
    imgCopyAreaBytes(in, sourceRowSize, 3, buffer, rowSize, area);
    return 1;
  }
  const int sourceBytes = sourceBits / 8;
  // For 16 and 32 bits the format tells how to unpack each pixel, which is then stored as 3 bytes.
  imgConvertArea(in, sourceRowSize, sourceBytes, buffer, rowSize, 3, area, [&](const uint8_t* pixel, uint8_t* out) {
    imgWritePixel(out, 3, imgUnpackPixel(imgReadPixel(pixel, sourceBytes), format));
  });
  return 1;
}
