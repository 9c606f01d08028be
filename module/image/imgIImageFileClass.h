#pragma once
// The image interface: a loaded image is a block of bytes (decoded pixels, top row first, or for
// some formats the encoded file itself) plus a few describing values. Every format is a class
// that loads itself from a file, saves itself and converts its pixels to and from a caller's
// buffer.
//
// The virtual operations stand in slot order, so that code compiled elsewhere reaches operation
// N through slot N. Slot 0 is the destructor with its flag, written as an ordinary operation:
// images are created in blocks from MemAllocObject (utlNewObject) and ended with Release (or
// Destroy with bit 0), never with delete. The C++ destructors are protected and do nothing.

#include <cstdint>

#include "imgPixelFormat.h"

constexpr int imgMaxPath = 260;

// A source rectangle: columns left to right - 1, rows top to bottom - 1.
struct imgRectangle {
  int left;
  int top;
  int right;
  int bottom;
};

struct imgPoint {
  int x;
  int y;
};

class imgIImageFileClass {
 public:
  // Frees the buffer; with bit 0 of flags also frees the object.
  virtual void Destroy(int flags);                                                       // 0
  virtual int IsLoaded() const;                                                          // 1
  virtual int IsEncoded() const;                                                         // 2
  // FreeBuffer, then Destroy(1): the object is gone afterwards.
  virtual void Release();                                                                // 3
  virtual int Save(const char16_t* path) = 0;                                            // 4
  virtual int GetWidth() const = 0;                                                      // 5
  virtual int GetHeight() const = 0;                                                     // 6
  virtual int GetBitsPerPixel() const;                                                   // 7
  virtual int GetPixelFormat() const;                                                    // 8
  virtual int GetImageSize() const;                                                      // 9
  virtual int GetRowSize() const;                                                        // 10
  // Converts the pixels of the rectangle (whole image when null; right and bottom cut to the
  // image) into the destination at the point ((0, 0) when null). The destination must be large
  // enough: the copy is not clipped to it.
  virtual int CopyTo(void* destination, int destinationRowSize, const imgPixelFormat& format,
                     const imgRectangle* rectangle, const imgPoint* point) = 0;          // 11
  virtual int CopyAllTo(void* destination, int destinationRowSize, const imgPixelFormat& format) = 0;  // 12
  // Copies imageSize bytes.
  virtual int CopyRaw(void* destination) = 0;                                            // 13
  // Converts a whole image's worth of pixels from the source into the image.
  virtual int CopyFrom(const void* source, int sourceRowSize, const imgPixelFormat& format) = 0;  // 14
  virtual uint8_t* GetBuffer();                                                          // 15
  // 256 entries, or null.
  virtual imgPaletteEntry* GetPalette();                                                 // 16
  virtual int GetPaletteSize() const;                                                    // 17
  // Copies the path the image was loaded from, cut to capacity; 0 when there is none.
  virtual int GetFileName(char16_t* destination, int capacity) const;                    // 18
  virtual void FreeBuffer();                                                             // 19

  uint8_t* buffer = nullptr;       // MemAlloc, owned; null when nothing is loaded
  int32_t imageSize = 0;           // bytes in buffer
  int32_t rowSize = 0;             // bytes per row; 0 for encoded images
  int32_t encoded = 0;             // 1 when buffer holds an encoded file
  char16_t fileName[imgMaxPath] = {};

  imgIImageFileClass(const imgIImageFileClass&) = delete;
  imgIImageFileClass& operator=(const imgIImageFileClass&) = delete;

 protected:
  imgIImageFileClass() = default;
  ~imgIImageFileClass() = default;

  // Remembers the path of a successful load.
  void SetFileName(const char16_t* path);
};
