/*
 * Tests the loading, saving, conversion and failure paths of imgTargaImageClass against TGA files
 * built in memory. Most tests fill an imgTargaLayout, turn it into bytes with imgMakeTarga, write
 * them to the temporary directory and construct the image from that file name; the others
 * construct blank images from sizes alone. The pixel buffer is then compared with bytes worked out
 * by hand, and saved files with the bytes that were loaded. Failure tests also read the captured
 * log and the allocation counter of the fixture's memory service, so both are cleared before the
 * step they measure.
 */
#include <cstring>

#include "imgTargaImageClass.h"
#include "imgTestSupport.h"

namespace {

using imgTargaTest = imgImageTest;

// Four 24-bit pixels p0..p3 in file order.
const imgBytes filePixels = {0x00, 0x00, 0x10, 0x01, 0x01, 0x11, 0x02, 0x02, 0x12, 0x03, 0x03, 0x13};

// Builds the expected buffer from pixel numbers, three bytes for each: {2, 3, 0, 1} gives bytes 6
// to 11 of filePixels followed by bytes 0 to 5. The numbers must stay within 0 to 3, as nothing
// checks them.
imgBytes Pixels(std::initializer_list<int> order) {
  imgBytes out;
  for (int p : order) out.insert(out.end(), filePixels.begin() + p * 3, filePixels.begin() + p * 3 + 3);
  return out;
}

// Copies GetImageSize() bytes out of the image, so the result stays valid after the image is
// released. Call it on a loaded image, since it reads through GetBuffer() without a check.
imgBytes Buffer(imgIImageFileClass* image) { return imgBytes(image->GetBuffer(), image->GetBuffer() + image->GetImageSize()); }

// Bit 0x20 of the descriptor says that the file starts with the top row, bit 0x10 that rows run
// right to left. With 0x00 the pair p0 p1 is the bottom row, so memory must begin with p2 p3; with
// 0x10 each row is mirrored as well, which gives 3, 2, 1, 0. Only 0x20 leaves the file order as it
// is.
TEST_F(imgTargaTest, PixelOrdersGiveTopRowFirstLeftToRightAndSurviveARoundTrip) {
  const struct {
    int descriptor;
    std::initializer_list<int> memory;
  } cases[] = {
      {0x00, {2, 3, 0, 1}},
      {0x10, {3, 2, 1, 0}},
      {0x20, {0, 1, 2, 3}},
      {0x30, {1, 0, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.descriptor);
    imgTargaLayout layout;
    layout.descriptor = c.descriptor | 0x08;  // the other descriptor bits are kept
    layout.pixels = filePixels;
    const imgBytes file = imgMakeTarga(layout);
    Write("order.tga", file);
    auto image = imgMake<imgTargaImageClass>(u"order.tga");
    ASSERT_TRUE(image->IsLoaded());
    EXPECT_EQ(Buffer(image.get()), Pixels(c.memory));

    // Saving has to undo the reordering done on loading, because the header still carries the
    // original descriptor. Writing the buffer straight out would pass for 0x20 alone.
    ASSERT_EQ(image->Save(u"saved.tga"), 1);
    EXPECT_EQ(Read("saved.tga"), file);  // same header, same pixel order
    auto again = imgMake<imgTargaImageClass>(u"saved.tga");
    ASSERT_TRUE(again->IsLoaded());
    EXPECT_EQ(Buffer(again.get()), Pixels(c.memory));
    EXPECT_EQ(std::memcmp(&again->header, &image->header, sizeof(imgTargaHeader)), 0);
  }
}

// One row with descriptor 0x30 isolates the mirroring from the row flip. Widths 1 to 9 cover odd
// rows, whose middle pixel stays in place, and even rows, whose pixels all change places, for
// pixels of 2, 3 and 4 bytes.
TEST_F(imgTargaTest, RightToLeftRowsOfEveryShortWidth) {
  for (int depth : {16, 24, 32}) {
    for (int width = 1; width <= 9; ++width) {
      // Depth and width share one number in the trace: 2407 is 24 bits at width 7.
      SCOPED_TRACE(depth * 100 + width);
      const int bytes = depth / 8;
      imgTargaLayout layout;
      layout.width = width;
      layout.height = 1;
      layout.depth = depth;
      layout.descriptor = 0x30;
      layout.pixels = imgRandomBytes(static_cast<size_t>(width * bytes), static_cast<uint32_t>(width));
      const imgBytes file = imgMakeTarga(layout);
      Write("reversed.tga", file);
      auto image = imgMake<imgTargaImageClass>(u"reversed.tga");
      ASSERT_TRUE(image->IsLoaded());
      imgBytes expected;
      // Pixels are taken from last to first, but the bytes inside each keep their order. A 24-bit
      // row of width 3 becomes bytes 6-8, 3-5, 0-2.
      for (int x = width - 1; x >= 0; --x)
        expected.insert(expected.end(), layout.pixels.begin() + x * bytes, layout.pixels.begin() + (x + 1) * bytes);
      EXPECT_EQ(Buffer(image.get()), expected);
      ASSERT_EQ(image->Save(u"saved.tga"), 1);
      EXPECT_EQ(Read("saved.tga"), file);
    }
  }
}

// Rows are packed without padding: 5 pixels of 24 bits take 15 bytes, not 16. The 16, 24 and
// 32-bit depths report format codes 6, 9 and 10, and an image without a palette answers null and
// size 0.
TEST_F(imgTargaTest, ReportsSizesAndFormatsByDepth) {
  const struct {
    int width, depth, rowSize, format;
  } cases[] = {{3, 16, 6, 6}, {3, 24, 9, 9}, {3, 32, 12, 10}, {5, 24, 15, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    imgTargaLayout layout;
    layout.width = c.width;
    layout.depth = c.depth;
    // The layout's height is left at its default, which the checks below expect to be 2, hence two
    // rows of pixel bytes.
    layout.pixels = imgRandomBytes(static_cast<size_t>(c.rowSize) * 2, 5);
    Write("size.tga", imgMakeTarga(layout));
    auto image = imgMake<imgTargaImageClass>(u"size.tga");
    ASSERT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetBitsPerPixel(), c.depth);
    EXPECT_EQ(image->GetPixelFormat(), c.format);
    EXPECT_EQ(image->GetRowSize(), c.rowSize);
    EXPECT_EQ(image->GetImageSize(), c.rowSize * 2);
    EXPECT_EQ(image->IsEncoded(), 0);
    EXPECT_EQ(image->GetPalette(), nullptr);
    EXPECT_EQ(image->GetPaletteSize(), 0);
  }
}

// The case of depth 8 with type 10 is wrong on both counts and must report the depth alone, which
// fixes the order of the two checks. The last two cases have a valid depth and so reach the type
// check.
TEST_F(imgTargaTest, RejectsDepthBeforeTypeAndAllocatesNothing) {
  const struct {
    int depth, type;
    const char16_t* message;
  } cases[] = {
      {8, 2, u"...color depth of 8 bit is not supported!!"},
      {8, 10, u"...color depth of 8 bit is not supported!!"},
      {0, 2, u"...color depth of 0 bit is not supported!!"},
      {24, 10, u"...unsupported targa image type, 10!"},
      {32, 1, u"...unsupported targa image type, 1!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth * 100 + c.type);
    imgTargaLayout layout;
    layout.depth = c.depth;
    layout.imageType = c.type;
    layout.pixels = imgBytes(16, 1);
    Write("bad.tga", imgMakeTarga(layout));
    ClearLog();
    // The counter restarts just before construction. A pixel buffer requested before the header
    // was rejected would raise the count to 2.
    memory.ResetAllocationRequests();
    auto image = imgMake<imgTargaImageClass>(u"bad.tga");
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(memory.AllocationRequests(), 1u);  // the object only
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
}

// Each case spoils one property of a valid file of 3 x 2 pixels, 18 header bytes followed by 18
// pixel bytes, and must end in one exact message. Cutting the file at 17 bytes leaves the header
// one byte short, while dropping the last byte leaves the header whole and the pixels short.
TEST_F(imgTargaTest, TruncatedAndHostileFilesFailCleanly) {
  imgTargaLayout good;
  good.width = 3;
  good.height = 2;
  good.pixels = imgBytes(18, 7);
  const imgBytes file = imgMakeTarga(good);

  imgTargaLayout zeroWidth = good;
  zeroWidth.width = 0;
  imgTargaLayout zeroHeight = good;
  zeroHeight.height = 0;
  // 65535 x 65535 pixels of 4 bytes are 17,179,344,900 bytes, more than a 32-bit int can hold. The
  // expected message reports the size as -1, not as a wrapped product.
  imgTargaLayout huge = good;
  huge.width = huge.height = 65535;
  huge.depth = 32;
  // After the 200 id bytes only 10 of the 18 pixel bytes follow. A reader that ignored the id
  // length would find 210 bytes after the header and accept the file, so this case shows that the
  // id counts towards the size needed.
  imgTargaLayout longId = good;
  longId.id = imgBytes(200, 'x');
  longId.pixels.resize(10);
  // The header declares a colour map of 65535 entries of 4 bytes, 262140 bytes ahead of the
  // pixels, and no pixel data is supplied.
  imgTargaLayout bigMap = good;
  bigMap.colourMapType = 1;
  bigMap.colourMapLength = 65535;
  bigMap.colourMapEntryBits = 32;
  bigMap.pixels.clear();

  const struct {
    const char* name;
    imgBytes bytes;
    std::u16string message;
  } cases[] = {
      {"empty", {}, u"...error reading .TGA file header for hostile.tga!"},
      {"short header", imgBytes(file.begin(), file.begin() + 17), u"...error reading .TGA file header for hostile.tga!"},
      {"zero width", imgMakeTarga(zeroWidth), u"...unable to allocate enough memory for .TGA file (size 0)!"},
      {"zero height", imgMakeTarga(zeroHeight), u"...unable to allocate enough memory for .TGA file (size 0)!"},
      {"one byte short", imgBytes(file.begin(), file.end() - 1), u"...error reading .TGA file!"},
      {"huge size", imgMakeTarga(huge), u"...unable to allocate enough memory for .TGA file (size -1)!"},
      {"id past the end", imgMakeTarga(longId), u"...error reading .TGA file!"},
      {"colour map past the end", imgMakeTarga(bigMap), u"...error reading .TGA file!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("hostile.tga", c.bytes);
    ClearLog();
    // The single request allowed is the image object itself. Even the file that is one byte short
    // must therefore be turned down before a pixel buffer is requested.
    memory.ResetAllocationRequests();
    auto image = imgMake<imgTargaImageClass>(u"hostile.tga");
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(memory.AllocationRequests(), 1u);  // the object only
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
  // The log still holds the error of the last case, so only the newest message is compared here.
  auto missing = imgMake<imgTargaImageClass>(u"missing.tga");
  EXPECT_FALSE(missing->IsLoaded());
  EXPECT_EQ(Errors().back(), u"...unable to open .TGA file missing.tga!");
}

// An image id and a colour map sit between the header and the pixels and must be skipped by their
// exact size. Entries of 15 bits take 2 bytes each, so the third case skips 7 + 2 * 2 = 11 bytes;
// rounding 15 bits down to one byte would start the pixels 2 bytes early. The length 255 is the
// most the one-byte id field can state.
TEST_F(imgTargaTest, SkipsImageIdAndColourMapAndSavesWithoutThem) {
  const struct {
    int idLength, mapLength, mapBits;
  } cases[] = {{5, 0, 0}, {0, 3, 24}, {7, 2, 15}, {255, 4, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idLength * 1000 + c.mapLength * 100 + c.mapBits);
    imgTargaLayout layout;
    // With the top row first and rows left to right, memory order equals file order, so the buffer
    // can be compared with filePixels directly.
    layout.descriptor = 0x20;
    layout.id = imgBytes(static_cast<size_t>(c.idLength), 'i');
    layout.colourMapType = c.mapLength ? 1 : 0;
    layout.colourMapLength = c.mapLength;
    layout.colourMapEntryBits = c.mapBits;
    layout.pixels = filePixels;
    Write("id.tga", imgMakeTarga(layout));
    auto image = imgMake<imgTargaImageClass>(u"id.tga");
    ASSERT_TRUE(image->IsLoaded());
    EXPECT_EQ(Buffer(image.get()), filePixels);

    ASSERT_EQ(image->Save(u"plain.tga"), 1);
    // The expected file is the same layout with its id and map fields at zero. Save has to clear
    // those header fields along with leaving out the data, or the next reader would skip pixel
    // bytes as if they were id or map.
    imgTargaLayout plain = layout;
    plain.id.clear();
    plain.colourMapType = plain.colourMapLength = plain.colourMapEntryBits = 0;
    EXPECT_EQ(Read("plain.tga"), imgMakeTarga(plain));
  }
}

// One pixel of each depth, with distinct channels.
struct imgPixelCase {
  int depth;
  imgBytes pixel;
};
// The 16-bit value is stored low byte first: 0x1F, 0x7C is 0x7C1F, which is 11111 00000 11111
// below the unused top bit.
const imgPixelCase pixel16 = {16, {0x1F, 0x7C}};                  // 5-5-5: red 31, green 0, blue 31
const imgPixelCase pixel24 = {24, {0x30, 0x20, 0x10}};            // blue, green, red
const imgPixelCase pixel32 = {32, {0x30, 0x20, 0x10, 0x80}};      // blue, green, red, alpha

// Reducing a channel drops its low bits: for code 5, red 0x10 >> 3 is 2, green 0x20 >> 2 is 8 and
// blue 0x30 >> 3 is 6, giving 2 << 11 | 8 << 5 | 6 = 0x1106. Widening shifts back without filling
// the low bits, so 31 becomes 0xF8 and not 0xFF. A source without alpha yields 255, while a 32-bit
// source keeps its own value.
TEST_F(imgTargaTest, CopyToConvertsByTheTable) {
  const struct {
    const char* name;
    imgPixelCase source;
    int code;
    imgBytes expected;
  } cases[] = {
      {"32 to 32 copies", pixel32, 10, {0x30, 0x20, 0x10, 0x80}},
      {"32 to 32 swapped keeps alpha", pixel32, 11, {0x10, 0x20, 0x30, 0x80}},
      {"32 to 24", pixel32, 9, {0x30, 0x20, 0x10}},
      {"32 to 16", pixel32, 5, {0x06, 0x11}},                        // 0x1106: red 2, green 8, blue 6
      {"24 to 32 alpha 255", pixel24, 10, {0x30, 0x20, 0x10, 0xFF}},
      {"24 to 32 swapped", pixel24, 11, {0x10, 0x20, 0x30, 0xFF}},
      {"24 to 24 copies", pixel24, 9, {0x30, 0x20, 0x10}},
      {"24 to 16", pixel24, 6, {0x86, 0x08}},                        // 0x0886: red 2, green 4, blue 6
      {"16 to 32 alpha 255", pixel16, 10, {0xF8, 0x00, 0xF8, 0xFF}},
      {"16 to 24", pixel16, 9, {0xF8, 0x00, 0xF8}},
      {"16 to 16 other layout", pixel16, 5, {0x1F, 0xF8}},
      {"16 to 16 same layout", pixel16, 6, {0x1F, 0x7C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = imgMake<imgTargaImageClass>(1, 1, c.source.depth);
    ASSERT_TRUE(image->IsLoaded());
    // The pixel goes straight into the buffer, so that only the outgoing conversion is under test
    // and CopyFrom plays no part.
    std::memcpy(image->GetBuffer(), c.source.pixel.data(), c.source.pixel.size());
    // The fill value 0xAA makes a byte that the copy failed to write show up in the comparison.
    imgBytes out(c.expected.size(), 0xAA);
    EXPECT_EQ(image->CopyAllTo(out.data(), static_cast<int>(out.size()), imgBuildPixelFormat(c.code)), 1);
    EXPECT_EQ(out, c.expected);
  }
  // A destination of another depth gets nothing, and the copy still answers 1.
  auto image = imgMake<imgTargaImageClass>(1, 1, 24);
  imgBytes out(4, 0xAA);
  EXPECT_EQ(image->CopyAllTo(out.data(), 4, imgBuildPixelFormat(imgFormatRGB332)), 1);
  EXPECT_EQ(out, imgBytes(4, 0xAA));
}

// Copying in differs from copying out in its alpha: a 32-bit image receives 0 there, even when the
// source pixel holds 0x80. A 16-bit image stores 5-5-5, so 0x30, 0x20, 0x10 becomes 2 << 10 | 4 <<
// 5 | 6 = 0x0886, stored as 0x86, 0x08.
TEST_F(imgTargaTest, CopyFromConvertsIntoTheImageLayout) {
  const struct {
    const char* name;
    int depth;
    imgBytes source;
    int code;
    imgBytes expected;
  } cases[] = {
      {"32 into 32 gets alpha 0", 32, {0x30, 0x20, 0x10, 0x80}, 10, {0x30, 0x20, 0x10, 0x00}},
      {"swapped 32 into 32", 32, {0x10, 0x20, 0x30, 0x80}, 11, {0x30, 0x20, 0x10, 0x00}},
      {"24 into 32", 32, {0x30, 0x20, 0x10}, 9, {0x30, 0x20, 0x10, 0x00}},
      {"24 into 24 copies", 24, {0x30, 0x20, 0x10}, 9, {0x30, 0x20, 0x10}},
      {"16 into 24", 24, {0x1F, 0xF8}, 5, {0xF8, 0x00, 0xF8}},
      {"32 into 16", 16, {0x30, 0x20, 0x10, 0x80}, 10, {0x86, 0x08}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = imgMake<imgTargaImageClass>(1, 1, c.depth);
    EXPECT_EQ(image->CopyFrom(c.source.data(), static_cast<int>(c.source.size()), imgBuildPixelFormat(c.code)), 1);
    EXPECT_EQ(Buffer(image.get()), c.expected);
  }
  // Source rows advance by the given row size, padding and all.
  auto image = imgMake<imgTargaImageClass>(1, 2, 24);
  // Each source row holds 3 pixel bytes and one 0xEE of padding. Stepping by the image's own row
  // size of 3 instead of the given 4 would carry 0xEE into the second pixel.
  const imgBytes padded = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
  ASSERT_EQ(image->CopyFrom(padded.data(), 4, imgBuildPixelFormat(imgFormatRGB888)), 1);
  EXPECT_EQ(Buffer(image.get()), (imgBytes{1, 2, 3, 4, 5, 6}));
}

// The 4 x 4 image holds 1 to 16 in row order, so each number in the expected lists names its
// source pixel: row * 4 + column + 1. Zero marks a destination pixel that was not written.
TEST_F(imgTargaTest, CopyToCutsTheRectangleToTheImage) {
  auto image = imgMake<imgTargaImageClass>(4, 24);
  for (int i = 0; i < 16; ++i) {
    uint8_t* pixel = image->GetBuffer() + i * 3;
    pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(i + 1);
  }
  // The destination: 5 × 4 pixels of 24 bits, one byte of each pixel compared.
  const auto copy = [&](const imgRectangle* rectangle, const imgPoint* point) {
    imgBytes out(5 * 4 * 3, 0);
    EXPECT_EQ(image->CopyTo(out.data(), 15, imgBuildPixelFormat(imgFormatRGB888), rectangle, point), 1);
    std::vector<int> firstBytes;
    for (size_t i = 0; i < out.size(); i += 3) firstBytes.push_back(out[i]);
    return firstBytes;
  };
  // The right and bottom edges are cut to 4, which leaves columns 1 to 3 of rows 1 to 3. The first
  // pixel copied is 1 * 4 + 1 + 1 = 6.
  const imgRectangle wide = {1, 1, 1000, 1000};
  EXPECT_EQ(copy(&wide, nullptr), (std::vector<int>{6, 7, 8, 0, 0,     //
                                                    10, 11, 12, 0, 0,  //
                                                    14, 15, 16, 0, 0,  //
                                                    0, 0, 0, 0, 0}));
  // The point gives the destination column and row of the first copied pixel. A 3 x 3 block placed
  // at column 2, row 1 ends exactly at the edges of the 5 x 4 destination.
  const imgPoint shifted = {2, 1};
  EXPECT_EQ(copy(&wide, &shifted), (std::vector<int>{0, 0, 0, 0, 0,    //
                                                      0, 0, 6, 7, 8,   //
                                                      0, 0, 10, 11, 12,  //
                                                      0, 0, 14, 15, 16}));
  // A rectangle or point before the first row or column copies only what lies inside.
  const imgRectangle before = {-2, -1, 2, 1};
  // Only columns 0 and 1 of row 0 lie inside the image. They land at the start of the destination,
  // not moved right and down by the part that was cut off.
  EXPECT_EQ(copy(&before, nullptr), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The whole image moves three columns left and three rows up, so only its last pixel, column 3
  // of row 3 with value 16, still falls inside the destination.
  const imgPoint negative = {-3, -3};
  EXPECT_EQ(copy(nullptr, &negative), (std::vector<int>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The right and bottom edges lie before the left and top ones. Nothing is copied, yet CopyTo
  // still answers 1, which the lambda checks.
  const imgRectangle empty = {3, 3, 1, 1};
  EXPECT_EQ(copy(&empty, nullptr), std::vector<int>(20, 0));
}

// Two arguments mean a square side and a depth; three mean width, height and depth. A blank image
// is uncompressed true colour (type 2) with the top row first, and having come from no file it
// answers 0 for its name. Bad depths and sizes leave an object that exists but is not loaded.
TEST_F(imgTargaTest, BlankImagesAndTheirFailures) {
  auto square = imgMake<imgTargaImageClass>(4, 32);
  ASSERT_TRUE(square->IsLoaded());
  EXPECT_EQ(square->GetWidth(), 4);
  EXPECT_EQ(square->GetHeight(), 4);
  EXPECT_EQ(square->GetRowSize(), 16);
  EXPECT_EQ(square->GetImageSize(), 64);
  EXPECT_EQ(square->header.imageType, 2);
  EXPECT_EQ(square->header.descriptor, 0x20);
  EXPECT_EQ(square->GetFileName(nullptr, 0), 0);
  char16_t name[8] = u"x";
  EXPECT_EQ(square->GetFileName(name, 8), 0);

  auto eight = imgMake<imgTargaImageClass>(4, 4, 8);
  EXPECT_FALSE(eight->IsLoaded());
  EXPECT_EQ(Errors().back(), u"...targa color depth of 8 bit is not supported!!");
  auto zero = imgMake<imgTargaImageClass>(0, 4, 24);
  EXPECT_FALSE(zero->IsLoaded());
  EXPECT_EQ(Errors().back(), u"...unable to allocate enough memory for .TGA file (size 0)!");
  // The header stores the width in 16 bits, so 65535 is the largest it can state.
  auto tooWide = imgMake<imgTargaImageClass>(70000, 1, 24);
  EXPECT_FALSE(tooWide->IsLoaded());

  // The first allocation is the object and the second its pixels, 4 * 4 * 3 = 48 bytes. The object
  // must therefore exist and report itself as not loaded.
  memory.FailAllocation(2);
  auto starved = imgMake<imgTargaImageClass>(4, 4, 24);
  ASSERT_TRUE(starved);
  EXPECT_FALSE(starved->IsLoaded());
  EXPECT_EQ(Errors().back(), u"...unable to allocate enough memory for .TGA file (size 48)!");
}

// Operations on an image without pixels must answer 0 and log one error each, leaving no file
// behind.
TEST_F(imgTargaTest, SaveFailuresAndEmptyImages) {
  auto image = imgMake<imgTargaImageClass>(2, 24);
  ClearLog();
  EXPECT_EQ(image->Save(u"no-such-directory\\out.tga"), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"...unable to create .TGA file no-such-directory\\out.tga!"});

  auto empty = imgMake<imgTargaImageClass>(u"missing.tga");
  // Drops the message about the missing file, so that the four calls below account for exactly
  // four errors.
  ClearLog();
  imgBytes out(16);
  EXPECT_EQ(empty->Save(u"out.tga"), 0);
  EXPECT_EQ(empty->CopyRaw(out.data()), 0);
  EXPECT_EQ(empty->CopyAllTo(out.data(), 16, imgBuildPixelFormat(imgFormatRGB888)), 0);
  EXPECT_EQ(empty->CopyFrom(out.data(), 16, imgBuildPixelFormat(imgFormatRGB888)), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>(4, u"...invalid .tga file!"));
  EXPECT_FALSE(std::filesystem::exists(root / "out.tga"));

  image->FreeBuffer();
  EXPECT_FALSE(image->IsLoaded());
  EXPECT_EQ(image->GetBuffer(), nullptr);
}

// Makes the nth allocation of a load fail, for n = 1, 2 and so on, until n exceeds what a load
// needs and it succeeds. Descriptor 0x10 requires both the row flip and the mirroring, so the
// sweep also covers any allocation made for reordering. The 45 pixel bytes are 5 * 3 * 3.
TEST_F(imgTargaTest, OutOfMemoryAtEveryStepOfALoadFailsCleanly) {
  imgTargaLayout layout;
  layout.width = 5;
  layout.height = 3;
  layout.descriptor = 0x10;
  layout.pixels = imgRandomBytes(45, 3);
  Write("sweep.tga", imgMakeTarga(layout));
  bool loaded = false;
  // The bound of 20 ends the loop if no load ever succeeds, and the check after the loop then
  // fails.
  for (size_t n = 1; !loaded && n < 20; ++n) {
    SCOPED_TRACE(n);
    memory.FailAllocation(n);
    // A plain pointer is used instead of imgMake, so that the object is released inside the pass
    // and the block count below can be checked for every n.
    imgTargaImageClass* image = utlNewObject<imgTargaImageClass>(u"sweep.tga");
    memory.FailAllocation(0);
    // The pointer is null when the allocation that failed was the one for the object itself.
    if (image) {
      loaded = image->IsLoaded();
      if (!loaded) {
        EXPECT_EQ(image->GetBuffer(), nullptr);
      }
      image->Release();
    }
    EXPECT_EQ(Blocks(), 0u);
  }
  EXPECT_TRUE(loaded);
}

}  // namespace
