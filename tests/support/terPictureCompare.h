#pragma once
// Pictures compared with reference pictures kept in the tests, within a stated tolerance: the
// mean absolute difference of the channels (0 to 255) and the share of pixels with a channel off
// by more than a threshold. A change that moves the picture fails; a rounding of the last grey
// level here and there does not.
//
// With the environment variable TERRAIN_UPDATE_REFERENCES=1 the comparison writes the picture
// over its reference instead and passes (scripts/update-references).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

struct terPictureTolerance {
  double meanAbsolute = 1.0;  // the largest mean absolute difference allowed
  int threshold = 16;         // a pixel is off when a channel differs by more than this
  double shareOff = 0.005;    // the largest share of pixels off allowed
};

struct terPictureDifference {
  bool compared = false;  // false: a picture could not be read, or the sizes differ (problem)
  std::string problem;
  int width = 0, height = 0;
  double meanAbsolute = 0.0;
  double shareOff = 0.0;
};

// Compares two pictures of the same size held as RGBA bytes, over their first channels (3: colour
// alone, 4: with alpha).
terPictureDifference terCompareRgba(const unsigned char* picture, const unsigned char* reference, int width,
                                    int height, int channels, int threshold);

// Compares two PNG files channel by channel (both taken as RGBA).
terPictureDifference terComparePictures(const std::filesystem::path& picture, const std::filesystem::path& reference,
                                        int threshold);

// Success when the picture matches the reference within the tolerance (or was written over it
// on request); otherwise the figures that failed.
::testing::AssertionResult terMatchesReference(const std::filesystem::path& picture,
                                               const std::filesystem::path& reference,
                                               const terPictureTolerance& tolerance = {});
