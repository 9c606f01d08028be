// One-dimensional look-up tables read from configuration sections.

#include <cmath>
#include <limits>

#include "cfgConfigFileClass.h"
#include "cfgLookupTableClass.h"
#include "cfgTestSupport.h"

namespace {

// Covers tables of evenly spaced values, filled either by Load from keys that share a prefix or by
// Set from an array, and read by LookUp. Both fillers return 1 on success, but they fail
// differently: a Load without a usable count keeps the old table, while a Set that cannot allocate
// leaves it empty.
class cfgLookupTableTest : public cfgFileTest {};

TEST_F(cfgLookupTableTest, LoadingFromPrefixedKeys) {
  WriteAnsi("t.ini", {"[Tables]", "TempNumData=3", "TempDeltaX=10", "TempStartX=-20", "TempData=1,2,3", "ShortNumData=3",
                      "ShortData=5", "NoneDeltaX=1", "BadNumData=-2"});
  cfgConfigFileClass file(u"t.ini");
  cfgLookupTableClass table;
  ASSERT_EQ(table.Load(&file, u"Tables", u"Temp"), 1);
  EXPECT_EQ(table.count, 3);
  EXPECT_FLOAT_EQ(table.step, 10.0f);
  EXPECT_FLOAT_EQ(table.inverseStep, 0.1f);
  EXPECT_FLOAT_EQ(table.start, -20.0f);
  EXPECT_FLOAT_EQ(table.values[0], 1.0f);
  EXPECT_FLOAT_EQ(table.values[1], 2.0f);
  EXPECT_FLOAT_EQ(table.values[2], 3.0f);

  cfgLookupTableClass shortTable;
  // Only one of the three announced values is given; the rest are filled with zeros rather than
  // left unset.
  ASSERT_EQ(shortTable.Load(&file, u"Tables", u"Short"), 1);
  EXPECT_EQ(shortTable.count, 3);
  EXPECT_FLOAT_EQ(shortTable.values[0], 5.0f);
  EXPECT_FLOAT_EQ(shortTable.values[1], 0.0f);
  EXPECT_FLOAT_EQ(shortTable.values[2], 0.0f);
  EXPECT_TRUE(std::isinf(shortTable.inverseStep));  // no DeltaX: a step of 0

  // A missing or non-positive NumData leaves the table as it was.
  EXPECT_EQ(table.Load(&file, u"Tables", u"None"), 0);
  EXPECT_EQ(table.Load(&file, u"Tables", u"Bad"), 0);
  EXPECT_EQ(table.Load(&file, u"Missing", u"Temp"), 0);
  EXPECT_EQ(table.Load(nullptr, u"Tables", u"Temp"), 0);
  EXPECT_EQ(table.count, 3);
  EXPECT_FLOAT_EQ(table.values[2], 3.0f);
}

TEST_F(cfgLookupTableTest, LookUpInterpolatesAndClampsAtTheEnds) {
  cfgLookupTableClass table;
  const float values[4] = {10, 20, 40, 0};
  ASSERT_EQ(table.Set(4, 2.0f, 100.0f, values), 1);
  // The position is (x - start) / step. For 103.5 that is 1.75, three quarters of the way from 20
  // to 40, hence 35. Positions outside 0 to 3 take the nearest end value, and NaN takes the first.
  const struct {
    float x, expected;
  } cases[] = {{100, 10}, {101, 15}, {102, 20}, {103.5f, 35}, {104, 40}, {105, 20}, {106, 0},
               {90, 10},  {1e30f, 0}, {-1e30f, 10}, {std::numeric_limits<float>::quiet_NaN(), 10}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(table.LookUp(c.x), c.expected) << c.x;

  // A falling x axis works the same way.
  ASSERT_EQ(table.Set(2, -1.0f, 0.0f, values), 1);
  // Dividing by the negative step gives position 0.5 here, and -5 for x = 5, which clamps to the
  // first value.
  EXPECT_FLOAT_EQ(table.LookUp(-0.5f), 15.0f);
  EXPECT_FLOAT_EQ(table.LookUp(5.0f), 10.0f);

  // A step of 0 answers with the first value, 10, even for an x above the start. An empty table is
  // a valid result of Set and reads as 0.
  ASSERT_EQ(table.Set(3, 0.0f, 0.0f, values), 1);
  EXPECT_FLOAT_EQ(table.LookUp(1.0f), 10.0f);
  ASSERT_EQ(table.Set(1, 1.0f, 0.0f, values), 1);
  EXPECT_FLOAT_EQ(table.LookUp(7.0f), 10.0f);
  ASSERT_EQ(table.Set(0, 1.0f, 0.0f, values), 1);
  EXPECT_EQ(table.values, nullptr);
  EXPECT_FLOAT_EQ(table.LookUp(7.0f), 0.0f);
  ASSERT_EQ(table.Set(3, 1.0f, 0.0f, nullptr), 1);
  EXPECT_FLOAT_EQ(table.values[1], 0.0f);
}

TEST_F(cfgLookupTableTest, TablesThatCannotBeAllocatedAreEmptied) {
  cfgLookupTableClass table;
  ASSERT_EQ(table.Set(2, 1.0f, 0.0f, nullptr), 1);
  memory.FailAllocation(1);
  // The table of two values is given up as well, so count and values stay consistent after the
  // failure. The size reported is 1000 floats of 4 bytes.
  EXPECT_EQ(table.Set(1000, 1.0f, 0.0f, nullptr), 0);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.values, nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"error: Unable to allocate memory for 1-D look-up table (size 4000)!"});
  // Times 4 bytes this is 4294967296, which would wrap to 0 in 32 bits.
  EXPECT_EQ(table.Set(0x40000000, 1.0f, 0.0f, nullptr), 0);  // more than a 32-bit size
  EXPECT_EQ(table.count, 0);
}

}  // namespace
