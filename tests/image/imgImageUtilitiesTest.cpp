/*
 * Checks the functions that create, resize, expand, crop and copy images, using sources whose
 * pixel values encode their own position. Numbered builds such a source and Values reads a result
 * back in the same form, so an expected list shows directly which source pixel landed where.
 * Results are new images that the test owns, and a refused request gives null, or 0 from the
 * rectangle copy.
 */
#include <cstring>

#include "imgBMPImageClass.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "imgTestSupport.h"

namespace {

using imgUtilitiesTest = imgImageTest;

// An image of the given format code whose pixel (x, y) has every byte equal to 16 × y + x.
imgOwned<imgIImageFileClass> Numbered(int code, int width, int height) {
  // Codes 10 and 6 give 32-bit and 16-bit Targa images, 9 a 24-bit bitmap and other codes an 8-bit
  // one. The result is used without a null check, so call this only with sizes that can be
  // allocated.
  imgIImageFileClass* image = nullptr;
  if (code == 10) image = imgCreateTargaImage(width, height, 32);
  else if (code == 6) image = imgCreateTargaImage(width, height, 16);
  else image = utlNewObject<imgBMPImageClass>(width, height, code == 9 ? 24 : 8);
  const int bytes = image->GetBitsPerPixel() / 8;
  // Rows are cleared over their full stride, so padding bytes hold a known value as well.
  for (int y = 0; y < height; ++y)
    std::memset(image->GetBuffer() + y * image->GetRowSize(), 0, image->GetRowSize());
  // Values stay distinct only while width is at most 16, and fit a byte only while height is too:
  // pixel (2, 3) becomes 0x32.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memset(image->GetBuffer() + y * image->GetRowSize() + x * bytes, 16 * y + x, bytes);
  return imgOwned<imgIImageFileClass>(image);
}

// The first byte of every pixel, row by row.
std::vector<int> Values(imgIImageFileClass* image) {
  // One byte stands for the whole pixel, so a difference in its other bytes goes unnoticed here.
  std::vector<int> values;
  const int bytes = image->GetBitsPerPixel() / 8;
  for (int y = 0; y < image->GetHeight(); ++y)
    for (int x = 0; x < image->GetWidth(); ++x) values.push_back(image->GetBuffer()[y * image->GetRowSize() + x * bytes]);
  return values;
}

TEST_F(imgUtilitiesTest, CreateTargaGivesLoadedImagesOrNull) {
  // With two arguments the first is both width and height and the second is the depth.
  imgOwned<imgTargaImageClass> square(imgCreateTargaImage(8, 16));
  ASSERT_TRUE(square);
  EXPECT_EQ(square->GetWidth(), 8);
  EXPECT_EQ(square->GetHeight(), 8);
  EXPECT_EQ(square->GetBitsPerPixel(), 16);
  EXPECT_EQ(imgCreateTargaImage(4, 4, 8), nullptr);
  // The second request is for the pixels, so the object already exists when this fails; null must
  // come back instead of an unloaded image.
  memory.FailAllocation(2);
  EXPECT_EQ(imgCreateTargaImage(4, 4, 24), nullptr);
  memory.FailAllocation(1);
  EXPECT_EQ(imgCreateTargaImage(4, 4, 24), nullptr);
}

TEST_F(imgUtilitiesTest, ResizeTakesTheNearestSourcePixels) {
  for (int code : {10, 9, 1}) {
    SCOPED_TRACE(code);
    auto source = Numbered(code, 4, 4);
    // The entry is made unlike the standard palette of a new image, so the comparison below proves
    // that the source's palette was copied.
    if (code == 1) source->GetPalette()[0x22] = {1, 2, 3, 4};
    imgOwned<imgIImageFileClass> half(imgResizeImage(source.get(), 2, 2));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetPixelFormat(), code);
    // Output column x reads source column x * 4 / 2, and rows likewise, so columns and rows 0 and
    // 2 survive.
    EXPECT_EQ(Values(half.get()), (std::vector<int>{0x00, 0x02, 0x20, 0x22}));
    imgOwned<imgIImageFileClass> wide(imgResizeImage(source.get(), 8, 1));
    ASSERT_TRUE(wide);
    // Here column x reads x * 4 / 8 rounded down, which doubles each pixel, and the single row
    // comes from row 0.
    EXPECT_EQ(Values(wide.get()), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    if (code == 1) {
      EXPECT_EQ(std::memcmp(&half->GetPalette()[0x22], &source->GetPalette()[0x22], 4), 0);
    }
  }
  auto sixteen = Numbered(6, 4, 4);
  EXPECT_EQ(imgResizeImage(sixteen.get(), 2, 2), nullptr);
  auto source = Numbered(9, 4, 4);
  EXPECT_EQ(imgResizeImage(source.get(), 0, 2), nullptr);
  EXPECT_EQ(imgResizeImage(nullptr, 2, 2), nullptr);
}

TEST_F(imgUtilitiesTest, ExpandTo32BitsMakesPureBlackTransparent) {
  auto colour = imgOwned<imgIImageFileClass>(utlNewObject<imgBMPImageClass>(3, 1, 24));
  // Bytes run blue, green, red. The last pixel has red 1, and being only nearly black it must stay
  // opaque.
  const uint8_t pixels[9] = {0, 0, 0, 0x30, 0x20, 0x10, 0, 0, 1};
  std::memcpy(colour->GetBuffer(), pixels, 9);
  imgOwned<imgTargaImageClass> expanded(imgExpandTo32Bits(colour.get()));
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->GetBitsPerPixel(), 32);
  EXPECT_EQ(imgBytes(expanded->GetBuffer(), expanded->GetBuffer() + 12),
            (imgBytes{0, 0, 0, 0, 0x30, 0x20, 0x10, 0xFF, 0, 0, 1, 0xFF}));

