// The Windows side of the platform layer, under Wine: module paths go to the system's wide calls
// as they are, listings are the system's wildcard search (sorted as on every system), ANSI text
// is the system's code page, and the program's exported log handler reaches the module.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hstLibrary.h"
#include "terServicesTest.h"
#include "utlFiles.h"
#include "utlPlatform.h"

namespace {

class utlPlatformWindowsTest : public terServicesTest {
 protected:
  struct Listed {
    std::string name;
    int isDirectory;
    bool operator==(const Listed&) const = default;
  };
  std::vector<Listed> listed;

  // Clears the last listing first, so each call is judged alone. Returns the count, or -1 on
  // failure.
  int List(const char16_t* pattern) {
    listed.clear();
    return utlListDirectory(pattern, &Visit, this);
  }
  // The listing takes a plain function pointer, so the fixture travels through context. The result
  // is always 1, which lets the listing run to its end.
  static int Visit(const utlDirectoryEntry* entry, void* context) {
    static_cast<utlPlatformWindowsTest*>(context)->listed.push_back({terNarrow(entry->name), entry->isDirectory});
    return 1;
  }
  // Writes a file through the platform layer, so that its name reaches the system as UTF-16.
  static bool Write(const std::u16string& path, const std::string& bytes) {
    std::FILE* file = utlOpenFile(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also reports
    // errors in data that was still buffered.
    return std::fclose(file) == 0 && written;
  }
  static std::string Read(const std::u16string& path) {
    std::FILE* file = utlOpenFile(path.c_str(), "rb");
    // Sets a file that cannot be opened apart from an empty one, which gives an empty string.
    if (!file) return "(none)";
    std::string bytes;
    char chunk[256];
    for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
  }
};

TEST_F(utlPlatformWindowsTest, AnsiTextIsConvertedInTheSystemsCodePage) {
  // The expected characters hold only for code page 1252, so the test skips itself where the
  // system uses another.
  if (GetACP() != 1252) GTEST_SKIP() << "the system's ANSI code page is " << GetACP();
  char16_t out[8];
  // Four bytes up to the terminator, which the result does not count. The literal is split because
  // "A" would otherwise join the hex escape before it.
  EXPECT_EQ(utlAnsiToUtf16("\x80\xE9" "A\x9F", -1, out, 8), 4);
  EXPECT_EQ(std::u16string(out), u"\u20AC\u00E9A\u0178");
  EXPECT_EQ(utlAnsiToUtf16("a\0b", 3, out, 8), 3);  // a zero byte counts when the count is given
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], u'b');
  // Size 4 keeps three characters and the terminator, and the result is the number written.
  EXPECT_EQ(utlAnsiToUtf16("abcdef", -1, out, 4), 3);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(utlAnsiToUtf16("", -1, out, 4), 0);
  EXPECT_EQ(out[0], 0);
}

TEST_F(utlPlatformWindowsTest, AnsiTextWidenedInPlaceMatchesTheSystemsConversion) {
  if (GetACP() != 1252) GTEST_SKIP() << "the system's ANSI code page is " << GetACP();
  // Lengths around the runs the widening works in, with bytes of the code page's upper half.
  for (int length = 0; length <= 40; ++length) {
    std::string bytes;
    // Each third byte, from the first on, lies between 0x80 and 0xFF: index 0 gives 0x80 and index
    // 3 gives 0x80 + 21 = 0x95. The others are letters, so both kinds meet within one run.
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i % 3 ? 'a' + i % 26 : 0x80 + i * 7 % 128));
    std::vector<char16_t> expected(length + 1);
    utlAnsiToUtf16(bytes.data(), length, expected.data(), length + 1);
    std::vector<char16_t> text(length + 1, u'?');
    // The bytes lie packed in the front half of the array, so the widening must not overwrite
    // those it has yet to read.
    std::memcpy(text.data(), bytes.data(), bytes.size());
    utlAnsiToUtf16InPlace(text.data(), length);
    EXPECT_EQ(std::u16string(text.data(), length), std::u16string(expected.data(), length)) << length;
  }
}

TEST_F(utlPlatformWindowsTest, PathsKeepTheSystemsForm) {
  char system[32];
  // The slash becomes a backslash, the drive stays, and the name comes out as UTF-8.
  EXPECT_EQ(utlSystemPath(u"C:/maps\\\u00E9t\u00E9.ini", system, 32), 1);
  EXPECT_STREQ(system, "C:\\maps\\\xC3\xA9t\xC3\xA9.ini");
  // A path that does not fit gives an empty string and not a cut one.
  EXPECT_EQ(utlSystemPath(u"C:\\a\\much\\longer\\path\\than\\this.ini", system, 16), 0);
  EXPECT_STREQ(system, "");
  char16_t module[32];
  // The path already has a drive, so no other is put in front.
  EXPECT_EQ(utlModulePath("Z:/tmp/x", module, 32), 1);
  EXPECT_EQ(std::u16string(module), u"Z:\\tmp\\x");
}

