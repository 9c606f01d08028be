// The text forms of composite values, dates and times.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "cfgTestSupport.h"
#include "cfgValueFormats.h"

namespace {

// Each test works on one configuration made without a file and on the single key S.k, which With
// rewrites and Text reads back.
class cfgValueFormatsTest : public cfgFileTest {
 protected:
  void SetUp() override {
    cfgFileTest::SetUp();
    // The configuration takes its memory from the services the base class sets up, so it is made
    // after them and released before they go.
    file = std::make_unique<cfgConfigFileClass>();
  }
  void TearDown() override {
    file.reset();
    cfgFileTest::TearDown();
  }
  // Stores text as key S.k; null leaves the key missing.
  cfgConfigFileClass* With(const char* text) {
    // Removing the key first also drops the value kind an earlier read may have given it, so cases
    // do not affect one another.
    file->RemoveKey(u"S", u"k");
    if (text) file->SetString(u"S", u"k", terWide(text).c_str());
    return file.get();
  }
  std::string Text() {
    // Room for 259 characters and the terminator.
    char16_t text[260];
    file->GetString(u"S", u"k", u"(missing)", text, 260);
    return terNarrow(text);
  }
  std::unique_ptr<cfgConfigFileClass> file;
};

// The result is 1 once the text has as many fields as were asked for, whether or not they are
// numbers: " 1 , x ,3" succeeds with 0 for x. An empty field keeps its place, further fields are
// ignored, and a number ends at a blank, so "1 2,3" is the two fields 1 and 3.
TEST_F(cfgValueFormatsTest, ListsOfReals) {
  const struct {
    const char* text;
    float values[3];
    int result;
  } cases[] = {
      {"1,2.5,-3", {1, 2.5f, -3}, 1}, {"1,2", {1, 2, 0}, 0},        {"4,5,6,7", {4, 5, 6}, 1},
      {"", {0, 0, 0}, 0},             {nullptr, {0, 0, 0}, 0},      {" 1 , x ,3", {1, 0, 3}, 1},
      {"1e2,,3", {100, 0, 3}, 1},     {"1 2,3", {1, 3, 0}, 0},
  };
  for (const auto& c : cases) {
    // Starting from nines shows that the reader itself writes the zeros for absent fields.
    float values[3] = {9, 9, 9};
    EXPECT_EQ(cfgReadReals(With(c.text), u"S", u"k", 3, values), c.result) << (c.text ? c.text : "missing");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(values[i], c.values[i]) << (c.text ? c.text : "missing") << " " << i;
  }
  // With a count of zero nothing may be written, not even the first element.
  float untouched = 9;
  EXPECT_EQ(cfgReadReals(With("1"), u"S", u"k", 0, &untouched), 0);
  EXPECT_EQ(untouched, 9);
}

TEST_F(cfgValueFormatsTest, VectorsPointsRectanglesAndColours) {
  const struct {
    const char* text;
    // Two components are kept with a zero for the third, but a lone one is dropped and the whole
    // vector is zero.
    float vector[3];
  } vectors[] = {{"1,2,3", {1, 2, 3}}, {"1,2", {1, 2, 0}}, {"7", {0, 0, 0}}, {"-1.5, 2e1 ,0.25,9", {-1.5f, 20, 0.25f}}};
  for (const auto& c : vectors) {
    float single[3] = {9, 9, 9};
    double wide[3] = {9, 9, 9};
    cfgReadVector3(With(c.text), u"S", u"k", single);
    // Reads the key that With stored a line earlier, this time through the double overload.
    cfgReadVector3(file.get(), u"S", u"k", wide);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(single[i], c.vector[i]) << c.text;
      // Exact enough for doubles because the expected floats, such as -1.5 and 0.25, have exact
      // binary forms.
      EXPECT_DOUBLE_EQ(wide[i], c.vector[i]) << c.text;
    }
  }
  float pair[2] = {9, 9};
  cfgReadVector2(With("1.5,-2"), u"S", u"k", pair);
  EXPECT_FLOAT_EQ(pair[0], 1.5f);
  EXPECT_FLOAT_EQ(pair[1], -2.0f);
  double widePair[2] = {9, 9};
  cfgReadVector2(With("3"), u"S", u"k", widePair);
  EXPECT_EQ(widePair[0], 0.0);
  EXPECT_EQ(widePair[1], 0.0);

