/*
 * Keeps a true-colour Targa image of 16, 24 or 32 bits in memory with its rows packed, top row
 * first and pixels left to right, whatever order the file uses. One constructor fills the block
 * from a file through Load and ReadPixels, the others make a black image. The order bits of the
 * file stay in the header, so WritePixels can turn the rows back into that order when saving.
 * CopyTo and CopyFrom convert between the block and a caller's buffer by way of the colour
 * 0x00RRGGBB. A null buffer is the mark of a failed construction, and saving and copying test it
 * first.
 */
#include "imgTargaImageClass.h"

#include <cstring>

#include "imgFileAccess.h"
#include "imgImageLayout.h"
#include "imgPixelCopy.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

constexpr uint8_t targaTrueColour = 2;
constexpr uint8_t targaOrderBits = 0x30;
constexpr uint8_t targaReversedRows = 0x10;  // pixels right to left
constexpr uint8_t targaTopFirst = 0x20;

// The accepted depths are whole bytes, so depth / 8 is exact wherever a pixel size is taken from
// it.
bool IsSupportedDepth(int depth) { return depth == 16 || depth == 24 || depth == 32; }

// Bytes of colour map data that follow the image ID.
int64_t ColourMapBytes(const imgTargaHeader& header) {
  // A map length left in the header counts only when the type says that a map is present;
  // otherwise the pixels follow the image ID directly.
  if (header.colourMapType != 1) return 0;
  const int length = header.colourMapSpecification[2] | header.colourMapSpecification[3] << 8;
  const int entryBits = header.colourMapSpecification[4];
  // Entry sizes round up to whole bytes: 256 entries of 15 bits take 256 x 2 = 512 bytes.
  return static_cast<int64_t>(length) * ((entryBits + 7) / 8);
}

// Pixels of reversed rows pass through a chunk of this size, a whole number of pixels of any depth.
constexpr int reversalChunkBytes = 32 * 1024 - 32 * 1024 % 12;

// The copies go through memcpy because neither run has to be aligned for Word. The two runs must
// not overlap.
template <class Word>
void CopyReversedWords(const uint8_t* in, int count, uint8_t* out) {
  for (int k = 0; k < count; ++k) std::memcpy(out + k * sizeof(Word), in + (count - 1 - k) * sizeof(Word), sizeof(Word));
}

// 3-byte pixels go two at a time: an 8-byte load holds pixels j and j + 1 (and two bytes of
// pixel j + 2), which are swapped in a register and stored as 8 bytes, whose last two bytes the
// next store overwrites. The first pixel and the last ones go byte by byte, so that no load and
// no store reaches outside the two runs.
void CopyReversedTriples(const uint8_t* in, int count, uint8_t* out) {
  const auto copyPixel = [](const uint8_t* from, uint8_t* to) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  };
  // An empty run has to stop here, since the copy below would read the pixel before the start of
  // in.
  if (count < 1) return;
  // With this pixel done, the pair loop starts at k = 1, and its first 8-byte load ends one byte
  // before the end of in.
  copyPixel(in + 3 * (count - 1), out);
  int k = 1;
  // The bound leaves at least one output pixel after each pair to take the two surplus bytes of
  // the store. With count 5 the loop runs once: it loads input pixels 2 and 3 and stores them as
  // output pixels 2 and 1, and the tail copies the last two.
  for (; k + 1 <= count - 2; k += 2) {
    uint64_t pair;
    std::memcpy(&pair, in + 3 * (count - 2 - k), 8);
    // The first three bytes in memory are the low 24 bits, so pixel j + 1 moves down to be stored
    // first and pixel j moves up behind it. The top 16 bits become zero.
    pair = ((pair >> 24) & 0xFFFFFF) | (pair & 0xFFFFFF) << 24;
    std::memcpy(out + 3 * k, &pair, 8);
  }
  for (; k < count; ++k) copyPixel(in + 3 * (count - 1 - k), out + 3 * k);
}

// Writes count pixels from in to out in the opposite order.
void CopyReversed(const uint8_t* in, int count, uint8_t* out, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 2: CopyReversedWords<uint16_t>(in, count, out); break;
    case 3: CopyReversedTriples(in, count, out); break;
    default: CopyReversedWords<uint32_t>(in, count, out); break;
  }
}

