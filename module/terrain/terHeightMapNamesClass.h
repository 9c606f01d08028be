#pragma once
// The distinct height-map names of a terrain's texture sets, numbered from 0 in the order they
// are first met. Names compare without regard to the case of A-Z, over the characters a name
// buffer holds (terHeightMapNameLength); each look-up takes constant time. The names are not
// copied: they stay where they are (in the terrain data file) while the object is used.

#include <cstdint>

constexpr int terHeightMapNameLength = 259;

class terHeightMapNamesClass {
 public:
  // Room for up to capacity names, taken at the first look-up.
  explicit terHeightMapNamesClass(int capacity) : capacity_(capacity) {}
  ~terHeightMapNamesClass();
  terHeightMapNamesClass(const terHeightMapNamesClass&) = delete;
  terHeightMapNamesClass& operator=(const terHeightMapNamesClass&) = delete;

  // The number of the name: that of an equal name met before, or the next one. -1 for an empty
  // name, when the capacity is used up, or (logged once) when the room cannot be had.
  int Number(const char16_t* name);
  int Count() const { return count_; }
  // The name numbered i, or null.
  const char16_t* Name(int i) const { return i >= 0 && i < count_ ? names_[i] : nullptr; }

 private:
  struct Slot {
    uint32_t hash;
    int32_t number;  // -1 while the slot is free
  };
  int capacity_;
  int count_ = 0;
  const char16_t** names_ = nullptr;  // capacity_ names, then the slots, in one block
  Slot* slots_ = nullptr;
  uint32_t slotMask_ = 0;  // slot count - 1; the slot count is a power of two above twice the capacity
  bool failed_ = false;

  int Allocate();
};