  int32_t point[2] = {9, 9};
  cfgReadPoint(With("3,-4"), u"S", u"k", point);
  EXPECT_EQ(point[0], 3);
  EXPECT_EQ(point[1], -4);
  // The array still holds 3 and -4 here, so the zeros prove that a short text overwrites both
  // coordinates.
  cfgReadPoint(With("5"), u"S", u"k", point);
  EXPECT_EQ(point[0], 0);
  EXPECT_EQ(point[1], 0);
  int32_t rectangle[4] = {9, 9, 9, 9};
  cfgReadRectangle(With("1,-2,3,4"), u"S", u"k", rectangle);
  EXPECT_EQ(std::vector<int>(rectangle, rectangle + 4), (std::vector<int>{1, -2, 3, 4}));
  // Three of four numbers give an all-zero rectangle, not a partly filled one.
  cfgReadRectangle(With("1,2,3"), u"S", u"k", rectangle);
  EXPECT_EQ(std::vector<int>(rectangle, rectangle + 4), (std::vector<int>{0, 0, 0, 0}));

  const struct {
    const char* text;
    // Red lies in bits 16 to 23 and the top byte is zero. Components are clamped to 0..255: 300,
    // -5 and 12 become FF, 00 and 0C. Fewer than three give 0.
    uint32_t colour;
  } colours[] = {{"255,128,0", 0x00FF8000u}, {"300,-5,12", 0x00FF000Cu}, {"1,2", 0}, {nullptr, 0}};
  for (const auto& c : colours) EXPECT_EQ(cfgReadColour(With(c.text), u"S", u"k"), c.colour) << (c.text ? c.text : "missing");
}

