#pragma once
// Images the module does not decode (JPG and DDS): the object holds the complete file as it is
// on disk, so that its bytes can be handed on whole and written back unchanged.

#include "imgIImageFileClass.h"

class imgEncodedImageClass : public imgIImageFileClass {
 public:
  int GetWidth() const override;
  int GetHeight() const override;
  int CopyTo(void* destination, int destinationRowSize, const imgPixelFormat& format,
             const imgRectangle* rectangle, const imgPoint* point) override;
  int CopyAllTo(void* destination, int destinationRowSize, const imgPixelFormat& format) override;
  int CopyRaw(void* destination) override;
  int CopyFrom(const void* source, int sourceRowSize, const imgPixelFormat& format) override;

 protected:
  imgEncodedImageClass() = default;
  ~imgEncodedImageClass() = default;

  // The messages name the format: ".JPG" or ".DDS".
  void LoadEncoded(const char16_t* path, const char16_t* formatName);
  // Writes the held bytes unchanged.
  int SaveEncoded(const char16_t* path, const char16_t* formatName);
};

class imgJPGImageClass : public imgEncodedImageClass {
 public:
  // Loads the file at once; on failure the image exists but is not loaded.
  explicit imgJPGImageClass(const char16_t* path);
  int Save(const char16_t* path) override;

 protected:
  ~imgJPGImageClass() = default;
};

class imgDDSImageClass : public imgEncodedImageClass {
 public:
  // Loads the file at once; on failure the image exists but is not loaded.
  explicit imgDDSImageClass(const char16_t* path);
  int Save(const char16_t* path) override;
  int GetBitsPerPixel() const override;
  int GetPixelFormat() const override;

 protected:
  ~imgDDSImageClass() = default;
};
