// Dates and times: normalisation, leap years, comparisons, arithmetic, and the date's binary form.

#include <climits>
#include <random>

#include "fmgFileManagerClass.h"
#include "utlDateClass.h"
#include "utlTestSupport.h"
#include "utlTimeClass.h"

namespace {

// Holds plain components that nothing normalises, so a case can state out-of-range input next to
// its expected result.
struct utlDateValues {
  int year, month, day;
};

// Compares field by field instead of with ==, so that a failure shows which component is wrong;
// `what` names the case.
void ExpectDate(const utlDateClass& date, utlDateValues expected, const std::string& what) {
  EXPECT_EQ(date.year, expected.year) << what;
  EXPECT_EQ(date.month, expected.month) << what;
  EXPECT_EQ(date.day, expected.day) << what;
}

// The normalisation rules carried out step by step, as they are stated: for checking the
// constant-time normalisation on values of moderate size.
utlDateValues NormaliseStepByStep(long long year, long long month, long long day) {
  // Brings the month into 1 to 12, moving the year by one per twelve months: month -13 of 2000
  // becomes -1 of 1999, then 11 of 1998.
  auto carryMonth = [&] {
    while (month < 1) month += 12, --year;
    while (month > 12) month -= 12, ++year;
  };
  carryMonth();
  // A day below 1 borrows the length of the month before, so the month steps back first: 2024-5-0
  // moves to April and gains 30 days, giving 2024-4-30.
  while (day < 1) {
    --month;
    carryMonth();
    day += utlDateClass::DaysInMonth(static_cast<int>(year), static_cast<int>(month));
  }
  // The length taken off belongs to the month being left, so it is subtracted before the month
  // moves on. 2001-1-366 loses 365 days over twelve months and ends at 2002-1-1.
  while (day > utlDateClass::DaysInMonth(static_cast<int>(year), static_cast<int>(month))) {
    day -= utlDateClass::DaysInMonth(static_cast<int>(year), static_cast<int>(month));
    ++month;
    carryMonth();
  }
  return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

TEST(utlDateTest, NormalisationCarriesMonthsAndDays) {
  // Years around 1582 matter here: 1500 has a 29 February, 1700 and 1900 don't, and neither do
  // year 0 and negative years. In 0-0-0 the month goes first, to December of year -1, and day 0
  // then steps back to 30 November.
  const struct {
    utlDateValues given, expected;
  } cases[] = {
      {{2024, 4, 31}, {2024, 5, 1}},    {{0, 13, 1}, {1, 1, 1}},          {{1, 1, 0}, {0, 12, 31}},
      {{0, 2, 30}, {0, 3, 2}},          {{2000, 2, 29}, {2000, 2, 29}},   {{1900, 2, 29}, {1900, 3, 1}},
      {{1500, 2, 29}, {1500, 2, 29}},   {{2024, 5, 0}, {2024, 4, 30}},    {{2004, 3, -1}, {2004, 2, 28}},
      {{2001, 1, 366}, {2002, 1, 1}},   {{1582, 2, 29}, {1582, 3, 1}},    {{1580, 2, 29}, {1580, 2, 29}},
      {{1700, 2, 29}, {1700, 3, 1}},    {{1600, 2, 29}, {1600, 2, 29}},   {{-4, 2, 29}, {-4, 3, 1}},
      {{4, 2, 29}, {4, 2, 29}},         {{2000, 0, 1}, {1999, 12, 1}},    {{2000, -13, 1}, {1998, 11, 1}},
      {{0, 0, 0}, {-1, 11, 30}},        {{1999, 12, 32}, {2000, 1, 1}},   {{2000, 25, 1}, {2002, 1, 1}},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.given.year) + "-" + std::to_string(c.given.month) + "-" +
                             std::to_string(c.given.day);
    ExpectDate(utlDateClass(c.given.year, c.given.month, c.given.day), c.expected, what);
    // Fields set directly stay out of range until Normalise is called, so this covers the second
    // way in besides the constructor.
    utlDateClass date;
    date.year = c.given.year, date.month = c.given.month, date.day = c.given.day;
    date.Normalise();
    ExpectDate(date, c.expected, what);
  }
}

TEST(utlDateTest, NormalisationAgreesWithTheStepByStepRules) {
  // The fixed seed repeats the same cases from run to run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(1234);
  // Days within 3000 of zero keep the checking loops to about a hundred months per case, while the
  // years lie on both sides of 0 and 1582.
  std::uniform_int_distribution<int> years(-3000, 3000), months(-40, 40), days(-3000, 3000);
  for (int i = 0; i < 5000; ++i) {
    const int year = years(random), month = months(random), day = days(random);
    const utlDateValues expected = NormaliseStepByStep(year, month, day);
    ExpectDate(utlDateClass(year, month, day), expected,
               std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
  }
}

TEST(utlDateTest, HugeValuesNormaliseAtOnce) {
  // Worked out with the step-by-step rules.
  ExpectDate(utlDateClass(2000, 1, 2000000000), {5477814, 1, 5}, "plus two billion days");
  ExpectDate(utlDateClass(2000, 1, -2000000000), {-5477451, 4, 21}, "minus two billion days");
  ExpectDate(utlDateClass(0, 1, INT_MAX), {5879610, 6, 29}, "the largest day");
  ExpectDate(utlDateClass(1, 1, INT_MIN), {-5883516, 2, 26}, "the smallest day");
  // Days and months in both directions cancel.
  utlDateClass date(1987, 6, 15);
  // The sum of day and INT_MAX exceeds 32 bits, so both calls depend on wider arithmetic to return
  // to the start.
  date.AddDays(INT_MAX);
  date.SubtractDays(INT_MAX);
  ExpectDate(date, {1987, 6, 15}, "there and back");
  // Months count from 1, so INT_MAX - 1 whole months follow January 2000: 178956970 years and 6
  // months, which is July of 178958970.
  ExpectDate(utlDateClass(2000, INT_MAX, 1), {2000 + (INT_MAX - 1) / 12, (INT_MAX - 1) % 12 + 1, 1}, "many months");
  // Years beyond the 32-bit range stop at its ends.
  ExpectDate(utlDateClass(INT_MAX, 12, 32), {INT_MAX, 12, 31}, "past the last year");
  // Month 0 would fall in the year before INT_MIN, so the result is held at the first day of the
  // range; at the upper end it is the last day.
  ExpectDate(utlDateClass(INT_MIN, 0, 1), {INT_MIN, 1, 1}, "before the first year");
  utlDateClass large(INT_MAX, INT_MAX, INT_MAX);
  // The argument is the object itself, and the doubled year passes the 32-bit range, so the sum
  // has to be formed wide and then held at the last day.
  large.AddDate(large);
  ExpectDate(large, {INT_MAX, 12, 31}, "sum beyond the range");
}

TEST(utlDateTest, LeapYearsAndMonthLengths) {
  // Up to 1580 the listed positive multiples of 4 are leap years, centuries included; from 1582
  // on, centuries are leap only when divisible by 400. The flag also serves as the extra day of
  // February below.
  const struct {
    int year, leap;
  } years[] = {{-4, 0}, {0, 0}, {1, 0}, {4, 1}, {100, 1}, {1500, 1}, {1580, 1}, {1581, 0}, {1582, 0},
               {1584, 1}, {1600, 1}, {1700, 0}, {1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}};
  for (const auto& c : years) {
    EXPECT_EQ(utlDateClass::IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(utlDateClass(c.year, 2, 1).DaysInMonth(), 28 + c.leap) << c.year;
  }
  const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) EXPECT_EQ(utlDateClass(2023, month, 1).DaysInMonth(), lengths[month - 1]);
  EXPECT_EQ(utlDateClass::DaysInMonth(2023, 14), 29);  // month 14 is February of the next year
  EXPECT_EQ(utlDateClass::DaysInMonth(2024, 14), 28);
  // Month 0 is December of 2023, and counting on down, month -10 is February of 2023, a common
  // year.
  EXPECT_EQ(utlDateClass::DaysInMonth(2024, 0), 31);
  EXPECT_EQ(utlDateClass::DaysInMonth(2024, -10), 28);
}

TEST(utlDateTest, ComparisonsGoByYearMonthDay) {
  // The later date has the smaller day or month in these pairs: b beats a by month despite day 1,
  // and c beats b by year despite month 1.
  const utlDateClass a(2000, 5, 20), b(2000, 6, 1), c(2001, 1, 1), same(2000, 5, 20);
  EXPECT_EQ(a.Compare(b), -1);
  EXPECT_EQ(c.Compare(b), 1);
  EXPECT_EQ(a.Compare(same), 0);
  EXPECT_TRUE(a == same && a != b && a < b && a <= same && c > b && c >= c && !(b < a));
  EXPECT_TRUE(utlDateClass(2000, 5, 21) > a);
  EXPECT_TRUE(utlDateClass() == utlDateClass(0, 1, 1));
}

TEST(utlDateTest, Arithmetic) {
  utlDateClass date(2024, 2, 28);
  date.NextDay();
  ExpectDate(date, {2024, 2, 29}, "next day");
  ++date;
  ExpectDate(date, {2024, 3, 1}, "increment");
  --date;
  date.PreviousDay();
  ExpectDate(date, {2024, 2, 28}, "back");
  // 29 February 2024 lies in between, so it takes 366 days to reach the same date a year later.
  date += 366;
  ExpectDate(date, {2025, 2, 28}, "plus a leap year");
  date -= 365;
  ExpectDate(date, {2024, 2, 29}, "minus a year");
  ExpectDate(date + 1, {2024, 3, 1}, "plus");
  // 29 February is day 60 of its year, so 60 days back is the last day of the year before.
  ExpectDate(date - 60, {2023, 12, 31}, "minus");
  ExpectDate(date, {2024, 2, 29}, "unchanged by plus and minus");
  // Dates add and subtract component by component.
  ExpectDate(utlDateClass(2000, 1, 31) + utlDateClass(0, 1, 0), {2000, 3, 2}, "plus a month");
  // The components give 1999-2-0, and day 0 of February is 31 January.
  ExpectDate(utlDateClass(2000, 3, 1) - utlDateClass(1, 1, 1), {1999, 1, 31}, "minus a date");
  utlDateClass sum(2000, 1, 1);
  // No component leaves its range here, so subtracting the same date restores the start exactly.
  sum += utlDateClass(1, 2, 3);
  ExpectDate(sum, {2001, 3, 4}, "plus equals");
  sum -= utlDateClass(1, 2, 3);
  ExpectDate(sum, {2000, 1, 1}, "minus equals");
}

class utlDateFileTest : public utlDirectoryTest {
 protected:
  // Dates reach files only through the bound file service, so the fixture's `files` has to be
  // bound for Read and Write to work.
  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }
};

TEST_F(utlDateFileTest, DatesReadAndWriteThreeValuesThroughTheFileManager) {
  const int handle = files.Create(u"date.bin");
  ASSERT_NE(handle, -1);
  EXPECT_EQ(utlDateClass(1776, 7, 4).Write(handle), 1);
  files.Close(handle);
  const std::string bytes = ReadFile("date.bin");
  ASSERT_EQ(bytes.size(), 12u);
  // Each value takes four bytes, lowest first: 1776 is 0x06F0, stored as F0 06 00 00. The explicit
  // length is needed because the text contains zero bytes, which would otherwise end the string.
  EXPECT_EQ(bytes, std::string("\xF0\x06\0\0\x07\0\0\0\x04\0\0\0", 12));

  utlDateClass date;
  const int reading = files.Open(u"date.bin", 0);
  EXPECT_EQ(date.Read(reading), 1);
  files.Close(reading);
  EXPECT_EQ(date, utlDateClass(1776, 7, 4));

  // A short file fails and leaves the date as it was; read values are stored as they are.
  MakeFile("short.bin", std::string("\x01\0\0\0\x02\0\0\0", 8));
  const int shortFile = files.Open(u"short.bin", 0);
  // Eight bytes hold a year and a month but no day, so all three values must have arrived before
  // the date is changed.
  EXPECT_EQ(date.Read(shortFile), 0);
  files.Close(shortFile);
  EXPECT_EQ(date, utlDateClass(1776, 7, 4));
  MakeFile("odd.bin", std::string("\xD0\x07\0\0\x0D\0\0\0\x20\0\0\0", 12));
  const int odd = files.Open(u"odd.bin", 0);
  // The bytes hold 2000, 13 and 32. Read doesn't normalise them, so a caller that needs a valid
  // date must call Normalise itself.
  EXPECT_EQ(date.Read(odd), 1);
  files.Close(odd);
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 13);
  EXPECT_EQ(date.day, 32);

