#pragma once
// A growable array of pointers in one heap block (MemAlloc), with a cursor.
//
// The array owns its block, never the objects the pointers lead to: whoever appends an object
// destroys it before the array is freed. Entries may be null.

#include <cstdint>
#include <cstring>

#include "utlModule.h"

template <class Object>
class utlPointerArrayClass {
 public:
  int32_t cursor = -1;           // index of the entry last selected; -1 when unset
  int32_t count = 0;             // entries in use
  int32_t capacity = 0;          // entries the block can hold
  int32_t reserved = 0;          // 1 once a capacity was reserved explicitly
  Object** elements = nullptr;   // capacity entries; null when there is no block

  utlPointerArrayClass() = default;
  ~utlPointerArrayClass() { Free(); }
  utlPointerArrayClass(const utlPointerArrayClass&) = delete;
  utlPointerArrayClass& operator=(const utlPointerArrayClass&) = delete;

  // Makes room for at least n entries, keeping those held. 1 on success; 0 (array unchanged)
  // when the block cannot be had.
  int Reserve(int n) {
    if (n > capacity && !Grow(n)) return 0;
    reserved = 1;
    return 1;
  }

  // Adds an entry (null allowed) after the last and puts the cursor on it. Returns its index,
  // or -1 (array unchanged) when the block cannot grow.
  int Append(Object* object) {
    if (count == capacity && !Grow(capacity < 4 ? 4 : capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2))
      return -1;
    elements[count] = object;
    cursor = count;
    return count++;
  }

  // Makes entry i current and returns it; null (cursor unchanged) when i is outside the array.
  Object* Select(int i) {
    if (i < 0 || i >= count) return nullptr;
    cursor = i;
    return elements[i];
  }

  // Entry i without moving the cursor; null outside the array.
  Object* At(int i) const { return i >= 0 && i < count ? elements[i] : nullptr; }
  Object* Current() const { return At(cursor); }
  int Count() const { return count; }

  // Frees the block (not the objects); the array is empty afterwards.
  void Free() {
    if (elements) MemFree(elements);
    elements = nullptr;
    cursor = -1;
    count = 0;
    capacity = 0;
    reserved = 0;
  }

 private:
  int Grow(int newCapacity) {
    if (newCapacity <= capacity) return 0;
    const uint64_t bytes = static_cast<uint64_t>(newCapacity) * sizeof(Object*);
    Object** block = bytes <= UINT32_MAX ? static_cast<Object**>(MemAlloc(static_cast<unsigned int>(bytes))) : nullptr;
    if (!block) return 0;
    if (count > 0) std::memcpy(block, elements, static_cast<size_t>(count) * sizeof(Object*));
    std::memset(block + count, 0, static_cast<size_t>(newCapacity - count) * sizeof(Object*));
    if (elements) MemFree(elements);
    elements = block;
    capacity = newCapacity;
    return 1;
  }
};
