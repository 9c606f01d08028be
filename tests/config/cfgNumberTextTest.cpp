// Numbers read from texts, as the loader and the getters read them.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <limits>

#include "cfgNumberText.h"

namespace {

// Checks the text converters for integers, reals and unsigned numbers against tables of edge
// cases, and the real converter also against std::from_chars on generated texts. The converters
// share a lenient style: they skip leading blanks, read as far as the text makes sense, and give 0
// for null or when no number is found.
TEST(cfgNumberTextTest, Integers) {
  const struct {
    const char16_t* text;
    int value;
  } cases[] = {{u"42", 42},         {u"-17", -17},        {u"+5", 5},          {u"  12", 12},
               {u"12.5", 12},       {u"0x10", 0},         {u"abc", 0},         {u"", 0},
               {nullptr, 0},        {u"-", 0},            {u"2147483647", 2147483647},
               {u"2147483648", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"-99999999999999999999", INT32_MIN},
               {u"7e3", 7},         {u"\t-3 apples", -3}, {u"--3", 0}};
  for (const auto& c : cases) EXPECT_EQ(cfgTextToInteger(c.text), c.value);
}

TEST(cfgNumberTextTest, Reals) {
  // An exponent counts only if digits follow it, so "1e+" is 1 with one character used. Skipped
  // blanks are included in the count, but a text without a number uses none.
  const struct {
    const char16_t* text;
    double value;
    int used;  // characters that belong to the number
  } cases[] = {
      {u"1.75", 1.75, 4},   {u"1e3", 1000, 3},     {u"abc", 0, 0},       {u"-2.5e-2x", -0.025, 7},
      {u".5", 0.5, 2},      {u"5.", 5, 2},         {u".", 0, 0},         {u"+.25", 0.25, 4},
      {u"0x10", 0, 1},      {u"inf", 0, 0},        {u"nan", 0, 0},       {u"1e", 1, 1},
      {u"1e+", 1, 1},       {u"  3", 3, 3},        {u"12,5", 12, 2},     {u"-0", -0.0, 2},
      {u"0000000000000000000000000000000000000000001.5", 1.5, 45},
      {u"1e-400", 0, 6},    {u"123456789012345678901234567890", 1.2345678901234568e29, 30},
  };
  for (const auto& c : cases) {
    const char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(cfgTextToReal(c.text, &end), c.value);
    EXPECT_EQ(end - c.text, c.used);
  }
  EXPECT_TRUE(std::isinf(cfgTextToReal(u"1e400")));
  // This exponent does not fit in 32 bits either; it must still give infinity with the sign of the
  // text, not wrap to a small power.
  EXPECT_TRUE(std::isinf(cfgTextToReal(u"-1e99999999999")));
  EXPECT_LT(cfgTextToReal(u"-1e99999999999"), 0);
  EXPECT_EQ(cfgTextToReal(nullptr), 0.0);
  // A number of many digits is read by its leading ones.
  std::u16string many = u"1.";
  many.append(2000, u'5');
  EXPECT_NEAR(cfgTextToReal(many.c_str()), 1.5555555555555556, 1e-15);
  std::u16string tiny = u"0.";
  tiny.append(500, u'0');
  tiny += u"1e505";
  // The 1 stands at 10 to the power -501, and 505 more gives 10000. Either power alone is outside
  // the range of a double, so the two must be combined before scaling.
  EXPECT_NEAR(cfgTextToReal(tiny.c_str()), 10000.0, 1e-9);
}

TEST(cfgNumberTextTest, RealsRoundAsTheStandardConversionDoes) {
  // The fixed seed makes a failure repeatable. Up to 19 digits are drawn, which still fit an
  // unsigned 64-bit integer, with exponents from -30 to 30. The comparison is exact, so an error
  // in the last bit fails.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string text;
    for (int d = 0; d < digits; ++d) text.push_back(static_cast<char>('0' + random() % 10));
    if (random() % 2) text.insert(random() % text.size(), ".");
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const std::u16string wide(text.begin(), text.end());
    EXPECT_EQ(cfgTextToReal(wide.c_str()), expected) << text;
  }
}

TEST(cfgNumberTextTest, RealsAsFloats) {
  EXPECT_EQ(cfgRealToFloat(1.5), 1.5f);
  EXPECT_TRUE(std::isinf(cfgRealToFloat(1e300)));
  EXPECT_LT(cfgRealToFloat(-1e300), 0.0f);
  // This lies just below the largest float and must round to it, not to infinity.
  EXPECT_EQ(cfgRealToFloat(3.4028234e38), std::numeric_limits<float>::max());
  EXPECT_EQ(cfgRealToFloat(1e-300), 0.0f);
}

TEST(cfgNumberTextTest, UnsignedInCNotation) {
  // A leading 0x selects hexadecimal and a leading 0 octal, so "08" stops at the 8 and gives 0. A
  // minus sign wraps modulo 2 to the 32nd: "-0x10" is 4294967296 - 16. Values too large stay at
  // the maximum.
  const struct {
    const char16_t* text;
    uint32_t value;
  } cases[] = {{u"0x1F", 31},          {u"0X1f", 31},          {u"017", 15},       {u"42", 42},
               {u"0x0000FF00", 65280}, {u"010", 8},            {u"-1", 4294967295u}, {u"08", 0},
               {u"0x", 0},             {u"0xG", 0},            {u"", 0},           {u"4294967295", 4294967295u},
               {u"4294967296", 4294967295u}, {u"-0x10", 4294967280u}, {u" +9", 9}, {u"x", 0}};
  for (const auto& c : cases) EXPECT_EQ(cfgTextToUnsigned(c.text), c.value);
}

}  // namespace
