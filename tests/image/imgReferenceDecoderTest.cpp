// Every image the library loads gives the same pixels as an independent decoder, stb_image, on
// the same files.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <memory>

#include "imgBMPImageClass.h"
#include "imgTargaImageClass.h"
#include "imgTestSupport.h"

namespace {

using imgReferenceTest = imgImageTest;

struct stbImage {
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};

  explicit stbImage(const std::string& path) { pixels.reset(stbi_load(path.c_str(), &width, &height, &channels, 0)); }
  // Channel c (0 red, 1 green, 2 blue, 3 alpha) of pixel (x, y), top row first.
  int At(int x, int y, int c) const { return pixels.get()[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

// Channel c of pixel (x, y) of the library's image, as 8-bit red, green, blue, alpha.
int LibraryAt(imgIImageFileClass* image, int x, int y, int c) {
  const uint8_t* row = image->GetBuffer() + static_cast<size_t>(y) * image->GetRowSize();
  if (image->GetBitsPerPixel() == 8) {
    const imgPaletteEntry& entry = image->GetPalette()[row[x]];
    return c == 0 ? entry.red : c == 1 ? entry.green : entry.blue;
  }
  if (image->GetBitsPerPixel() == 16) {
    const int word = row[x * 2] | row[x * 2 + 1] << 8;
    const int bits = (word >> (10 - 5 * c)) & 31;
    return bits * 255 / 31;  // the reference decoder's widening of 5-bit channels
  }
  const uint8_t* pixel = row + x * (image->GetBitsPerPixel() / 8);
  return c == 3 ? pixel[3] : pixel[2 - c];
}

// The reference decoder ignores the right-to-left bit of the Targa descriptor: it gives the
// pixels of such rows in file order, so its columns are mirrored back for the comparison.
void ExpectSamePixels(imgIImageFileClass* image, const stbImage& reference, bool mirrored) {
  ASSERT_NE(reference.pixels, nullptr) << stbi_failure_reason();
  ASSERT_EQ(image->GetWidth(), reference.width);
  ASSERT_EQ(image->GetHeight(), reference.height);
  int mismatches = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x)
      for (int c = 0; c < reference.channels; ++c)
        if (LibraryAt(image, x, y, c) != reference.At(mirrored ? reference.width - 1 - x : x, y, c)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST_F(imgReferenceTest, TargaInEveryOrderAndDepth) {
  for (int depth : {16, 24, 32}) {
    for (int descriptor : {0x00, 0x10, 0x20, 0x30}) {
      SCOPED_TRACE(depth * 1000 + descriptor);
      imgTargaLayout layout;
      layout.width = 37;
      layout.height = 23;
      layout.depth = depth;
      layout.descriptor = descriptor | (depth == 32 ? 8 : 0);
      layout.id = imgBytes(static_cast<size_t>(descriptor / 8), 'i');  // some with an image ID
      layout.pixels = imgRandomBytes(static_cast<size_t>(37 * 23 * depth / 8), depth + descriptor);
      Write("reference.tga", imgMakeTarga(layout));
      auto image = imgMake<imgTargaImageClass>(u"reference.tga");
      ASSERT_TRUE(image->IsLoaded());
      ExpectSamePixels(image.get(), stbImage((root / "reference.tga").string()), descriptor & 0x10);
    }
  }
}

// Large images are read in blocks of rows (and right-to-left rows through chunks), so these
// span several blocks, a partial last block, and rows wider than a chunk.
TEST_F(imgReferenceTest, LargeImagesAcrossBlocks) {
  const struct {
    int width, height, depth, descriptor;
  } targas[] = {{300, 250, 24, 0x00}, {301, 200, 32, 0x38}, {11000, 3, 24, 0x10}, {257, 129, 16, 0x30}};
  for (const auto& c : targas) {
    SCOPED_TRACE(c.width * 100 + c.descriptor);
    imgTargaLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.depth = c.depth;
    layout.descriptor = c.descriptor;
    layout.pixels = imgRandomBytes(static_cast<size_t>(c.width) * c.height * c.depth / 8, static_cast<uint32_t>(c.width));
    Write("large.tga", imgMakeTarga(layout));
    auto image = imgMake<imgTargaImageClass>(u"large.tga");
    ASSERT_TRUE(image->IsLoaded());
    ExpectSamePixels(image.get(), stbImage((root / "large.tga").string()), c.descriptor & 0x10);
  }
  for (int bitCount : {24, 8}) {
    SCOPED_TRACE(bitCount);
    imgBitmapLayout layout;
    layout.width = 301;
    layout.height = 250;
    layout.bitCount = bitCount;
    layout.rows = imgRandomBytes(static_cast<size_t>(imgTestRowSize(301, bitCount)) * 250, 8);
    Write("large.bmp", imgMakeBitmap(layout));
    auto image = imgMake<imgBMPImageClass>(u"large.bmp");
    ASSERT_TRUE(image->IsLoaded());
    ExpectSamePixels(image.get(), stbImage((root / "large.bmp").string()), false);
  }
}

// The reference decoder takes the palette size from the pixel data offset and accepts no bytes
// between the headers and the pixels, so the files here keep their pixels right after the palette
// (files with such gaps are checked by the bitmap tests).
TEST_F(imgReferenceTest, BitmapsWithPaddingAndPalettes) {
  const struct {
    int width, height, bitCount;
    uint32_t coloursUsed;
    int paletteEntries;
  } cases[] = {
      {5, 3, 24, 0, 0},  {7, 4, 24, 0, 0},  {33, 17, 24, 0, 0}, {8, 8, 24, 0, 0},
      {5, 3, 8, 0, 256}, {31, 9, 8, 0, 256}, {6, 5, 8, 16, 16},  {13, 2, 8, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width * 1000 + c.bitCount);
    imgBitmapLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.bitCount = c.bitCount;
    layout.coloursUsed = c.coloursUsed;
    layout.paletteEntries = c.paletteEntries;
    layout.rows = imgRandomBytes(static_cast<size_t>(imgTestRowSize(c.width, c.bitCount)) * c.height, c.width);
    if (c.bitCount == 8)  // indices within the palette the file holds
      for (uint8_t& index : layout.rows) index = static_cast<uint8_t>(index % c.paletteEntries);
    Write("reference.bmp", imgMakeBitmap(layout));
    auto image = imgMake<imgBMPImageClass>(u"reference.bmp");
    ASSERT_TRUE(image->IsLoaded());
    ExpectSamePixels(image.get(), stbImage((root / "reference.bmp").string()), false);
  }
}

TEST_F(imgReferenceTest, SavedFilesReadBackAlike) {
  // What the library writes, the reference decoder reads with the same pixels.
  imgTargaLayout layout;
  layout.width = 19;
  layout.height = 11;
  layout.depth = 32;
  layout.descriptor = 0x18;
  layout.pixels = imgRandomBytes(19 * 11 * 4, 99);
  Write("source.tga", imgMakeTarga(layout));
  auto targa = imgMake<imgTargaImageClass>(u"source.tga");
  ASSERT_EQ(targa->Save(u"saved.tga"), 1);
  auto bitmap = imgMake<imgBMPImageClass>(19, 11, 24);
  ASSERT_EQ(targa->CopyAllTo(bitmap->GetBuffer(), bitmap->GetRowSize(), imgBuildPixelFormat(imgFormatRGB888)), 1);
  ASSERT_EQ(bitmap->Save(u"saved.bmp"), 1);

  ExpectSamePixels(targa.get(), stbImage((root / "saved.tga").string()), true);
  ExpectSamePixels(bitmap.get(), stbImage((root / "saved.bmp").string()), false);
}

}  // namespace
