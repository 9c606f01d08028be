#pragma once
// The host's memory service: every block is kept with its owner tag, so that the host can
// count what each owner holds, free everything an owner left behind, and catch a block freed
// twice or one that it never handed out. It can be told to fail the n-th allocation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    std::size_t allocations = 0;   // requests granted, ever
    std::size_t frees = 0;         // blocks freed one by one, ever
  };

  OwnerAccount Account(const std::u16string& owner) const;
  std::size_t BlocksOutstanding(const std::u16string& owner) const { return Account(owner).blocks; }
  std::size_t TotalBlocks() const { return blocks_.size(); }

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
  struct BlockInfo {
    std::size_t owner;  // index into owners_
    std::size_t size;
  };
  struct Owner {
    std::u16string name;
    OwnerAccount account;
  };
  std::unordered_map<void*, BlockInfo> blocks_;
  std::unordered_set<void*> freed_;  // addresses freed and not handed out again
  std::vector<Owner> owners_;
  std::size_t lastOwner_ = 0;  // the owner of the last request: most requests repeat it
  std::size_t doubleFrees_ = 0;
  std::size_t foreignFrees_ = 0;
  std::size_t failCountdown_ = 0;
  std::size_t requests_ = 0;
  bool recordRequests_ = false;
  std::vector<Request> requestLog_;
  hstCallJournalClass* journal_ = nullptr;

  void Release(void* block, const BlockInfo& info);
  std::size_t OwnerIndex(const char16_t* owner);
  const Owner* FindOwner(const std::u16string& name) const;
};
