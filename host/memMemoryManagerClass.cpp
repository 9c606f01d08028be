#include "memMemoryManagerClass.h"

#include <cstdlib>

namespace {

bool SameName(const std::u16string& name, const char16_t* owner) {
  if (!owner) return name.empty();
  std::size_t i = 0;
  for (; owner[i]; ++i)
    if (i >= name.size() || name[i] != owner[i]) return false;
  return i == name.size();
}

std::string Printable(const std::u16string& name) {
  std::string text;
  for (char16_t c : name) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return text;
}

}  // namespace

memMemoryManagerClass::~memMemoryManagerClass() {
  for (auto& [block, info] : blocks_) std::free(block);
}

std::size_t memMemoryManagerClass::OwnerIndex(const char16_t* owner) {
  if (lastOwner_ < owners_.size() && SameName(owners_[lastOwner_].name, owner)) return lastOwner_;
  for (std::size_t i = 0; i < owners_.size(); ++i)
    if (SameName(owners_[i].name, owner)) return lastOwner_ = i;
  owners_.push_back({owner ? std::u16string(owner) : std::u16string(), {}});
  return lastOwner_ = owners_.size() - 1;
}

const memMemoryManagerClass::Owner* memMemoryManagerClass::FindOwner(const std::u16string& name) const {
  for (const Owner& owner : owners_)
    if (owner.name == name) return &owner;
  return nullptr;
}

void* memMemoryManagerClass::Allocate(unsigned int size, int, int, const char16_t* owner) {
  ++requests_;
  const std::size_t index = OwnerIndex(owner);
  if (recordRequests_) requestLog_.push_back({owners_[index].name, size});
  if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
  // Blocks are cleared so that a reader of uninitialised memory gets the same answer every run.
  void* block = std::calloc(1, size ? size : 1);
  if (!block) return nullptr;
  blocks_.emplace(block, BlockInfo{index, size});
  freed_.erase(block);
  OwnerAccount& account = owners_[index].account;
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
  ++owners_[found->second.owner].account.frees;
  Release(block, found->second);
  blocks_.erase(found);
  return 1;
}

int memMemoryManagerClass::FreeAll(const char16_t* owner) {
  const std::size_t index = OwnerIndex(owner);
  if (journal_) journal_->Add("MEM free-all " + Printable(owners_[index].name));
  int count = 0;
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second.owner == index) {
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
  const Owner* found = FindOwner(owner);
  return found ? found->account : OwnerAccount();
}

void memMemoryManagerClass::Release(void* block, const BlockInfo& info) {
  OwnerAccount& account = owners_[info.owner].account;
  --account.blocks;
  account.bytes -= info.size;
  freed_.insert(block);
  std::free(block);
}