  auto indexed = imgOwned<imgIImageFileClass>(utlNewObject<imgBMPImageClass>(2, 1, 8));
  indexed->GetBuffer()[0] = 0xE0;  // red in the standard palette
  indexed->GetBuffer()[1] = 0x00;  // black
  imgOwned<imgTargaImageClass> fromPalette(imgExpandTo32Bits(indexed.get()));
  ASSERT_TRUE(fromPalette);
  EXPECT_EQ(imgBytes(fromPalette->GetBuffer(), fromPalette->GetBuffer() + 8), (imgBytes{0, 0, 255, 255, 0, 0, 0, 0}));

  // A 32-bit source yields null, not a copy, so null here means that nothing needed expanding.
  auto already = Numbered(10, 2, 2);
  EXPECT_EQ(imgExpandTo32Bits(already.get()), nullptr);
}

TEST_F(imgUtilitiesTest, CropCutsTheRectangleToTheImage) {
  // A cut on the left or top also shrinks the size: left -1 with width 3 covers columns -1 to 1
  // and leaves two. An empty value list stands for the whole source.
  const struct {
    int left, top, width, height;
    int resultWidth, resultHeight;
    std::vector<int> values;
  } cases[] = {
      {1, 1, 2, 2, 2, 2, {0x11, 0x12, 0x21, 0x22}},
      {-1, -1, 3, 3, 2, 2, {0x00, 0x01, 0x10, 0x11}},
      {2, 3, 10, 10, 2, 1, {0x32, 0x33}},
      {0, 0, 4, 4, 4, 4, {}},
  };
  for (int code : {10, 9, 1}) {
    auto source = Numbered(code, 4, 4);
    for (const auto& c : cases) {
      SCOPED_TRACE(code * 100 + c.left * 10 + c.top);
      imgOwned<imgIImageFileClass> part(imgCropImage(source.get(), c.left, c.top, c.width, c.height));
      ASSERT_TRUE(part);
      EXPECT_EQ(part->GetPixelFormat(), code);
      EXPECT_EQ(part->GetWidth(), c.resultWidth);
      EXPECT_EQ(part->GetHeight(), c.resultHeight);
      EXPECT_EQ(Values(part.get()), c.values.empty() ? Values(source.get()) : c.values);
    }
    EXPECT_EQ(imgCropImage(source.get(), 4, 0, 2, 2), nullptr);
    // Columns -5 to -1 end just before the image, so nothing is left to crop.
    EXPECT_EQ(imgCropImage(source.get(), -5, 0, 5, 2), nullptr);
    EXPECT_EQ(imgCropImage(source.get(), 0, 0, 0, 2), nullptr);
  }
}

TEST_F(imgUtilitiesTest, CopyRectangleClampsAndCutsToBothImages) {
  // Cutting one side moves the other along. With sx -1 the first column is dropped and source
  // column 0 lands in destination column 1; with dx -2 and dy -1 the copy starts at source pixel
  // (2, 1), value 0x12.
  const struct {
    int sx, sy, dx, dy, width, height;
    int result;
    std::vector<int> values;  // the 3 × 3 destination afterwards (0xFF untouched)
  } cases[] = {
      {0, 0, 0, 0, 2, 2, 1, {0x00, 0x01, 0xFF, 0x10, 0x11, 0xFF, 0xFF, 0xFF, 0xFF}},
      {2, 2, 1, 1, 5, 5, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x22, 0x23, 0xFF, 0x32, 0x33}},
      {-1, 0, 0, 0, 2, 1, 1, {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0, 0, -2, -1, 3, 3, 1, {0x12, 0xFF, 0xFF, 0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0, 0, 3, 0, 2, 2, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0, 0, 0, 0, -1, 2, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (int code : {9, 1}) {
    auto source = Numbered(code, 4, 4);
    for (const auto& c : cases) {
      SCOPED_TRACE(code * 1000 + c.sx * 100 + c.dx * 10 + c.width);
      auto destination = Numbered(code, 3, 3);
      // Source values reach only 0x33, so 0xFF marks the pixels that the copy left alone.
      for (int y = 0; y < 3; ++y) std::memset(destination->GetBuffer() + y * destination->GetRowSize(), 0xFF, code == 9 ? 9 : 3);
      EXPECT_EQ(imgCopyRectangle(source.get(), destination.get(), c.sx, c.sy, c.dx, c.dy, c.width, c.height), c.result);
      EXPECT_EQ(Values(destination.get()), c.values);
    }
  }
  auto colour = Numbered(9, 2, 2);
  auto indexed = Numbered(1, 2, 2);
  auto targa = Numbered(10, 2, 2);
  EXPECT_EQ(imgCopyRectangle(colour.get(), indexed.get(), 0, 0, 0, 0, 2, 2), 0);
  // Equal formats are not enough: 32-bit images are refused even when both sides match.
  EXPECT_EQ(imgCopyRectangle(targa.get(), targa.get(), 0, 0, 0, 0, 2, 2), 0);
}

}  // namespace