// Reads a file row whose pixels run right to left into a memory row left to right.
bool ReadReversedRow(imgFileReader& file, uint8_t* row, int width, int bytesPerPixel) {
  uint8_t chunk[reversalChunkBytes];
  const int chunkPixels = reversalChunkBytes / bytesPerPixel;
  for (int done = 0; done < width;) {
    const int count = width - done < chunkPixels ? width - done : chunkPixels;
    if (!file.Read(chunk, static_cast<int64_t>(count) * bytesPerPixel)) return false;
    // The file delivers the right end of the row first, so the chunks fill memory from the right.
    // A row of 20000 pixels at 3 bytes comes as 10920 pixels placed from column 9080, then 9080
    // pixels placed from column 0.
    CopyReversed(chunk, count, row + static_cast<ptrdiff_t>(width - done - count) * bytesPerPixel, bytesPerPixel);
    done += count;
  }
  return true;
}

// Writes a memory row as a file row whose pixels run right to left.
bool WriteReversedRow(imgFileWriter& file, const uint8_t* row, int width, int bytesPerPixel) {
  uint8_t chunk[reversalChunkBytes];
  const int chunkPixels = reversalChunkBytes / bytesPerPixel;
  for (int done = 0; done < width;) {
    const int count = width - done < chunkPixels ? width - done : chunkPixels;
    // Takes the chunks from the right end of the memory row, the mirror of ReadReversedRow, so
    // that a row written here reads back the same.
    CopyReversed(row + static_cast<ptrdiff_t>(width - done - count) * bytesPerPixel, count, chunk, bytesPerPixel);
    if (!file.Write(chunk, static_cast<int64_t>(count) * bytesPerPixel)) return false;
    done += count;
  }
  return true;
}

}  // namespace

imgTargaImageClass::imgTargaImageClass(const char16_t* path) { Load(path); }

imgTargaImageClass::imgTargaImageClass(int size, int depth) : imgTargaImageClass(size, size, depth) {}

imgTargaImageClass::imgTargaImageClass(int width, int height, int depth) {
  if (!IsSupportedDepth(depth)) {
    LogError(u"...targa color depth of %d bit is not supported!!", depth);
    return;
  }
  // Alignment 1 means no padding between rows: 101 pixels of 24 bits take 303 bytes.
  const imgImageLayout layout = imgLayOutImage(width, height, depth, 1);
  // The header holds 16-bit sizes; anything else cannot be made.
  if (!layout.valid || width > 0xFFFF || height > 0xFFFF) {
    LogError(u"...unable to allocate enough memory for .TGA file (size %d)!", layout.imageSize);
    return;
  }
  header.imageType = targaTrueColour;
  header.width = static_cast<uint16_t>(width);
  header.height = static_cast<uint16_t>(height);
  header.depth = static_cast<uint8_t>(depth);
  header.descriptor = targaTopFirst;
  rowSize = layout.rowSize;
  imageSize = layout.imageSize;
  buffer = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(imageSize)));
  if (!buffer) {
    LogError(u"...unable to allocate enough memory for .TGA file (size %d)!", imageSize);
    return;
  }
  // A new image is black.
  std::memset(buffer, 0, static_cast<size_t>(imageSize));
}

// Runs from a constructor and so has no result: each failure is logged and leaves buffer null. The
// header is read straight into the member, so after a failure it may still hold the values of the
// refused file.
void imgTargaImageClass::Load(const char16_t* path) {
  imgFileReader file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to open .TGA file %s!", path);
    return;
  }
  if (!file.Read(&header, sizeof(header))) {
    LogError(u"...error reading .TGA file header for %s!", path);
    return;
  }
  if (!IsSupportedDepth(header.depth)) {
    LogError(u"...color depth of %d bit is not supported!!", header.depth);
    return;
  }
  if (header.imageType != targaTrueColour) {
    LogError(u"...unsupported targa image type, %d!", header.imageType);
    return;
  }

  // A zero width or height is refused here, and so is a block beyond 32 bits: 65535 x 65535 pixels
  // of 32 bits have a valid row of 262140 bytes, but the block does not fit and the message prints
  // -1.
  const imgImageLayout layout = imgLayOutImage(header.width, header.height, header.depth, 1);
  if (!layout.valid) {
    LogError(u"...unable to allocate enough memory for .TGA file (size %d)!", layout.imageSize);
    return;
  }
  // The pixels follow the image ID and the colour map data; the file must hold them before
  // their block is taken.
  const int64_t pixelStart = static_cast<int64_t>(sizeof(header)) + header.idLength + ColourMapBytes(header);
  // When the file manager cannot tell the size, Reaches lets the file pass, and a short file is
  // then caught by the failing read in ReadPixels.
  if (!file.Reaches(pixelStart + layout.imageSize) || !file.Seek(pixelStart)) {
    LogError(u"...error reading .TGA file!");
    return;
  }
  rowSize = layout.rowSize;
  imageSize = layout.imageSize;
  buffer = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(imageSize)));
  if (!buffer) {
    LogError(u"...unable to allocate enough memory for .TGA file (size %d)!", imageSize);
    return;
  }

  // A block filled in part must not stay, because a non-null buffer counts as a loaded image.
  if (!ReadPixels(file)) {
    FreeBuffer();
    LogError(u"...error reading .TGA file!");
    return;
  }
  SetFileName(path);
}

