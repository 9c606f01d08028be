/*
 * Drives a loaded image through its copies, conversions and whole-image utilities, and compares
 * the bytes that come out with the image's own buffer. The raw copy comes first, then the
 * converting copies, the copies back and last the utilities, with one scratch buffer passed along.
 * The comparisons read the image as it is when they run, so a step that alters it changes what
 * later steps are held to.
 */
#include "fuzzImages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "imgIImageFileClass.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"

namespace {

// Every format code, the unknown one included.
const int formatCodes[] = {imgFormatUnknown, imgFormatPalette8, imgFormatRGB332,   imgFormatRGB565,  imgFormatRGB555,
                           imgFormatRGB444,  imgFormatRGB888,   imgFormatARGB8888, imgFormatABGR8888};

void Release(imgIImageFileClass* image) {
  if (image) image->Release();
}

// The casts widen the offsets before they are multiplied, so a large image does not overflow int.
// Pixels must fill whole bytes: in a 24-bit image with rows of 12 bytes, pixel (2, 1) starts at 12
// + 2 * 3 = 18.
const uint8_t* PixelOf(imgIImageFileClass& image, int x, int y) {
  return image.GetBuffer() + static_cast<size_t>(y) * image.GetRowSize() +
         static_cast<size_t>(x) * (image.GetBitsPerPixel() / 8);
}

// A copy into a buffer of the image's own layout gives the image's bytes, where they belong.
void ExpectFaithfulCopies(imgIImageFileClass& image, std::vector<uint8_t>& buffer, int stride, const imgRectangle& part,
                          const imgPoint& to) {
  const int bits = image.GetBitsPerPixel();
  // 8-bit images copy their indices into any 8-bit buffer; 32-bit ones copy their bytes when
  // the blue mask lies in the low byte.
  const int code = bits == 8 ? imgFormatRGB332 : bits == 24 ? imgFormatRGB888 : bits == 32 ? imgFormatARGB8888 : 0;
  if (!code) return;
  const imgPixelFormat format = imgBuildPixelFormat(code);
  const int bytes = bits / 8;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  // The buffer still holds earlier conversions. Filling it first keeps their bytes from passing
  // for ones this copy should have written.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  image.CopyAllTo(buffer.data(), stride, format);
  for (int y = 0; y < height; ++y)
    FUZZ_CHECK(std::memcmp(buffer.data() + static_cast<size_t>(y) * stride, PixelOf(image, 0, y),
                           static_cast<size_t>(width) * bytes) == 0,
               "row %d copied into a buffer of the image's own layout changed", y);
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  image.CopyTo(buffer.data(), stride, format, &part, &to);
  // The part may reach past the image, and the copy must stop at the edge. For a width of 10 and a
  // part from 3 to 15, right is 10, so 7 pixels a row are compared.
  const int right = part.right < width ? part.right : width;
  const int bottom = part.bottom < height ? part.bottom : height;
  for (int y = part.top; y < bottom; ++y)
    FUZZ_CHECK(std::memcmp(buffer.data() + static_cast<size_t>(to.y + y - part.top) * stride + to.x * bytes,
                           PixelOf(image, part.left, y), static_cast<size_t>(right - part.left) * bytes) == 0,
               "row %d of a part copied to a point changed", y);
  // Needs a target point on row 1 or below; with to.y at 0 the part itself would fill this row.
  for (int i = 0; i < stride; ++i) FUZZ_CHECK(buffer[i] == 0xEE, "a part copied to row 1 wrote into row 0");
}

// The utilities keep the pixels: a crop takes them from its corner on, a resize from the nearest
// source pixel, an expansion keeps the colour and makes pure black transparent.
void ExpectFaithfulUtilities(imgIImageFileClass& image, imgIImageFileClass* expanded, imgIImageFileClass* resized,
                             imgIImageFileClass* cropped) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int bytes = image.GetBitsPerPixel() / 8;
  // A null result is skipped, so a utility that refuses an image is not a finding. The crop corner
  // (1, 1) is fixed here as well as in fuzzExerciseImage, and the two must change together.
  if (cropped) {
    FUZZ_CHECK(cropped->GetWidth() == width - 1 && cropped->GetHeight() == height - 1 &&
                   cropped->GetPixelFormat() == image.GetPixelFormat(),
               "a crop from (1, 1) of %d x %d is %d x %d", width, height, cropped->GetWidth(), cropped->GetHeight());
    for (int y = 0; y < height - 1; ++y)
      FUZZ_CHECK(
          std::memcmp(PixelOf(*cropped, 0, y), PixelOf(image, 1, y + 1), static_cast<size_t>(width - 1) * bytes) == 0,
          "row %d of a crop is not the image's", y);
  }
  if (resized) {
    // A resized pixel's source is its position times this ratio, cut down to a whole number. A
    // width of 5 resized to 3 gives 1.67, so columns 0, 1 and 2 come from 0, 1 and 3.
    const double sx = static_cast<double>(width) / resized->GetWidth();
    const double sy = static_cast<double>(height) / resized->GetHeight();
    for (int y = 0; y < resized->GetHeight(); ++y)
      for (int x = 0; x < resized->GetWidth(); ++x)
        FUZZ_CHECK(
            std::memcmp(PixelOf(*resized, x, y), PixelOf(image, static_cast<int>(x * sx), static_cast<int>(y * sy)),
                        static_cast<size_t>(bytes)) == 0,
            "pixel (%d, %d) of a resize is not its nearest source pixel", x, y);
  }
  if (expanded) {
    FUZZ_CHECK(expanded->GetWidth() == width && expanded->GetHeight() == height && expanded->GetBitsPerPixel() == 32,
               "an expansion to 32 bits changed the size");
    const imgPaletteEntry* palette = image.GetPalette();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* in = PixelOf(image, x, y);
        const uint8_t* out = PixelOf(*expanded, x, y);
        const uint8_t blue = palette ? palette[*in].blue : in[0];
        const uint8_t green = palette ? palette[*in].green : in[1];
        const uint8_t red = palette ? palette[*in].red : in[2];
        // The sum is made in int, so 128 + 128 does not wrap to 0 as it would in a byte.
        const uint8_t alpha = blue + green + red ? 255 : 0;
        FUZZ_CHECK(out[0] == blue && out[1] == green && out[2] == red && out[3] == alpha,
                   "pixel (%d, %d) expanded to 32 bits changed", x, y);
      }
  }
}

}  // namespace

