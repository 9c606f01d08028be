// Height-map images (8-bit uncompressed BMP files read as height-map detail): the input is one
// file. A loaded image answers every pixel and sample with a value from 0 to 255, and -1 only
// outside it; where the BMP reader loads the same file, both give the same pixels.
//
// Bound: the file's size and the fixed slack (the pixels must be in the file before their block
// is taken).

#include <cmath>
#include <cstring>
#include <limits>

#include "fuzzImages.h"
#include "fuzzSupport.h"
#include "imgBMPImageClass.h"
#include "terHotSpotImageClass.h"
#include "utlModule.h"

namespace {

void ExpectValue(int value, bool inside, const char* where) {
  if (inside)
    FUZZ_CHECK(value >= 0 && value <= 255, "%s inside the image gives %d", where, value);
  else
    FUZZ_CHECK(value == -1, "%s outside the image gives %d", where, value);
}

void CheckAnswers(const terHotSpotImageClass& image) {
  const int width = image.width;
  const int height = image.height;
  const int columns[] = {-1, 0, width / 2, width - 1, width, std::numeric_limits<int>::min()};
  const int rows[] = {-1, 0, height / 2, height - 1, height, std::numeric_limits<int>::max()};
  for (int x : columns)
    for (int y : rows) ExpectValue(image.PixelAt(x, y), x >= 0 && x < width && y >= 0 && y < height, "a pixel");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inside[] = {0.0f, 0.25f, 0.5f, 0.999f, 1.0f};
  const float outside[] = {-2.0f, 3.0f, nan, std::numeric_limits<float>::infinity(), -1e30f};
  for (float s : inside)
    for (float t : inside) ExpectValue(image.SampleAt(s, t), true, "a sample");
  // One column (or row) spans every s (or t) that is a number: (width - 1) x s is 0.
  for (float s : outside)
    if (width > 1 || std::isnan(s * 0.0f)) ExpectValue(image.SampleAt(s, 0.5f), false, "a sample");
  for (float t : outside)
    if (height > 1 || std::isnan(t * 0.0f)) ExpectValue(image.SampleAt(0.5f, t), false, "a sample");
}

// Both readers take the rows from the same place of the file.
void CompareWithBitmapReader(const terHotSpotImageClass& image) {
  imgBMPImageClass* bitmap = utlNewObject<imgBMPImageClass>(u"input.bmp");
  if (bitmap && bitmap->IsLoaded() && bitmap->GetBitsPerPixel() == 8) {
    FUZZ_CHECK(bitmap->GetWidth() == image.width && bitmap->GetHeight() == image.height,
               "the BMP reader reads %d x %d, the height-map reader %d x %d", bitmap->GetWidth(), bitmap->GetHeight(),
               image.width, image.height);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        FUZZ_CHECK(image.PixelAt(x, y) == bitmap->GetBuffer()[static_cast<size_t>(y) * bitmap->GetRowSize() + x],
                   "pixel (%d, %d): the readers disagree", x, y);
  }
  fuzzReleaseImage(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  libraries.Begin();
  fuzzWriteFile("input.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "a height-map image file of this size");
  {
    terHotSpotImageClass image;
    const int loaded = image.Load(u"input.bmp");
    FUZZ_CHECK(loaded == (image.pixels != nullptr), "the load says %d with pixels %s", loaded,
               image.pixels ? "held" : "absent");
    if (loaded) {
      CheckAnswers(image);
      CompareWithBitmapReader(image);
    } else {
      FUZZ_CHECK(image.PixelAt(0, 0) == -1 && image.SampleAt(0.5f, 0.5f) == -1, "an image without pixels answers");
    }
    // A second load of the same file gives the same image.
    if (loaded) {
      terHotSpotImageClass again;
      FUZZ_CHECK(again.Load(u"input.bmp") == 1 && again.rowSize == image.rowSize &&
                     std::memcmp(again.pixels, image.pixels,
                                 static_cast<size_t>(image.rowSize) * static_cast<size_t>(image.height)) == 0,
                 "loading the file again gives another image");
    }
  }
  // Every allocation of the load failing in turn, and a file that is not there.
  libraries.memory.WithEachAllocationFailing(
      [](bool) {
        terHotSpotImageClass image;
        image.Load(u"input.bmp");
      },
      4);
  {
    terHotSpotImageClass missing;
    FUZZ_CHECK(missing.Load(u"missing.bmp") == 0 && !missing.pixels, "a missing file loads");
  }
  libraries.Finish();
  return 0;
}
