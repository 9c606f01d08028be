/*
 * Runs the path helpers on literal UTF-16 inputs and compares the text they write. Most tests walk
 * a table of cases through one call, so a new rule usually needs just one more row. Results go to
 * stack buffers whose size in characters is passed along, and small sizes pin where a result is
 * cut. Several calls pass one buffer as both source and target, which makes working in place part
 * of what the helpers must keep doing.
 */
#include <string>

#include "utlPath.h"
#include "utlTestSupport.h"

namespace {

// A std::u16string cannot be built from null, so a null result becomes visible text and fails the
// comparison instead of crashing the test.
std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

TEST(utlPath, FindExtension) {
  struct Case {
    const char16_t* path;
    // Index of the point within path. "terrain.tar.gz" gives 11, the last point and not the one at
    // 7. Four characters after the point still make an extension ("x.jpeg"), five do not
    // ("x.abcde"), and a point before the last separator belongs to a directory.
    int pointAt;  // -1: none
  } cases[] = {
      {u"x.jpeg", 1},       {u"x.abcde", -1},    {u"dir.old\\file", -1}, {u".ini", 0},
      {u"a\\b.c", 3},       {u"a\\x.abcd", 3},   {u"a\\.abcd", 2},       {u"terrain.tar.gz", 11},
      {u"noextension", -1}, {u"x.", 1},          {u"", -1},              {nullptr, -1},
  };
  for (const Case& c : cases) {
    const char16_t* point = utlFindExtension(c.path);
    // The subtraction makes sense only for a pointer into c.path itself, so this also pins that
    // the result is no copy. A null path gives null and so -1.
    EXPECT_EQ(point ? static_cast<int>(point - c.path) : -1, c.pointAt) << terNarrow(Text(c.path));
  }
}

TEST(utlPath, SeparatorAndFileNamePart) {
  // The indexes are C 0, colon 1, backslash 2, x 3, backslash 4, a 5, so the last separator is at
  // 4 and the file name starts at 5.
  const char16_t* path = u"C:\\x\\a.txt";
  EXPECT_EQ(utlLastSeparator(path), path + 4);
  EXPECT_EQ(utlLastSeparator(u"a.txt"), nullptr);
  EXPECT_EQ(utlFileNamePart(path), path + 5);
  // Held in a variable because the next check compares addresses, and two equal literals need not
  // share one.
  const char16_t* bare = u"a.txt";
  EXPECT_EQ(utlFileNamePart(bare), bare);
}

// Each operation that takes one path apart, on the same inputs.
TEST(utlPath, TakingPathsApart) {
  // A path without a separator has the directory ".\", but an empty path has an empty one. "maps\"
  // ends in a separator, so its file name and base name are empty while withoutExtension keeps the
  // whole path. "x.abcde" has no extension, so its base name is the full name.
  struct Case {
    const char16_t* path;
    const char16_t* directory;
    const char16_t* fileName;
    const char16_t* extension;
    const char16_t* withoutExtension;
    const char16_t* baseName;
  } cases[] = {
      {u"C:\\x\\a.TGA", u"C:\\x", u"a.TGA", u"TGA", u"C:\\x\\a", u"a"},
      {u"a.txt", u".\\", u"a.txt", u"txt", u"a", u"a"},
      {u"dir.old\\file", u"dir.old", u"file", u"", u"dir.old\\file", u"file"},
      {u"x.abcde", u".\\", u"x.abcde", u"", u"x.abcde", u"x.abcde"},
      {u"maps\\", u"maps", u"", u"", u"maps\\", u""},
      {u"\\a.b", u"", u"a.b", u"b", u"\\a", u"a"},
      {u"", u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // All five calls write here. Text copies each result before the next call overwrites it.
    char16_t buffer[64];
    const std::string name = terNarrow(c.path);
    EXPECT_EQ(Text(utlDirectoryOf(buffer, c.path, 64)), c.directory) << name;
    EXPECT_EQ(Text(utlFileNameOf(buffer, c.path, 64)), c.fileName) << name;
    EXPECT_EQ(Text(utlExtensionOf(buffer, c.path, 64)), c.extension) << name;
    EXPECT_EQ(Text(utlWithoutExtension(buffer, c.path, 64)), c.withoutExtension) << name;
    EXPECT_EQ(Text(utlBaseNameOf(buffer, c.path, 64)), c.baseName) << name;
  }
}

TEST(utlPath, InPlaceAndCutResults) {
  // The three calls form a chain, each taking what the one before left in the buffer: "C:\x\a.TGA"
  // becomes "C:\x\a", then "C:\x", then "x". Changing their order changes the expected texts.
  char16_t buffer[64] = u"C:\\x\\a.TGA";
  EXPECT_EQ(Text(utlWithoutExtension(buffer, buffer, 64)), u"C:\\x\\a");
  EXPECT_EQ(Text(utlDirectoryOf(buffer, buffer, 64)), u"C:\\x");
  EXPECT_EQ(Text(utlFileNameOf(buffer, buffer, 64)), u"x");
  // The size includes the terminator, so 4 leaves three characters: "C:\data" is cut to "C:\" and
  // "terrain" to "ter".
  char16_t small[4];
  EXPECT_EQ(Text(utlDirectoryOf(small, u"C:\\data\\x", 4)), u"C:\\");
  EXPECT_EQ(Text(utlBaseNameOf(small, u"terrain.ini", 4)), u"ter");
}

TEST(utlPath, Joining) {
  // The name comes before the directory, as in the call. One separator joins the two whether
  // neither has it or one of them brings it, and an empty side adds none.
  struct Case {
    const char16_t* name;
    const char16_t* directory;
    const char16_t* expected;
  } cases[] = {
      {u"x.ini", u"C:\\Data", u"C:\\Data\\x.ini"}, {u"x.ini", u"C:\\Data\\", u"C:\\Data\\x.ini"},
      {u"\\x.ini", u"C:\\Data", u"C:\\Data\\x.ini"}, {u"x.ini", u"", u"x.ini"},
      {u"", u"C:\\Data", u"C:\\Data"},              {nullptr, nullptr, u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    EXPECT_EQ(Text(utlJoinPath(buffer, c.name, c.directory, 64)), c.expected) << terNarrow(Text(c.name));
  }
  char16_t buffer[64];
  EXPECT_EQ(Text(utlJoinWithPoint(buffer, u"terrain", u"INI", 64)), u"terrain.INI");
  EXPECT_EQ(Text(utlJoinWithPoint(buffer, nullptr, u"INI", 64)), u".INI");
  // The target is also the directory argument, so its text has to survive until it has been used.
  char16_t directory[64] = u"C:\\Data";
  EXPECT_EQ(Text(utlJoinPath(directory, u"x", directory, 64)), u"C:\\Data\\x");
}

TEST(utlPath, AppendPathPart) {
  // The size is that of the whole buffer, not the room left. "ab" with size 5 holds four
  // characters, so the separator and one letter of "cd" fit and give "ab\c".
  struct Case {
    std::u16string start;
    const char16_t* part;
    int size;
    std::u16string expected;
  } cases[] = {
      {u"C:\\Data", u"maps", 64, u"C:\\Data\\maps"}, {u"C:\\Data\\", u"maps", 64, u"C:\\Data\\maps"},
      {u"", u"maps", 64, u"maps"},                     {u"abc", u"d", 4, u"abc"},  // full: nothing
      {u"ab", u"cd", 5, u"ab\\c"},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    std::copy(c.start.begin(), c.start.end(), buffer);
    // std::copy brings no terminator, and the append needs one to find the end of the text.
    buffer[c.start.size()] = 0;
    utlAppendPathPart(buffer, c.part, c.size);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
}

TEST(utlPath, AppendExtension) {
  // The point is added only if the extension lacks it, and an empty extension adds no point. With
  // size 5, "ab" has room for two more characters and becomes "ab.C".
  struct Case {
    std::u16string start;
    const char16_t* extension;
    int size;
    std::u16string expected;
  } cases[] = {
      {u"x", u"CAT", 64, u"x.CAT"}, {u"x", u".CAT", 64, u"x.CAT"}, {u"x", u"", 64, u"x"},
      {u"abc", u"CAT", 4, u"abc"},  {u"ab", u"CAT", 5, u"ab.C"},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    std::copy(c.start.begin(), c.start.end(), buffer);
    buffer[c.start.size()] = 0;
    utlAppendExtension(buffer, c.extension, c.size);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
}

TEST(utlPath, StripPrefixAndValidFileName) {
  char16_t buffer[64];
  // The prefix must match exactly, case included. If it does not, is longer than the text or is
  // null, the whole text is copied.
  EXPECT_EQ(Text(utlStripPrefix(buffer, u"C:\\Data\\x", u"C:\\Data\\", 64)), u"x");
  EXPECT_EQ(Text(utlStripPrefix(buffer, u"C:\\Data\\x", u"c:\\data\\", 64)), u"C:\\Data\\x");
  EXPECT_EQ(Text(utlStripPrefix(buffer, u"ab", u"abc", 64)), u"ab");
  EXPECT_EQ(Text(utlStripPrefix(buffer, u"ab", nullptr, 64)), u"ab");

  // A colon stays only at index 1 after a letter. "C:\x:y" therefore keeps its first colon and
  // loses the second, and "1:x" loses its only one.
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"C:a/b?c", u"C:a_b_c"},
      {u"ab:c", u"ab_c"},
      {u"\\/:*?\"<>|", u"_________"},
      {u"1:x", u"1_x"},  // no drive without a letter
      {u"C:\\x:y", u"C:_x_y"},
      {u"good name.txt", u"good name.txt"},
  };
  for (const Case& c : cases) {
    // The function changes characters in place, so it gets a copy of the row. Comparing whole
    // strings then also shows that the length stays the same.
    std::u16string text = c.text;
    EXPECT_EQ(utlMakeValidFileName(text.data()), text.data());
    EXPECT_EQ(text, c.expected);
  }
  EXPECT_EQ(utlMakeValidFileName(nullptr), nullptr);
}

TEST(utlPath, MakePath) {
  // Each ".." takes one component off the base, the drive included: from "C:\A\B" three of them
  // remove B, A and C:, leaving "x.ini". A "." is dropped. A name with its own drive ignores the
  // base, and an empty name gives an empty result.
  struct Case {
    const char16_t* base;
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\Data", u"terrain.ini", u"C:\\Data\\terrain.ini"},
      {nullptr, u"terrain.ini", u".\\terrain.ini"},
      {u"", u"terrain.ini", u".\\terrain.ini"},
      {u"C:\\A\\B", u"..\\C\\x.ini", u"C:\\A\\C\\x.ini"},
      {u"C:\\A\\B", u".\\x.ini", u"C:\\A\\B\\x.ini"},
      {u"C:\\A\\B", u"..\\..\\..\\x.ini", u"x.ini"},
      {u"C:\\A\\B\\", u"..\\x.ini", u"C:\\A\\x.ini"},
      {u".\\", u"maps\\x.ini", u"maps\\x.ini"},
      {u".\\", u"..\\x.ini", u"..\\x.ini"},  // the current directory keeps the name as it is
      {u"C:\\A", u"D:\\y\\x.ini", u"D:\\y\\x.ini"},
      {u"C:\\A", u"maps\\x.ini", u"C:\\A\\maps\\x.ini"},
      {u"C:\\A", u"\\x\\y.ini", u"x\\y.ini"},  // a leading backslash drops the base
      {u"C:\\A\\B", u"..\\.\\..\\x.ini", u"C:\\x.ini"},
      {u"C:\\A", u"", u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    EXPECT_EQ(Text(utlMakePath(buffer, c.base, c.name, 64)), c.expected)
        << terNarrow(Text(c.base)) << " + " << terNarrow(Text(c.name));
  }
  char16_t base[64] = u"C:\\A\\B";
  EXPECT_EQ(Text(utlMakePath(base, base, u"..\\x.ini", 64)), u"C:\\A\\x.ini");
  // Seven characters fit, exactly "C:\Data", so neither the separator nor the name gets in.
  char16_t small[8];
  EXPECT_EQ(Text(utlMakePath(small, u"C:\\Data", u"terrain.ini", 8)), u"C:\\Data");
}

TEST(utlPath, MakeFileNameAndExtensions) {
  // The extension is added only to a name that has none, so "terrain.ini" keeps its lower case. An
  // empty name stays empty even when a base and an extension are given.
  struct Case {
    const char16_t* base;
    const char16_t* name;
    const char16_t* extension;
    const char16_t* expected;
  } cases[] = {
      {nullptr, u"terrain", u"INI", u".\\terrain.INI"},
      {nullptr, u"terrain.ini", u"INI", u".\\terrain.ini"},
      {u"C:\\T", u"maps\\coast", u"INI", u"C:\\T\\maps\\coast.INI"},
      {u"C:\\T", u"terrain", nullptr, u"C:\\T\\terrain"},
      {u"C:\\T", u"", u"INI", u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    EXPECT_EQ(Text(utlMakeFileName(buffer, c.base, c.name, c.extension, 64)), c.expected)
        << terNarrow(Text(c.name));
  }
  char16_t buffer[64];
  EXPECT_EQ(Text(utlMakeNameWithExtension(buffer, u"coast", u"CAT", 64)), u"coast.CAT");
  EXPECT_EQ(Text(utlMakeNameWithExtension(buffer, u"coast.cat", u"CAT", 64)), u"coast.cat");
  EXPECT_EQ(Text(utlMakeNameWithExtension(buffer, u"coast", nullptr, 64)), u"coast");
  // The directory stays and the old extension goes. The new one may come with or without its
  // point, and null just removes the old one.
  EXPECT_EQ(Text(utlReplaceExtension(buffer, u"maps\\coast.tfd", u"INI", 64)), u"maps\\coast.INI");
  EXPECT_EQ(Text(utlReplaceExtension(buffer, u"coast", u".INI", 64)), u"coast.INI");
  EXPECT_EQ(Text(utlReplaceExtension(buffer, u"coast.tfd", nullptr, 64)), u"coast");
  char16_t inPlace[64] = u"Coast";
  EXPECT_EQ(Text(utlReplaceExtension(inPlace, inPlace, u"INI", 64)), u"Coast.INI");
}

TEST(utlPath, PathTail) {
  // levels counts the directories kept in front of the file name: 2 keeps "b\c" of "a\b\c\d.txt".
  // More levels than the path has give the whole path, and a negative count acts like 0.
  struct Case {
    const char16_t* path;
    int levels;
    const char16_t* expected;
  } cases[] = {
      {u"a\\b\\c\\d.txt", 2, u"b\\c\\d.txt"}, {u"a\\b\\c\\d.txt", 0, u"d.txt"},
      {u"a\\b\\c\\d.txt", 3, u"a\\b\\c\\d.txt"}, {u"a\\b\\c\\d.txt", 9, u"a\\b\\c\\d.txt"},
      {u"a\\b\\c\\d.txt", -1, u"d.txt"},        {u"d.txt", 1, u"d.txt"},
      {u"", 1, u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    EXPECT_EQ(Text(utlPathTail(buffer, c.path, c.levels, 64)), c.expected) << c.levels;
  }
}

TEST(utlPath, HasExtension) {
  EXPECT_EQ(utlHasExtension(u"C:\\x\\a.TGA", u"tga"), 1);
  EXPECT_EQ(utlHasExtension(u"a.TGA", u".tga"), 1);
  // The whole extension has to match, not just its beginning. An empty extension matches nothing,
  // not even a name without one, and the bare name "tga" has no point and so no extension.
  EXPECT_EQ(utlHasExtension(u"a.TGA", u"tg"), 0);
  EXPECT_EQ(utlHasExtension(u"a", u""), 0);
  EXPECT_EQ(utlHasExtension(u"tga", u"tga"), 0);
  // The second argument says how many extensions follow. With 0 the listed one is not considered,
  // although it would match.
  EXPECT_EQ(utlHasOneOfExtensions(u"a.jpg", 3, u"tga", u"bmp", u"JPG"), 1);
  EXPECT_EQ(utlHasOneOfExtensions(u"a.dds", 3, u"tga", u"bmp", u"JPG"), 0);
  EXPECT_EQ(utlHasOneOfExtensions(u"a.jpg", 0, u"jpg"), 0);
  EXPECT_EQ(utlHasOneOfExtensions(u"a", 1, u"jpg"), 0);
}

}  // namespace
