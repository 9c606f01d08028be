/*
 * Hands services to the module by tag, counting holds, and implements the memory and random number
 * services behind two of those tags. The shell stores bare pointers and owns none of the objects,
 * while the memory service records an owner for each live block. Free, FreeAll and BlocksHeld all
 * work from that record, so a block must leave it when it is freed.
 */
#include "exServices.h"

#include <cmath>
#include <cstdlib>

#include "exText.h"

// ---- Shell --------------------------------------------------------------------------------------

int exShellClass::Register(const char16_t* tag, void* object, int) {
  if (!tag) return 0;
  registrations_[tag] = object;
  return 1;
}

int exShellClass::Unregister(const char16_t* tag) { return tag && registrations_.erase(tag) ? 1 : 0; }

int exShellClass::AcquireService(const char16_t* tag, void** service) {
  if (!service) return 0;
  *service = nullptr;
  if (!tag) return 0;
  const auto found = services_.find(tag);
  if (found == services_.end()) return 0;
  *service = found->second;
  // The count returns to 0 after a full release, so the search keeps a tag acquired again from
  // being listed twice.
  if (holds_[tag]++ == 0 && order_.find(exUtf8(tag)) == std::string::npos)
    order_ += (order_.empty() ? "" : " ") + exUtf8(tag);
  return 1;
}

int exShellClass::ReleaseService(const char16_t* tag, void** service) {
  if (service) *service = nullptr;
  // An unmatched release fails here, so a count never goes below zero.
  if (!tag || holds_[tag] == 0) return 0;
  --holds_[tag];
  return 1;  // the result of releasing DBG is what ExitDLL returns
}

void* exShellClass::Registered(const std::u16string& tag) const {
  const auto found = registrations_.find(tag);
  return found == registrations_.end() ? nullptr : found->second;
}

int exShellClass::Holds(const std::u16string& tag) const {
  const auto found = holds_.find(tag);
  return found == holds_.end() ? 0 : found->second;
}

// ---- Memory ------------------------------------------------------------------------------------

exMemoryClass::~exMemoryClass() {
  for (const auto& [block, owner] : owners_) std::free(block);
}

void* exMemoryClass::Allocate(unsigned int size, int, int, const char16_t* owner) {
  // malloc's alignment serves every record the module keeps; a zero size still gets a block.
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  owners_[block] = owner ? owner : u"";
  ++allocations_;
  return block;
}

int exMemoryClass::Free(void* block) {
  const auto found = owners_.find(block);
  if (found == owners_.end()) {
    // Null also fails, but is not counted as foreign.
    if (block) ++foreignFrees_;
    return 0;
  }
  std::free(block);
  owners_.erase(found);
  return 1;
}

int exMemoryClass::FreeAll(const char16_t* owner) {
  const std::u16string tag = owner ? owner : u"";
  for (auto block = owners_.begin(); block != owners_.end();) {
    if (block->second == tag) {
      std::free(block->first);
      // Erasing yields the next block, so only the other branch advances.
      block = owners_.erase(block);
    } else {
      ++block;
    }
  }
  return 1;
}

std::size_t exMemoryClass::BlocksHeld(const std::u16string& owner) const {
  std::size_t count = 0;
  for (const auto& [block, blockOwner] : owners_) count += blockOwner == owner ? 1 : 0;
  return count;
}

// ---- Random numbers ----------------------------------------------------------------------------

int exRandomClass::Seed(int seed) {
  generator_.seed(static_cast<uint32_t>(seed));
  return 1;
}

float exRandomClass::RandomReal(float bound) {
  // Dropping 8 bits leaves 24, which a float holds exactly, so the fraction stays below 1.
  const float value = static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f) * bound;
  return bound > 0.0f && value >= bound ? std::nextafter(bound, 0.0f) : value;
}

int exRandomClass::RandomInteger(int bound) {
  // Returns without drawing, so the generator's sequence does not advance.
  if (bound <= 0) return 0;
  // The product needs 64 bits; with bound 6, a draw of 2^31 gives 3.
  return static_cast<int>((static_cast<uint64_t>(generator_()) * static_cast<uint64_t>(bound)) >> 32);
}