// Needs header, rowSize, imageSize and an allocated buffer, which Load sets up beforehand.
bool imgTargaImageClass::ReadPixels(imgFileReader& file) {
  const uint8_t order = header.descriptor & targaOrderBits;
  const int width = header.width;
  const int height = header.height;
  if (order == imgTargaTopLeft) return file.Read(buffer, imageSize);
  if (order == imgTargaBottomLeft) return imgReadRowsBottomFirst(file, buffer, height, rowSize);
  // Right to left: rows come through a chunk, several at a time when they fit.
  const int bytesPerPixel = header.depth / 8;
  // Gives the memory row for file row i. In a bottom-first file of 3 rows, file row 0 goes to
  // memory row 2.
  const auto memoryRow = [&](int i) {
    return buffer + static_cast<ptrdiff_t>((order & targaTopFirst) ? i : height - 1 - i) * rowSize;
  };
  // Rows longer than the chunk are read in pieces; past this test rowSize fits, so rowsPerChunk
  // below is at least 1 and the loop advances.
  if (rowSize > reversalChunkBytes) {
    for (int i = 0; i < height; ++i)
      if (!ReadReversedRow(file, memoryRow(i), width, bytesPerPixel)) return false;
    return true;
  }
  uint8_t chunk[reversalChunkBytes];
  const int rowsPerChunk = reversalChunkBytes / rowSize;
  // Rows of 300 bytes go 109 to a chunk, so an image of 250 rows takes three reads, of 109, 109
  // and 32 rows.
  for (int i = 0; i < height; i += rowsPerChunk) {
    const int rows = height - i < rowsPerChunk ? height - i : rowsPerChunk;
    if (!file.Read(chunk, static_cast<int64_t>(rows) * rowSize)) return false;
    for (int r = 0; r < rows; ++r) CopyReversed(chunk + r * rowSize, width, memoryRow(i + r), bytesPerPixel);
  }
  return true;
}

bool imgTargaImageClass::WritePixels(imgFileWriter& file) const {
  const uint8_t order = header.descriptor & targaOrderBits;
  if (order == imgTargaTopLeft) return file.Write(buffer, imageSize);
  const int width = header.width;
  const int height = header.height;
  const int bytesPerPixel = header.depth / 8;
  for (int i = 0; i < height; ++i) {
    // The rows leave in file order: for a bottom-first image the last memory row is written first.
    const uint8_t* row = buffer + static_cast<ptrdiff_t>((order & targaTopFirst) ? i : height - 1 - i) * rowSize;
    const bool written =
        (order & targaReversedRows) ? WriteReversedRow(file, row, width, bytesPerPixel) : file.Write(row, rowSize);
    if (!written) return false;
  }
  return true;
}

int imgTargaImageClass::Save(const char16_t* path) {
  if (!buffer) {
    LogError(u"...invalid .tga file!");
    return 0;
  }
  // The file is created or truncated here, so a write that fails later leaves an incomplete file
  // at path.
  imgFileWriter file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to create .TGA file %s!", path);
    return 0;
  }
  // The saved file carries no image ID and no colour map; the pixels follow the header.
  imgTargaHeader written = header;
  // Load skips idLength bytes after the header, so keeping the old value would make it start
  // reading too far into the pixels. The change is made in the copy, and the image's own header
  // stays as it was.
  written.idLength = 0;
  if (written.colourMapType != 0) {
    written.colourMapType = 0;
    std::memset(written.colourMapSpecification, 0, sizeof(written.colourMapSpecification));
  }
  if (!file.Write(&written, sizeof(written))) {
    LogError(u"...error writing .TGA file header for %s!", path);
    return 0;
  }
  if (!WritePixels(file)) {
    LogError(u"...error writing .TGA file!");
    return 0;
  }
  return 1;
}

int imgTargaImageClass::GetWidth() const { return header.width; }

int imgTargaImageClass::GetHeight() const { return header.height; }

int imgTargaImageClass::GetBitsPerPixel() const { return header.depth; }

// The top bit of a 16-bit pixel belongs to no channel in this layout, so the converting copies
// drop it.
int imgTargaImageClass::GetPixelFormat() const {
  switch (header.depth) {
    case 16: return imgFormatRGB555;
    case 24: return imgFormatRGB888;
    case 32: return imgFormatARGB8888;
    default: return imgFormatUnknown;
  }
}

