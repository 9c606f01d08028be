#include "memMemoryManagerClass.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool SameName(const std::u16string& name, const char16_t* owner) {
  // A null tag equals the empty name, so both share one account.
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

// Slot 130 is bit 2 of word 2.
bool TestBit(const uint64_t* words, std::size_t slot) { return (words[slot / 64] >> (slot % 64)) & 1u; }
void SetBit(uint64_t* words, std::size_t slot) { words[slot / 64] |= uint64_t{1} << (slot % 64); }
void ClearBit(uint64_t* words, std::size_t slot) { words[slot / 64] &= ~(uint64_t{1} << (slot % 64)); }

}  // namespace

memMemoryManagerClass::~memMemoryManagerClass() {
  // Frees the memory directly, without Release, as the bitmaps and accounts go away with the
  // object.
  ForEachLiveBlock([](void* block, Chunk&, std::size_t) { std::free(HeaderOf(block)); });
}

std::size_t memMemoryManagerClass::OwnerIndex(const char16_t* owner) {
  // The same text as last time (it is compared: a caller may have changed it since).
  if (owner && owner == lastOwnerTag_) {
    const char16_t* name = owners_[lastOwner_].name.c_str();
    std::size_t i = 0;
    while (name[i] && name[i] == owner[i]) ++i;
    // The loop stopped at the first difference or at the end of the name; equal characters here
    // mean that both texts ended.
    if (name[i] == owner[i]) return lastOwner_;
  }
  std::size_t index = owners_.size();
  for (std::size_t i = 0; i < owners_.size(); ++i)
    if (SameName(owners_[i].name, owner)) {
      index = i;
      break;
    }
  if (index == owners_.size()) owners_.push_back({owner ? std::u16string(owner) : std::u16string(), {}});
  lastOwnerTag_ = owner;
  return lastOwner_ = index;
}

const memMemoryManagerClass::Owner* memMemoryManagerClass::FindOwner(const std::u16string& name) const {
  for (const Owner& owner : owners_)
    if (owner.name == name) return &owner;
  return nullptr;
}

memMemoryManagerClass::Chunk* memMemoryManagerClass::FindChunk(uintptr_t key, bool create) {
  auto found = chunks_.find(key);
  Chunk* chunk = nullptr;
  if (found != chunks_.end()) {
    chunk = found->second.get();
  } else if (create) {
    auto made = std::unique_ptr<Chunk>(new (std::nothrow) Chunk());
    if (!made) return nullptr;
    chunk = made.get();
    // The table owns the chunk through a pointer, so a rehash moves the pointer and not the chunk
    // that lastChunk_ refers to.
    chunks_.emplace(key, std::move(made));
  }
  if (chunk) {
    lastChunkKey_ = key;
    lastChunk_ = chunk;
  }
  return chunk;
}

void* memMemoryManagerClass::Allocate(unsigned int size, int, int, const char16_t* owner) {
  ++requests_;
  const std::size_t index = OwnerIndex(owner);
  if (recordRequests_) requestLog_.push_back({owners_[index].name, size});
  if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
  const std::size_t total = std::size_t{size} + headerSize;
  if (total < headerSize) return nullptr;  // wrapped around (a 32-bit size_t)
  // Blocks are not cleared: the module relies on no content, and clearing the large ones (the
  // fields) was a tenth of a terrain load. Builds with assertions fill every block with a pattern
  // instead, so that code which reads what it never wrote gives other answers in the tests.
  void* raw = std::malloc(total);
  if (!raw) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(raw) + headerSize;
#ifndef NDEBUG
  std::memset(block, uninitialisedByte, size);
#endif
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  Chunk* chunk = ChunkOf(address, true);
  if (!chunk) {
    std::free(raw);
    return nullptr;
  }
  const std::size_t slot = SlotOf(address);
  SetBit(chunk->live, slot);
  ClearBit(chunk->freed, slot);
  *static_cast<Header*>(raw) = {static_cast<uint32_t>(index), size};
  ++liveBlocks_;
  OwnerAccount& account = owners_[index].account;
  ++account.blocks;
  account.bytes += size;
  if (account.bytes > account.peakBytes) account.peakBytes = account.bytes;
  ++account.allocations;
  return block;
}

int memMemoryManagerClass::Free(void* block) {
  if (!block) return 0;
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  // Only addresses on the heap's alignment in a chunk of ours can be blocks; nothing about the
  // pointer is read before its bit says that it is one.
  Chunk* chunk = address % headerSize == 0 ? ChunkOf(address, false) : nullptr;
  const std::size_t slot = SlotOf(address);
  // A misaligned pointer has no chunk here and counts as foreign, even when it points into a live
  // block.
  if (!chunk || !TestBit(chunk->live, slot)) {
    if (chunk && TestBit(chunk->freed, slot)) ++doubleFrees_;
    else ++foreignFrees_;
    return 0;
  }
  // Counted before Release, which frees the header that names the owner. FreeAll leaves this
  // counter alone.
  ++owners_[HeaderOf(block)->owner].account.frees;
  Release(block, *chunk, slot);
  return 1;
}

int memMemoryManagerClass::FreeAll(const char16_t* owner) {
  // A tag not seen before gets an account here; the walk then finds no block of it and the result
  // is 0.
  const std::size_t index = OwnerIndex(owner);
  if (journal_) journal_->Add("MEM free-all " + Printable(owners_[index].name));
  int count = 0;
  ForEachLiveBlock([&](void* block, Chunk& chunk, std::size_t slot) {
    if (HeaderOf(block)->owner != index) return;
    Release(block, chunk, slot);
    ++count;
  });
  return count;
}

memMemoryManagerClass::OwnerAccount memMemoryManagerClass::Account(const std::u16string& owner) const {
  const Owner* found = FindOwner(owner);
  return found ? found->account : OwnerAccount();
}

void memMemoryManagerClass::ResetPeaks() {
  for (Owner& owner : owners_) owner.account.peakBytes = owner.account.bytes;
}

void memMemoryManagerClass::Release(void* block, Chunk& chunk, std::size_t slot) {
  // The block must be live. Its header is part of the memory being freed, so owner and size are
  // used before the free at the end.
  Header* header = HeaderOf(block);
  OwnerAccount& account = owners_[header->owner].account;
  --account.blocks;
  account.bytes -= header->size;
  --liveBlocks_;
  ClearBit(chunk.live, slot);
  SetBit(chunk.freed, slot);
  std::free(header);
}

template <class Visit>
void memMemoryManagerClass::ForEachLiveBlock(Visit visit) {
  for (auto& [key, chunk] : chunks_)
    for (std::size_t word = 0; word < wordsPerChunk; ++word)
      // A visit may release its own block and clear its bit: the bits are taken first.
      for (uint64_t bits = chunk->live[word]; bits; bits &= bits - 1) {
        // The loop's bits &= bits - 1 drops the lowest set bit, so a word of binary 10100 gives
        // slots 2 and 4 of that word.
        const std::size_t slot = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        // Reverses the split into chunk and slot: 0x1234 and 2767 give 0x12345678 again. A visit
        // must not add chunks, since that could rehash the table being walked.
        visit(reinterpret_cast<void*>((key << chunkShift) + slot * headerSize), *chunk, slot);
      }
}
