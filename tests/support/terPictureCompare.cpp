/*
 * Decodes two PNG files to RGBA, measures how far their channels lie apart and turns the figures
 * into a test result. A failed decode or a size mismatch travels as a problem text with compared
 * left false, and the final check looks at that flag before the figures. In update mode none of
 * this runs: the picture is copied over the reference.
 */
#include "terPictureCompare.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "terTestFiles.h"

namespace {

struct terDecoded {
  int width = 0, height = 0;
  // The pixels are allocated by stb_image, so they go back through its own free function.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

bool Decode(const std::filesystem::path& file, terDecoded* decoded) {
  const std::string bytes = terReadFile(file);
  if (bytes.empty()) return false;
  int channels = 0;
  // The last argument forces four channels whatever the file holds, so both pictures share one
  // layout; the file's own count lands in channels and is not used.
  decoded->pixels.reset(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &decoded->width, &decoded->height,
                                              &channels, 4));
  return decoded->pixels != nullptr;
}

// Only the exact value "1" switches updating on; unset, empty or "true" compares as usual.
bool Updating() {
  const char* update = std::getenv("TERRAIN_UPDATE_REFERENCES");
  return update && std::strcmp(update, "1") == 0;
}

}  // namespace

// Pixels are always four bytes apart, even when only three channels are compared. With two pixels,
// three channels, threshold 16 and a single channel off by 20, the mean is 20 / 6 = 3.33 and the
// share off 1 / 2 = 0.5.
terPictureDifference terCompareRgba(const unsigned char* picture, const unsigned char* reference, int width,
                                    int height, int channels, int threshold) {
  terPictureDifference difference;
  difference.compared = true;
  difference.width = width;
  difference.height = height;
  const size_t pixels = static_cast<size_t>(width) * height;
  double sum = 0.0;
  size_t off = 0;
  for (size_t p = 0; p < pixels; ++p) {
    int largest = 0;
    for (int c = 0; c < channels; ++c) {
      const int d = std::abs(int(picture[4 * p + c]) - int(reference[4 * p + c]));
      sum += d;
      if (d > largest) largest = d;
    }
    // A pixel counts once however many of its channels are off, and a difference equal to the
    // threshold is still accepted.
    if (largest > threshold) ++off;
  }
  difference.meanAbsolute = pixels ? sum / (static_cast<double>(channels) * pixels) : 0.0;
  difference.shareOff = pixels ? static_cast<double>(off) / pixels : 0.0;
  return difference;
}

terPictureDifference terComparePictures(const std::filesystem::path& picture, const std::filesystem::path& reference,
                                        int threshold) {
  terPictureDifference difference;
  terDecoded a, b;
  if (!Decode(picture, &a)) return difference.problem = "cannot read the picture " + picture.string(), difference;
  if (!Decode(reference, &b)) return difference.problem = "cannot read the reference " + reference.string(), difference;
  // terCompareRgba takes one width and height for both buffers, so unequal sizes must stop here or
  // it would read past the smaller one.
  if (a.width != b.width || a.height != b.height) {
    difference.problem = "the picture is " + std::to_string(a.width) + "x" + std::to_string(a.height) +
                         ", the reference " + std::to_string(b.width) + "x" + std::to_string(b.height);
    return difference;
  }
  return terCompareRgba(a.pixels.get(), b.pixels.get(), a.width, a.height, 4, threshold);
}

::testing::AssertionResult terMatchesReference(const std::filesystem::path& picture,
                                               const std::filesystem::path& reference,
                                               const terPictureTolerance& tolerance) {
  if (Updating()) {
    std::error_code error;
    std::filesystem::create_directories(reference.parent_path(), error);
    // This call sets error anew, so a directory that could not be made shows up as a failed copy.
    std::filesystem::copy_file(picture, reference, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
      return ::testing::AssertionFailure() << "cannot update " << reference.string() << ": " << error.message();
    std::printf("updated the reference %s\n", reference.string().c_str());
    return ::testing::AssertionSuccess();
  }
  const terPictureDifference d = terComparePictures(picture, reference, tolerance.threshold);
  // Without this check the zero figures of a failed comparison would pass as a perfect match.
  if (!d.compared) return ::testing::AssertionFailure() << d.problem;
  // Both limits must hold. With the default share of 0.005, a 64x32 picture (2048 pixels) may have
  // 10 pixels off, but not 11.
  if (d.meanAbsolute <= tolerance.meanAbsolute && d.shareOff <= tolerance.shareOff)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << picture.string() << " differs from " << reference.string()
                                       << ": mean absolute difference " << d.meanAbsolute << " (at most "
                                       << tolerance.meanAbsolute << " allowed), " << d.shareOff * 100.0
                                       << " % of the pixels off by more than " << tolerance.threshold << " (at most "
                                       << tolerance.shareOff * 100.0 << " % allowed)";
}
