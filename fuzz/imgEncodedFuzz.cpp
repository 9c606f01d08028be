// The JPG and DDS holders, reached through the image factory as .jpg, .jpeg and .dds files (the
// input's hash picks one, and a case of the extension): the input is one file. A holder keeps
// the file's bytes unchanged and saves them unchanged. Then one failure the hash picks: an
// allocation or a read of the load, after which nothing is left half made, a write of the
// save, which must then fail, or names the factory has no class or no file for.
//
// Bound: the file's size and the fixed slack (the holder takes one block of the file's size).

#include <cstring>
#include <iterator>

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgIImageFileClass.h"
#include "imgImageFactory.h"

namespace {

struct Form {
  const char* file;
  const char16_t* path;  // the name the factory is given
  int bitsPerPixel;
};
constexpr Form forms[] = {{"input.jpg", u"input.jpg", 24},   {"input.jpeg", u"input.JPEG", 24},
                          {"input.jpeg", u"input.jpeg", 24}, {"input.dds", u"input.dds", 32},
                          {"input.dds", u"INPUT.DDS", 32}};

void Release(imgIImageFileClass* image) {
  if (image) image->Release();
}

void ExpectHolder(imgIImageFileClass& image, const Form& form, std::string_view bytes) {
  FUZZ_CHECK(image.IsEncoded() == 1 && image.GetWidth() == 0 && image.GetHeight() == 0,
             "a holder describes pixels it does not decode");
  FUZZ_CHECK(image.GetBitsPerPixel() == form.bitsPerPixel, "a holder of %s reports %d bits", form.file,
             image.GetBitsPerPixel());
  FUZZ_CHECK(static_cast<size_t>(image.GetImageSize()) == bytes.size() &&
                 std::memcmp(image.GetBuffer(), bytes.data(), bytes.size()) == 0,
             "the holder of %s does not hold the file's bytes", form.file);
  uint8_t pixel[4] = {};
  const imgPixelFormat format = imgBuildPixelFormat(image.GetPixelFormat());
  FUZZ_CHECK(image.CopyRaw(pixel) == 0 && image.CopyAllTo(pixel, 4, format) == 0 &&
                 image.CopyTo(pixel, 4, format, nullptr, nullptr) == 0 && image.CopyFrom(pixel, 4, format) == 0,
             "a holder copies pixels it does not decode");
  FUZZ_CHECK(image.Save(u"missing\\saved.bin") == 0, "a holder saves into a directory that does not exist");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t choice = fuzzHash(data, size);
  const Form& form = forms[choice % std::size(forms)];
  const size_t number = choice / std::size(forms) / 4;
  fuzzWriteFile(form.file, bytes);
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "an encoded image file of this size");
  // What the load takes: the failure below is one of these.
  libraries.memory.ResetAllocationRequests();
  libraries.files.FailReadingFrom(0);
  imgIImageFileClass* image = CreateImageFile(form.path);
  const size_t allocations = libraries.memory.AllocationRequests();
  const int readings = libraries.files.readings;
  // An empty file gives nothing to hold.
  FUZZ_CHECK(image || size == 0, "no holder of a file of %zu bytes", size);
  if (image) {
    ExpectHolder(*image, form, bytes);
    libraries.files.FailWritingFrom(0);
    FUZZ_CHECK(image->Save(u"saved.bin") == 1, "a holder does not save");
    const int writings = libraries.files.writings;
    FUZZ_CHECK(fuzzReadFile("saved.bin") == bytes, "the holder of %s saves other bytes", form.file);

    switch (choice / std::size(forms) % 4) {
      case 0:
        libraries.memory.WithOneAllocationFailing([&](bool) { Release(CreateImageFile(form.path)); }, allocations,
                                                  number);
        break;
      case 1:
        libraries.files.FailReadingFrom(1 + static_cast<int>(number % static_cast<size_t>(readings)));
        FUZZ_CHECK(!CreateImageFile(form.path), "a holder of %s is made though a read failed", form.file);
        libraries.files.FailReadingFrom(0);
        break;
      case 2:
        libraries.files.FailWritingFrom(1 + static_cast<int>(number % static_cast<size_t>(writings)));
        FUZZ_CHECK(image->Save(u"failed.bin") == 0, "a holder saves though a write failed");
        libraries.files.FailWritingFrom(0);
        break;
      default:
        // Names the factory has no class for, or no file behind; an icon of a JPG's bytes.
        FUZZ_CHECK(!CreateImageFile(u"input.txt") && !CreateImageFile(u"missing.dds") && !CreateImageFile(u"input"),
                   "the factory made an image of no file or no known format");
        fuzzWriteFile("input.jpg.ico", bytes);
        Release(CreateImageFile(u"input.jpg.ico"));
    }
    image->Release();
  }
  libraries.Finish();
  return 0;
}
