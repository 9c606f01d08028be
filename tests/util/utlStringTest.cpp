/*
 * Checks the string helpers on null, empty, exactly fitting and overlong input. Most tests run
 * tables of cases; those for copying and appending work on a guarded buffer that shows writes past
 * the given size. Helpers that change text in place get a fresh copy for each case, and their
 * returned pointer is compared with the buffer they were given. Only the test for duplicating
 * needs a memory manager, which it binds and unbinds itself.
 */
#include <string>

#include "utlString.h"
#include "utlTestSupport.h"

namespace {

// A buffer with a guard zone behind it: a write past size characters shows in the guard.
struct GuardedBuffer {
  static constexpr char16_t guard = u'#';
  char16_t text[64];
  // Fills the whole array with the guard before placing the text and its terminator, so everything
  // behind them is known. The start text may have at most 63 characters.
  explicit GuardedBuffer(const std::u16string& start = u"") {
    for (char16_t& c : text) c = guard;
    for (size_t i = 0; i < start.size(); ++i) text[i] = start[i];
    text[start.size()] = 0;
  }
  // The index has to lie behind all characters the test may have written, its own start text and
  // terminator included.
  bool UntouchedFrom(int index) const {
    for (int i = index; i < 64; ++i)
      if (text[i] != guard) return false;
    return true;
  }
};

TEST(utlString, Emptiness) {
  char16_t text[] = u"abc";
  EXPECT_EQ(utlLength(nullptr), 0);
  EXPECT_EQ(utlLength(text), 3);
  EXPECT_EQ(utlIsEmpty(nullptr), 1);
  EXPECT_EQ(utlIsEmpty(u""), 1);
  EXPECT_EQ(utlIsEmpty(u" "), 0);
  utlClear(text);
  EXPECT_EQ(utlIsEmpty(text), 1);
  // Must simply return, as there is nothing to clear.
  utlClear(nullptr);
}

TEST(utlString, Equal) {
  // Null equals the empty string. "@" and the backquote are 0x40 and 0x60, the same distance apart
  // as "A" and "a", so folding by that bit alone would wrongly make them equal.
  struct Case {
    const char16_t* s;
    const char16_t* t;
    int caseSensitive;
    int expected;
  } cases[] = {
      {u"", nullptr, 1, 1},        {nullptr, nullptr, 0, 1},      {u"a", u"", 0, 0},
      {nullptr, u"a", 1, 0},       {u"Map", u"MAP", 0, 1},        {u"Map", u"MAP", 1, 0},
      {u"Map", u"Map", 1, 1},      {u"Map", u"Maps", 0, 0},       {u"Maps", u"Map", 0, 0},
      {u"[a]", u"[A]", 0, 1},      {u"@", u"`", 0, 0},            // only A-Z fold
      {u"\u00E9", u"\u00C9", 0, 0},  // letters beyond A-Z compare exactly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utlEqual(c.s, c.t, c.caseSensitive), c.expected)
        << terNarrow(c.s ? c.s : u"(null)") << " / " << terNarrow(c.t ? c.t : u"(null)");
  }
}

TEST(utlString, EqualFirst) {
  // n is the number of characters compared. Zero or less gives 0 and not a match. Texts that end
  // together before n are equal, as "ab" and "ab" with 10, but "ab" and "abc" differ at the third
  // character.
  struct Case {
    const char16_t* s;
    const char16_t* t;
    int n;
    int caseSensitive;
    int expected;
  } cases[] = {
      {u"abc", u"abd", 0, 1, 0}, {u"abc", u"abd", -1, 0, 0}, {u"abc", u"abd", 2, 1, 1},
      {u"abc", u"abd", 3, 1, 0}, {u"ABc", u"abd", 2, 0, 1},  {u"ABc", u"abd", 2, 1, 0},
      {u"ab", u"abc", 3, 1, 0},  {u"ab", u"ab", 10, 1, 1},   {u"", nullptr, 3, 0, 1},
      {u"a", u"", 1, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utlEqualFirst(c.s, c.t, c.n, c.caseSensitive), c.expected) << c.n;
}

TEST(utlString, CopyCutsAndTerminates) {
  struct Case {
    const char16_t* source;
    int size;
    std::u16string expected;
  } cases[] = {
      {u"abcdef", 4, u"abc"}, {u"abc", 4, u"abc"}, {u"abc", 1, u""}, {u"", 8, u""}, {nullptr, 8, u""},
  };
  for (const Case& c : cases) {
    // Six letters and a terminator occupy indexes 0 to 6, so the guard begins at 7. The check
    // below starts there or at size, whichever is larger.
    GuardedBuffer buffer(u"zzzzzz");
    EXPECT_EQ(utlCopy(buffer.text, c.source, c.size), buffer.text);
    EXPECT_EQ(std::u16string(buffer.text), c.expected);
    EXPECT_TRUE(buffer.UntouchedFrom(c.size > 7 ? c.size : 7));
  }
  GuardedBuffer untouched(u"abc");
  // With size 0 there is no room even for a terminator, so the old text stays.
  EXPECT_EQ(utlCopy(untouched.text, u"xyz", 0), untouched.text);
  EXPECT_EQ(std::u16string(untouched.text), u"abc");
  EXPECT_EQ(utlCopy(nullptr, u"x", 4), nullptr);
}

TEST(utlString, AppendCutsAndTerminates) {
  struct Case {
    std::u16string start;
    const char16_t* appended;
    int size;
    std::u16string expected;
  } cases[] = {
      {u"abc", u"def", 5, u"abcd"}, {u"abc", u"def", 10, u"abcdef"}, {u"abc", u"def", 4, u"abc"},
      {u"", u"def", 3, u"de"},      {u"abc", u"", 10, u"abc"},       {u"abc", nullptr, 10, u"abc"},
  };
  for (const Case& c : cases) {
    GuardedBuffer buffer(c.start);
    utlAppend(buffer.text, c.appended, c.size);
    EXPECT_EQ(std::u16string(buffer.text), c.expected);
    // The guard is checked from size, or from behind the start text and its terminator if that is
    // further. For "abc" with size 5 it starts at 5, and with size 4 at 4.
    EXPECT_TRUE(buffer.UntouchedFrom(c.size > static_cast<int>(c.start.size()) + 1 ? c.size
                                                                                    : static_cast<int>(c.start.size()) + 1));
  }
  // A buffer that holds no terminator within size is terminated, not overrun.
  GuardedBuffer unterminated(u"abcdef");
  // None of the first four characters is a terminator, so the call sets one at index 3 and appends
  // nothing.
  utlAppend(unterminated.text, u"x", 4);
  EXPECT_EQ(std::u16string(unterminated.text), u"abc");
}

TEST(utlString, TerminateAndCutAndSkip) {
  char16_t text[] = u"key=value";
  // The 4 is a buffer size, so the terminator lands on index 3, over the equals sign.
  utlTerminate(text, 4);
  EXPECT_EQ(std::u16string(text), u"key");
  char16_t pair[] = u"key=value";
  // Puts a terminator in place of the equals sign and returns the address behind it. The value
  // still lies inside pair and is no copy.
  char16_t* value = utlCutAndSkip(pair + 3);
  EXPECT_EQ(std::u16string(pair), u"key");
  EXPECT_EQ(std::u16string(value), u"value");
  EXPECT_EQ(utlCutAndSkip(nullptr), nullptr);
}

TEST(utlString, DuplicateAndRelease) {
  memMemoryManagerClass memory;
  // Duplicates come from the bound memory manager and are counted under the name given here, so
  // the binding has to come first.
  utlBindServices(u"TST", &memory, nullptr, nullptr);
  char16_t* copy = utlDuplicate(u"Coast");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"Coast");
  char16_t* empty = utlDuplicate(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(utlDuplicate(nullptr), nullptr);
  // The empty copy takes a block of its own and has to be released too.
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 2u);
  utlRelease(&copy);
  utlRelease(&empty);
  EXPECT_EQ(copy, nullptr);
  // The first release has set the pointer to null, which is why a second one frees nothing and
  // DoubleFrees stays 0.
  utlRelease(&copy);  // already null: nothing
  utlRelease(nullptr);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
  EXPECT_EQ(memory.DoubleFrees(), 0u);

  memory.FailAllocation(1);
  EXPECT_EQ(utlDuplicate(u"x"), nullptr);
  // Unbinds before memory goes out of scope, so that no binding to a destroyed manager remains.
  utlUnbindServices();
}

TEST(utlString, CaseMapping) {
  // Only certain ranges are mapped. The multiplication and division signs, sharp s, thorn and the
  // dotted and dotless i stay as they are in both directions. Final sigma U+03C2 goes up to U+03A3
  // like the ordinary one.
  struct Case {
    std::u16string text;
    std::u16string upper;
    std::u16string lower;
  } cases[] = {
      {u"abc-1", u"ABC-1", u"abc-1"},
      {u"ABC", u"ABC", u"abc"},
      {u"\u00E0\u00F6\u00F8\u00FD", u"\u00C0\u00D6\u00D8\u00DD", u"\u00E0\u00F6\u00F8\u00FD"},
      {u"\u00F7\u00FF\u00D7\u00DF\u00B5", u"\u00F7\u00FF\u00D7\u00DF\u00B5", u"\u00F7\u00FF\u00D7\u00DF\u00B5"},
      {u"\u00FE\u00DE", u"\u00FE\u00DE", u"\u00FE\u00DE"},  // outside the fixed ranges
      {u"\u0101\u0148\u017E", u"\u0100\u0147\u017D", u"\u0101\u0148\u017E"},
      {u"\u0130\u0131\u0178", u"\u0130\u0131\u0178", u"\u0130\u0131\u0178"},
      {u"\u03B1\u03C2\u03C9", u"\u0391\u03A3\u03A9", u"\u03B1\u03C2\u03C9"},
      {u"\u0416\u0436\u0401\u0451", u"\u0416\u0416\u0401\u0401", u"\u0436\u0436\u0451\u0451"},
  };
  for (const Case& c : cases) {
    std::u16string upper = c.text;
    std::u16string lower = c.text;
    EXPECT_EQ(utlToUpper(upper.data()), upper.data());
    EXPECT_EQ(upper, c.upper) << terNarrow(c.text);
    EXPECT_EQ(utlToLower(lower.data()), lower.data());
    EXPECT_EQ(lower, c.lower) << terNarrow(c.text);
  }
  std::u16string latin = u"\u00C0\u00D6\u00D8\u00DD";
  EXPECT_EQ(std::u16string(utlToLower(latin.data())), u"\u00E0\u00F6\u00F8\u00FD");
  EXPECT_EQ(utlToUpper(nullptr), nullptr);
}

TEST(utlString, Trim) {
  // Trims space, tab, line ends, vertical tab and form feed, but not the no-break space U+00A0. A
  // text of blanks alone becomes empty.
  struct Case {
    std::u16string text;
    std::u16string left;
    std::u16string right;
    std::u16string both;
  } cases[] = {
      {u"  a b  ", u"a b  ", u"  a b", u"a b"},
      {u"   ", u"", u"", u""},
      {u"\t\r\n\v\fx\t\r\n\v\f", u"x\t\r\n\v\f", u"\t\r\n\v\fx", u"x"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string left = c.text, right = c.text, both = c.text;
    utlTrimLeft(left.data());
    utlTrimRight(right.data());
    EXPECT_EQ(utlTrim(both.data()), both.data());
    // Read through c_str() because the string object keeps its old length. The trimmed text ends
    // at an earlier terminator, and leftovers may follow it.
    EXPECT_EQ(std::u16string(left.c_str()), c.left);
    EXPECT_EQ(std::u16string(right.c_str()), c.right);
    EXPECT_EQ(std::u16string(both.c_str()), c.both);
  }
  EXPECT_EQ(utlTrim(nullptr), nullptr);
}

}  // namespace