void fuzzReleaseImage(imgIImageFileClass* image) { Release(image); }

void fuzzExerciseImage(imgIImageFileClass& image, fuzzMemoryClass& memory) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (!image.IsLoaded() || image.IsEncoded() || width < 1 || height < 1) return;
  FUZZ_CHECK(image.GetImageSize() == image.GetRowSize() * height, "image size %d is not %d rows of %d bytes",
             image.GetImageSize(), height, image.GetRowSize());
  // Compared in long long, since eight times a row size can pass the range of int. Rows may be
  // longer than their pixels need, so this is a lower bound.
  FUZZ_CHECK(static_cast<long long>(image.GetRowSize()) * 8 >= static_cast<long long>(width) * image.GetBitsPerPixel(),
             "rows of %d bytes are too short for %d pixels of %d bits", image.GetRowSize(), width,
             image.GetBitsPerPixel());
  const size_t pixels = static_cast<size_t>(width + 2) * static_cast<size_t>(height + 2);
  // The limit holds for a single request, not for the sum: a 10 x 10 image allows 4 * 144 bytes
  // plus the slack. It stays set after the return, until SetAllocationLimit is called again.
  memory.SetAllocationLimit(4 * pixels + fuzzFixedSlack, "four bytes a pixel of the loaded image");

  // Room for any destination format, and for a part copied to (1, 1).
  const int stride = (width + 2) * 4;
  std::vector<uint8_t> converted(static_cast<size_t>(stride) * static_cast<size_t>(height + 2));
  std::vector<uint8_t> raw(static_cast<size_t>(image.GetImageSize()));
  FUZZ_CHECK(image.CopyRaw(raw.data()) == 1, "a loaded image refuses its raw copy");
  FUZZ_CHECK(std::memcmp(raw.data(), image.GetBuffer(), raw.size()) == 0, "the raw copy is not the buffer");
  // Starts inside the image and ends 5 past it, so the copies have to clip. For 9 x 6 it runs from
  // (3, 2) to (14, 11), of which 6 x 4 pixels exist.
  const imgRectangle part = {width / 3, height / 3, width + 5, height + 5};
  const imgPoint to = {1, 1};
  for (int code : formatCodes) {
    const imgPixelFormat format = imgBuildPixelFormat(code);
    image.CopyAllTo(converted.data(), stride, format);
    image.CopyTo(converted.data(), stride, format, &part, &to);
  }
  ExpectFaithfulCopies(image, converted, stride, part, to);
  // Back from the buffers the image describes itself with.
  for (int code : {imgFormatUnknown, imgFormatRGB332, imgFormatRGB555, imgFormatRGB888, imgFormatARGB8888}) {
    const imgPixelFormat format = imgBuildPixelFormat(code);
    image.CopyAllTo(converted.data(), stride, format);
    // This writes into the image, and a narrow format such as RGB332 cannot carry 24-bit colours
    // there and back whole. From here on the image may differ from what was loaded, and the
    // utilities are compared with its present bytes.
    image.CopyFrom(converted.data(), stride, format);
  }

  imgIImageFileClass* expanded = imgExpandTo32Bits(&image);
  imgIImageFileClass* resized = imgResizeImage(&image, width / 2 + 1, height / 2 + 1);
  imgIImageFileClass* cropped = imgCropImage(&image, 1, 1, width - 1, height - 1);
  ExpectFaithfulUtilities(image, expanded, resized, cropped);
  // The negative offsets and a size larger than the crop make the copy reach over the edges. It
  // comes after the checks because it changes one of the two images.
  if (resized && cropped) imgCopyRectangle(cropped, resized, -1, 0, 1, -2, width, height);
  Release(expanded);
  Release(resized);
  Release(cropped);
}

