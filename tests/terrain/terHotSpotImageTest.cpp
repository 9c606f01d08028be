/*
 * Checks how an 8-bit bitmap is loaded and how its pixels are looked up, by column and row or by
 * fractions of the image. The tests write generated bitmaps to detail.bmp, load them and compare
 * pixels, memory use and captured log errors. Pixel values encode their stored row and column, so
 * a flipped or shifted read shows in the value itself. A failed load reports one error, holds no
 * pixels and answers -1 to lookups.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "imgTestFiles.h"
#include "terHotSpotImageClass.h"
#include "terServicesTest.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

std::vector<std::u16string> Errors() { return terLogCapture::Errors(); }

class terHotSpotImageTest : public terServicesTest {
 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }

  // An 8-bit image whose stored row r (bottom first) holds 16 × r + column, padding 0xAB.
  static imgBitmapLayout Numbered(int width, int height) {
    // Rows are padded to a multiple of four bytes, so width 5 gives rows of 8 ending in three
    // bytes of 0xAB. The images here are too small for a pixel to reach 0xAB (row 10, column 11),
    // so padding cannot pass for a pixel.
    imgBitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 8;
    const int row = imgTestRowSize(width, 8);
    layout.rows.assign(static_cast<size_t>(row) * height, 0xAB);
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) layout.rows[static_cast<size_t>(r) * row + x] = static_cast<uint8_t>(16 * r + x);
    return layout;
  }
  void Write(const imgBytes& bytes) const { imgWriteFile((root / "detail.bmp").string(), bytes); }
};

TEST_F(terHotSpotImageTest, PixelsAreAddressedFromTheTopRow) {
  terHotSpotImageClass image;
  EXPECT_EQ(image.PixelAt(0, 0), -1);  // nothing loaded
  Write(imgMakeBitmap(Numbered(5, 2)));
  ASSERT_EQ(image.Load(u"detail.bmp"), 1);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rowSize, 8);
  // Two rows of 8 bytes: the padding is held in memory too.
  EXPECT_EQ(memory.Account(u"TST").bytes, 16u);
  // (4, 0) is the top row: the fifth byte of the second stored row.
  EXPECT_EQ(image.PixelAt(4, 0), 0x14);
  EXPECT_EQ(image.pixels[8 + 4], 0x14);

  Write(imgMakeBitmap(Numbered(4, 4)));
  ASSERT_EQ(image.Load(u"detail.bmp"), 1);
  // Row y from the top is stored row height - 1 - y, so (2, 1) reads stored row 2 and gives 0x22.
  // One step past each of the four edges gives -1.
  const struct {
    int x, y, value;
  } cases[] = {{0, 0, 0x30}, {3, 0, 0x33}, {0, 3, 0x00}, {2, 1, 0x22}, {4, 0, -1},
               {-1, 0, -1},  {0, 4, -1},   {0, -1, -1}};
  for (const auto& c : cases) EXPECT_EQ(image.PixelAt(c.x, c.y), c.value) << c.x << "," << c.y;
  image.FreePixels();
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.PixelAt(0, 0), -1);
}

// A fraction is scaled by size - 1, rounded and range-checked: t = 0.5 gives 1.5, so row 2 from
// the top, which is stored row 1. With s = -0.2 the scaled -0.6 rounds to -1 and falls outside.
// 1e30 and NaN have no int value, so they must be caught before the conversion.
TEST_F(terHotSpotImageTest, SamplesRoundToTheNearestPixel) {
  terHotSpotImageClass image;
  Write(imgMakeBitmap(Numbered(4, 4)));
  ASSERT_EQ(image.Load(u"detail.bmp"), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float s, t;
    int value;
  } cases[] = {
      {0.0f, 0.0f, 0x30}, {1.0f, 1.0f, 0x03}, {0.5f, 0.0f, 0x32},   // 1.5 rounds up to 2
      {0.49f, 0.5f, 0x11}, {-0.1f, 0.0f, 0x30},                     // -0.3 rounds to 0
      {-0.2f, 0.0f, -1},  {1.2f, 0.0f, -1},  {0.0f, 1e30f, -1},  {nan, 0.0f, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(image.SampleAt(c.s, c.t), c.value) << c.s << "," << c.t;
}

TEST_F(terHotSpotImageTest, HonoursThePixelDataOffset) {
  imgBitmapLayout layout = Numbered(3, 2);
  // With a gap the pixels do not follow the palette directly and are found only through the offset
  // in the file header.
  layout.gap = 33;
  Write(imgMakeBitmap(layout));
  terHotSpotImageClass image;
  ASSERT_EQ(image.Load(u"detail.bmp"), 1);
  EXPECT_EQ(image.PixelAt(0, 0), 0x10);
  EXPECT_EQ(image.PixelAt(2, 1), 0x02);

  layout = Numbered(3, 2);
  // Two palette entries instead of 256 bring the pixels forward. The value 0x11 lies beyond that
  // palette and still comes back unchanged.
  layout.coloursUsed = 2;
  layout.paletteEntries = 2;
  Write(imgMakeBitmap(layout));
  ASSERT_EQ(image.Load(u"detail.bmp"), 1);
  EXPECT_EQ(image.PixelAt(1, 0), 0x11);
}

TEST_F(terHotSpotImageTest, FailuresLeaveNoPixels) {
  const imgBytes good = imgMakeBitmap(Numbered(3, 2));
  const auto variant = [](auto change) {
    imgBitmapLayout layout = Numbered(3, 2);
    change(layout);
    return imgMakeBitmap(layout);
  };
  // The good file has 14 + 40 header bytes and a 1024-byte palette, so cuts at 10, 50 and 600 end
  // in different parts. Sizes use the padded row: height -2 gives 4 × -2 = -8, and a product that
  // does not fit an int is reported as -1. 40000 × 40000 does fit, so that case fails on its
  // missing pixels instead.
  const struct {
    const char* name;
    imgBytes bytes;
    std::u16string message;
  } cases[] = {
      {"short file header", imgBytes(good.begin(), good.begin() + 10), u"...error reading HotSpot Image file header!"},
      {"short info", imgBytes(good.begin(), good.begin() + 50), u"...error reading HotSpot Image file info!"},
      {"24 bits", variant([](imgBitmapLayout& s) { s.bitCount = 24; s.rows.resize(24); }),
       u"...HotSpot Image is 24-bit, it must be 8-bit!"},
      {"compressed", variant([](imgBitmapLayout& s) { s.compression = 1; }), u"...error reading HotSpot Image file info!"},
      {"short palette", imgBytes(good.begin(), good.begin() + 600), u"...error reading HotSpot Image file palette!"},
      {"zero width", variant([](imgBitmapLayout& s) { s.width = 0; }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = 0!"},
      {"negative height", variant([](imgBitmapLayout& s) { s.height = -2; }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -8!"},
      {"short pixels", imgBytes(good.begin(), good.end() - 1), u"...error reading HotSpot Image file!"},
      {"huge", variant([](imgBitmapLayout& s) { s.width = s.height = 40000; }), u"...error reading HotSpot Image file!"},
      {"fuzzed size", variant([](imgBitmapLayout& s) { s.width = 1431985773; s.height = 2146989088; }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -1!"},
      {"largest both", variant([](imgBitmapLayout& s) { s.width = s.height = 0x7FFFFFFF; }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -1!"},
      {"negative width", variant([](imgBitmapLayout& s) { s.width = -0x7FFFFFFF; s.height = 0x7FFFFFFF; }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -1!"},
      // Found by fuzzing: the sizes a failed image keeps must not be computed with.
      {"smallest width", variant([](imgBitmapLayout& s) { s.width = std::numeric_limits<int>::min(); }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -1!"},
      {"smallest height", variant([](imgBitmapLayout& s) { s.height = std::numeric_limits<int>::min(); }),
       u"...unable to allocate memory for HotSpot Image file detail.bmp, size = -1!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    terLogCapture::Clear();
    memory.ResetAllocationRequests();
    terHotSpotImageClass image;
    EXPECT_EQ(image.Load(u"detail.bmp"), 0);
    EXPECT_EQ(image.pixels, nullptr);
    // Even the short and huge files must be turned down before memory is requested, so a header
    // alone cannot cause a large allocation.
    EXPECT_EQ(memory.AllocationRequests(), 0u);
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
    // An image that did not load answers no pixel, whatever sizes it kept from the file.
    EXPECT_EQ(image.PixelAt(0, 0), -1);
    EXPECT_EQ(image.SampleAt(0.5f, 0.5f), -1);
    EXPECT_EQ(image.SampleAt(0.0f, 1.0f), -1);
  }

  terHotSpotImageClass image;
  terLogCapture::Clear();
  EXPECT_EQ(image.Load(u"missing.bmp"), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"...unable to open HotSpot Image file missing.bmp!"});

  Write(good);
  terLogCapture::Clear();
  // This file is good, so the load gets as far as the allocator; 8 is two padded rows of 4 bytes.
  memory.FailAllocation(1);
  EXPECT_EQ(image.Load(u"detail.bmp"), 0);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"...unable to allocate memory for HotSpot Image file detail.bmp, size = 8!"});
}

}  // namespace
