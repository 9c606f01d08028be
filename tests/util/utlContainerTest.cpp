/*
 * Exercises a string pool that packs terminated UTF-16 strings into one block, and a doubly linked
 * list of pointers; both keep a cursor that appending, walking and searching move. Compile-time
 * checks pin the field offsets, then each test drives one object and compares cursor, counts and
 * links as it goes. The fixtures supply `memory`, whose tally of blocks outstanding under "TST"
 * shows what a container holds, and whose FailAllocation provokes the failure paths. The list
 * allocates only its nodes, so the elements stay the property of the tests.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "utlPtrListClass.h"
#include "utlStringPoolClass.h"
#include "utlTestSupport.h"

namespace {

// The layouts are shared with the host.
static_assert(offsetof(utlStringPoolClass, base) == 0);
// Offsets are given in pointer sizes so that the same checks hold for 32-bit and 64-bit builds.
static_assert(offsetof(utlStringPoolClass, writePosition) == sizeof(void*));
static_assert(offsetof(utlStringPoolClass, cursor) == 2 * sizeof(void*));
static_assert(offsetof(utlStringPoolClass, capacity) == 3 * sizeof(void*));
static_assert(offsetof(utlPtrListClass, cursor) == 0);
static_assert(offsetof(utlPtrListClass, head) == sizeof(void*));
static_assert(offsetof(utlPtrListClass, tail) == 2 * sizeof(void*));
static_assert(offsetof(utlPtrListClass, count) == 3 * sizeof(void*));
// The count takes four bytes and the index follows without padding: offsets 24 and 28 with 8-byte
// pointers.
static_assert(offsetof(utlPtrListClass, cursorIndex) == 3 * sizeof(void*) + 4);
static_assert(sizeof(utlPtrListNode) == 3 * sizeof(void*));

using utlStringPoolTest = utlMemoryTest;

// The constructor's argument leaves out one terminator, so 10 gives 11 slots. "abcde" takes 6 and
// "abcd" 5, which fills the block exactly; after that even an empty string is refused, because its
// terminator needs a slot.
TEST_F(utlStringPoolTest, CapacityCountsTheTerminators) {
  utlStringPoolClass pool(10);
  EXPECT_EQ(pool.capacity, 11u);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 1u);
  EXPECT_EQ(pool.Append(u"abcde"), 1);
  EXPECT_EQ(pool.CharactersUsed(), 6u);
  EXPECT_EQ(pool.Append(u"abcd"), 1);
  EXPECT_EQ(pool.CharactersUsed(), 11u);
  EXPECT_EQ(pool.FreeCharacters(), 0u);
  EXPECT_EQ(pool.Append(u"a"), 0);
  EXPECT_EQ(pool.Append(u""), 0);
  // A refused append leaves the cursor on the last string that was stored.
  EXPECT_EQ(std::u16string(pool.Current()), u"abcd");
}

TEST_F(utlStringPoolTest, WalksStringsInOrder) {
  utlStringPoolClass pool(32);
  ASSERT_EQ(pool.Append(u"a"), 1);
  // The write position before an append is the address the next string gets, so it identifies the
  // empty string later on.
  const char16_t* empty = pool.WritePosition();
  ASSERT_EQ(pool.Append(u""), 1);
  ASSERT_EQ(pool.Append(u"bc"), 1);
  EXPECT_EQ(std::u16string(pool.Current()), u"bc");
  pool.Rewind();
  EXPECT_EQ(std::u16string(pool.Current()), u"a");
  pool.Advance();
  EXPECT_EQ(pool.Current(), empty);
  EXPECT_EQ(std::u16string(pool.Current()), u"");
  pool.Advance();
  EXPECT_EQ(std::u16string(pool.Current()), u"bc");
  EXPECT_EQ(pool.HasCurrent(), 1);
  pool.Advance();
  EXPECT_EQ(pool.HasCurrent(), 0);
  pool.Advance();  // at the end: stays
  EXPECT_EQ(pool.Current(), pool.WritePosition());

  // Seek accepts only an address where a stored string starts. The block holds "a" at 0, the empty
  // string at 2 and "bc" at 3, with the write position at 6.
  EXPECT_EQ(pool.Seek(empty), 1);
  EXPECT_EQ(pool.Current(), empty);
  EXPECT_EQ(pool.Seek(empty + 1), 1);  // "bc" starts right after the empty string
  EXPECT_EQ(pool.Seek(empty + 2), 0);  // inside "bc": no string starts there
  // A failed seek leaves no current string, rather than the one found before.
  EXPECT_EQ(pool.HasCurrent(), 0);
  EXPECT_EQ(pool.Seek(pool.WritePosition()), 0);
}

TEST_F(utlStringPoolTest, ClearKeepsTheBlockReleaseFreesIt) {
  utlStringPoolClass pool(8);
  pool.Append(u"abc");
  char16_t* base = pool.base;
  pool.Clear();
  EXPECT_EQ(pool.base, base);
  EXPECT_EQ(pool.capacity, 9u);
  EXPECT_EQ(pool.CharactersUsed(), 0u);
  EXPECT_EQ(base[0], 0);
  EXPECT_EQ(pool.HasCurrent(), 0);
  // Eight characters and their terminator need all nine slots, so this append shows that the whole
  // block is available again.
  EXPECT_EQ(pool.Append(u"12345678"), 1);

  pool.Release();
  EXPECT_EQ(pool.base, nullptr);
  EXPECT_EQ(pool.CharactersUsed(), 0u);
  // A released pool reports itself full, which is why appending to it fails without a separate
  // error.
  EXPECT_EQ(pool.FreeCharacters(), 0u);
  EXPECT_EQ(pool.Append(u"x"), 0);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
  pool.Release();  // twice is harmless
}

TEST_F(utlStringPoolTest, ReserveReplacesTheBlock) {
  utlStringPoolClass pool;
  EXPECT_EQ(pool.HasCurrent(), 0);
  EXPECT_EQ(pool.Append(u"x"), 0);  // no block: full
  EXPECT_EQ(pool.Reserve(4), 1);
  pool.Append(u"abc");
  // Reserving discards the stored strings even when it shrinks the pool; the single outstanding
  // block shows that the old one was freed.
  EXPECT_EQ(pool.Reserve(2), 1);
  EXPECT_EQ(pool.capacity, 3u);
  EXPECT_EQ(pool.CharactersUsed(), 0u);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 1u);

  // The next allocation fails. The former block is gone by then, so the pool ends up empty with no
  // capacity instead of keeping its old contents.
  memory.FailAllocation(1);
  EXPECT_EQ(pool.Reserve(100), 0);
  EXPECT_EQ(pool.base, nullptr);
  EXPECT_EQ(pool.capacity, 0u);
  EXPECT_EQ(pool.Append(u"x"), 0);
  EXPECT_EQ(pool.Reserve(0xFFFFFFFFu), 0);  // too large for one block
  EXPECT_EQ(pool.capacity, 0u);
}

TEST_F(utlStringPoolTest, CallersMayFillTheFreeSpace) {
  utlStringPoolClass pool(6);
  char16_t* free = pool.WritePosition();
  free[0] = u'k';
  free[1] = 0;
  // The count covers the terminator the caller wrote, so "k" advances the position by 2.
  pool.AdvanceWritePosition(2);
  EXPECT_EQ(pool.CharactersUsed(), 2u);
  pool.Rewind();
  EXPECT_EQ(std::u16string(pool.Current()), u"k");
  // The block has 7 slots and 2 are used, so only 5 of the 100 are taken.
  pool.AdvanceWritePosition(100);  // clamped at the end of the block
  EXPECT_EQ(pool.CharactersUsed(), 7u);
  EXPECT_EQ(pool.FreeCharacters(), 0u);
}

// Elements begin with a pointer to their name, like configuration sections and keys.
struct Named {
  // The list reads an element's name through its first pointer, so this field must stay first.
  const char16_t* name;
  int value;
};

using utlPtrListTest = utlMemoryTest;

TEST_F(utlPtrListTest, AppendMovesTheCursor) {
  utlPtrListClass list;
  EXPECT_EQ(list.First(), -1);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.CurrentElement(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  Named a{u"A", 1}, b{u"B", 2};
  EXPECT_EQ(list.Append(&a), 1);
  EXPECT_EQ(list.Append(&b), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.CurrentElement(), &b);
  EXPECT_EQ(list.CurrentIndex(), 1);
  // Each node is a block of its own, hence two blocks for two elements.
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 2u);

  EXPECT_EQ(list.First(), 0);
  EXPECT_EQ(list.CurrentElement(), &a);
  EXPECT_NE(list.Next(), nullptr);
  EXPECT_EQ(list.CurrentElement(), &b);
  // Stepping past the tail clears the cursor, so the index becomes -1 instead of staying at 1.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.CurrentIndex(), -1);

  // When the node can't be allocated, nothing may be linked: count and tail must stay as they
  // were.
  memory.FailAllocation(1);
  EXPECT_EQ(list.Append(&a), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.tail->element, &b);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
}

// Starts each test with A, B, C in the list and the cursor on C, the last one appended. The base
// set-up precedes the appends and the list is cleared before the base tear-down, so nodes come and
// go while the base fixture is in force.
class utlPtrListFixture : public utlMemoryTest {
 protected:
  Named a{u"A", 0}, b{u"B", 1}, c{u"C", 2};
  utlPtrListClass list;

  void SetUp() override {
    utlMemoryTest::SetUp();
    list.Append(&a);
    list.Append(&b);
    list.Append(&c);
  }
  void TearDown() override {
    list.Clear();
    utlMemoryTest::TearDown();
  }
  // Reads each element without a null check, so it can't be called once a null element has been
  // appended.
  std::vector<int> Values() {
    std::vector<int> values;
    for (utlPtrListNode* node = list.head; node; node = node->next)
      values.push_back(static_cast<Named*>(node->element)->value);
    // The backward links agree with the forward ones.
    std::vector<int> backward;
    for (utlPtrListNode* node = list.tail; node; node = node->previous)
      backward.insert(backward.begin(), static_cast<Named*>(node->element)->value);
    EXPECT_EQ(values, backward);
    return values;
  }
};

TEST_F(utlPtrListFixture, FindByNameWrapsAroundFromTheCursor) {
  ASSERT_EQ(list.CurrentElement(), &c);
  // "B" lies before the cursor, so the search has to wrap; the lower-case name shows that case is
  // ignored.
  EXPECT_EQ(list.FindByName(u"b"), 1);
  EXPECT_EQ(list.CurrentElement(), &b);
  EXPECT_EQ(list.CurrentIndex(), 1);
  // The cursor passes to the following node, which takes over index 1.
  list.RemoveCurrent();
  EXPECT_EQ(list.CurrentElement(), &c);
  EXPECT_EQ(list.CurrentIndex(), 1);
  EXPECT_EQ(Values(), (std::vector<int>{0, 2}));
}

TEST_F(utlPtrListFixture, FindByNameMisses) {
  // A miss clears the cursor, unlike a search for an empty or null name.
  EXPECT_EQ(list.FindByName(u"D"), 0);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.CurrentElement(), nullptr);
  EXPECT_EQ(list.FindByName(u"a"), 1);  // from a clear cursor: from the head
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(list.FindByName(u""), 0);
  EXPECT_EQ(list.FindByName(nullptr), 0);
  EXPECT_EQ(list.CurrentIndex(), 0);  // an empty name leaves the cursor alone
}

TEST_F(utlPtrListFixture, FindByNameSkipsNullElementsAndNames) {
  Named unnamed{nullptr, 3};
  list.Append(nullptr);
  list.Append(&unnamed);
  // The appends left the cursor at index 4, so the search goes round past the head to index 2.
  EXPECT_EQ(list.FindByName(u"C"), 1);
  EXPECT_EQ(list.CurrentIndex(), 2);
}

TEST_F(utlPtrListFixture, MoveToFront) {
  list.FindByName(u"B");
  list.MoveToFront();
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(list.CurrentElement(), &b);
  EXPECT_EQ(Values(), (std::vector<int>{1, 0, 2}));
  list.FindByName(u"C");  // the tail
  list.MoveToFront();
  EXPECT_EQ(Values(), (std::vector<int>{2, 1, 0}));
  // Moving the tail away must make its former neighbour the new tail.
  EXPECT_EQ(static_cast<Named*>(list.tail->element), &a);
  list.MoveToFront();  // already the head
  EXPECT_EQ(Values(), (std::vector<int>{2, 1, 0}));
}

TEST_F(utlPtrListFixture, RemoveCurrentAtEachEnd) {
  list.First();
  list.RemoveCurrent();  // the head
  EXPECT_EQ(list.CurrentElement(), &b);
  EXPECT_EQ(list.CurrentIndex(), 0);
  list.FindByName(u"C");
  list.RemoveCurrent();  // the tail: the cursor goes to the new tail
  EXPECT_EQ(list.CurrentElement(), &b);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(Values(), (std::vector<int>{1}));
  list.RemoveCurrent();  // the last node
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  list.RemoveCurrent();  // cursor clear: nothing
  // Each removal frees its node, so none is left before the tear-down clears the list.
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
}

}  // namespace
