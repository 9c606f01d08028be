/*
 * Reads a PNG file through libpng into four bytes a pixel, with the transforms bringing grey,
 * palette and 16-bit images to that one layout. An error inside libpng jumps back to the setjmp,
 * so success and failure both reach the single call that frees the read structs. The caller's
 * picture is assigned only after the whole image was read.
 */
#include "terPngReader.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int largestSide = 1 << 16;

struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

bool terReadPng(const std::string& path, gfxPicture* picture, std::string* problem) {
  FileCloser closer{std::fopen(path.c_str(), "rb")};
  if (!closer.file) return *problem = "cannot read " + path + ": " + std::strerror(errno), false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Nothing with a destructor is made between setjmp and a libpng error's longjmp.
  gfxPicture read;
  std::vector<png_bytep> rows;
  // Volatile because ordinary locals changed after setjmp have indeterminate values after a
  // longjmp; it turns true only once png_read_image has returned.
  volatile bool done = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, closer.file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width > 0 && height > 0 && width <= largestSide && height <= largestSide) {
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      png_read_update_info(png, info);
      read.width = static_cast<int>(width);
      read.height = static_cast<int>(height);
      read.rgba.resize(static_cast<size_t>(width) * height * 4);
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = read.rgba.data() + static_cast<size_t>(y) * width * 4;
      // The row pointers lie width * 4 bytes apart, so libpng must write exactly that much per
      // row: 40 bytes for 10 pixels.
      if (png_get_rowbytes(png, info) == static_cast<size_t>(width) * 4) {
        png_read_image(png, rows.data());
        done = true;
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!done) return *problem = path + " is not a PNG picture this reader takes", false;
  *picture = std::move(read);
  return true;
}