TEST_F(utlPlatformWindowsTest, SystemPathsNameExistingEntriesAsTheyAreOnDisk) {
  ASSERT_EQ(utlSystemCreateDirectory(Path("Maps").c_str()), 1);
  ASSERT_EQ(utlSystemCreateDirectory(Path("Maps\\\u00C9t\u00E9").c_str()), 1);
  ASSERT_TRUE(Write(Path("Maps\\\u00C9t\u00E9\\Terrain.INI"), "x"));
  char disk[1024];
  const std::string base = terNarrow(terModulePath(root));
  // Existing components take their spelling from the disk. The first missing one and all behind it
  // stay as given, while "." and ".." are kept and passed through, so "maps\..\MAPS" has both
  // names corrected.
  struct Case {
    const char* relative;  // below the temporary directory, UTF-8
    const char* expected;
  } cases[] = {
      {"maps\\\xC3\xA9T\xC3\x89\\terrain.ini", "Maps\\\xC3\x89t\xC3\xA9\\Terrain.INI"},
      {"MAPS/\xC3\xA9t\xC3\xA9/TERRAIN.INI", "Maps\\\xC3\x89t\xC3\xA9\\Terrain.INI"},
      {"maps\\new\\terrain.ini", "Maps\\new\\terrain.ini"},  // nothing below a missing directory
      {"maps\\..\\MAPS\\.\\x.ini", "Maps\\..\\Maps\\.\\x.ini"},
      {"maps\\*.ini", "Maps\\*.ini"},  // a wildcard is no name
      {"maps\\", "Maps\\"},
  };
  for (const Case& c : cases) {
    const std::u16string path = terModulePath(root) + u"\\" + terWide(c.relative);
    ASSERT_EQ(utlSystemPath(path.c_str(), disk, sizeof(disk)), 1) << c.relative;
    EXPECT_EQ(std::string(disk), base + "\\" + c.expected) << c.relative;
  }
  // Works only because the current directory is the one that holds Maps.
  ASSERT_EQ(utlSystemPath(u"MAPS\\X.INI", disk, sizeof(disk)), 1);  // relative to the current directory
  EXPECT_STREQ(disk, "Maps\\X.INI");
}

TEST_F(utlPlatformWindowsTest, ListingsAreTheSystemsSearchInCodePointOrder) {
  for (const char16_t* name : {u"b.cat", u"a.CAT", u"Zeta.cat", u"\u00E9.cat", u"d.txt"}) ASSERT_TRUE(Write(name, "x"));
  ASSERT_EQ(utlSystemCreateDirectory(u"c.CAT"), 1);
  // Four files and the directory c.CAT. The pattern "*.*" below adds d.txt and makes six, so the
  // entries for the directory itself and its parent are not listed.
  EXPECT_EQ(List(u"*.CAT"), 5);
  EXPECT_EQ(listed, (std::vector<Listed>{{"Zeta.cat", 0}, {"a.CAT", 0}, {"b.cat", 0}, {"c.CAT", 1}, {"\xC3\xA9.cat", 0}}));
  EXPECT_EQ(List(u"*.*"), 6);
  EXPECT_EQ(List(u"*.ini"), 0);
  EXPECT_EQ(List(u"missing\\*.txt"), -1);

  ASSERT_EQ(utlSystemCreateDirectory(u"Sub"), 1);
  ASSERT_TRUE(Write(u"Sub\\x.TXT", "x"));
  EXPECT_EQ(List(u"sub\\*.txt"), 1);
  EXPECT_EQ(listed, (std::vector<Listed>{{"x.TXT", 0}}));

  // The file and directory listings of the module on top of it.
  EXPECT_EQ(utlCountFiles(u"*.cat"), 4);
  // These are c.CAT and Sub. The file count above leaves out c.CAT although its name matches the
  // pattern.
  EXPECT_EQ(utlCountSubdirectories(), 2);
  // A failed allocation is reported with the same -1 as a missing directory.
  memory.FailAllocation(1);
  EXPECT_EQ(List(u"*.txt"), -1);
}