void fuzzExpectNotLoaded(imgIImageFileClass& image) {
  FUZZ_CHECK(!image.IsLoaded() && !image.GetBuffer(), "an image that did not load holds pixels");
  uint8_t pixel[16] = {};
  const imgPixelFormat format = imgBuildPixelFormat(imgFormatARGB8888);
  FUZZ_CHECK(
      image.CopyRaw(pixel) == 0 && image.CopyAllTo(pixel, 4, format) == 0 && image.CopyFrom(pixel, 4, format) == 0,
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
  // Sizes are compared before the buffers, since the memcmp below reads as many bytes from both as
  // the saved image has. Whole rows are compared, so bytes past a row's last pixel must come back
  // too.
  FUZZ_CHECK(loaded.GetImageSize() == saved.GetImageSize() && loaded.GetRowSize() == saved.GetRowSize(),
             "saved %d bytes in rows of %d, loaded %d in rows of %d back", saved.GetImageSize(), saved.GetRowSize(),
             loaded.GetImageSize(), loaded.GetRowSize());
  FUZZ_CHECK(std::memcmp(loaded.GetBuffer(), saved.GetBuffer(), static_cast<size_t>(saved.GetImageSize())) == 0,
             "the saved image loads back with other pixels");
  const imgPaletteEntry* savedPalette = saved.GetPalette();
  const imgPaletteEntry* loadedPalette = loaded.GetPalette();
  // The negations compare presence, not address: both have a palette or neither has, so testing
  // one pointer is enough below.
  FUZZ_CHECK(!savedPalette == !loadedPalette, "a palette came or went on saving");
  if (savedPalette)
    FUZZ_CHECK(std::memcmp(savedPalette, loadedPalette, sizeof(imgPaletteEntry) * imgPaletteEntries) == 0,
               "the saved image loads back with another palette");
}
