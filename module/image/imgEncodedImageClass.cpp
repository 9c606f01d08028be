/*
 * Holds a JPG or DDS file as one block of bytes and writes the same bytes back, without decoding
 * them. The constructors run LoadEncoded, which fills the inherited buffer, image size and file
 * name; Save goes through SaveEncoded, which writes from that buffer. As no pixels are at hand,
 * the dimensions and the pixel copies answer 0. A failed load leaves the buffer null, and saving
 * then returns 0.
 */
#include "imgEncodedImageClass.h"

#include "imgFileAccess.h"
#include "utlFiles.h"
#include "utlLog.h"
#include "utlModule.h"

void imgEncodedImageClass::LoadEncoded(const char16_t* path, const char16_t* formatName) {
  // Set before the first return, so IsEncoded answers 1 even when the load fails.
  encoded = 1;
  const int size = utlFileSize(path, fmgSourceAny);
  imgFileReader file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to open %s file %s!", formatName, path);
    return;
  }
  // An empty file holds no image.
  buffer = size > 0 ? static_cast<uint8_t*>(MemAlloc(static_cast<unsigned int>(size))) : nullptr;
  // A size of 0 or less also ends here, with that size in the message.
  if (!buffer) {
    LogError(u"...unable to allocate enough memory for %s file (size %d)!", formatName, size);
    return;
  }
  imageSize = size;
  if (!file.Read(buffer, imageSize)) {
    LogError(u"...error reading %s file header for %s!", formatName, path);
    // Drops a partly filled buffer, so that IsLoaded answers 0.
    FreeBuffer();
    return;
  }
  // Reached only after a complete read, so a failed load leaves no file name.
  SetFileName(path);
}

int imgEncodedImageClass::SaveEncoded(const char16_t* path, const char16_t* formatName) {
  // Nothing loaded: there are no bytes to write.
  if (!buffer) return 0;
  imgFileWriter file(path);
  if (!file.IsOpen()) {
    LogError(u"...unable to create %s file %s!", formatName, path);
    return 0;
  }
  if (!file.Write(buffer, imageSize)) {
    LogError(u"...error writing %s file %s!", formatName, path);
    return 0;
  }
  return 1;
}

int imgEncodedImageClass::GetWidth() const { return 0; }

int imgEncodedImageClass::GetHeight() const { return 0; }

int imgEncodedImageClass::CopyTo(void*, int, const imgPixelFormat&, const imgRectangle*, const imgPoint*) { return 0; }

int imgEncodedImageClass::CopyAllTo(void*, int, const imgPixelFormat&) { return 0; }

int imgEncodedImageClass::CopyRaw(void*) { return 0; }

int imgEncodedImageClass::CopyFrom(const void*, int, const imgPixelFormat&) { return 0; }

imgJPGImageClass::imgJPGImageClass(const char16_t* path) { LoadEncoded(path, u".JPG"); }

int imgJPGImageClass::Save(const char16_t* path) { return SaveEncoded(path, u".JPG"); }

imgDDSImageClass::imgDDSImageClass(const char16_t* path) { LoadEncoded(path, u".DDS"); }

int imgDDSImageClass::Save(const char16_t* path) { return SaveEncoded(path, u".DDS"); }

// Fixed answers, not taken from the file's header.
int imgDDSImageClass::GetBitsPerPixel() const { return 32; }

int imgDDSImageClass::GetPixelFormat() const { return imgFormatARGB8888; }
