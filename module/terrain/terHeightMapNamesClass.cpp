/*
 * Numbers distinct names through a hash table with linear probing. The first look-up takes one
 * block for the name array and the slots behind it; a look-up then walks from the hash's slot to
 * an equal name or a free slot, where a new name is entered.
 */
#include "terHeightMapNamesClass.h"

#include "utlLog.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

// FNV-1a over the compared characters, with A-Z folded to a-z as the comparison folds them.
uint32_t HashOf(const char16_t* name) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < terHeightMapNameLength && name[i]; ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    hash = (hash ^ c) * 16777619u;
  }
  return hash;
}

}  // namespace

terHeightMapNamesClass::~terHeightMapNamesClass() { MemFree(names_); }

int terHeightMapNamesClass::Allocate() {
  // Over half the slots stay free, so a probe always ends: capacity 5 needs at least 11 slots and
  // gets 16.
  uint64_t slotCount = 4;
  while (slotCount < 2u * static_cast<uint64_t>(capacity_) + 1u) slotCount *= 2;
  const uint64_t bytes = static_cast<uint64_t>(capacity_) * sizeof(const char16_t*) + slotCount * sizeof(Slot);
  void* block = bytes <= UINT32_MAX ? MemAlloc(static_cast<unsigned int>(bytes)) : nullptr;
  if (!block) {
    // Later calls return -1 at once instead of trying and logging again.
    failed_ = true;
    LogError(u"Unable to allocate memory for %d height map names!", capacity_);
    return 0;
  }
  names_ = static_cast<const char16_t**>(block);
  slots_ = reinterpret_cast<Slot*>(names_ + capacity_);
  slotMask_ = static_cast<uint32_t>(slotCount - 1);
  for (uint64_t i = 0; i < slotCount; ++i) slots_[i] = {0, -1};
  return 1;
}

int terHeightMapNamesClass::Number(const char16_t* name) {
  if (utlIsEmpty(name) || failed_ || capacity_ < 1) return -1;
  if (!names_ && !Allocate()) return -1;
  const uint32_t hash = HashOf(name);
  uint32_t i = hash & slotMask_;
  for (; slots_[i].number != -1; i = (i + 1) & slotMask_)
    if (slots_[i].hash == hash && utlEqualFirst(names_[slots_[i].number], name, terHeightMapNameLength, 0))
      return slots_[i].number;
  // Tested after the probe, so names already met still get their numbers when the capacity is used
  // up.
  if (count_ == capacity_) return -1;
  names_[count_] = name;
  slots_[i] = {hash, count_};
  return count_++;
}
