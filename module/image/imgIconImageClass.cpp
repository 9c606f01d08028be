#include "imgIconImageClass.h"

#include <cstring>

#include "imgFileAccess.h"
#include "utlLog.h"

namespace {

constexpr int iconDirectoryHeaderSize = 6;
constexpr int iconDirectoryEntrySize = 16;
constexpr uint16_t iconType = 1;

uint32_t Word32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

imgIconImageClass::imgIconImageClass(const char16_t* path) {
  imgFileReader file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to open .BMP file %s!", path);
    return;
  }
  uint16_t directory[3];  // reserved, type, image count
  if (!file.Read(directory, sizeof(directory)) || directory[1] != iconType || directory[2] == 0) {
    LogError(u"...error reading .ICO file!");
    return;
  }
  // Either a bitmap file header follows, or the first directory entry.
  uint8_t next[iconDirectoryEntrySize];
  if (!file.Read(next, imgBitmapFileHeaderSize)) {
    LogError(u"...error reading .BMP file header for %s!", path);
    return;
  }
  if ((next[0] | next[1] << 8) == imgBitmapType) {
    if (!file.Seek(iconDirectoryHeaderSize)) {
      LogError(u"...error reading .BMP file header for %s!", path);
      return;
    }
    LoadBitmap(file, iconDirectoryHeaderSize, path);
    return;
  }
  if (!file.Read(next + imgBitmapFileHeaderSize, iconDirectoryEntrySize - imgBitmapFileHeaderSize)) {
    LogError(u"...error reading .ICO file!");
    return;
  }
  LoadEntryImage(file, next, path);
}

void imgIconImageClass::LoadEntryImage(imgFileReader& file, const uint8_t* entry, const char16_t* path) {
  const int64_t imageStart = Word32(entry + 12);
  if (!file.Seek(imageStart) || !file.Read(&infoHeader, sizeof(infoHeader))) {
    LogError(u"...error reading .BMP file info for %s!", path);
    return;
  }
  // Images stored in other forms (such as compressed ones) begin with something else.
  if (infoHeader.size != imgBitmapInfoHeaderSize || infoHeader.compression != 0) {
    LogError(u"...error reading .ICO file!");
    return;
  }
  // The height counts the colour rows and the mask rows below them.
  infoHeader.height /= 2;
  LoadBody(file, imageStart + imgBitmapInfoHeaderSize, -1, path);
  if (!buffer) return;
  DescribePlainBitmap(fileHeader, infoHeader);
}
