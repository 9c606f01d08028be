// The text pool is made from what the file's reads deliver, not from the size the file manager
// announces: a claim of a gigabyte over a few bytes costs a few bytes, a file larger than its
// claim is read whole and keeps its spare room, and ANSI text is widened where it lies.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "cfgTestSupport.h"

namespace {

// The host's file manager, with the size of every file as the test claims it (-1: the truth).
class cfgClaimingFileManager : public fmgFileManagerClass {
 public:
  int claim = -1;
  int Size(const char16_t* path, int source) override {
    return claim >= 0 ? claim : fmgFileManagerClass::Size(path, source);
  }
};

class cfgPoolSizeTest : public terServicesTestOf<cfgClaimingFileManager> {
 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }
};

constexpr unsigned int spare = cfgDefaultSpareRoom;

// Two keys, then a comment line that makes the file bytes long.
std::string FileOf(size_t bytes, bool utf16) {
  std::vector<std::string> lines = {"[A]", "x=1", utf16 ? "y=\xC3\x84rger" : "y=\xC4rger"};
  const size_t head = utf16 ? terUtf16Text(lines).size() + 6 : terAnsiText(lines).size() + 3;
  lines.push_back(";" + std::string(bytes > head ? (utf16 ? (bytes - head) / 2 : bytes - head) : 0, 'c'));
  return utf16 ? terUtf16Text(lines) : terAnsiText(lines);
}

TEST_F(cfgPoolSizeTest, ThePoolHoldsWhatWasReadWhateverSizeIsClaimed) {
  for (const bool utf16 : {false, true})
    for (const size_t length : {size_t{40}, size_t{70000}, size_t{300001}}) {
      const std::string bytes = FileOf(length, utf16);
      terWriteFile(root / "t.ini", bytes);
      const int size = static_cast<int>(bytes.size());
      for (const int claim : {-1, 0, 1, size - 1, size + 1, 1000000000, INT_MAX}) {
        const std::string what = (utf16 ? "UTF-16, " : "ANSI, ") + std::to_string(size) + " bytes, claim " +
                                 std::to_string(claim);
        files.claim = claim;
        memory.ResetPeaks();
        {
          cfgConfigFileClass file(u"t.ini");
          ASSERT_TRUE(file.IsLoaded()) << what;
          EXPECT_EQ(file.GetInteger(u"A", u"x", 0), 1) << what;
          char16_t text[16];
          file.GetString(u"A", u"y", u"", text, 16);
          EXPECT_EQ(std::u16string(text), u"\u00C4rger") << what;
          EXPECT_EQ(file.textPool.capacity, bytes.size() + spare + 1) << what;
          EXPECT_EQ(file.textPool.FreeCharacters(), spare) << what;
          // Nothing in the spare room but zeros.
          for (const char16_t* p = file.textPool.WritePosition(); p < file.textPool.base + file.textPool.capacity; ++p)
            ASSERT_EQ(*p, 0) << what;
        }
        // While the file is read, its block and the next, each at most eight times what was read
        // so far or than the first guess.
        EXPECT_LE(memory.Account(u"TST").peakBytes, 2 * (9 * std::max<size_t>(bytes.size(), 65536) + 2 * spare)) << what;
      }
    }
}

TEST_F(cfgPoolSizeTest, AnsiTextIsWidenedWithoutASecondBuffer) {
  const std::string bytes = FileOf(4 << 20, false);
  terWriteFile(root / "t.ini", bytes);
  memory.ResetPeaks();
  {
    cfgConfigFileClass file(u"t.ini");
    ASSERT_TRUE(file.IsLoaded());
  }
  // The pool (two bytes a character), the smaller blocks it grew from while the reads bore out
  // the file's size (an eighth of it), and the few records and name sets of the load.
  EXPECT_LE(memory.Account(u"TST").peakBytes, 2 * (bytes.size() + spare + 1) + 2 * (bytes.size() / 8 + spare + 1) + 16384);
}

TEST_F(cfgPoolSizeTest, AClaimOfAGigabyteOverAFewBytesCostsAFewBytes) {
  terWriteFile(root / "t.ini", terAnsiText({"[A]", "x=1"}));
  files.claim = 1000000000;
  memory.ResetPeaks();
  {
    cfgConfigFileClass file(u"t.ini");
    ASSERT_TRUE(file.IsLoaded());
    EXPECT_EQ(file.textPool.capacity, 8u + spare + 1u);
  }
  EXPECT_LT(memory.Account(u"TST").peakBytes, 1024u * 1024u);
  // An empty file is read into the spare room, which is all it takes.
  terWriteFile(root / "empty.ini", "");
  files.claim = -1;
  memory.ResetPeaks();
  {
    cfgConfigFileClass file(u"empty.ini");
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.textPool.capacity, spare + 1);
  }
  EXPECT_LE(memory.Account(u"TST").peakBytes, 2 * (spare + 1) + 64u);
  // A missing file claimed as large gets the spare room alone.
  files.claim = 1000000000;
  memory.ResetPeaks();
  {
    cfgConfigFileClass file(u"missing.ini");
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.textPool.capacity, spare + 1);
  }
  EXPECT_LT(memory.Account(u"TST").peakBytes, 1024u * 1024u);
}

}  // namespace
