/*
 * Checks how bitmap and icon files are loaded, converted and saved, by comparing whole pixel
 * buffers and files byte by byte. Most tests build a file in memory from an imgBitmapLayout, write
 * it to disk, load it through an image class and compare the result with the rows that went in.
 * Files hold their bottom row first and the image buffer its top row first, so Flipped stands
 * between the two in the comparisons. Failures are checked through the fixture's error log and its
 * counting memory service, which can also be told to refuse a chosen request.
 */
#include <cstring>

#include "imgBMPImageClass.h"
#include "imgIconImageClass.h"
#include "imgImageFactory.h"
#include "imgTestSupport.h"

namespace {

using imgBitmapTest = imgImageTest;

// Copies the whole pixel buffer, row padding included, so comparisons also cover the padding
// bytes. The image must be loaded, since the pointer is used unchecked.
imgBytes Buffer(imgIImageFileClass* image) { return imgBytes(image->GetBuffer(), image->GetBuffer() + image->GetImageSize()); }

// Rows of a file, bottom first, each padded with 0xAB bytes.
imgBytes PaddedRows(int width, int height, int bitCount, uint32_t seed) {
  // The bytes of a row that hold pixels; the rest up to the row size is padding. Five pixels of 24
  // bits use 15 bytes of a 16-byte row, so one byte becomes 0xAB.
  const int used = width * bitCount / 8;
  const int row = imgTestRowSize(width, bitCount);
  imgBytes rows = imgRandomBytes(static_cast<size_t>(row) * height, seed);
  for (int y = 0; y < height; ++y)
    for (int x = used; x < row; ++x) rows[static_cast<size_t>(y) * row + x] = 0xAB;
  return rows;
}

// The memory rows: the file's rows, top row first.
imgBytes Flipped(const imgBytes& rows, int rowSize) {
  imgBytes out;
  // The test comes before the decrement, so the unsigned counter runs from the last row down to 0
  // and the loop ends without using a wrapped value. The size must be a whole number of rows.
  for (size_t y = rows.size() / rowSize; y-- > 0;)
    out.insert(out.end(), rows.begin() + y * rowSize, rows.begin() + (y + 1) * rowSize);
  return out;
}

// Covers widths with and without padding: 7 pixels of 24 bits use 21 bytes in a row of 24, while 4
// pixels fill 12 exactly. The header bytes are 14 + 40 = 54, plus 256 palette entries of 4 bytes
// for 8-bit files, which makes 1078.
TEST_F(imgBitmapTest, RowsArePaddedAndThePaddingComesBackOnSaving) {
  const struct {
    int width, bitCount, rowSize, headerBytes, format;
  } cases[] = {{5, 24, 16, 54, 9}, {7, 24, 24, 54, 9}, {4, 24, 12, 54, 9}, {5, 8, 8, 1078, 1}, {4, 8, 4, 1078, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width * 100 + c.bitCount);
    imgBitmapLayout layout;
    layout.width = c.width;
    layout.height = 3;
    layout.bitCount = c.bitCount;
    layout.rows = PaddedRows(c.width, 3, c.bitCount, 9);
    const imgBytes file = imgMakeBitmap(layout);
    Write("padded.bmp", file);
    auto image = imgMake<imgBMPImageClass>(u"padded.bmp");
    ASSERT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetRowSize(), c.rowSize);
    EXPECT_EQ(image->GetImageSize(), c.rowSize * 3);
    EXPECT_EQ(image->GetPixelFormat(), c.format);
    EXPECT_EQ(image->GetBitsPerPixel(), c.bitCount);
    // The palette size is 256 even for 24-bit images, which have no palette, so callers must test
    // the pointer and not the size.
    EXPECT_EQ(image->GetPaletteSize(), 256);
    EXPECT_EQ(image->GetPalette() != nullptr, c.bitCount == 8);
    EXPECT_EQ(Buffer(image.get()), Flipped(layout.rows, c.rowSize));

    ASSERT_EQ(image->Save(u"saved.bmp"), 1);
    const imgBytes saved = Read("saved.bmp");
    ASSERT_EQ(saved.size(), static_cast<size_t>(c.headerBytes + c.rowSize * 3));
    // The file must come back byte for byte, so the 0xAB padding has to survive the load, the row
    // flip and the save.
    EXPECT_EQ(saved, file);
  }
}

