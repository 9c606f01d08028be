#pragma once
// Icon files, read as bitmaps: either a 6-byte icon directory header followed directly by a
// bitmap file (whose pixel data offset counts from the start of the icon file, as in a bitmap
// file), or a standard icon file whose first directory entry points to the image's information
// header. The first image is read; it is saved as a plain bitmap.

#include "imgBMPImageClass.h"

class imgIconImageClass : public imgBMPImageClass {
 public:
  // Loads the file at once; on failure the image exists but is not loaded.
  explicit imgIconImageClass(const char16_t* path);

 protected:
  ~imgIconImageClass() = default;

 private:
  // The image a standard directory entry points to: information header, palette, pixel rows
  // (the mask that follows them is not used).
  void LoadEntryImage(imgFileReader& file, const uint8_t* entry, const char16_t* path);
};
