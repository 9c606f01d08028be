/*
 * Checks two array templates against a memory service that counts blocks and can be told to fail.
 * One array holds its elements by value in a single zeroed block, and resizing discards the old
 * contents; the other holds pointers and keeps its entries as it grows. Both return 1 or 0 from
 * the calls that allocate, and keep a cursor that is -1 while they are empty. The fixture also
 * captures log messages, so tests can compare the exact texts.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "utlBlockArrayClass.h"
#include "utlLog.h"
#include "utlPointerArrayClass.h"
#include "utlTestSupport.h"

namespace {

// Fields of different size and alignment make an element stride or a zeroing that is too short
// show up; the tests look at name[4] because it is the last field's last element.
struct utlTestRecord {
  int32_t a;
  double b;
  char16_t name[5];
};

// Plain field layouts: cursor, count, elements; cursor, count, capacity, reserved flag, elements.
static_assert(offsetof(utlBlockArrayClass<utlTestRecord>, cursor) == 0);
static_assert(offsetof(utlBlockArrayClass<utlTestRecord>, count) == 4);
// Two 4-byte fields come first, so the pointer lands at 8 without padding. A field added or moved
// breaks the build here.
static_assert(offsetof(utlBlockArrayClass<utlTestRecord>, elements) == 8);
static_assert(offsetof(utlPointerArrayClass<int>, cursor) == 0);
static_assert(offsetof(utlPointerArrayClass<int>, count) == 4);
static_assert(offsetof(utlPointerArrayClass<int>, capacity) == 8);
static_assert(offsetof(utlPointerArrayClass<int>, reserved) == 12);
// Four 4-byte fields come before the pointer, which puts it at 16.
static_assert(offsetof(utlPointerArrayClass<int>, elements) == 16);

// The log handler captures nothing, so the messages need a place it can reach without the fixture.
// They outlive a test, which is why SetUp clears them.
std::vector<std::u16string>& Logged() {
  static std::vector<std::u16string> messages;
  return messages;
}

class utlArrayTest : public utlMemoryTest {
 protected:
  void SetUp() override {
    utlMemoryTest::SetUp();
    Logged().clear();
    utlSetLogHandler([](int severity, const char16_t* message) {
      // Every severity other than a notice is recorded as an error.
      Logged().push_back(std::u16string(severity == terLogNotice ? u"notice: " : u"error: ") + message);
    });
  }
  void TearDown() override {
    // The handler goes before the base class tears down, so nothing logged from there is recorded.
    utlSetLogHandler(nullptr);
    utlMemoryTest::TearDown();
  }
};

TEST_F(utlArrayTest, BlockArrayResizeGivesZeroedElements) {
  utlBlockArrayClass<utlTestRecord> array;
  EXPECT_EQ(array.cursor, -1);
  EXPECT_EQ(array.Count(), 0);
  ASSERT_EQ(array.Resize(3), 1);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.cursor, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(array.At(i)->a, 0);
    EXPECT_EQ(array.At(i)->b, 0.0);
    EXPECT_EQ(array.At(i)->name[4], 0);
  }
  // Leaves a value behind so that the check after the next Resize can tell fresh zeroed elements
  // from kept ones.
  array.At(1)->a = 7;
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 1u);

  // A new size replaces the old contents with zeroed elements in one block.
  ASSERT_EQ(array.Resize(5), 1);
  EXPECT_EQ(array.At(1)->a, 0);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 1u);
  EXPECT_TRUE(Logged().empty());

  // Zero and negative sizes free the block and return 0. They log a notice and not an error, so
  // this also serves as a way to empty the array.
  for (int n : {0, -4}) {
    array.Resize(3);
    EXPECT_EQ(array.Resize(n), 0);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.cursor, -1);
    EXPECT_EQ(array.elements, nullptr);
    EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
  }
  EXPECT_EQ(Logged(), (std::vector<std::u16string>{u"notice: Block memory of size 0 not allocated...",
                                                   u"notice: Block memory of size -4 not allocated..."}));
}

TEST_F(utlArrayTest, BlockArraySelectsOnlyElementsItHolds) {
  utlBlockArrayClass<int> array;
  EXPECT_EQ(array.Select(0), nullptr);
  ASSERT_EQ(array.Resize(4), 1);
  EXPECT_EQ(array.Select(2), &array.elements[2]);
  EXPECT_EQ(array.cursor, 2);
  EXPECT_EQ(array.Current(), &array.elements[2]);
  // Valid indices run from 0 to count - 1, so 4 is the first one past the end. A refused index
  // leaves the cursor where it was.
  for (int outside : {-1, 4, 1000}) {
    EXPECT_EQ(array.Select(outside), nullptr);
    EXPECT_EQ(array.At(outside), nullptr);
    EXPECT_EQ(array.cursor, 2);  // unchanged
  }
}

TEST_F(utlArrayTest, BlockArrayFailuresLeaveItEmpty) {
  utlBlockArrayClass<utlTestRecord> array;
  ASSERT_EQ(array.Resize(2), 1);
  memory.FailAllocation(1);
  // The old two elements are lost when the new block cannot be had, unlike in the pointer array,
  // which survives a failed Reserve.
  EXPECT_EQ(array.Resize(3), 0);
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.cursor, -1);
  EXPECT_EQ(array.elements, nullptr);
  // More elements than a block can hold.
  EXPECT_EQ(array.Resize(0x7FFFFFFF), 0);
  // Each record has at least 22 bytes of fields, so 2147483647 of them come to far more than 32
  // bits can count.
  EXPECT_EQ(Logged(), (std::vector<std::u16string>{u"error: Unable to allocate block memory of size 3!",
                                                   u"error: Unable to allocate block memory of size 2147483647!"}));
}

TEST_F(utlArrayTest, PointerArrayGrowsAndKeepsItsEntries) {
  utlPointerArrayClass<int> array;
  int values[20];
  // Append returns the new entry's index. A null pointer is a valid entry and takes a place like
  // the others, so a null from At does not prove that the index is out of range.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(array.Append(i == 5 ? nullptr : &values[i]), i);
  EXPECT_EQ(array.Count(), 20);
  // Only a lower bound is checked, which leaves the growth step free to change.
  EXPECT_GE(array.capacity, 20);
  EXPECT_EQ(array.reserved, 0);
  EXPECT_EQ(array.cursor, 19);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(array.At(i), i == 5 ? nullptr : &values[i]);
  // Growing moves the entries to a new block and releases the old one. The block holds only
  // pointers; the pointed-to values here live on the stack and are not the array's to free.
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 1u);

  EXPECT_EQ(array.Select(3), &values[3]);
  EXPECT_EQ(array.cursor, 3);
  EXPECT_EQ(array.Select(20), nullptr);
  EXPECT_EQ(array.Select(-1), nullptr);
  EXPECT_EQ(array.cursor, 3);

  array.Free();
  EXPECT_EQ(array.Count(), 0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.cursor, -1);
  EXPECT_EQ(array.elements, nullptr);
}

TEST_F(utlArrayTest, PointerArrayReserveAndFailures) {
  utlPointerArrayClass<int> array;
  int value = 0;
  ASSERT_EQ(array.Reserve(3), 1);
  EXPECT_EQ(array.reserved, 1);
  EXPECT_EQ(array.capacity, 3);
  memory.FailAllocation(1);  // reserved room needs no new block
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array.Append(&value), i);
  memory.FailAllocation(1);
  // The fourth entry exceeds the reserved three, so this Append has to allocate. It returns -1 and
  // leaves count and cursor as they were.
  EXPECT_EQ(array.Append(&value), -1);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.cursor, 2);
  memory.FailAllocation(1);
  EXPECT_EQ(array.Reserve(10), 0);
  EXPECT_EQ(array.capacity, 3);
  // Zero ends the forced failures.
  memory.FailAllocation(0);
  ASSERT_EQ(array.Reserve(10), 1);
  EXPECT_EQ(array.capacity, 10);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.At(2), &value);
  EXPECT_EQ(array.Reserve(2), 1);  // never shrinks
  EXPECT_EQ(array.capacity, 10);
}

}  // namespace
