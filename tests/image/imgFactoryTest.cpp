/*
 * Checks how CreateImageFile turns a path into an image object: the extension picks the class, and
 * an unknown extension or a failed load yields null with no memory left behind. WriteSamples must
 * run first, because the factory gives back only images that loaded. The last test calls the same
 * object by slot number, so a virtual method that is moved or inserted in the interface shows up
 * as a wrong result.
 */
#include <typeinfo>

#include "imgBMPImageClass.h"
#include "imgEncodedImageClass.h"
#include "imgIconImageClass.h"
#include "imgImageFactory.h"
#include "imgTargaImageClass.h"
#include "imgTestSupport.h"
#include "terSlotCall.h"

namespace {

using imgFactoryTest = imgImageTest;

// The smallest valid file of each kind, under every name the table uses.
void WriteSamples(const std::vector<std::string>& names) {
  imgTargaLayout targa;
  targa.pixels = imgBytes(12, 1);
  // A 24-bit row of 2 pixels takes 6 bytes and is padded to 8, so two rows need these 16 bytes.
  imgBitmapLayout bitmap;
  bitmap.rows = imgBytes(16, 2);
  const imgBytes icon = imgMakeShortIcon(bitmap);
  for (const std::string& name : names) {
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name counts as the
    // extension and gets the random bytes.
    const std::string extension = name.substr(name.rfind('.') + 1);
    std::string upper;
    // The cast to unsigned char matters because toupper is undefined for negative char values.
    for (char c : extension) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // A .targa name gets a valid Targa file, so the null result expected for it comes from the
    // extension and not from bad content.
    const imgBytes bytes = upper == "TGA" || upper == "TARGA" ? imgMakeTarga(targa)
                           : upper == "BMP"                   ? imgMakeBitmap(bitmap)
                           : upper == "ICO"                   ? icon
                                                              : imgRandomBytes(50, 3);
    imgWriteFile((std::filesystem::current_path() / name).string(), bytes);
  }
}

TEST_F(imgFactoryTest, PicksTheClassByExtension) {
  const struct {
    std::string name;
    const std::type_info* type;  // null: no image
  } cases[] = {
      {"picture.tga", &typeid(imgTargaImageClass)},  {"PICTURE.TGA", &typeid(imgTargaImageClass)},
      {"a.b.TgA", &typeid(imgTargaImageClass)},      {"picture.targa", nullptr},
      {"photo.jpeg", &typeid(imgJPGImageClass)},     {"photo.jpg", &typeid(imgJPGImageClass)},
      {"surface.DDS", &typeid(imgDDSImageClass)},    {"cursor.ico", &typeid(imgIconImageClass)},
      {"picture.bmp", &typeid(imgBMPImageClass)},    {"picture.png", nullptr},
      {"noextension", nullptr},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  WriteSamples(names);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    const std::u16string path = terWide(c.name);
    imgOwned<imgIImageFileClass> image(CreateImageFile(path.c_str()));
    // An unknown extension is refused silently, unlike a file that cannot be opened, which logs an
    // error.
    if (!c.type) {
      EXPECT_FALSE(image);
      EXPECT_TRUE(Messages().empty());
      continue;
    }
    ASSERT_TRUE(image);
    // Dereferencing the interface pointer makes typeid report the dynamic class of the object.
    EXPECT_EQ(typeid(*image.get()), *c.type);
    EXPECT_TRUE(image->IsLoaded());
  }
}

TEST_F(imgFactoryTest, AFileThatDoesNotLoadLeavesNothingBehind) {
  EXPECT_EQ(CreateImageFile(u"missing.tga"), nullptr);
  // The object was created before its load failed, so a count of 0 shows that the factory
  // destroyed it.
  EXPECT_EQ(Blocks(), 0u);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"...unable to open .TGA file missing.tga!"});
  // Here the object's own allocation fails, before any file could be opened.
  memory.FailAllocation(1);
  EXPECT_EQ(CreateImageFile(u"missing.tga"), nullptr);
  memory.FailAllocation(0);
  EXPECT_EQ(CreateImageFile(nullptr), nullptr);
  EXPECT_EQ(CreateImageFile(u""), nullptr);
}

TEST_F(imgFactoryTest, GetFileNameCutsToTheCapacity) {
  WriteSamples({"abcdefghijklmnop.tga"});
  imgOwned<imgIImageFileClass> image(CreateImageFile(u"abcdefghijklmnop.tga"));
  ASSERT_TRUE(image);
  char16_t name[260];
  // The capacity counts the terminator: 5 leaves room for four characters, and a shortened name
  // still returns 1.
  ASSERT_EQ(image->GetFileName(name, 5), 1);
  EXPECT_EQ(std::u16string(name), u"abcd");
  ASSERT_EQ(image->GetFileName(name, 260), 1);
  EXPECT_EQ(std::u16string(name), u"abcdefghijklmnop.tga");
}

// A caller compiled elsewhere reaches the operations through their slot numbers.
TEST_F(imgFactoryTest, OperationsStandInSlotOrder) {
  WriteSamples({"slots.bmp"});
  // A plain pointer is used because slot 0 frees the object below; an owner would free it a second
  // time.
  imgIImageFileClass* image = CreateImageFile(u"slots.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(terCallSlot<int>(image, 1), 1);                                 // IsLoaded
  EXPECT_EQ(terCallSlot<int>(image, 2), 0);                                 // IsEncoded
  EXPECT_EQ(terCallSlot<int>(image, 5), 2);                                 // GetWidth
  EXPECT_EQ(terCallSlot<int>(image, 6), 2);                                 // GetHeight
  EXPECT_EQ(terCallSlot<int>(image, 7), 24);                                // GetBitsPerPixel
  EXPECT_EQ(terCallSlot<int>(image, 8), 9);                                 // GetPixelFormat
  EXPECT_EQ(terCallSlot<int>(image, 9), 16);                                // GetImageSize
  EXPECT_EQ(terCallSlot<int>(image, 10), 8);                                // GetRowSize
  uint8_t raw[16];
  EXPECT_EQ(terCallSlot<int>(image, 13, static_cast<void*>(raw)), 1);      // CopyRaw
  EXPECT_EQ(terCallSlot<uint8_t*>(image, 15), image->GetBuffer());         // GetBuffer
  EXPECT_EQ(terCallSlot<imgPaletteEntry*>(image, 16), nullptr);            // GetPalette
  // The palette size is 256 even though this 24-bit image has no palette, so callers must test the
  // pointer and not the size.
  EXPECT_EQ(terCallSlot<int>(image, 17), 256);                              // GetPaletteSize
  char16_t name[16];
  EXPECT_EQ(terCallSlot<int>(image, 18, name, 16), 1);                      // GetFileName
  terCallSlot<void>(image, 19);                                             // FreeBuffer
  EXPECT_FALSE(image->IsLoaded());
  // The argument 1 asks for the object's memory to be released too, so image is dangling from here
  // on.
  terCallSlot<void>(image, 0, 1);                                           // destructor, freeing the object
  EXPECT_EQ(Blocks(), 0u);
}

}  // namespace