TEST_F(utlPlatformWindowsTest, FileOperationsTakeWideNamesAndIgnoreCase) {
  const std::u16string summer = terModulePath(root) + u"\\\u00E9t\u00E9.bin";
  ASSERT_TRUE(Write(summer, "summer"));
  long long size = 0;
  // The kinds are 1 for a file, 2 for a directory and 0 for nothing there. The size may be left
  // out by passing null.
  EXPECT_EQ(utlPathKind(summer.c_str(), &size), 1);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(utlPathKind(Path("").c_str(), nullptr), 2);
  EXPECT_EQ(utlPathKind(Path("missing").c_str(), nullptr), 0);

  // The target comes first and the source second, here and in the move below.
  EXPECT_EQ(utlSystemCopyFile(Path("copy.bin").c_str(), summer.c_str()), 1);
  EXPECT_EQ(Read(Path("COPY.BIN")), "summer");
  // Copying a file onto itself must be refused before the target is emptied, or the content would
  // be lost. The next check reads it back.
  EXPECT_EQ(utlSystemCopyFile(summer.c_str(), summer.c_str()), 0);
  EXPECT_EQ(Read(summer), "summer");

  ASSERT_TRUE(Write(Path("target.bin"), "old"));
  // A move replaces an existing target, found here under a different case, and the source is gone
  // afterwards.
  EXPECT_EQ(utlSystemMoveFile(Path("Target.bin").c_str(), summer.c_str()), 1);
  EXPECT_EQ(Read(Path("target.bin")), "summer");
  EXPECT_EQ(utlPathKind(summer.c_str(), nullptr), 0);

  EXPECT_EQ(utlSystemDeleteFile(Path("copy.bin").c_str()), 1);
  EXPECT_EQ(utlSystemDeleteFile(Path("copy.bin").c_str()), 0);
  EXPECT_EQ(utlSystemDeleteFile(u""), 0);

  EXPECT_EQ(utlSystemCreateDirectory(Path("maps").c_str()), 1);
  // The directory exists already under another case, so creating it reports 0.
  EXPECT_EQ(utlSystemCreateDirectory(Path("MAPS").c_str()), 0);
  EXPECT_EQ(utlSystemDirectoryExists(Path("Maps").c_str()), 1);
  // The name exists, but as a file, and that does not count as a directory.
  EXPECT_EQ(utlSystemDirectoryExists(Path("target.bin").c_str()), 0);
}

TEST_F(utlPlatformWindowsTest, TheCurrentDirectoryComesBackInModuleForm) {
  ASSERT_EQ(utlSystemCreateDirectory(u"sub"), 1);
  // Kept for the last line, which goes back there, because the current directory belongs to the
  // whole process.
  char16_t before[MAX_PATH];
  ASSERT_EQ(utlSystemCurrentDirectory(before, MAX_PATH), 1);
  EXPECT_EQ(utlSystemSetCurrentDirectory(u"sub"), 1);
  char16_t inside[MAX_PATH];
  ASSERT_EQ(utlSystemCurrentDirectory(inside, MAX_PATH), 1);
  EXPECT_TRUE(utlEqualFileNames(inside, (std::u16string(before) + u"\\sub").c_str())) << terNarrow(inside);
  char16_t small[4];
  // Unlike a system path that is too long, this one is cut: the call reports 0 but leaves the
  // first three characters and a terminator.
  EXPECT_EQ(utlSystemCurrentDirectory(small, 4), 0);
  EXPECT_EQ(std::u16string(small), std::u16string(inside).substr(0, 3));
  EXPECT_EQ(utlSystemSetCurrentDirectory(u"missing"), 0);
  EXPECT_EQ(utlSystemSetCurrentDirectory(before), 1);
}

// The handler gets no context argument, so the messages have to be collected outside the test.
std::vector<std::u16string> received;
// Stores a copy of the text, which the test reads after the call that delivered it has returned.
void Receive(int, const char16_t* message) { received.push_back(message); }

TEST_F(utlPlatformWindowsTest, TheProgramsExportedLogHandlerPassesMessagesOn) {
  // Fetched once and used before and after the program's handler changes, so the exported function
  // has to look up the current handler on each call.
  const terLogHandler exported = utlHostLogHandler();
  ASSERT_NE(exported, nullptr);
  ASSERT_TRUE(hstSetProgramLogHandler(&Receive));
  exported(terLogError, u"Unable to open file x!");
  ASSERT_TRUE(hstSetProgramLogHandler(nullptr));
  // With no handler set the message is dropped without a crash, so received holds just the first
  // one.
  exported(terLogError, u"nowhere");
  EXPECT_EQ(received, std::vector<std::u16string>{u"Unable to open file x!"});
}

}  // namespace
