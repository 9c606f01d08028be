// The host's own ZIP reader (the one the Windows build reads catalogue files with): archives made
// by another writer read back exactly, and every damaged or lying archive is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hstZipArchive.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder and one reader. The tests write an archive with
// terWriteZip, in some cases patch its bytes, and then go through Open and Read, which turn the
// reader's results into values that compare directly.
class hstZipArchiveTest : public ::testing::Test {
 protected:
  fs::path root;
  hstZipArchive archive;
  std::string big;  // compresses well, and is larger than the reader's first block of output

  void SetUp() override {
    root = terMakeTemporaryDirectory("hstZipArchiveTest");
    ASSERT_FALSE(root.empty());
    // The text repeats after 997 rows, so deflate shrinks it well. The loop stops at the first
    // size of at least 1.5 MiB (1,572,864 bytes).
    for (int i = 0; big.size() < (3u << 20) / 2; ++i) big += "row " + std::to_string(i % 997) + ";";
  }
  // The reader is closed before the folder goes, because Windows can refuse to delete a file that
  // is still open. The error code keeps remove_all from throwing over a failed clean-up.
  void TearDown() override {
    archive.Close();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::u16string Path(const std::string& name) const { return terModulePath(root / name); }
  bool Open(const std::string& name) { return archive.Open(Path(name).c_str()); }
  // Folds failure into the text "(unreadable)", so that a refused entry stays distinct from an
  // empty one, which gives "".
  std::string Read(size_t index) {
    std::vector<unsigned char> bytes;
    return archive.Read(index, bytes) ? std::string(bytes.begin(), bytes.end()) : "(unreadable)";
  }
  // The archive "a.zip" with one entry, its bytes as written, and the positions of its central
  // directory record and its end record.
  std::string MakeOne(const std::string& bytes, bool stored, size_t* directory, size_t* end) {
    // These checks are EXPECT because an ASSERT macro returns without a value and does not compile
    // in a function that returns a string. A failure here therefore does not stop the caller.
    EXPECT_TRUE(terWriteZip(root / "a.zip", {{"Hills/Hills.INI", bytes}}, stored));
    // Searching from the back finds the records themselves and not a chance match in the entry's
    // data, which lies before them. With a single entry, the last central record is also the
    // first.
    const std::string file = terReadFile(root / "a.zip");
    *directory = file.rfind(std::string("PK\1\2", 4));
    *end = file.rfind(std::string("PK\5\6", 4));
    EXPECT_NE(*directory, std::string::npos);
    EXPECT_NE(*end, std::string::npos);
    return file;
  }
  // Copies in the host's byte order, which agrees with ZIP's little-endian fields on a
  // little-endian machine. memcpy also copes with positions that are not a multiple of 4.
  static void Put32(std::string& file, size_t at, uint32_t value) { std::memcpy(&file[at], &value, 4); }
  static uint32_t Get32(const std::string& file, size_t at) {
    uint32_t value;
    std::memcpy(&value, &file[at], 4);
    return value;
  }
};

TEST_F(hstZipArchiveTest, ReadsStoredAndDeflatedEntries) {
  for (bool stored : {false, true}) {
    ASSERT_TRUE(terWriteZip(root / "hills.zip",
                            {{"Hills/Hills.INI", "[Terrain]\r\nTerrainFullName=Hills\r\n"},
                             {"Data/", ""},
                             {"Data/Terrain.HFD", big},
                             {"empty.txt", ""}},
                            stored));
    // The second pass opens over the first without a Close between them, so Open must replace the
    // earlier entries; adding to them would make the count below 8.
    ASSERT_TRUE(Open("hills.zip")) << stored;
    const std::vector<hstZipArchive::Entry>& entries = archive.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Hills/Hills.INI");
    EXPECT_EQ(entries[1].name, "Data/");
    EXPECT_EQ(entries[2].size, big.size());
    EXPECT_EQ(Read(0), "[Terrain]\r\nTerrainFullName=Hills\r\n");
    EXPECT_EQ(Read(1), "");
    EXPECT_EQ(Read(2), big);
    EXPECT_EQ(Read(3), "");
    // Index 4 is one past the last entry: it must fail and not read beyond the list.
    EXPECT_EQ(Read(4), "(unreadable)");
    if (!stored) {
      EXPECT_LT(entries[2].compressedSize, big.size() / 4);
    }
  }
}

TEST_F(hstZipArchiveTest, FilesThatAreNoArchivesAreRefused) {
  EXPECT_FALSE(Open("missing.zip"));
  terWriteFile(root / "empty.zip", "");
  EXPECT_FALSE(Open("empty.zip"));
  terWriteFile(root / "text.zip", std::string(100, 'x'));
  EXPECT_FALSE(Open("text.zip"));
  fs::create_directories(root / "folder.zip");
  EXPECT_FALSE(Open("folder.zip"));
  EXPECT_TRUE(archive.Entries().empty());
  EXPECT_EQ(Read(0), "(unreadable)");
}

TEST_F(hstZipArchiveTest, ACommentAfterTheEndRecordIsAllowed) {
  size_t directory, end;
  std::string file = MakeOne("abc", true, &directory, &end);
  const std::string comment = "made for a test, with PK\5\6 inside";
  // Only the low byte of the comment length is written, which is enough for 33 bytes. The
  // signature inside the comment lies nearer the end of the file than the real one, but only 11
  // bytes follow from its start, fewer than the 22 of an end record, so a backward search must go
  // on past it.
  file[end + 20] = static_cast<char>(comment.size());
  terWriteFile(root / "a.zip", file + comment);
  ASSERT_TRUE(Open("a.zip"));
  EXPECT_EQ(Read(0), "abc");
}

TEST_F(hstZipArchiveTest, DamagedOrLyingArchivesAreRefused) {
  // Each damage function patches one fact of a good archive. Offsets from "end" lie in the end
  // record (+8 and +10 entry counts, +12 directory size, +16 directory position); offsets from
  // "directory" lie in the central record (+16 checksum, +20 compressed size, +24 full size, +28
  // name length, +42 local header position).
  struct Case {
    const char* what;
    bool stored;
    void (*damage)(std::string& file, size_t directory, size_t end);
    bool opens;  // the damage shows only when the entry is read
  } cases[] = {
      {"cut inside the central directory", false,
       [](std::string& file, size_t directory, size_t) { file.resize(directory + 10); }, false},
      {"more entries than the directory holds", false,
       [](std::string& file, size_t, size_t end) { file[end + 8] = file[end + 10] = 9; }, false},
      {"a directory that reaches past the end record", false,
       [](std::string& file, size_t, size_t end) { Put32(file, end + 12, Get32(file, end + 12) + 100); }, false},
      {"a directory before the start of the file", false,
       [](std::string& file, size_t, size_t end) { Put32(file, end + 16, 0xFFFFFF00u); }, false},
      {"a name that runs past the directory", false,
       [](std::string& file, size_t directory, size_t) { file[directory + 28] = static_cast<char>(0xFF); }, false},
      {"a second disk", false, [](std::string& file, size_t, size_t end) { file[end + 4] = 1; }, false},
      {"a damaged deflate stream", false,
       [](std::string& file, size_t, size_t) {
         // The data follows the 30 fixed bytes of the local header, the name and the extra field.
         // The name has 15 characters, so without an extra field the data starts at 45 and byte 47
         // is changed. The low length bytes suffice for lengths this small.
         const size_t data = 30 + static_cast<unsigned char>(file[26]) + static_cast<unsigned char>(file[28]);
         file[data + 2] ^= 0x55;
       },
       true},
      {"a larger size than the data gives", false,
       [](std::string& file, size_t directory, size_t) { Put32(file, directory + 24, Get32(file, directory + 24) + 1); },
       true},
      {"a smaller size than the data gives", false,
       [](std::string& file, size_t directory, size_t) { Put32(file, directory + 24, Get32(file, directory + 24) - 1); },
       true},
      {"a huge size claimed", false, [](std::string& file, size_t directory, size_t) { Put32(file, directory + 24, 0x7FFFFFF0u); },
       true},
      {"compressed data past the central directory", false,
       [](std::string& file, size_t directory, size_t) { Put32(file, directory + 20, Get32(file, directory + 20) + 64); },
       true},
      {"a stored entry whose sizes differ", true,
       [](std::string& file, size_t directory, size_t) { Put32(file, directory + 24, Get32(file, directory + 24) - 1); },
       true},
      {"a wrong checksum", true, [](std::string& file, size_t directory, size_t) { file[directory + 16] ^= 1; }, true},
      {"a local header elsewhere", true,
       [](std::string& file, size_t directory, size_t) { Put32(file, directory + 42, 7); }, true},
      {"an encrypted entry", true, [](std::string& file, size_t directory, size_t) { file[directory + 8] |= 1; }, true},
      {"another method", true, [](std::string& file, size_t directory, size_t) { file[directory + 10] = 12; }, true},
  };
  const std::string text = big.substr(0, 5000);
  for (const Case& c : cases) {
    size_t directory, end;
    // The archive is built anew for each case, so one case's damage never carries over into the
    // next, and the positions are taken before the damage can hide a signature.
    std::string file = MakeOne(text, c.stored, &directory, &end);
    c.damage(file, directory, end);
    terWriteFile(root / "a.zip", file);
    EXPECT_EQ(Open("a.zip"), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(Read(0), "(unreadable)") << c.what;
    }
  }
}

}  // namespace
