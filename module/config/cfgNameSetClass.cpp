#include "cfgNameSetClass.h"

#include <cstring>

#include "utlModule.h"
#include "utlString.h"

// FNV-1a over the 16-bit characters with A-Z folded to a-z, matching the comparison of names.
uint32_t cfgNameSetClass::Hash(const char16_t* name) {
  uint32_t hash = 2166136261u;
  for (const char16_t* p = name; p && *p; ++p) {
    const char16_t c = (*p >= u'A' && *p <= u'Z') ? static_cast<char16_t>(*p + 32) : *p;
    hash = (hash ^ c) * 16777619u;
  }
  return hash;
}

cfgNameSetClass::~cfgNameSetClass() { MemFree(slots); }

void cfgNameSetClass::Reset() {
  count = 0;
  failed = false;
  if (++generation == 0) {
    // After 2^32 resets the stamps would repeat: clear them once.
    if (slots) std::memset(slots, 0, capacity * sizeof(Slot));
    generation = 1;
  }
}

int cfgNameSetClass::Contains(const char16_t* name, uint32_t hash) const {
  if (failed) return -1;
  if (!capacity) return 0;
  for (uint32_t i = hash & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
    const Slot& slot = slots[i];
    if (slot.generation != generation) return 0;
    if (slot.hash == hash && utlEqual(slot.name, name, 0)) return 1;
  }
}

void cfgNameSetClass::Add(const char16_t* name, uint32_t hash) {
  if (failed) return;
  // Kept at most half full, so that probes stay short and always end at a free slot.
  if ((count + 1) * 2 > capacity && !Grow()) {
    failed = true;
    return;
  }
  Place(name, hash);
  ++count;
}

int cfgNameSetClass::Grow() {
  // The block size must fit the allocation's 32-bit size.
  if (capacity >= (1u << 26)) return 0;
  const uint32_t newCapacity = capacity ? capacity * 2 : 64;
  Slot* newSlots = static_cast<Slot*>(MemAlloc(static_cast<unsigned int>(newCapacity * sizeof(Slot))));
  if (!newSlots) return 0;
  std::memset(newSlots, 0, newCapacity * sizeof(Slot));
  Slot* oldSlots = slots;
  const uint32_t oldCapacity = capacity;
  const uint32_t oldGeneration = generation;
  slots = newSlots;
  capacity = newCapacity;
  generation = 1;
  for (uint32_t i = 0; i < oldCapacity; ++i)
    if (oldSlots[i].generation == oldGeneration) Place(oldSlots[i].name, oldSlots[i].hash);
  MemFree(oldSlots);
  return 1;
}

void cfgNameSetClass::Place(const char16_t* name, uint32_t hash) {
  uint32_t i = hash & (capacity - 1);
  while (slots[i].generation == generation) i = (i + 1) & (capacity - 1);
  slots[i] = {name, hash, generation};
}