// Loads files whose pixels do not start right after a full palette, then checks that saving drops
// the gap and writes a full one. With 16 palette entries the pixels start at 54 + 64 = 118, yet
// the saved file has them at 1078.
TEST_F(imgBitmapTest, HonoursThePixelDataOffsetAndRewritesItOnSaving) {
  const struct {
    int bitCount;
    size_t gap;
    uint32_t coloursUsed;
    int paletteEntries;
  } cases[] = {{24, 10, 0, 0}, {8, 100, 0, 256}, {8, 0, 16, 16}, {8, 3, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitCount * 1000 + c.gap + c.coloursUsed);
    imgBitmapLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = c.bitCount;
    layout.gap = c.gap;
    layout.coloursUsed = c.coloursUsed;
    layout.paletteEntries = c.paletteEntries;
    layout.rows = PaddedRows(3, 2, c.bitCount, 4);
    const imgBytes file = imgMakeBitmap(layout);
    Write("gap.bmp", file);
    auto image = imgMake<imgBMPImageClass>(u"gap.bmp");
    ASSERT_TRUE(image->IsLoaded());
    const int rowSize = image->GetRowSize();
    EXPECT_EQ(Buffer(image.get()), Flipped(layout.rows, rowSize));
    if (c.bitCount == 8) {
      // The palette entries the file holds, the rest zero.
      imgBytes palette(1024, 0);
      // The file's palette starts after the 54 header bytes. With 2 entries only 8 bytes are
      // copied and the other 1016 stay zero, so pixel or gap bytes read as colours would show up
      // here.
      std::memcpy(palette.data(), file.data() + 54, static_cast<size_t>(c.paletteEntries) * 4);
      EXPECT_EQ(std::memcmp(image->GetPalette(), palette.data(), 1024), 0);
    }

    ASSERT_EQ(image->Save(u"saved.bmp"), 1);
    const imgBytes saved = Read("saved.bmp");
    const uint32_t offset = c.bitCount == 8 ? 1078 : 54;
    ASSERT_EQ(saved.size(), offset + layout.rows.size());
    // Two bytes are enough for an offset of at most 1078, and three for the file size on the next
    // line; the 8-bit file has 1078 + 8 = 1086 bytes.
    EXPECT_EQ(saved[10] | saved[11] << 8, static_cast<int>(offset));
    EXPECT_EQ(saved[2] | saved[3] << 8 | saved[4] << 16, static_cast<int>(saved.size()));
    // Loading the saved file again shows that the rewritten offset and palette agree with the data
    // behind them, which the header checks alone would not prove.
    auto again = imgMake<imgBMPImageClass>(u"saved.bmp");
    ASSERT_TRUE(again->IsLoaded());
    EXPECT_EQ(Buffer(again.get()), Buffer(image.get()));
    if (c.bitCount == 8) {
      EXPECT_EQ(std::memcmp(again->GetPalette(), image->GetPalette(), 1024), 0);
    }
  }
}

