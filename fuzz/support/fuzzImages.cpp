#include "fuzzImages.h"

#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "imgIImageFileClass.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"

namespace {

// Every format code, the unknown one included.
const int formatCodes[] = {imgFormatUnknown, imgFormatPalette8, imgFormatRGB332, imgFormatRGB565, imgFormatRGB555,
                           imgFormatRGB444, imgFormatRGB888, imgFormatARGB8888, imgFormatABGR8888};

void Release(imgIImageFileClass* image) {
  if (image) image->Release();
}

}  // namespace

void fuzzReleaseImage(imgIImageFileClass* image) { Release(image); }

void fuzzExerciseImage(imgIImageFileClass& image, fuzzMemoryClass& memory) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (!image.IsLoaded() || image.IsEncoded() || width < 1 || height < 1) return;
  FUZZ_CHECK(image.GetImageSize() == image.GetRowSize() * height, "image size %d is not %d rows of %d bytes",
             image.GetImageSize(), height, image.GetRowSize());
  FUZZ_CHECK(static_cast<long long>(image.GetRowSize()) * 8 >= static_cast<long long>(width) * image.GetBitsPerPixel(),
             "rows of %d bytes are too short for %d pixels of %d bits", image.GetRowSize(), width,
             image.GetBitsPerPixel());
  const size_t pixels = static_cast<size_t>(width + 2) * static_cast<size_t>(height + 2);
  memory.SetAllocationLimit(4 * pixels + fuzzFixedSlack, "four bytes a pixel of the loaded image");

  // Room for any destination format, and for a part copied to (1, 1).
  const int stride = (width + 2) * 4;
  std::vector<uint8_t> converted(static_cast<size_t>(stride) * static_cast<size_t>(height + 2));
  std::vector<uint8_t> raw(static_cast<size_t>(image.GetImageSize()));
  FUZZ_CHECK(image.CopyRaw(raw.data()) == 1, "a loaded image refuses its raw copy");
  FUZZ_CHECK(std::memcmp(raw.data(), image.GetBuffer(), raw.size()) == 0, "the raw copy is not the buffer");
  const imgRectangle part = {width / 3, height / 3, width + 5, height + 5};
  const imgPoint to = {1, 1};
  for (int code : formatCodes) {
    const imgPixelFormat format = imgBuildPixelFormat(code);
    image.CopyAllTo(converted.data(), stride, format);
    image.CopyTo(converted.data(), stride, format, &part, &to);
  }
  // Back from the buffers the image describes itself with.
  for (int code : {imgFormatUnknown, imgFormatRGB332, imgFormatRGB555, imgFormatRGB888, imgFormatARGB8888}) {
    const imgPixelFormat format = imgBuildPixelFormat(code);
    image.CopyAllTo(converted.data(), stride, format);
    image.CopyFrom(converted.data(), stride, format);
  }

  Release(imgExpandTo32Bits(&image));
  imgIImageFileClass* resized = imgResizeImage(&image, width / 2 + 1, height / 2 + 1);
  imgIImageFileClass* cropped = imgCropImage(&image, 1, 1, width - 1, height - 1);
  if (resized && cropped) imgCopyRectangle(cropped, resized, -1, 0, 1, -2, width, height);
  Release(resized);
  Release(cropped);
}

void fuzzExpectNotLoaded(imgIImageFileClass& image) {
  FUZZ_CHECK(!image.IsLoaded() && !image.GetBuffer(), "an image that did not load holds pixels");
  uint8_t pixel[16] = {};
  const imgPixelFormat format = imgBuildPixelFormat(imgFormatARGB8888);
  FUZZ_CHECK(image.CopyRaw(pixel) == 0 && image.CopyAllTo(pixel, 4, format) == 0 && image.CopyFrom(pixel, 4, format) == 0,
             "an image that did not load copies pixels");
  FUZZ_CHECK(image.Save(u"unloaded.img") == 0, "an image that did not load saves");
  char16_t name[8];
  FUZZ_CHECK(image.GetFileName(name, 8) == 0, "an image that did not load names a file");
}

void fuzzExpectSameImage(imgIImageFileClass& saved, imgIImageFileClass& loaded) {
  FUZZ_CHECK(loaded.IsLoaded(), "the saved image does not load");
  FUZZ_CHECK(loaded.GetWidth() == saved.GetWidth() && loaded.GetHeight() == saved.GetHeight(),
             "saved %d x %d, loaded %d x %d back", saved.GetWidth(), saved.GetHeight(), loaded.GetWidth(),
             loaded.GetHeight());
  FUZZ_CHECK(loaded.GetBitsPerPixel() == saved.GetBitsPerPixel(), "saved %d bits, loaded %d back",
             saved.GetBitsPerPixel(), loaded.GetBitsPerPixel());
  FUZZ_CHECK(loaded.GetPixelFormat() == saved.GetPixelFormat(), "saved format %d, loaded %d back",
             saved.GetPixelFormat(), loaded.GetPixelFormat());
  FUZZ_CHECK(loaded.GetImageSize() == saved.GetImageSize() && loaded.GetRowSize() == saved.GetRowSize(),
             "saved %d bytes in rows of %d, loaded %d in rows of %d back", saved.GetImageSize(), saved.GetRowSize(),
             loaded.GetImageSize(), loaded.GetRowSize());
  FUZZ_CHECK(std::memcmp(loaded.GetBuffer(), saved.GetBuffer(), static_cast<size_t>(saved.GetImageSize())) == 0,
             "the saved image loads back with other pixels");
  const imgPaletteEntry* savedPalette = saved.GetPalette();
  const imgPaletteEntry* loadedPalette = loaded.GetPalette();
  FUZZ_CHECK(!savedPalette == !loadedPalette, "a palette came or went on saving");
  if (savedPalette)
    FUZZ_CHECK(std::memcmp(savedPalette, loadedPalette, sizeof(imgPaletteEntry) * imgPaletteEntries) == 0,
               "the saved image loads back with another palette");
}
