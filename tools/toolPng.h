#pragma once
// Pictures as PNG files, through libpng. A build without libpng (the Windows one) has no PNG
// support: toolPngAvailable() says so and the writers fail with that reason.

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit picture, row 0 at the top, pixels left to right.
struct toolPicture {
  int width = 0;
  int height = 0;
  int channels = 3;             // 1 grey, 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;  // width x height x channels

  toolPicture() = default;
  toolPicture(int width, int height, int channels)
      : width(width), height(height), channels(channels), pixels(static_cast<size_t>(width) * height * channels, 0) {}
  uint8_t* At(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
};

bool toolPngAvailable();
// Whether the file's name ends in ".png", in any case: the commands that write PNG pictures
// refuse other names.
bool toolIsPngName(const std::string& file);
// Writes the picture to a temporary file beside the target and renames it over the target, so
// that a failure leaves no file and no half-written one. false with the problem.
bool toolWritePng(const std::string& file, const toolPicture& picture, std::string* problem);
