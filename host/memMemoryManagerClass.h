#pragma once
// The host's memory service: every block is kept with its owner tag, so that the host can
// count what each owner holds, free everything an owner left behind, and catch a block freed
// twice or one that it never handed out. It can be told to fail the n-th allocation.
//
// The bookkeeping costs little per block. Each block has a small header in front of it with its
// owner and size. Which addresses are blocks handed out (and which were freed and not handed
// out again) is kept in bitmaps over the address space the heap uses, one bit per possible
// block start, in chunks of 64 KiB found through a table. A pointer to be freed is looked up
// there first: only a live block's header is ever read, so a foreign pointer is caught without
// touching the memory around it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "appServices.h"
#include "hstCallJournalClass.h"

class memMemoryManagerClass : public memIMemoryManagerClass {
 public:
  memMemoryManagerClass() = default;
  memMemoryManagerClass(const memMemoryManagerClass&) = delete;
  memMemoryManagerClass& operator=(const memMemoryManagerClass&) = delete;
  ~memMemoryManagerClass();

  void* Allocate(unsigned int size, int flags, int alignment, const char16_t* owner) override;
  int Free(void* block) override;
  int FreeAll(const char16_t* owner) override;

  struct OwnerAccount {
    std::size_t blocks = 0;        // blocks held now
    std::size_t bytes = 0;         // bytes held now
    std::size_t peakBytes = 0;     // most bytes held at once, since the last ResetPeaks
    std::size_t allocations = 0;   // requests granted, ever
    std::size_t frees = 0;         // blocks freed one by one, ever
  };

  OwnerAccount Account(const std::u16string& owner) const;
  std::size_t BlocksOutstanding(const std::u16string& owner) const { return Account(owner).blocks; }
  std::size_t TotalBlocks() const { return liveBlocks_; }
  // Every owner's peak becomes what it holds now.
  void ResetPeaks();

  // Failures caught so far: a block freed twice, and a pointer the service never handed out.
  std::size_t DoubleFrees() const { return doubleFrees_; }
  std::size_t ForeignFrees() const { return foreignFrees_; }

  // Makes the n-th allocation from now on (counting from 1) fail; 0 turns it off.
  void FailAllocation(std::size_t n) { failCountdown_ = n; }
  // Counts the allocations asked for since the last reset of the counter (for out-of-memory sweeps).
  std::size_t AllocationRequests() const { return requests_; }
  void ResetAllocationRequests() { requests_ = 0; }

  // Every allocation request in order: owner and size (tests read it).
  struct Request {
    std::u16string owner;
    unsigned int size;
  };
  const std::vector<Request>& Requests() const { return requestLog_; }
  void RecordRequests(bool enabled) { recordRequests_ = enabled; }

  // Free-all calls are entered in the journal ("MEM free-all TER").
  void SetJournal(hstCallJournalClass* journal) { journal_ = journal; }

 private:
  // In front of every block. Blocks are aligned to 8 bytes: enough for every type the module
  // keeps (the 32-bit hosts it is written for give no more), and a header of 8 bytes leaves most
  // small blocks in the C heap's size class of their own size.
  struct Header {
    uint32_t owner;  // index into owners_
    uint32_t size;
  };
  static constexpr std::size_t headerSize = 8;
  static constexpr unsigned char uninitialisedByte = 0xA5;  // what a new block holds in builds with assertions
  static_assert(sizeof(Header) == headerSize && alignof(std::max_align_t) % headerSize == 0);
  static_assert(alignof(double) <= headerSize && alignof(void*) <= headerSize && alignof(int64_t) <= headerSize);
  // Block starts lie on that alignment: one bit for each such address of a chunk.
  static constexpr std::size_t chunkShift = 16;
  static constexpr std::size_t slotsPerChunk = (std::size_t{1} << chunkShift) / headerSize;
  static constexpr std::size_t wordsPerChunk = slotsPerChunk / 64;
  struct Chunk {
    uint64_t live[wordsPerChunk] = {};   // a block starts here and is held
    uint64_t freed[wordsPerChunk] = {};  // a block started here and was freed since
  };
  struct Owner {
    std::u16string name;
    OwnerAccount account;
  };

  std::unordered_map<uintptr_t, std::unique_ptr<Chunk>> chunks_;  // by address >> chunkShift
  uintptr_t lastChunkKey_ = 0;  // most look-ups fall in the chunk of the one before
  Chunk* lastChunk_ = nullptr;
  std::size_t liveBlocks_ = 0;
  std::vector<Owner> owners_;
  std::size_t lastOwner_ = 0;  // the owner of the last request: most requests repeat it
  const char16_t* lastOwnerTag_ = nullptr;  // and usually with the same text
  std::size_t doubleFrees_ = 0;
  std::size_t foreignFrees_ = 0;
  std::size_t failCountdown_ = 0;
  std::size_t requests_ = 0;
  bool recordRequests_ = false;
  std::vector<Request> requestLog_;
  hstCallJournalClass* journal_ = nullptr;

  // The chunk of an address; null when there is none (and create is false, or it cannot be made).
  Chunk* ChunkOf(uintptr_t address, bool create) {
    const uintptr_t key = address >> chunkShift;
    return lastChunk_ && key == lastChunkKey_ ? lastChunk_ : FindChunk(key, create);
  }
  Chunk* FindChunk(uintptr_t key, bool create);
  static std::size_t SlotOf(uintptr_t address) {
    return (address & ((uintptr_t{1} << chunkShift) - 1)) / headerSize;
  }
  static Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - headerSize); }
  // Gives a held block back to the C heap and takes it off its owner's account.
  void Release(void* block, Chunk& chunk, std::size_t slot);
  // Calls visit(block, chunk, slot) for every held block.
  template <class Visit>
  void ForEachLiveBlock(Visit visit);
  std::size_t OwnerIndex(const char16_t* owner);
  const Owner* FindOwner(const std::u16string& name) const;
};