// Gives the loader cut files and false headers and expects one exact message for each. The good
// file has 1078 + 2 rows of 4 bytes = 1086 bytes.
TEST_F(imgBitmapTest, TruncatedAndHostileFilesFailCleanly) {
  imgBitmapLayout good;
  good.width = 3;
  good.height = 2;
  good.bitCount = 8;
  good.rows = PaddedRows(3, 2, 8, 1);
  const imgBytes file = imgMakeBitmap(good);

  // Applies one change to a copy of the good layout, so the cases stay independent of each other.
  // The rows are left alone, so a changed width or height no longer matches the data.
  const auto variant = [&](auto change) {
    imgBitmapLayout layout = good;
    change(layout);
    return imgMakeBitmap(layout);
  };
  // The cuts fall one byte short of the 14-byte file header, one short of the 54 bytes of both
  // headers, inside the palette that ends at 1078, and one short of the last pixel byte. A height
  // of -2 gives 4 * -2 = -8 in the message. Sizes too large for an int, such as 0x40000000 pixels
  // of 3 bytes in each row, are reported as -1.
  const struct {
    const char* name;
    imgBytes bytes;
    std::u16string message;
  } cases[] = {
      {"short file header", imgBytes(file.begin(), file.begin() + 13), u"...error reading .BMP file header for hostile.bmp!"},
      {"short info header", imgBytes(file.begin(), file.begin() + 53), u"...error reading .BMP file info for hostile.bmp!"},
      {"short palette", imgBytes(file.begin(), file.begin() + 1000), u"...error reading .BMP file palette!"},
      {"one byte short", imgBytes(file.begin(), file.end() - 1), u"...error reading .BMP file!"},
      {"32 bits", variant([](imgBitmapLayout& s) { s.bitCount = 32; }), u"...color depth of 32 bit is not supported!!"},
      {"compressed", variant([](imgBitmapLayout& s) { s.compression = 1; }), u"...error reading .BMP file info for hostile.bmp!"},
      {"zero width", variant([](imgBitmapLayout& s) { s.width = 0; }), u"...unable to allocate enough memory for .BMP file (size 0)!"},
      {"zero height", variant([](imgBitmapLayout& s) { s.height = 0; }), u"...unable to allocate enough memory for .BMP file (size 0)!"},
      {"negative height", variant([](imgBitmapLayout& s) { s.height = -2; }), u"...unable to allocate enough memory for .BMP file (size -8)!"},
      {"huge size", variant([](imgBitmapLayout& s) { s.width = s.height = 0x7FFFFFFF; }), u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"wide rows", variant([](imgBitmapLayout& s) { s.width = 0x40000000; s.height = 4; s.bitCount = 24; }), u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"offset past the end", variant([](imgBitmapLayout& s) { s.pixelOffset = 0x7FFFFFF0; }), u"...error reading .BMP file!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("hostile.bmp", c.bytes);
    ClearLog();
    // The count starts just before the image is made. Since it must end at one, each fault has to
    // be found before a pixel buffer is requested, even where the message speaks of memory.
    memory.ResetAllocationRequests();
    auto image = imgMake<imgBMPImageClass>(u"hostile.bmp");
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(memory.AllocationRequests(), 1u);  // the object only
    // Comparing the whole log, not just its last line, also catches a second message for the same
    // fault.
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
  auto missing = imgMake<imgBMPImageClass>(u"missing.bmp");
  EXPECT_EQ(Errors().back(), u"...unable to open .BMP file missing.bmp!");
}

// Images made from a size and not from a file must carry complete headers, with offsets and sizes
// already filled in.
TEST_F(imgBitmapTest, BlankImagesHaveTheStandardPalette) {
  auto image = imgMake<imgBMPImageClass>(3, 2, 8);
  ASSERT_TRUE(image->IsLoaded());
  EXPECT_EQ(image->GetRowSize(), 4);
  EXPECT_EQ(image->GetImageSize(), 8);
  const imgPaletteEntry* palette = image->GetPalette();
  ASSERT_NE(palette, nullptr);
  // White is checked as a sum: three byte-sized colour parts reach 765 only when each is 255.
  EXPECT_EQ(palette[0xFF].red + palette[0xFF].green + palette[0xFF].blue, 3 * 255);
  EXPECT_EQ(palette[0x1C].green, 255);
  EXPECT_EQ(palette[0x1C].red + palette[0x1C].blue, 0);
  EXPECT_EQ(image->fileHeader.Type(), 0x4D42);
  EXPECT_EQ(image->fileHeader.PixelDataOffset(), 1078u);
  // 1078 bytes of headers and palette plus 2 rows of 4 bytes make 1086.
  EXPECT_EQ(image->fileHeader.FileSize(), 1086u);
  EXPECT_EQ(image->infoHeader.imageSize, 8u);

  // With two arguments the first is both width and height, and the second is the bit count. A row
  // of 5 pixels takes 15 bytes, padded to 16.
  auto square = imgMake<imgBMPImageClass>(5, 24);
  ASSERT_TRUE(square->IsLoaded());
  EXPECT_EQ(square->GetWidth(), 5);
  EXPECT_EQ(square->GetHeight(), 5);
  EXPECT_EQ(square->GetRowSize(), 16);
  EXPECT_EQ(square->GetPalette(), nullptr);
  EXPECT_EQ(square->fileHeader.PixelDataOffset(), 54u);

  auto sixteen = imgMake<imgBMPImageClass>(2, 2, 16);
  EXPECT_FALSE(sixteen->IsLoaded());
  EXPECT_EQ(Errors().back(), u"....bmp color depth of 16 bit is not supported!!");
  // Request 1 is the image object and request 2 its pixel buffer, so the object exists but is not
  // loaded. The size in the message is 2 rows of 16 bytes.
  memory.FailAllocation(2);
  auto starved = imgMake<imgBMPImageClass>(5, 2, 24);
  EXPECT_FALSE(starved->IsLoaded());
  EXPECT_EQ(Errors().back(), u"...unable to allocate enough memory for .BMP file (size 32)!");
}

// Copies the same two pixels out of an indexed and a 24-bit image into several buffer formats. The
// colour is blue 0x30, green 0x20, red 0x10, three different values, so swapped channels show at
// once.
TEST_F(imgBitmapTest, CopyToConvertsIndicesAndColours) {
  auto indexed = imgMake<imgBMPImageClass>(2, 1, 8);
  imgPaletteEntry* palette = indexed->GetPalette();
  palette[7] = {0x30, 0x20, 0x10, 0};
  palette[9] = {0x00, 0x00, 0x00, 0};
  indexed->GetBuffer()[0] = 7;
  indexed->GetBuffer()[1] = 9;
  auto colour = imgMake<imgBMPImageClass>(2, 1, 24);
  const imgBytes colourPixels = {0x30, 0x20, 0x10, 0x00, 0x00, 0x00};
  std::memcpy(colour->GetBuffer(), colourPixels.data(), 6);

  const imgPixelFormat indices = imgBuildPixelFormatFromMasks(8, 0, 0, 0);
  // For 16 bits the channels are cut to 6, 4 and 2 (blue, green, red) in format 6: 2 << 10 | 4 <<
  // 5 | 6 = 0x0886, stored as 86 08. Format 5 has one more bit of green: 2 << 11 | 8 << 5 | 6 =
  // 0x1106, stored as 06 11. The 32-bit formats get 0xFF as their fourth byte, and format 11 has
  // red and blue the other way round from format 10.
  const struct {
    const char* name;
    imgIImageFileClass* image;
    imgPixelFormat format;
    imgBytes expected;
  } cases[] = {
      {"8 to 32", indexed.get(), imgBuildPixelFormat(10), {0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0xFF}},
      {"8 to 24", indexed.get(), imgBuildPixelFormat(9), {0x30, 0x20, 0x10, 0, 0, 0}},
      {"8 to 16", indexed.get(), imgBuildPixelFormat(6), {0x86, 0x08, 0, 0}},
      {"8 to 8", indexed.get(), indices, {7, 9}},
      {"24 to 32", colour.get(), imgBuildPixelFormat(11), {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF}},
      {"24 to 24", colour.get(), imgBuildPixelFormat(9), colourPixels},
      {"24 to 16", colour.get(), imgBuildPixelFormat(5), {0x06, 0x11, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filling with 0xAA first makes a byte that the copy skips show up in the comparison.
    imgBytes out(c.expected.size(), 0xAA);
    EXPECT_EQ(c.image->CopyAllTo(out.data(), static_cast<int>(out.size()), c.format), 1);
    EXPECT_EQ(out, c.expected);
  }
  ClearLog();
  imgBytes out(8, 0xAA);
  // Colours cannot be copied into an index buffer, and format 0 is refused as well. Both calls
  // must fail before they write, so the buffer is still all 0xAA.
  EXPECT_EQ(colour->CopyAllTo(out.data(), 8, indices), 0);
  EXPECT_EQ(indexed->CopyAllTo(out.data(), 8, imgBuildPixelFormat(0)), 0);
  EXPECT_EQ(out, imgBytes(8, 0xAA));
  EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"...buffer color depth of 8 is unsupported!",
                                                   u"...buffer color depth of 0 is unsupported!"}));
}

// Fills a 24-bit image one pixel wide and two high, so each row has 3 pixel bytes and 1 padding
// byte, and a wrong row step in source or target shifts the second row.
TEST_F(imgBitmapTest, CopyFromFillsOnlyTwentyFourBitImages) {
  auto image = imgMake<imgBMPImageClass>(1, 2, 24);
  const imgBytes source32 = {0x30, 0x20, 0x10, 0x80, 0x01, 0x02, 0x03, 0x04};
  ASSERT_EQ(image->CopyFrom(source32.data(), 4, imgBuildPixelFormat(10)), 1);
  // The fourth byte of each source pixel (0x80, 0x04) is dropped, and the padding in its place
  // stays zero.
  EXPECT_EQ(Buffer(image.get()), (imgBytes{0x30, 0x20, 0x10, 0, 0x01, 0x02, 0x03, 0}));
  // 0xF81F has red 31, green 0 and blue 31. Five bits widen by a shift alone, 31 << 3 = 0xF8, so
  // full intensity does not become 0xFF.
  const imgBytes source16 = {0x1F, 0xF8, 0, 0};
  ASSERT_EQ(image->CopyFrom(source16.data(), 2, imgBuildPixelFormat(5)), 1);
  EXPECT_EQ(Buffer(image.get()), (imgBytes{0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0}));
  // The 0xEE bytes are padding of the source rows and must not reach the image.
  const imgBytes source24 = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
  ASSERT_EQ(image->CopyFrom(source24.data(), 4, imgBuildPixelFormat(9)), 1);
  EXPECT_EQ(Buffer(image.get()), (imgBytes{1, 2, 3, 0, 4, 5, 6, 0}));

  ClearLog();
  EXPECT_EQ(image->CopyFrom(source24.data(), 4, imgBuildPixelFormat(4)), 0);
  auto indexed = imgMake<imgBMPImageClass>(1, 2, 8);
  // An indexed image is refused as a target even for a source format that the 24-bit image has
  // just accepted.
  EXPECT_EQ(indexed->CopyFrom(source24.data(), 4, imgBuildPixelFormat(9)), 0);
  auto empty = imgMake<imgBMPImageClass>(u"missing.bmp");
  // Drops the messages of the two refusals and of the missing file, so the log holds only those of
  // the three calls below, one each.
  ClearLog();
  EXPECT_EQ(empty->CopyFrom(source24.data(), 4, imgBuildPixelFormat(9)), 0);
  EXPECT_EQ(empty->CopyRaw(nullptr), 0);
  EXPECT_EQ(empty->Save(u"out.bmp"), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>(3, u"...invalid .bmp file!"));
}

// A file that cannot be created makes Save return 0 and log the name as it was given.
TEST_F(imgBitmapTest, SaveFailures) {
  auto image = imgMake<imgBMPImageClass>(2, 24);
  EXPECT_EQ(image->Save(u"no-such-directory\\out.bmp"), 0);
  EXPECT_EQ(Errors().back(), u"...unable to create .BMP file no-such-directory\\out.bmp!");
}

// The short form is a 6-byte icon directory with a whole bitmap file behind it, whose own offset
// field therefore sits at 6 + 10 = 16. That offset counts from the start of the icon, not of the
// bitmap: 8 bits with 16 colours and a gap of 100 gives 6 + 54 + 64 + 100 = 224. A loader that
// added the 6 again would read every pixel 6 bytes too late.
TEST_F(imgBitmapTest, ShortFormIconsCountThePixelOffsetFromTheStartOfTheFile) {
  const struct {
    int bitCount;
    size_t gap;  // bytes between the palette and the pixels
    uint32_t coloursUsed;
    int paletteEntries;
  } cases[] = {{24, 0, 0, 0}, {24, 10, 0, 0}, {8, 0, 0, 256}, {8, 100, 16, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitCount * 1000 + c.gap);
    imgBitmapLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = c.bitCount;
    layout.gap = c.gap;
    layout.coloursUsed = c.coloursUsed;
    layout.paletteEntries = c.paletteEntries;
    layout.rows = PaddedRows(3, 2, c.bitCount, 11);
    const imgBytes file = imgMakeShortIcon(layout);
    // The offset names the pixels' place in the icon file itself.
    const uint32_t offset = file[16] | file[17] << 8 | file[18] << 16;
    // Checks the test file itself: the pixels are its last bytes, so the stored offset must equal
    // the file size less the rows.
    ASSERT_EQ(offset, file.size() - layout.rows.size());
    Write("short.ico", file);
    auto icon = imgMake<imgIconImageClass>(u"short.ico");
    ASSERT_TRUE(icon->IsLoaded());
    EXPECT_EQ(icon->GetWidth(), 3);
    EXPECT_EQ(icon->GetHeight(), 2);
    EXPECT_EQ(Buffer(icon.get()), Flipped(layout.rows, imgTestRowSize(3, c.bitCount)));
    if (c.bitCount == 8) {
      imgBytes palette(1024, 0);
      std::memcpy(palette.data(), file.data() + 6 + 54, static_cast<size_t>(c.paletteEntries) * 4);
      EXPECT_EQ(std::memcmp(icon->GetPalette(), palette.data(), 1024), 0);
    }
  }
}

// Loads the short form and the standard form with its directory entry, saves the standard one as a
// bitmap, and then goes through icons that must be refused.
TEST_F(imgBitmapTest, IconsReadBothForms) {
  imgBitmapLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bitCount = 24;
  layout.rows = PaddedRows(3, 2, 24, 11);
  const imgBytes expected = Flipped(layout.rows, 12);

  Write("short.ico", imgMakeShortIcon(layout));
  auto shortForm = imgMake<imgIconImageClass>(u"short.ico");
  ASSERT_TRUE(shortForm->IsLoaded());
  EXPECT_EQ(Buffer(shortForm.get()), expected);

  for (int bitCount : {24, 8}) {
    SCOPED_TRACE(bitCount);
    const imgBytes rows = PaddedRows(3, 2, bitCount, 12);
    imgBytes palette = bitCount == 8 ? imgRandomBytes(1024, 13) : imgBytes();
    Write("standard.ico", imgMakeIcon(3, 2, bitCount, palette, rows));
    auto standard = imgMake<imgIconImageClass>(u"standard.ico");
    ASSERT_TRUE(standard->IsLoaded());
    EXPECT_EQ(standard->GetWidth(), 3);
    EXPECT_EQ(standard->GetHeight(), 2);
    const int rowSize = imgTestRowSize(3, bitCount);
    EXPECT_EQ(Buffer(standard.get()), Flipped(rows, rowSize));
    if (bitCount == 8) {
      EXPECT_EQ(std::memcmp(standard->GetPalette(), palette.data(), 1024), 0);
    }

    // An icon is saved as a plain bitmap.
    ASSERT_EQ(standard->Save(u"icon.bmp"), 1);
    // The factory hands over an object the caller must release; imgOwned does that at the end of
    // each pass.
    imgOwned<imgIImageFileClass> bitmap(CreateImageFile(u"icon.bmp"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(Buffer(bitmap.get()), Flipped(rows, rowSize));
  }

  imgBytes png = imgMakeIcon(3, 2, 24, {}, PaddedRows(3, 2, 24, 1));
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The image data of a standard icon starts after the 6-byte directory and one 16-byte entry, at
  // 22. Writing the signature there replaces the start of the bitmap header, so the image looks
  // like a PNG.
  std::memcpy(png.data() + 22, signature, 8);
  const struct {
    const char* name;
    imgBytes bytes;
    std::u16string message;
  } failures[] = {
      {"type 2", imgMakeShortIcon(layout, 2, 1), u"...error reading .ICO file!"},
      {"no images", imgMakeShortIcon(layout, 1, 0), u"...error reading .ICO file!"},
      {"short directory", {0, 0, 1}, u"...error reading .ICO file!"},
      {"compressed image", png, u"...error reading .ICO file!"},
      {"32 bits", imgMakeIcon(3, 2, 32, {}, PaddedRows(3, 2, 32, 1)), u"...color depth of 32 bit is not supported!!"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    Write("bad.ico", c.bytes);
    ClearLog();
    auto icon = imgMake<imgIconImageClass>(u"bad.ico");
    EXPECT_FALSE(icon->IsLoaded());
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
}

// Refuses request 1, then 2, and so on, until a load gets through. Each earlier pass must return
// null and leave no block behind, which covers the clean-up after every allocation of the load
// without the test knowing how many there are.
TEST_F(imgBitmapTest, OutOfMemoryAtEveryStepOfALoadFailsCleanly) {
  imgBitmapLayout layout;
  layout.width = 5;
  layout.height = 3;
  layout.bitCount = 8;
  layout.rows = PaddedRows(5, 3, 8, 2);
  Write("sweep.bmp", imgMakeBitmap(layout));
  bool loaded = false;
  // The limit of 20 only keeps the loop finite if the load never succeeds; the check after the
  // loop then fails.
  for (size_t n = 1; !loaded && n < 20; ++n) {
    SCOPED_TRACE(n);
    memory.FailAllocation(n);
    imgIImageFileClass* image = CreateImageFile(u"sweep.bmp");
    // Switches the failure off before anything else runs, so a refusal still pending after a
    // successful load cannot hit a later request.
    memory.FailAllocation(0);
    loaded = image != nullptr;
    if (image) image->Release();
    // Checked after the release, so it holds for both outcomes: a failed load frees its own
    // blocks, and a successful one frees them through Release.
    EXPECT_EQ(Blocks(), 0u);
  }
  EXPECT_TRUE(loaded);
}

}  // namespace
