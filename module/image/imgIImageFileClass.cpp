/*
 * Supplies the shared state and default answers of the image classes. Loading fills the buffer and
 * its describing values, the getters report them, and Release ends the object. A non-null buffer
 * is what counts as loaded.
 */
#include "imgIImageFileClass.h"

#include "utlModule.h"
#include "utlString.h"

void imgIImageFileClass::Destroy(int flags) {
  FreeBuffer();
  // Every image class keeps only plain members, so freeing the block ends the object.
  if (flags & 1) MemFreeObject(this);
}

int imgIImageFileClass::IsLoaded() const { return buffer != nullptr; }

int imgIImageFileClass::IsEncoded() const { return encoded; }

void imgIImageFileClass::Release() {
  FreeBuffer();
  // Destroy calls FreeBuffer again, which is harmless because the first call set the buffer to
  // null. Nothing may touch the object after this.
  Destroy(1);
}

// This and the pixel format below describe 24-bit pixels; classes with other pixels override both.
int imgIImageFileClass::GetBitsPerPixel() const { return 24; }

int imgIImageFileClass::GetPixelFormat() const { return imgFormatRGB888; }

int imgIImageFileClass::GetImageSize() const { return imageSize; }

int imgIImageFileClass::GetRowSize() const { return rowSize; }

uint8_t* imgIImageFileClass::GetBuffer() { return buffer; }

imgPaletteEntry* imgIImageFileClass::GetPalette() { return nullptr; }

int imgIImageFileClass::GetPaletteSize() const { return 0; }

int imgIImageFileClass::GetFileName(char16_t* destination, int capacity) const {
  if (utlIsEmpty(fileName) || !destination || capacity < 1) return 0;
  utlCopy(destination, fileName, capacity);
  return 1;
}

void imgIImageFileClass::FreeBuffer() {
  if (buffer) MemFreeObject(buffer);
  buffer = nullptr;
}

void imgIImageFileClass::SetFileName(const char16_t* path) { utlCopy(fileName, path, imgMaxPath); }
