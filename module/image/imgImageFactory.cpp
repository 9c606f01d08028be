/*
 * Picks an image class by file extension and hands back only images that loaded. The constructors
 * load the file but cannot return a failure, so CreateImageFile asks IsLoaded afterwards and
 * releases an image that failed.
 */
#include "imgImageFactory.h"

#include "imgBMPImageClass.h"
#include "imgEncodedImageClass.h"
#include "imgIconImageClass.h"
#include "imgTargaImageClass.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlString.h"

namespace {

imgIImageFileClass* CreateByExtension(const char16_t* path) {
  char16_t extension[8];
  utlExtensionOf(extension, path, 8);
  if (utlEqual(extension, u"BMP", 0)) return utlNewObject<imgBMPImageClass>(path);
  if (utlEqual(extension, u"TGA", 0)) return utlNewObject<imgTargaImageClass>(path);
  if (utlEqual(extension, u"JPG", 0) || utlEqual(extension, u"JPEG", 0)) return utlNewObject<imgJPGImageClass>(path);
  if (utlEqual(extension, u"DDS", 0)) return utlNewObject<imgDDSImageClass>(path);
  if (utlEqual(extension, u"ICO", 0)) return utlNewObject<imgIconImageClass>(path);
  // An unknown extension creates no object, so the caller has nothing to release.
  return nullptr;
}

}  // namespace

imgIImageFileClass* CreateImageFile(const char16_t* path) {
  imgIImageFileClass* image = CreateByExtension(path);
  if (!image) return nullptr;
  if (image->IsLoaded()) return image;
  // The object exists although its load failed; without this its memory would leak.
  image->Release();
  return nullptr;
}
