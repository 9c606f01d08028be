#pragma once
// A set of names compared without regard to the case of A-Z, used while a file is loaded to
// find duplicate sections and keys in constant time. The names are not copied: they must stay
// where they are while the set is used. When the set cannot grow (memory ran out) it says so,
// and the caller falls back to searching its list.

#include <cstdint>

class cfgNameSetClass {
 public:
  cfgNameSetClass() = default;
  ~cfgNameSetClass();
  cfgNameSetClass(const cfgNameSetClass&) = delete;
  cfgNameSetClass& operator=(const cfgNameSetClass&) = delete;

  // 1 when an equal name is in the set, 0 when not; -1 when an earlier Add could not grow the
  // set, which then knows nothing until it is reset.
  int Contains(const char16_t* name, uint32_t hash) const;
  // Adds a name that the set does not hold.
  void Add(const char16_t* name, uint32_t hash);
  // The hash of a name that Contains and Add take, computed once per name.
  static uint32_t Hash(const char16_t* name);
  // Empties the set in constant time; the storage stays.
  void Reset();

 private:
  struct Slot {
    const char16_t* name;
    uint32_t hash;
    uint32_t generation;  // the slot is in use when this equals the set's generation
  };
  Slot* slots = nullptr;
  uint32_t capacity = 0;  // a power of two, or 0
  uint32_t count = 0;
  uint32_t generation = 1;
  bool failed = false;

  int Grow();
  void Place(const char16_t* name, uint32_t hash);
};
