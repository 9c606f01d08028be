/*
 * Checks the platform layer in three areas: conversion between UTF-16, UTF-8 and ANSI text,
 * translation between module paths and system paths, and directory listings. The conversions run
 * on literals, while the fixtures for paths and listings build real files and directories and look
 * them up under names that differ in case. Tests whose expectations hold only for systems with
 * case-sensitive names or without drives skip themselves on Windows. Results that do not fit are
 * checked together with the returned status, because the functions differ in what they leave in
 * the buffer.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "utlPlatform.h"
#include "utlTestSupport.h"

namespace {

// Converts into a buffer of exactly size bytes, and at least one so that data() has something to
// point to. The filler is not zero, so a missing terminator shows up as extra characters in the
// returned text.
std::string ToUtf8(const std::u16string& text, int size, int* fit) {
  std::string out(size > 0 ? size : 1, '\x7F');
  *fit = utlUtf16ToUtf8(text.c_str(), out.data(), size);
  return std::string(out.c_str());
}

// The opposite direction, with size counted in 16-bit units.
std::u16string ToUtf16(const std::string& bytes, int size, int* fit) {
  std::u16string out(size > 0 ? size : 1, u'\x7F');
  *fit = utlUtf8ToUtf16(bytes.c_str(), out.data(), size);
  return std::u16string(out.c_str());
}

TEST(utlPlatformEncoding, Utf16ToUtf8) {
  struct Case {
    std::u16string text;
    int size;
    std::string expected;
    int fit;
  } cases[] = {
      {u"abc", 10, "abc", 1},
      {u"\u00E9\u20AC", 10, "\xC3\xA9\xE2\x82\xAC", 1},
      {u"\U0001F600", 10, "\xF0\x9F\x98\x80", 1},
      {u"a\xD800" u"b", 10, "a\xEF\xBF\xBD" "b", 1},  // unpaired high surrogate
      {u"\xDC00", 10, "\xEF\xBF\xBD", 1},             // unpaired low surrogate
      {u"abc", 3, "ab", 0},
      {u"a\u00E9", 3, "a", 0},             // never half a character
      {u"a\U0001F600", 5, "a", 0},
      {u"", 1, "", 1},
  };
  for (const Case& c : cases) {
    int fit = -1;
    EXPECT_EQ(ToUtf8(c.text, c.size, &fit), c.expected) << terNarrow(c.text);
    EXPECT_EQ(fit, c.fit) << terNarrow(c.text);
  }
  // Starts with text so that the emptying shows. Null counts as an empty string and fits, but
  // without room for a terminator the call reports 0.
  char out[4] = "xyz";
  EXPECT_EQ(utlUtf16ToUtf8(nullptr, out, 4), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(utlUtf16ToUtf8(u"a", out, 0), 0);
  EXPECT_EQ(utlUtf16ToUtf8(u"a", nullptr, 4), 0);
}

TEST(utlPlatformEncoding, Utf8ToUtf16ReplacesInvalidSequences) {
  // A valid beginning that breaks off gives one replacement, as E2 82 before x does. Bytes that
  // cannot begin or continue a valid sequence give one each, so ED A0 80 gives three.
  struct Case {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\x80", u"\uFFFD"},                              // stray continuation byte
      {"\xC3", u"\uFFFD"},                              // sequence cut by the end
      {"\xE2\x82x", u"\uFFFDx"},                        // one replacement for the cut sequence
      {"\xC0\x80", u"\uFFFD\uFFFD"},                    // overlong form
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},          // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF" "a", u"\uFFFDa"},
  };
  for (const Case& c : cases) {
    int fit = -1;
    EXPECT_EQ(ToUtf16(c.bytes, 16, &fit), c.expected) << c.bytes;
    EXPECT_EQ(fit, 1);
  }
}

TEST(utlPlatformEncoding, Utf8ToUtf16CutsAtCharacters) {
  int fit = -1;
  EXPECT_EQ(ToUtf16("abc", 3, &fit), u"ab");
  EXPECT_EQ(fit, 0);
  // The emoji takes two units, so the text needs 1 + 2 + 1 = 4. With 3 one unit would still be
  // free, but half a pair is not written.
  EXPECT_EQ(ToUtf16("a\xF0\x9F\x98\x80", 3, &fit), u"a");  // the pair does not fit: none of it
  EXPECT_EQ(fit, 0);
  EXPECT_EQ(ToUtf16("a\xF0\x9F\x98\x80", 4, &fit), u"a\U0001F600");
  EXPECT_EQ(fit, 1);
}

TEST(utlPlatformEncoding, AnsiIsWindows1252) {
  // A count of -1 reads up to the terminator, here eight bytes, and the result does not count the
  // terminator. 81 has no character in the code page and passes through as U+0081.
  const char bytes[] = "\x80\x81\x8A\x9F\xA0\xE9\xFF" "a";
  char16_t out[16];
  EXPECT_EQ(utlAnsiToUtf16(bytes, -1, out, 16), 8);
  EXPECT_EQ(std::u16string(out), u"\u20AC\u0081\u0160\u0178\u00A0\u00E9\u00FF" u"a");

  // With an explicit count a zero byte is converted like the others, and the terminator follows
  // after all three characters.
  const char withZero[] = {'a', 0, 'b'};
  EXPECT_EQ(utlAnsiToUtf16(withZero, 3, out, 16), 3);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], u'b');
  EXPECT_EQ(out[3], 0);

  // The result is the number of characters written, 3, and not the 6 asked for. One place goes to
  // the terminator.
  EXPECT_EQ(utlAnsiToUtf16("abcdef", 6, out, 4), 3);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(utlAnsiToUtf16("abc", 3, out, 0), 0);
}

TEST(utlPlatformEncoding, AnsiWidenedInPlaceMatchesTheCopyingConversion) {
  // Every length around the runs the conversion works in, plain text and text with the bytes
  // that need the code page's table, at every position.
  std::mt19937 random(3);
  for (int length = 0; length <= 70; ++length)
    for (int variant = 0; variant < 4; ++variant) {
      std::string bytes(length, ' ');
      // Variant 0 stays within a to z. The others draw from 1 to 255, so about half of their bytes
      // lie above ASCII. The fixed seed makes a failure repeatable.
      for (char& b : bytes) b = static_cast<char>(variant == 0 ? 'a' + random() % 26 : 1 + random() % 255);
      std::vector<char16_t> expected(length + 1);
      utlAnsiToUtf16(bytes.data(), length, expected.data(), length + 1);
      std::vector<char16_t> text(length + 1, u'?');
      // The bytes lie packed at the front of the array, where each takes half the room of its
      // widened character. Plain widening from the front would overwrite bytes not yet read.
      if (length) std::memcpy(text.data(), bytes.data(), length);
      utlAnsiToUtf16InPlace(text.data(), length);
      EXPECT_EQ(std::u16string(text.data(), length), std::u16string(expected.data(), length))
          << "length " << length << ", variant " << variant;
    }
}

TEST(utlPlatformPaths, ModulePathUsesBackslashesAndADriveForAbsolutePaths) {
  char16_t out[32];
  EXPECT_EQ(utlModulePath("rel/x", out, 32), 1);
  EXPECT_EQ(std::u16string(out), u"rel\\x");
#if defined(_WIN32)
  GTEST_SKIP() << "Windows paths carry their own drive (tests/windows has the Windows side)";
#endif
  EXPECT_EQ(utlModulePath("/home/\xC3\xA9t\xC3\xA9/x", out, 32), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\home\\\u00E9t\u00E9\\x");
  // "C:\abcdef" needs ten places with its terminator. Six keep "C:\ab" and report 0, but two
  // cannot hold the drive prefix and give an empty string instead of a lone "C".
  EXPECT_EQ(utlModulePath("/abcdef", out, 6), 0);
  EXPECT_EQ(std::u16string(out), u"C:\\ab");
  EXPECT_EQ(utlModulePath("/abcdef", out, 2), 0);
  EXPECT_EQ(std::u16string(out), u"");
  // Back to the system, the drive maps to the root.
  char system[64];
  ASSERT_EQ(utlModulePath("/tmp/x", out, 32), 1);
  ASSERT_EQ(utlSystemPath(out, system, 64), 1);
  EXPECT_EQ(std::string(system), "/tmp/x");
}

TEST(utlPlatformPaths, WildcardsIgnoreCase) {
  // These are the DOS rules, not plain globbing. "*.*" also matches a name without a point, "*."
  // matches only such names, and "a.*" matches "a" but not "ab". An empty pattern matches nothing.
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    int expected;
  } cases[] = {
      {u"*.CAT", u"a.cat", 1},     {u"*.cat", u"B.CAT", 1},      {u"*.CAT", u"a.CATS", 0},
      {u"?.cat", u"ab.cat", 0},    {u"??.cat", u"ab.cat", 1},    {u"*", u"x", 1},
      {u"*.*", u"x", 1},           {u"*.*", u"x.y.z", 1},        {u"a.*", u"a", 1},
      {u"a.*", u"ab", 0},          {u"*.", u"abc", 1},           {u"*.", u"a.b", 0},
      {u"a*b", u"aXXb", 1},        {u"a*b", u"aXXbc", 0},        {u"a*b*c", u"abbbc", 1},
      {u"t?rr*.INI", u"TERRAIN.ini", 1}, {u"\u00E9*", u"\u00C9t\u00E9", 1}, {u"", u"x", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utlMatchWildcard(c.pattern, c.name), c.expected)
        << terNarrow(c.pattern) << " " << terNarrow(c.name);
}

TEST(utlPlatformPaths, FileNamesCompareWithoutRegardToCase) {
  EXPECT_EQ(utlEqualFileNames(u"Terrain.INI", u"tERRAIN.ini"), 1);
  EXPECT_EQ(utlEqualFileNames(u"\u00C9t\u00E9", u"\u00E9T\u00C9"), 1);  // beyond A-Z too
  EXPECT_EQ(utlEqualFileNames(u"a", u"ab"), 0);
  EXPECT_EQ(utlEqualFileNames(u"ab", u"a"), 0);
  // Null compares as an empty name.
  EXPECT_EQ(utlEqualFileNames(u"", nullptr), 1);
  EXPECT_EQ(utlEqualFileNames(u"a", nullptr), 0);
}

class utlSystemPathTest : public utlDirectoryTest {
 protected:
  // Returns the system path and leaves the status in last, so a test has to call this before it
  // looks at last.
  std::string System(const std::u16string& path, int size = 4096) {
    std::string out(size, '\0');
    last = utlSystemPath(path.c_str(), out.data(), size);
    return std::string(out.c_str());
  }
  int last = -1;
};

TEST_F(utlSystemPathTest, MatchesComponentsWithoutRegardToCase) {
#if defined(_WIN32)
  GTEST_SKIP() << "the system itself matches names without regard to case (tests/windows has the Windows side)";
#endif
  MakeDirectory("Data/Maps");
  MakeFile("Data/Maps/Terrain.INI");
  MakeDirectory("\xC3\x89t\xC3\xA9");  // "Été"
  // Each existing component takes its spelling from the disk, and the first missing one ends the
  // lookup. "DATA\NewDir\maps\x.ini" corrects only Data, although a Maps exists elsewhere.
  struct Case {
    std::u16string path;
    std::string expected;
  } cases[] = {
      {u"Data\\Maps\\Terrain.INI", "Data/Maps/Terrain.INI"},
      {u".\\data\\MAPS\\terrain.ini", "./Data/Maps/Terrain.INI"},
      {u"data/maps\\\\TERRAIN.ini", "Data/Maps/Terrain.INI"},  // mixed and doubled separators
      {u"data\\new.txt", "Data/new.txt"},                      // missing file keeps its name
      {u"DATA\\NewDir\\maps\\x.ini", "Data/NewDir/maps/x.ini"},  // nothing below a missing directory
      {u"data\\maps\\..\\MAPS\\terrain.ini", "Data/Maps/../Maps/Terrain.INI"},
      {u"\u00E9T\u00C9", "\xC3\x89t\xC3\xA9"},
      {u"data\\", "Data/"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(System(c.path), c.expected) << terNarrow(c.path);
    EXPECT_EQ(last, 1);
  }
}

TEST_F(utlSystemPathTest, PrefersTheExactNameThenByteOrder) {
#if defined(_WIN32)
  GTEST_SKIP() << "names that differ only in case cannot stand side by side on Windows";
#endif
  MakeFile("abc");
  MakeFile("ABC");
  MakeFile("Abc");
  EXPECT_EQ(System(u"abc"), "abc");
  EXPECT_EQ(System(u"Abc"), "Abc");
  // No entry is spelled "aBC", so the first match in byte order wins whatever order the system
  // lists them in.
  EXPECT_EQ(System(u"aBC"), "ABC");  // "ABC" < "Abc" < "abc" in byte order
}

TEST_F(utlSystemPathTest, DrivePrefixAndRootAreAbsolute) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows paths carry their own drive (tests/windows has the Windows side)";
#endif
  MakeDirectory("Sub");
  char16_t modulePath[4096];
  ASSERT_EQ(utlModulePath(root.string().c_str(), modulePath, 4096), 1);
  // The root comes back as "C:\..." from the module form. Only "sub" differs in case from the
  // disk, so the lookup has to reach the last component to correct it.
  const std::u16string rooted = std::u16string(modulePath) + u"\\sub";
  EXPECT_EQ(System(rooted), root.string() + "/Sub");
  // Dropping the two characters of "C:" leaves a leading backslash, which still means the root.
  EXPECT_EQ(System(rooted.substr(2)), root.string() + "/Sub");  // without the drive
  EXPECT_EQ(System(u"c:\\"), "/");
}

TEST_F(utlSystemPathTest, TooLongGivesNothing) {
  // "abcdef/ghi" needs eleven bytes. The result is empty and not cut, since a shortened path could
  // name another entry.
  EXPECT_EQ(System(u"abcdef\\ghi", 8), "");
  EXPECT_EQ(last, 0);
  EXPECT_EQ(System(u"abc", 4), "abc");
  EXPECT_EQ(last, 1);
  EXPECT_EQ(utlSystemPath(u"abc", nullptr, 4), 0);
}

class utlListDirectoryTest : public utlDirectoryTest {
 protected:
  struct Listed {
    std::string name;
    int isDirectory;
    bool operator==(const Listed&) const = default;
  };
  std::vector<Listed> listed;
  // The visitor stops the listing once this many entries are recorded. The size of the list never
  // equals -1, so by default it runs to the end.
  int stopAfter = -1;

  int List(const char16_t* pattern) {
    listed.clear();
    return utlListDirectory(pattern, &Visit, this);
  }
  // Static because the listing takes a plain function pointer. The fixture arrives through
  // context, and a result of 0 ends the listing.
  static int Visit(const utlDirectoryEntry* entry, void* context) {
    auto* self = static_cast<utlListDirectoryTest*>(context);
    self->listed.push_back({terNarrow(entry->name), entry->isDirectory});
    return static_cast<int>(self->listed.size()) != self->stopAfter;
  }
};

TEST_F(utlListDirectoryTest, MatchesWithoutRegardToCaseInNameOrder) {
  MakeFile("b.cat");
  MakeFile("a.CAT");
  MakeDirectory("c.CAT");
  MakeFile("d.txt");
  // Directories match like files, so c.CAT counts too, with isDirectory set to 1.
  EXPECT_EQ(List(u"*.CAT"), 3);
  EXPECT_EQ(listed, (std::vector<Listed>{{"a.CAT", 0}, {"b.cat", 0}, {"c.CAT", 1}}));
  EXPECT_EQ(List(u"*.*"), 4);
  EXPECT_EQ(List(u"*.ini"), 0);
  EXPECT_TRUE(listed.empty());
  stopAfter = 1;
  // Four entries match, but the result counts only those passed to the visitor before it stopped.
  EXPECT_EQ(List(u"*"), 1);
}

TEST_F(utlListDirectoryTest, PatternMayNameADirectory) {
  MakeDirectory("Sub");
  MakeFile("Sub/x.TXT");
  MakeFile("Sub/y.bin");
  EXPECT_EQ(List(u"sub\\*.txt"), 1);
  EXPECT_EQ(listed, (std::vector<Listed>{{"x.TXT", 0}}));
  // A missing directory gives -1, which sets it apart from an existing one without matches, which
  // gives 0.
  EXPECT_EQ(List(u"missing\\*.txt"), -1);
}

TEST_F(utlListDirectoryTest, SkipsLinksToNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine reports them made but makes none";
#endif
  MakeFile("real.txt");
  std::filesystem::create_symlink("nowhere.txt", root / "broken.txt");
  EXPECT_EQ(List(u"*.txt"), 1);
  EXPECT_EQ(listed, (std::vector<Listed>{{"real.txt", 0}}));
}

TEST_F(utlListDirectoryTest, ManyEntriesGrowTheListing) {
  // Starting at 1000 gives all numbers four digits, so name order is also number order and the
  // first and last entries are known.
  for (int i = 0; i < 300; ++i) MakeFile("file" + std::to_string(1000 + i) + ".dat");
  EXPECT_EQ(List(u"FILE*.DAT"), 300);
  ASSERT_EQ(listed.size(), 300u);
  EXPECT_EQ(listed.front().name, "file1000.dat");
  EXPECT_EQ(listed.back().name, "file1299.dat");
}

TEST_F(utlListDirectoryTest, FailsCleanlyWithoutMemory) {
  MakeFile("a.txt");
  // The failed allocation has to come to light before the first visit: the result is -1 and the
  // visitor has recorded nothing.
  memory.FailAllocation(1);
  EXPECT_EQ(List(u"*.txt"), -1);
  EXPECT_TRUE(listed.empty());
}

}  // namespace
