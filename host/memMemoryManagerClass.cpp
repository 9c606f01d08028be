#include "memMemoryManagerClass.h"

#include <cstdlib>

namespace {
std::u16string OwnerName(const char16_t* owner) { return owner ? std::u16string(owner) : std::u16string(); }
}  // namespace

memMemoryManagerClass::~memMemoryManagerClass() {
  for (auto& [block, info] : blocks_) std::free(block);
}

void* memMemoryManagerClass::Allocate(unsigned int size, int, int, const char16_t* owner) {
  ++requests_;
  const std::u16string name = OwnerName(owner);
  if (recordRequests_) requestLog_.push_back({name, size});
  if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
  // Blocks are cleared so that a reader of uninitialised memory gets the same answer every run.
  void* block = std::calloc(1, size ? size : 1);
  if (!block) return nullptr;
  blocks_[block] = {name, size};
  freed_.erase(block);
  OwnerAccount& account = accounts_[name];
  ++account.blocks;
  account.bytes += size;
  ++account.allocations;
  return block;
}

int memMemoryManagerClass::Free(void* block) {
  if (!block) return 0;
  auto found = blocks_.find(block);
  if (found == blocks_.end()) {
    if (freed_.count(block)) ++doubleFrees_;
    else ++foreignFrees_;
    return 0;
  }
  ++accounts_[found->second.owner].frees;
  Release(block, found->second);
  blocks_.erase(found);
  return 1;
}

int memMemoryManagerClass::FreeAll(const char16_t* owner) {
  const std::u16string name = OwnerName(owner);
  if (journal_) {
    std::string text;
    for (char16_t c : name) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    journal_->Add("MEM free-all " + text);
  }
  int count = 0;
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second.owner == name) {
      Release(it->first, it->second);
      it = blocks_.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

memMemoryManagerClass::OwnerAccount memMemoryManagerClass::Account(const std::u16string& owner) const {
  auto found = accounts_.find(owner);
  return found == accounts_.end() ? OwnerAccount() : found->second;
}

void memMemoryManagerClass::Release(void* block, const BlockInfo& info) {
  OwnerAccount& account = accounts_[info.owner];
  --account.blocks;
  account.bytes -= info.size;
  freed_[block] = true;
  std::free(block);
}
