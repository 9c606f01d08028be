// The JPG and DDS holders, reached through the image factory as .jpg, .jpeg and .dds files: the
// input is one file. A holder keeps the file's bytes unchanged and saves them unchanged.
//
// Bound: the file's size and the fixed slack (the holder takes one block of the file's size).

#include <cstring>

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgIImageFileClass.h"
#include "imgImageFactory.h"

namespace {

void LoadAndSave(const char* name, const char16_t* path, std::string_view bytes, int bitsPerPixel) {
  fuzzWriteFile(name, bytes);
  if (std::string_view(name) == "input.jpg") fuzzWriteFile("input.jpg.ico", bytes);
  imgIImageFileClass* image = CreateImageFile(path);
  // An empty file gives nothing to hold.
  if (!image) return;
  FUZZ_CHECK(image->IsEncoded() == 1 && image->GetWidth() == 0 && image->GetHeight() == 0,
             "a holder describes pixels it does not decode");
  FUZZ_CHECK(image->GetBitsPerPixel() == bitsPerPixel, "a holder of %s reports %d bits", name,
             image->GetBitsPerPixel());
  FUZZ_CHECK(static_cast<size_t>(image->GetImageSize()) == bytes.size() &&
                 std::memcmp(image->GetBuffer(), bytes.data(), bytes.size()) == 0,
             "the holder of %s does not hold the file's bytes", name);
  uint8_t pixel[4] = {};
  const imgPixelFormat format = imgBuildPixelFormat(image->GetPixelFormat());
  FUZZ_CHECK(image->CopyRaw(pixel) == 0 && image->CopyAllTo(pixel, 4, format) == 0 &&
                 image->CopyTo(pixel, 4, format, nullptr, nullptr) == 0 && image->CopyFrom(pixel, 4, format) == 0,
             "a holder copies pixels it does not decode");
  FUZZ_CHECK(image->Save(u"missing\\saved.bin") == 0, "a holder saves into a directory that does not exist");
  FUZZ_CHECK(image->Save(u"saved.bin") == 1, "a holder does not save");
  FUZZ_CHECK(fuzzReadFile("saved.bin") == bytes, "the holder of %s saves other bytes", name);
  image->Release();
}

void Release(imgIImageFileClass* image) {
  if (image) image->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "an encoded image file of this size");
  LoadAndSave("input.jpg", u"input.jpg", bytes, 24);
  LoadAndSave("input.jpeg", u"input.JPEG", bytes, 24);
  LoadAndSave("input.dds", u"input.dds", bytes, 32);
  // Every allocation of the factory's load failing in turn: nothing is left half made.
  libraries.memory.WithEachAllocationFailing([](bool) { Release(CreateImageFile(u"input.jpg")); }, 4);
  libraries.memory.WithEachAllocationFailing([](bool) { Release(CreateImageFile(u"input.dds")); }, 4);
  // Names the factory has no class for, or no file behind.
  FUZZ_CHECK(!CreateImageFile(u"input.txt") && !CreateImageFile(u"missing.dds") && !CreateImageFile(u"input"),
             "the factory made an image of no file or no known format");
  Release(CreateImageFile(u"input.jpg.ico"));
  libraries.Finish();
  return 0;
}
