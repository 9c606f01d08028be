#pragma once
// A fixed number of equally sized records in one zeroed heap block (MemAlloc), with a cursor.
//
// The elements are plain records: a resize gives n elements of zero bytes, and freeing the block
// runs no destructor, so whoever fills an element releases what it holds before the array is
// resized or freed. An all-zero record must be a valid empty element.

#include <cstdint>
#include <cstring>

#include "utlLog.h"
#include "utlModule.h"

template <class Element>
class utlBlockArrayClass {
 public:
  int32_t cursor = -1;           // index of the element last selected; -1 = none
  int32_t count = 0;             // number of elements; 0 when empty
  Element* elements = nullptr;   // count elements; null when empty

  utlBlockArrayClass() = default;
  ~utlBlockArrayClass() { Free(); }
  utlBlockArrayClass(const utlBlockArrayClass&) = delete;
  utlBlockArrayClass& operator=(const utlBlockArrayClass&) = delete;

  // Replaces the contents by n zeroed elements, with the cursor on the first. Returns 1, or 0
  // with the array empty when n < 1 or the block cannot be had.
  int Resize(int n) {
    Free();
    if (n < 1) {
      LogNotice(u"Block memory of size %d not allocated...", n);
      return 0;
    }
    const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(Element);
    void* block = bytes <= UINT32_MAX ? MemAlloc(static_cast<unsigned int>(bytes)) : nullptr;
    if (!block) {
      LogError(u"Unable to allocate block memory of size %d!", n);
      return 0;
    }
    std::memset(block, 0, static_cast<size_t>(bytes));
    elements = static_cast<Element*>(block);
    count = n;
    cursor = 0;
    return 1;
  }

  // Makes element i current and returns it; null (cursor unchanged) when i is outside the array.
  Element* Select(int i) {
    if (i < 0 || i >= count) return nullptr;
    cursor = i;
    return &elements[i];
  }

  // Element i without moving the cursor; null outside the array.
  Element* At(int i) const { return i >= 0 && i < count ? &elements[i] : nullptr; }
  // The element under the cursor, or null.
  Element* Current() const { return At(cursor); }
  int Count() const { return count; }

  // Keeps only the first n elements (the block stays as it is); an array left with none is freed.
  void KeepFirst(int n) {
    if (n >= count) return;
    if (n < 1) {
      Free();
      return;
    }
    count = n;
    if (cursor >= n) cursor = n - 1;
  }

  // Frees the block; the array is empty afterwards.
  void Free() {
    cursor = -1;
    count = 0;
    if (elements) MemFree(elements);
    elements = nullptr;
  }
};
