/*
 * Writes a toolPicture as an 8-bit PNG through libpng, or fails with a reason when built without
 * it. toolWritePng checks the picture and the target, has WriteRows encode into a ".part" file,
 * and renames that file only after it has closed without error. Both builds define the same
 * functions, so callers need no conditional code.
 */
#include "toolPng.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "toolFiles.h"

#if defined(TERRAIN_HAVE_PNG)
#include <png.h>
#endif

// The length test comes first because size() - 4 would wrap round for a shorter name. "MAP.PNG"
// passes, since the last four characters are lowered before comparing.
bool toolIsPngName(const std::string& file) {
  if (file.size() < 4) return false;
  std::string extension = file.substr(file.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

#if defined(TERRAIN_HAVE_PNG)

namespace {

// libpng reports errors through a long jump out of the call that failed; every call of one
// write happens inside WriteRows, whose locals hold no object that needs a destructor.
bool WriteRows(std::FILE* out, const toolPicture& picture, std::string* problem) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return *problem = "out of memory", false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return *problem = "out of memory", false;
  }
  // A libpng error in the calls below lands here with a nonzero value. png and info are set before
  // this point and not changed until they are destroyed, so both can still be freed after the
  // jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return *problem = "the PNG encoder failed", false;
  }
  png_init_io(png, out);
  const int colourType = picture.channels == 1   ? PNG_COLOR_TYPE_GRAY
                         : picture.channels == 4 ? PNG_COLOR_TYPE_RGBA
                                                 : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding, so At(0, y) is the start of a full row. The cast only fits
  // libpng's parameter type; the row is not changed.
  for (int y = 0; y < picture.height; ++y) png_write_row(png, const_cast<png_bytep>(picture.At(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool toolPngAvailable() { return true; }

bool toolWritePng(const std::string& file, const toolPicture& picture, std::string* problem) {
  // The byte count must match exactly, or WriteRows would read past the end: 2 by 2 pixels in 3
  // channels need 12 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * picture.channels)
    return *problem = "the picture is empty", false;
  if (const std::string reason = toolWriteTargetProblem(file); !reason.empty())
    return *problem = "cannot write " + file + ": " + reason, false;
  const std::string temporary = file + ".part";
  std::FILE* out = toolOpenFile(temporary, "wb");
  if (!out) return *problem = "cannot write " + file + ": " + std::strerror(errno), false;
  std::string reason;
  bool written = WriteRows(out, picture, &reason);
  // Buffered data may fail to reach the disk as late as fclose, so both are tested. The written
  // flag keeps the first reason from being replaced.
  if (std::ferror(out) && written) written = false, reason = std::strerror(errno);
  if (std::fclose(out) != 0 && written) written = false, reason = std::strerror(errno);
  std::error_code error;
  if (written) {
    std::filesystem::rename(toolPath(temporary), toolPath(file), error);
    if (error) written = false, reason = error.message();
  }
  if (!written) {
    // Reuses error, which is harmless because a rename failure has already been copied into
    // reason.
    std::filesystem::remove(toolPath(temporary), error);
    return *problem = "cannot write " + file + ": " + reason, false;
  }
  return true;
}

#else

bool toolPngAvailable() { return false; }

bool toolWritePng(const std::string& file, const toolPicture&, std::string* problem) {
  return *problem = "cannot write " + file + ": this build of the tool has no PNG support (libpng was not found)",
         false;
}

#endif