  // Without a file service both calls fail, whatever the handle.
  utlBindServices(u"TST", &memory, nullptr, nullptr);
  EXPECT_EQ(date.Read(1), 0);
  EXPECT_EQ(date.Write(1), 0);
}

TEST(utlTimeTest, NormalisationCarriesIntoTheDay) {
  // Carries run from seconds up to days and round downwards, so no unit ends up negative. For
  // 25:61:-1 the seconds become 59 and take a minute, the 60 minutes left make an hour, and 26
  // hours give 2 with a carry of 1. In the INT_MAX case the minutes reach 2183275041 with their
  // carry, which needs more than 32 bits.
  const struct {
    int hours, minutes, seconds;
    int expected[4];  // hours, minutes, seconds, day carry
  } cases[] = {
      {25, 61, -1, {2, 0, 59, 1}},  {7, 30, 0, {7, 30, 0, 0}},        {0, 0, -1, {23, 59, 59, -1}},
      {0, 0, 86400, {0, 0, 0, 1}},  {-49, 0, 0, {23, 0, 0, -3}},      {0, -61, 0, {22, 59, 0, -1}},
      {23, 59, 60, {0, 0, 0, 1}},   {INT_MAX, INT_MAX, INT_MAX, {12, 21, 7, 90994648}},
      {INT_MIN, INT_MIN, INT_MIN, {10, 37, 52, -90994649}},
  };
  for (const auto& c : cases) {
    const utlTimeClass time(c.hours, c.minutes, c.seconds);
    EXPECT_EQ(time.hours, c.expected[0]) << c.hours << ":" << c.minutes << ":" << c.seconds;
    EXPECT_EQ(time.minutes, c.expected[1]) << c.hours << ":" << c.minutes << ":" << c.seconds;
    EXPECT_EQ(time.seconds, c.expected[2]) << c.hours << ":" << c.minutes << ":" << c.seconds;
    EXPECT_EQ(time.dayCarry, c.expected[3]) << c.hours << ":" << c.minutes << ":" << c.seconds;
  }
  utlTimeClass time;
  EXPECT_EQ(time.hours + time.minutes + time.seconds + time.dayCarry, 0);
  time.hours = 30;
  time.Normalise();
  // The first call turns 30 hours into 6 and carries a day; the second finds nothing to carry and
  // resets it to 0.
  time.Normalise();
  EXPECT_EQ(time.dayCarry, 0);  // the carry is set anew each time
  EXPECT_TRUE(utlTimeClass(1, 2, 3) == utlTimeClass(25, 2, 3));  // the carry is not compared
  EXPECT_TRUE(utlTimeClass(1, 2, 3) != utlTimeClass(1, 2, 4));
}

}  // namespace
