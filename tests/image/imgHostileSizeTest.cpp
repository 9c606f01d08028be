// Widths and heights whose row or block does not fit 32 bits, in every reader, blank constructor
// and utility that sizes pixels: each is refused with the allocation message before anything is
// asked of the memory service, and nothing is written outside a block.

#include <climits>
#include <cstring>

#include "imgBMPImageClass.h"
#include "imgIconImageClass.h"
#include "imgImageFactory.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "imgTestSupport.h"

namespace {

using imgHostileSizeTest = imgImageTest;

void Patch32(imgBytes& bytes, size_t at, int32_t value) {
  imgBytes word;
  imgPut32(word, static_cast<uint32_t>(value));
  std::memcpy(bytes.data() + at, word.data(), 4);
}

// A bitmap whose header claims width x height and which holds one pixel byte: 55 bytes at 24 bits.
imgBytes ClaimingBitmap(int width, int height, int bitCount) {
  imgBitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.rows = {0x5A};
  return imgMakeBitmap(layout);
}

imgBytes ClaimingShortIcon(int width, int height, int bitCount) {
  imgBitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.rows = {0x5A};
  return imgMakeShortIcon(layout);
}

// A standard icon whose information header claims width x height colour rows (the header's
// height counts the mask rows too, so it is written doubled where that fits).
imgBytes ClaimingStandardIcon(int width, int height, int bitCount) {
  imgBytes icon = imgMakeIcon(1, 1, bitCount, bitCount == 8 ? imgBytes(1024, 0) : imgBytes(), imgBytes(4, 0x5A));
  constexpr size_t info = 6 + 16;
  Patch32(icon, info + 4, width);
  const int64_t doubled = static_cast<int64_t>(height) * 2;
  Patch32(icon, info + 8, doubled >= INT_MIN && doubled <= INT_MAX ? static_cast<int32_t>(doubled) : height);
  return icon;
}

TEST_F(imgHostileSizeTest, BitmapAndIconHeadersThatOverflowAllocateNothing) {
  const struct {
    const char* name;
    int width, height, bitCount;
    std::u16string message;
  } sizes[] = {
      // The fuzzer's file: the block overflows 64 bits, the row 32.
      {"fuzzed 24-bit", 1431985773, 2146989088, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"fuzzed 8-bit", 1431985773, 2146989088, 8, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"largest both", INT_MAX, INT_MAX, 8, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"row over 32 bits", 0x40000000, 1, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"block one row over", 65536, 10923, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"negative width", -1431985773, 2, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"both negative", -1431985773, -2146989088, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"lowest height", 1, INT_MIN, 24, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      // Within 32 bits, but the file does not hold the pixels.
      {"block just within", 65536, 10922, 24, u"...error reading .BMP file!"},
  };
  const struct {
    const char* name;
    const char* file;
    imgBytes (*make)(int, int, int);
  } forms[] = {
      {"bitmap", "hostile.bmp", ClaimingBitmap},
      {"short icon", "hostile.ico", ClaimingShortIcon},
      {"standard icon", "hostile.ico", ClaimingStandardIcon},
  };
  EXPECT_EQ(ClaimingBitmap(1431985773, 2146989088, 24).size(), 55u);
  for (const auto& form : forms)
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(form.name) + ", " + size.name);
      Write(form.file, form.make(size.width, size.height, size.bitCount));
      ClearLog();
      memory.ResetAllocationRequests();
      const std::u16string path = terWide(form.file);
      imgOwned<imgIImageFileClass> image(CreateImageFile(path.c_str()));
      EXPECT_FALSE(image);
      EXPECT_EQ(memory.AllocationRequests(), 1u);  // the object only
      EXPECT_EQ(Errors(), std::vector<std::u16string>{size.message});
    }
}

TEST_F(imgHostileSizeTest, TargaHeadersBeyond32BitsAllocateNothing) {
  const struct {
    int width, height, depth;
    std::u16string message;
  } cases[] = {
      {65535, 65535, 32, u"...unable to allocate enough memory for .TGA file (size -1)!"},
      {65535, 8193, 32, u"...unable to allocate enough memory for .TGA file (size -1)!"},  // one row over
      {65535, 65535, 24, u"...unable to allocate enough memory for .TGA file (size -1)!"},
      {65535, 8192, 32, u"...error reading .TGA file!"},  // 2147450880 bytes fit; the file is short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
    imgTargaLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.depth = c.depth;
    layout.pixels = imgBytes(4, 0x5A);
    Write("hostile.tga", imgMakeTarga(layout));
    ClearLog();
    memory.ResetAllocationRequests();
    auto image = imgMake<imgTargaImageClass>(u"hostile.tga");
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(memory.AllocationRequests(), 1u);
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
}

TEST_F(imgHostileSizeTest, BlankImagesAndUtilitiesRefuseSizesBeyond32Bits) {
  const struct {
    const char* name;
    imgIImageFileClass* (*make)();
    std::u16string message;
  } cases[] = {
      {"bitmap, fuzzed size", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgBMPImageClass>(1431985773, 2146989088, 24)); },
       u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"bitmap, largest", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgBMPImageClass>(INT_MAX, INT_MAX, 8)); },
       u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"bitmap, square", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgBMPImageClass>(INT_MAX, 24)); },
       u"...unable to allocate enough memory for .BMP file (size -1)!"},
      // The pixels fit 32 bits, but not with the headers in front of them in the file.
      {"bitmap, file over 32 bits", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgBMPImageClass>(4, 536870911, 8)); },
       u"...unable to allocate enough memory for .BMP file (size 2147483644)!"},
      {"targa, largest", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgTargaImageClass>(INT_MAX, INT_MAX, 32)); },
       u"...unable to allocate enough memory for .TGA file (size -1)!"},
      {"targa, 16-bit sizes", [] { return static_cast<imgIImageFileClass*>(utlNewObject<imgTargaImageClass>(65535, 65535, 32)); },
       u"...unable to allocate enough memory for .TGA file (size -1)!"},
      {"create targa", [] { return static_cast<imgIImageFileClass*>(imgCreateTargaImage(1431985773, 2146989088, 32)); },
       u"...unable to allocate enough memory for .TGA file (size -1)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    memory.ResetAllocationRequests();
    imgOwned<imgIImageFileClass> image(c.make());
    EXPECT_FALSE(image && image->IsLoaded());
    EXPECT_LE(memory.AllocationRequests(), 1u);  // the object at most
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }

  // The utilities make their images through the same constructors.
  auto small = imgMake<imgBMPImageClass>(2, 2, 24);
  auto indexed = imgMake<imgBMPImageClass>(2, 2, 8);
  const struct {
    const char* name;
    imgIImageFileClass* image;
    int width, height;
    std::u16string message;
  } resizes[] = {
      {"24-bit", small.get(), 1431985773, 2146989088, u"...unable to allocate enough memory for .BMP file (size -1)!"},
      {"8-bit", indexed.get(), INT_MAX, INT_MAX, u"...unable to allocate enough memory for .BMP file (size -1)!"},
  };
  for (const auto& c : resizes) {
    SCOPED_TRACE(c.name);
    ClearLog();
    memory.ResetAllocationRequests();
    imgOwned<imgIImageFileClass> resized(imgResizeImage(c.image, c.width, c.height));
    EXPECT_FALSE(resized);
    EXPECT_EQ(memory.AllocationRequests(), 1u);
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
  }
}

}  // namespace
