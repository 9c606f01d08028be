/*
 * Checks the image classes that hold an encoded file as raw bytes: a loaded object hands out the
 * file's exact content and Save writes it back, while the pixel copies return 0. The second test
 * drives the ways a load can fail and checks the logged message and that a later Save is refused.
 * Each file goes to disk before its object is made, and ClearLog keeps one case's messages from
 * the next.
 */
#include "imgEncodedImageClass.h"
#include "imgTestSupport.h"

namespace {

using imgEncodedTest = imgImageTest;

TEST_F(imgEncodedTest, HoldsTheFileAndWritesItBackByteForByte) {
  // Random bytes serve as both formats because loading does not parse them, which is also why
  // width, height and row size stay 0.
  const imgBytes content = imgRandomBytes(3001, 21);
  Write("photo.jpg", content);
  Write("surface.dds", content);
  auto jpg = imgMake<imgJPGImageClass>(u"photo.jpg");
  auto dds = imgMake<imgDDSImageClass>(u"surface.dds");
  for (imgIImageFileClass* image : {static_cast<imgIImageFileClass*>(jpg.get()), static_cast<imgIImageFileClass*>(dds.get())}) {
    ASSERT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->IsEncoded(), 1);
    EXPECT_EQ(image->GetImageSize(), 3001);
    EXPECT_EQ(image->GetRowSize(), 0);
    EXPECT_EQ(image->GetWidth(), 0);
    EXPECT_EQ(image->GetHeight(), 0);
    EXPECT_EQ(imgBytes(image->GetBuffer(), image->GetBuffer() + 3001), content);
    // Four bytes cannot take the 3001 held, so each copy has to refuse instead of writing.
    uint8_t out[4] = {};
    EXPECT_EQ(image->CopyRaw(out), 0);
    EXPECT_EQ(image->CopyAllTo(out, 4, imgBuildPixelFormat(10)), 0);
    EXPECT_EQ(image->CopyTo(out, 4, imgBuildPixelFormat(10), nullptr, nullptr), 0);
    EXPECT_EQ(image->CopyFrom(out, 4, imgBuildPixelFormat(10)), 0);
    EXPECT_EQ(image->GetPalette(), nullptr);
    EXPECT_EQ(image->GetPaletteSize(), 0);
  }
  EXPECT_EQ(jpg->GetBitsPerPixel(), 24);
  EXPECT_EQ(jpg->GetPixelFormat(), 9);
  EXPECT_EQ(dds->GetBitsPerPixel(), 32);
  EXPECT_EQ(dds->GetPixelFormat(), 10);

  ASSERT_EQ(jpg->Save(u"copy.jpg"), 1);
  ASSERT_EQ(dds->Save(u"copy.dds"), 1);
  EXPECT_EQ(Read("copy.jpg"), content);
  EXPECT_EQ(Read("copy.dds"), content);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(imgEncodedTest, FailuresLeaveNoBuffer) {
  Write("empty.jpg", {});
  Write("small.dds", imgBytes(10, 1));
  const struct {
    const char* name;
    bool dds;
    const char16_t* path;
    size_t failAllocation;
    std::u16string message;
  } cases[] = {
      {"missing jpg", false, u"missing.jpg", 0, u"...unable to open .JPG file missing.jpg!"},
      {"missing dds", true, u"missing.dds", 0, u"...unable to open .DDS file missing.dds!"},
      {"empty", false, u"empty.jpg", 0, u"...unable to allocate enough memory for .JPG file (size 0)!"},
      {"no memory", true, u"small.dds", 2, u"...unable to allocate enough memory for .DDS file (size 10)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    // 0 fails no request. With 2 the object itself is allocated and the request for its buffer
    // fails.
    memory.FailAllocation(c.failAllocation);
    imgOwned<imgIImageFileClass> image(c.dds ? static_cast<imgIImageFileClass*>(utlNewObject<imgDDSImageClass>(c.path))
                                             : utlNewObject<imgJPGImageClass>(c.path));
    memory.FailAllocation(0);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
    EXPECT_EQ(image->Save(u"out.jpg"), 0);
  }
  // One check covers the four cases, since each tried to save under this same name.
  EXPECT_FALSE(std::filesystem::exists(root / "out.jpg"));

  auto image = imgMake<imgDDSImageClass>(u"small.dds");
  ClearLog();
  EXPECT_EQ(image->Save(u"no-such-directory\\x.dds"), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"...unable to create .DDS file no-such-directory\\x.dds!"});
}

}  // namespace
