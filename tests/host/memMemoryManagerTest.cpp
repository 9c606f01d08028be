// The host's memory service: accounts per owner, free-all, and the pointers it must refuse
// without reading memory that is not its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "memMemoryManagerClass.h"

namespace {

struct Held {
  void* block;
  unsigned int size;
  bool first;  // owner "ONE", else "TWO"
};

TEST(memMemoryManagerTest, ManyBlocksOfTwoOwnersAreCountedAndFreedPerOwner) {
  memMemoryManagerClass memory;
  std::mt19937 random(7);
  std::vector<Held> held;
  size_t bytes[2] = {};
  // Small blocks, blocks of a few pages and a few that the C heap maps on their own.
  for (int i = 0; i < 20000; ++i) {
    const unsigned int size = i % 997 == 0 ? 300000u + i : i % 13 == 0 ? 5000u : random() % 100;
    const bool first = random() % 3 != 0;
    void* block = memory.Allocate(size, 0, 0, first ? u"ONE" : u"TWO");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    if (size) static_cast<unsigned char*>(block)[size - 1] = 0xAB;
    held.push_back({block, size, first});
    bytes[first ? 0 : 1] += size;
  }
  EXPECT_EQ(memory.Account(u"ONE").bytes, bytes[0]);
  EXPECT_EQ(memory.Account(u"TWO").bytes, bytes[1]);
  EXPECT_EQ(memory.TotalBlocks(), held.size());

  // Every other block freed one by one, in a shuffled order.
  std::vector<Held> freed;
  std::shuffle(held.begin(), held.end(), random);
  for (size_t i = 0; i < held.size(); i += 2) {
    ASSERT_EQ(memory.Free(held[i].block), 1);
    bytes[held[i].first ? 0 : 1] -= held[i].size;
    freed.push_back(held[i]);
  }
  EXPECT_EQ(memory.Account(u"ONE").bytes, bytes[0]);
  EXPECT_EQ(memory.Account(u"TWO").bytes, bytes[1]);
  EXPECT_EQ(memory.Account(u"ONE").frees + memory.Account(u"TWO").frees, freed.size());

  // Free-all of one owner leaves the other's blocks alone.
  size_t one = 0, two = 0;
  for (size_t i = 1; i < held.size(); i += 2) ++(held[i].first ? one : two);
  EXPECT_EQ(memory.BlocksOutstanding(u"ONE"), one);
  EXPECT_EQ(memory.FreeAll(u"ONE"), static_cast<int>(one));
  EXPECT_EQ(memory.BlocksOutstanding(u"ONE"), 0u);
  EXPECT_EQ(memory.Account(u"ONE").bytes, 0u);
  EXPECT_EQ(memory.BlocksOutstanding(u"TWO"), two);
  EXPECT_EQ(memory.TotalBlocks(), two);
  for (size_t i = 1; i < held.size(); i += 2) {
    if (!held[i].first && held[i].size) {
      EXPECT_EQ(static_cast<unsigned char*>(held[i].block)[held[i].size - 1], 0xAB);
    }
  }

  // What was freed, one by one or by the free-all, is a double free now.
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  size_t again = 0;
  for (size_t i = 0; i < held.size(); ++i)
    if (i % 2 == 0 || held[i].first) {
      EXPECT_EQ(memory.Free(held[i].block), 0);
      ++again;
    }
  EXPECT_EQ(memory.DoubleFrees(), again);
  EXPECT_EQ(memory.ForeignFrees(), 0u);
  EXPECT_EQ(memory.FreeAll(u"TWO"), static_cast<int>(two));
  EXPECT_EQ(memory.TotalBlocks(), 0u);
}

TEST(memMemoryManagerTest, ForeignPointersAreRefusedWithoutBeingRead) {
  memMemoryManagerClass memory;
  auto* block = static_cast<unsigned char*>(memory.Allocate(256, 0, 0, u"TER"));
  ASSERT_NE(block, nullptr);
  int local = 0;
  void* plain = std::malloc(64);
  // Inside a held block, at odd and aligned offsets; on the stack; on the C heap; addresses that
  // belong to nothing mapped (reading memory in front of them would crash).
  void* foreign[] = {block + 1,
                     block + 8,
                     block + 128,
                     &local,
                     plain,
                     reinterpret_cast<void*>(uintptr_t{16}),
                     reinterpret_cast<void*>(uintptr_t{0x10000}),
                     reinterpret_cast<void*>(~uintptr_t{0} & ~uintptr_t{0xFFFF})};
  for (void* pointer : foreign) EXPECT_EQ(memory.Free(pointer), 0);
  EXPECT_EQ(memory.ForeignFrees(), std::size(foreign));
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  EXPECT_EQ(memory.BlocksOutstanding(u"TER"), 1u);
  EXPECT_EQ(memory.Free(block), 1);
  EXPECT_EQ(memory.Free(nullptr), 0);
  EXPECT_EQ(memory.ForeignFrees(), std::size(foreign));
  std::free(plain);
}

TEST(memMemoryManagerTest, AnAddressHandedOutAgainIsABlockAgain) {
  memMemoryManagerClass memory;
  // The C heap hands a freed address out again at once: that block frees normally.
  for (int i = 0; i < 1000; ++i) {
    void* block = memory.Allocate(40, 0, 0, u"TER");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(memory.Free(block), 1);
  }
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  EXPECT_EQ(memory.Account(u"TER").allocations, 1000u);
  EXPECT_EQ(memory.Account(u"TER").frees, 1000u);
}

TEST(memMemoryManagerTest, PeaksAndTheRequestLog) {
  memMemoryManagerClass memory;
  memory.RecordRequests(true);
  void* a = memory.Allocate(1000, 0, 0, u"TER");
  void* b = memory.Allocate(500, 0, 0, u"TER");
  memory.Free(a);
  void* c = memory.Allocate(100, 0, 0, u"HST");
  EXPECT_EQ(memory.Account(u"TER").peakBytes, 1500u);
  EXPECT_EQ(memory.Account(u"TER").bytes, 500u);
  memory.ResetPeaks();
  EXPECT_EQ(memory.Account(u"TER").peakBytes, 500u);
  memory.FailAllocation(1);
  EXPECT_EQ(memory.Allocate(7, 0, 0, u"TER"), nullptr);
  const std::vector<memMemoryManagerClass::Request>& log = memory.Requests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].owner, u"TER");
  EXPECT_EQ(log[0].size, 1000u);
  EXPECT_EQ(log[2].owner, u"HST");
  EXPECT_EQ(log[3].size, 7u);  // a refused request is logged too
  memory.Free(b);
  memory.Free(c);
}

TEST(memMemoryManagerTest, BlocksLeftAtDestructionAreGivenBack) {
  // Under the sanitizers a block left in the C heap would show as a leak.
  memMemoryManagerClass memory;
  for (int i = 0; i < 100; ++i) ASSERT_NE(memory.Allocate(i * 1000u, 0, 0, u"TER"), nullptr);
  EXPECT_EQ(memory.TotalBlocks(), 100u);
}

}  // namespace