int imgTargaImageClass::CopyRaw(void* destination) {
  if (!buffer) {
    LogError(u"...invalid .tga file!");
    return 0;
  }
  std::memcpy(destination, buffer, static_cast<size_t>(imageSize));
  return 1;
}

int imgTargaImageClass::CopyTo(void* destination, int destinationRowSize, const imgPixelFormat& format,
                               const imgRectangle* rectangle, const imgPoint* point) {
  if (!buffer) {
    LogError(u"...invalid .tga file!");
    return 0;
  }
  const int sourceBits = header.depth;
  const int destinationBits = static_cast<int>(format.bitsPerPixel);
  // Other depths, such as 8 bits, write nothing and still return 1; 0 means that no image is
  // loaded.
  if (destinationBits != 16 && destinationBits != 24 && destinationBits != 32) return 1;
  const imgCopyArea area = imgClipCopyArea(GetWidth(), GetHeight(), rectangle, point);
  uint8_t* out = static_cast<uint8_t*>(destination);
  const int sourceBytes = sourceBits / 8;
  const int destinationBytes = destinationBits / 8;

  // Here the bytes already agree and whole rows are copied, alpha included. For 32 bits a blue
  // mask below 256 puts blue in the lowest byte, as in the image; a layout with blue higher up
  // goes through the conversion.
  if ((sourceBits == 24 && destinationBits == 24) ||
      (sourceBits == 32 && destinationBits == 32 && format.blueMask < 256)) {
    imgCopyAreaBytes(buffer, rowSize, sourceBytes, out, destinationRowSize, area);
    return 1;
  }
  const imgPixelFormat own = imgBuildPixelFormat(GetPixelFormat());
  imgConvertArea(buffer, rowSize, sourceBytes, out, destinationRowSize, destinationBytes, area,
                 [&](const uint8_t* in, uint8_t* pixel) {
                   const uint32_t value = imgReadPixel(in, sourceBytes);
                   // A 24-bit value is already the colour. The 16-bit pixel 0x7C00 unpacks to
                   // 0xF80000 and becomes 0xF800 in a 5-6-5 destination.
                   const uint32_t colour = sourceBits == 24 ? value : imgUnpackPixel(value, own);
                   // Only a 32-bit pixel going into a 32-bit buffer keeps its own alpha.
                   const uint32_t alpha = sourceBits == 32 && destinationBits == 32 ? value >> 24 : 255;
                   imgWriteColour(pixel, destinationBits, colour, alpha, format);
                 });
  return 1;
}

int imgTargaImageClass::CopyAllTo(void* destination, int destinationRowSize, const imgPixelFormat& format) {
  return CopyTo(destination, destinationRowSize, format, nullptr, nullptr);
}

// The area is the whole image, so source must hold at least its width and height in pixels of the
// given format.
int imgTargaImageClass::CopyFrom(const void* source, int sourceRowSize, const imgPixelFormat& format) {
  if (!buffer) {
    LogError(u"...invalid .tga file!");
    return 0;
  }
  const int sourceBits = static_cast<int>(format.bitsPerPixel);
  if (sourceBits != 16 && sourceBits != 24 && sourceBits != 32) return 1;
  const imgCopyArea area = {0, 0, GetWidth(), GetHeight(), 0, 0};
  const uint8_t* in = static_cast<const uint8_t*>(source);
  const int depth = header.depth;
  // This is the one direct copy. Equal 32-bit layouts still go pixel by pixel, because the alpha
  // is to be replaced, so pixels taken out with CopyTo and put back here lose theirs.
  if (sourceBits == 24 && depth == 24) {
    imgCopyAreaBytes(in, sourceRowSize, 3, buffer, rowSize, area);
    return 1;
  }
  const imgPixelFormat own = imgBuildPixelFormat(GetPixelFormat());
  const int sourceBytes = sourceBits / 8;
  imgConvertArea(in, sourceRowSize, sourceBytes, buffer, rowSize, depth / 8, area,
                 [&](const uint8_t* pixel, uint8_t* out) {
                   const uint32_t value = imgReadPixel(pixel, sourceBytes);
                   // A white 5-6-5 pixel, 0xFFFF, unpacks to 0xF8FCF8, since the bits a channel
                   // lacks are filled with zeros.
                   const uint32_t colour = sourceBits == 24 ? value : imgUnpackPixel(value, format);
                   // A 32-bit image takes the colour with alpha 0.
                   if (depth == 32) imgWritePixel(out, 4, imgPackPixelWithAlpha(colour, 0, own));
                   else if (depth == 24) imgWritePixel(out, 3, colour);
                   else imgWritePixel(out, 2, imgPackPixel(colour, own));
                 });
  return 1;
}