TEST_F(cfgValueFormatsTest, AnglesAreDegreesInTheFileAndRadiansInMemory) {
  float angles[3] = {9, 9, 9};
  // The first two numbers change places: the file's 90 lands in angles[1] and its 0 in angles[0],
  // while the third keeps its position.
  cfgReadAngles(With("90,0,180"), u"S", u"k", angles);
  EXPECT_NEAR(angles[0], 0.0f, 1e-6);
  EXPECT_NEAR(angles[1], std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(angles[2], std::numbers::pi, 1e-6);
  // The writer swaps them back, so the text has the file's order again.
  ASSERT_EQ(cfgWriteAngles(file.get(), u"S", u"k", angles), 1);
  EXPECT_EQ(Text(), "90.000000,0.000000,180.000000");
  cfgReadAngles(With("45"), u"S", u"k", angles);
  EXPECT_EQ(angles[0], 0.0f);
  cfgReadAngles(With("10,20"), u"S", u"k", angles);
  EXPECT_NEAR(angles[0], 20 * std::numbers::pi / 180, 1e-6);
  EXPECT_NEAR(angles[1], 10 * std::numbers::pi / 180, 1e-6);
  EXPECT_EQ(angles[2], 0.0f);
}

TEST_F(cfgValueFormatsTest, Dates) {
  struct DateCase {
    const char* text;
    int year, month, day;
  };
  // Excess carries over: month 13 becomes January of the next year and April 31 becomes May 1.
  // Year 0 has no leap day here, so 2/29 turns into March 1. A missing key gives December 1 of
  // year -1.
  const DateCase monthDays[] = {{"12/25", 0, 12, 25}, {"13/1", 1, 1, 1}, {"4/31", 0, 5, 1},
                                {"3", 0, 3, 1},       {nullptr, -1, 12, 1}, {"2/29", 0, 3, 1}};
  for (const auto& c : monthDays) {
    const utlDateClass date = cfgReadMonthDay(With(c.text), u"S", u"k");
    EXPECT_EQ(date, utlDateClass(c.year, c.month, c.day)) << (c.text ? c.text : "missing") << ": " << date.year << "-"
                                                            << date.month << "-" << date.day;
  }
  // The last field is the year when there are one or two, and absent months and days become 1. A
  // fourth field is ignored.
  const DateCase dates[] = {{"07/04/1776", 1776, 7, 4}, {"2/2000", 2000, 2, 1}, {"1999", 1999, 1, 1},
                            {"", 0, 1, 1},              {nullptr, 0, 1, 1},     {"12/31/1999/5", 1999, 12, 31}};
  for (const auto& c : dates) {
    const utlDateClass date = cfgReadDate(With(c.text), u"S", u"k");
    EXPECT_EQ(date, utlDateClass(c.year, c.month, c.day)) << (c.text ? c.text : "missing");
  }
  // An absent day counts as 31 and carries past a short month: February 2000 has 29 days, giving
  // March 2, and February 2001 has 28, giving March 3. Without any text the end is the last day of
  // 9999.
  const DateCase endDates[] = {{"2/2000", 2000, 3, 2}, {"2/2001", 2001, 3, 3}, {"1999", 1999, 12, 31},
                               {nullptr, 9999, 12, 31}, {"", 9999, 12, 31},   {"07/04/1776", 1776, 7, 4}};
  for (const auto& c : endDates) {
    const utlDateClass date = cfgReadEndDate(With(c.text), u"S", u"k");
    EXPECT_EQ(date, utlDateClass(c.year, c.month, c.day)) << (c.text ? c.text : "missing");
  }
}

TEST_F(cfgValueFormatsTest, Times) {
  const struct {
    const char* text;
    // Carries run from seconds up to days. In "25:61:-1" the second -1 becomes 59 and takes a
    // minute, the remaining 60 minutes become an hour, and 26 hours become 2 with a day carried.
    // "730" has no colon and gives midnight, not 730 hours.
    int hours, minutes, seconds, dayCarry;
  } cases[] = {{"25:61:-1", 2, 0, 59, 1}, {"7:30", 7, 30, 0, 0}, {"730", 0, 0, 0, 0},
               {nullptr, 0, 0, 0, 0},     {"-1:00", 23, 0, 0, -1}, {"12:00:00:99", 12, 0, 0, 0}};
  for (const auto& c : cases) {
    const utlTimeClass time = cfgReadTime(With(c.text), u"S", u"k");
    EXPECT_EQ(time.hours, c.hours) << (c.text ? c.text : "missing");
    EXPECT_EQ(time.minutes, c.minutes) << (c.text ? c.text : "missing");
    EXPECT_EQ(time.seconds, c.seconds) << (c.text ? c.text : "missing");
    EXPECT_EQ(time.dayCarry, c.dayCarry) << (c.text ? c.text : "missing");
  }
}

TEST_F(cfgValueFormatsTest, WritersStoreTextsThatTheReadersReadBack) {
  const int32_t point[2] = {3, -4};
  ASSERT_EQ(cfgWritePoint(file.get(), u"S", u"k", point), 1);
  EXPECT_EQ(Text(), "3,-4");
  const int32_t rectangle[4] = {1, 2, -3, 4};
  ASSERT_EQ(cfgWriteRectangle(file.get(), u"S", u"k", rectangle), 1);
  EXPECT_EQ(Text(), "1,2,-3,4");
  // The top byte 12 is not written, so the colour reads back with zero there.
  ASSERT_EQ(cfgWriteColour(file.get(), u"S", u"k", 0x12FF8001u), 1);
  EXPECT_EQ(Text(), "255,128,1");
  EXPECT_EQ(cfgReadColour(file.get(), u"S", u"k"), 0x00FF8001u);
  const float pair[2] = {1.5f, -2.0f};
  ASSERT_EQ(cfgWriteVector2(file.get(), u"S", u"k", pair), 1);
  EXPECT_EQ(Text(), "1.500000,-2.000000");
  // Reals are written with six decimals and without an exponent, even for 1e6.
  const double widePair[2] = {0.1, 1e6};
  ASSERT_EQ(cfgWriteVector2(file.get(), u"S", u"k", widePair), 1);
  EXPECT_EQ(Text(), "0.100000,1000000.000000");
  const float vector[3] = {1, 2, 3};
  ASSERT_EQ(cfgWriteVector3(file.get(), u"S", u"k", vector), 1);
  EXPECT_EQ(Text(), "1.000000,2.000000,3.000000");
  const double wideVector[3] = {-0.5, 0, 123.456789};
  ASSERT_EQ(cfgWriteVector3(file.get(), u"S", u"k", wideVector), 1);
  EXPECT_EQ(Text(), "-0.500000,0.000000,123.456789");
  ASSERT_EQ(cfgWriteDate(file.get(), u"S", u"k", utlDateClass(1776, 7, 4)), 1);
  EXPECT_EQ(Text(), "07/04/1776");
  EXPECT_EQ(cfgReadDate(file.get(), u"S", u"k"), utlDateClass(1776, 7, 4));
  ASSERT_EQ(cfgWriteTime(file.get(), u"S", u"k", utlTimeClass(7, 5, 9)), 1);
  EXPECT_EQ(Text(), "07:05:09");
  EXPECT_TRUE(cfgReadTime(file.get(), u"S", u"k") == utlTimeClass(7, 5, 9));
}

TEST_F(cfgValueFormatsTest, InfiniteComponentsAreWrittenInAFormThatReadsBack) {
  const float inf = INFINITY;
  const float vector[3] = {inf, 2, -inf};
  ASSERT_EQ(cfgWriteVector3(file.get(), u"S", u"k", vector), 1);
  // 1e999 is beyond the range of a double, so parsing it overflows to infinity again.
  EXPECT_EQ(Text(), "1e999,2.000000,-1e999");
  float read[3] = {};
  cfgReadVector3(file.get(), u"S", u"k", read);
  EXPECT_EQ(read[0], inf);
  EXPECT_EQ(read[1], 2.0f);
  EXPECT_EQ(read[2], -inf);

  // Infinity survives the conversion to degrees, and the swap puts angles[1] first in the text.
  const float angles[3] = {0, -inf, 0};
  ASSERT_EQ(cfgWriteAngles(file.get(), u"S", u"k", angles), 1);
  EXPECT_EQ(Text(), "-1e999,0.000000,0.000000");

  // Components of 300 digits fill the text: it is cut short, never overrun.
  const double huge[3] = {1e300, 1e300, 1e300};
  // 1e300 has 301 digits before the point, so the first component alone overfills the text, yet
  // the write still reports success.
  ASSERT_EQ(cfgWriteVector3(file.get(), u"S", u"k", huge), 1);
  EXPECT_EQ(Text().size(), 259u);
}

TEST_F(cfgValueFormatsTest, ReadersMakeTheKeyTextAndWritersFailOnAFullPool) {
  With("1,2,3");
  // Reading the key as a real changes the kind it is held as; the vector reader then asks for its
  // text, which leaves the kind at cfgValueText.
  file->GetReal(u"S", u"k", 0.0f);
  float vector[3];
  cfgReadVector3(file.get(), u"S", u"k", vector);
  EXPECT_EQ(file->FindKey(u"S", u"k")->kind, cfgValueText);

  // The pool is too small for the 13 characters of "123456,654321", so the writer returns 0.
  cfgConfigFileClass tight(nullptr, 0, 1, 8);
  const int32_t point[2] = {123456, 654321};
  EXPECT_EQ(cfgWritePoint(&tight, u"S", u"k", point), 0);
  EXPECT_EQ(cfgWritePoint(nullptr, u"S", u"k", point), 0);
  int32_t read[2] = {9, 9};
  // Without a configuration the reader acts as for a missing key and still overwrites the output
  // with zeros.
  cfgReadPoint(nullptr, u"S", u"k", read);
  EXPECT_EQ(read[0], 0);
}

}  // namespace
