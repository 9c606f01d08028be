// The host's file manager with catalogue files: ZIP archives whose entries are found by file
// name while the archive is registered.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fmgFileManagerClass.h"
#include "terSlotCall.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

// Writes small ZIP archives and plain files into a temporary directory and looks them up through
// the file manager, before, during and after the archives are registered. Every test gets a fresh
// directory and a fresh manager, so registrations do not leak from one to the next. Lookups go
// through the slots, either directly or through ReadAll, while many registrations call the manager
// itself. A handle left open fails the test in TearDown.
class fmgCatalogueFileTest : public ::testing::Test {
 protected:
  fs::path root;
  fmgFileManagerClass files;
  const fmgIFileManagerClass* service = &files;

  void SetUp() override {
    root = terMakeTemporaryDirectory("fmgCatalogueTest");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    EXPECT_EQ(files.OpenHandles(), 0);
    // With an error code the removal does not throw, so a failed clean-up cannot hide the result
    // of the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::u16string Path(const std::string& relative) const { return terModulePath(root / relative); }
  // The whole content of a file through the service, or "(none)".
  std::string ReadAll(const std::u16string& path, int source = fmgSourceAny) {
    const int handle = terCallSlot<int>(service, 4, path.c_str(), source);
    // An empty file gives an empty string, so a failed open needs a text of its own.
    if (handle < 0) return "(none)";
    std::string text;
    // Three bytes force several reads per file: ten bytes arrive as 3, 3, 3 and 1, and the
    // following 0 ends the loop.
    char chunk[3];
    for (int got; (got = terCallSlot<int>(service, 6, handle, static_cast<void*>(chunk), 3)) > 0;) text.append(chunk, got);
    // Without this close, TearDown would find an open handle.
    terCallSlot<int>(service, 5, handle);
    return text;
  }
};

TEST_F(fmgCatalogueFileTest, EntriesAreFoundByFileNameWhileTheArchiveIsRegistered) {
  ASSERT_TRUE(terWriteZip(root / "Hills.CAT", {{"Hills/Hills.INI", "[Terrain]"}, {"Data/Terrain.HFD", "0123456789"},
                                                {"Data/", ""}}));
  const std::u16string archive = Path("Hills.CAT");
  // Any directory, any case: only the file name counts.
  const std::u16string field = Path("theaters\\HILLS\\terrain.hfd");
  // Asked before the registration, so that the later hits are known to come from the archive and
  // not from the disk.
  EXPECT_EQ(terCallSlot<int>(service, 10, field.c_str(), 0), 0);
  EXPECT_EQ(terCallSlot<int>(service, 4, field.c_str(), 0), -1);

  EXPECT_EQ(terCallSlot<int>(service, 2, archive.c_str()), 1);
  EXPECT_EQ(terCallSlot<int>(service, 10, field.c_str(), 0), 1);
  // The last argument picks the source: 0 and 2 find the entry, 1 does not.
  EXPECT_EQ(terCallSlot<int>(service, 10, field.c_str(), 2), 1);
  EXPECT_EQ(terCallSlot<int>(service, 10, field.c_str(), 1), 0);  // disk only
  EXPECT_EQ(terCallSlot<int>(service, 11, field.c_str(), 0), 10);
  EXPECT_EQ(terCallSlot<int>(service, 11, field.c_str(), 1), 0);
  EXPECT_EQ(terCallSlot<int>(service, 4, field.c_str(), 1), -1);
  EXPECT_EQ(terCallSlot<int>(service, 10, Path("Data").c_str(), 0), 0);  // a directory entry is no file

  const int handle = terCallSlot<int>(service, 4, field.c_str(), 0);
  ASSERT_GE(handle, 0);
  char bytes[16] = {};
  EXPECT_EQ(terCallSlot<int>(service, 6, handle, static_cast<void*>(bytes), 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "0123");
  // Offset 8 of 10 leaves two bytes, so the request for 16 delivers "89".
  EXPECT_EQ(terCallSlot<int>(service, 7, handle, 8, 0), 1);
  EXPECT_EQ(terCallSlot<int>(service, 6, handle, static_cast<void*>(bytes), 16), 2);
  EXPECT_EQ(std::string(bytes, 2), "89");
  // A seek past the end is accepted and the next read gives 0 bytes. A negative offset is refused,
  // yet the handle stays open and can still be closed.
  EXPECT_EQ(terCallSlot<int>(service, 7, handle, 100, 0), 1);
  EXPECT_EQ(terCallSlot<int>(service, 6, handle, static_cast<void*>(bytes), 16), 0);
  EXPECT_EQ(terCallSlot<int>(service, 7, handle, -1, 0), 0);
  EXPECT_EQ(terCallSlot<int>(service, 9, handle, static_cast<const void*>("x"), 1), 0);  // read-only
  EXPECT_EQ(terCallSlot<int>(service, 5, handle), 1);
  // The handle is gone after the first close, so the second one is answered with 0.
  EXPECT_EQ(terCallSlot<int>(service, 5, handle), 0);

  EXPECT_EQ(terCallSlot<int>(service, 3, archive.c_str()), 1);
  EXPECT_EQ(terCallSlot<int>(service, 10, field.c_str(), 0), 0);
  EXPECT_TRUE(files.Catalogues().empty());
}

TEST_F(fmgCatalogueFileTest, DiskFilesComeFirstThenTheLatestRegistration) {
  ASSERT_TRUE(terWriteZip(root / "First.CAT", {{"shared.txt", "first"}, {"only-first.txt", "1"}}));
  ASSERT_TRUE(terWriteZip(root / "Second.CAT", {{"SHARED.TXT", "second"}}));
  // Only the path under disk exists as a real file. The same file name under elsewhere can be met
  // by the archives alone.
  terWriteFile(root / "disk" / "shared.txt", "disk");
  files.RegisterCatalogue(Path("First.CAT").c_str());
  files.RegisterCatalogue(Path("Second.CAT").c_str());
  // Both archives hold this name, one in capitals. The later registration wins.
  EXPECT_EQ(ReadAll(Path("elsewhere\\shared.txt")), "second");
  EXPECT_EQ(ReadAll(Path("disk\\shared.txt")), "disk");
  // Second.CAT lacks this name, so the search has to go on to the earlier archive.
  EXPECT_EQ(ReadAll(Path("only-first.txt")), "1");
  files.UnregisterCatalogue(Path("Second.CAT").c_str());
  // Unregistering the later archive uncovers the entry it was hiding.
  EXPECT_EQ(ReadAll(Path("elsewhere\\shared.txt")), "first");
  files.UnregisterCatalogue(Path("first.cat").c_str());  // the path compares without regard to case
  EXPECT_TRUE(files.Catalogues().empty());
}

TEST_F(fmgCatalogueFileTest, RegistrationsPairAndBadArchivesDoNoHarm) {
  ASSERT_TRUE(terWriteZip(root / "A.CAT", {{"a.txt", "a"}}));
  // Begins with the signature of a ZIP local header but has no directory of entries. The space
  // after \x04 matters: a hexadecimal digit there would become part of the escape.
  terWriteFile(root / "Broken.CAT", "PK\x03\x04 but nothing more");
  const std::u16string a = Path("A.CAT");
  const std::u16string broken = Path("Broken.CAT");
  const std::u16string missing = Path("Missing.CAT");

  // Twice registered, twice unregistered.
  EXPECT_EQ(files.RegisterCatalogue(a.c_str()), 1);
  EXPECT_EQ(files.RegisterCatalogue(a.c_str()), 1);
  // The first of two unregistrations must leave the entries in place; the second removes them, and
  // a third finds nothing and returns 0.
  EXPECT_EQ(files.UnregisterCatalogue(a.c_str()), 1);
  EXPECT_EQ(ReadAll(Path("a.txt")), "a");
  EXPECT_EQ(files.UnregisterCatalogue(a.c_str()), 1);
  EXPECT_EQ(ReadAll(Path("a.txt")), "(none)");
  EXPECT_EQ(files.UnregisterCatalogue(a.c_str()), 0);

  // Unreadable archives are registered without entries, so that their unregistration pairs.
  EXPECT_EQ(files.RegisterCatalogue(a.c_str()), 1);
  // The 0 reports that nothing could be read, but the path is still listed: its unregistration
  // below returns 1.
  EXPECT_EQ(files.RegisterCatalogue(broken.c_str()), 0);
  EXPECT_EQ(files.RegisterCatalogue(missing.c_str()), 0);
  // Null and an empty path leave no registration behind, unlike an unreadable file. The list
  // compared below would otherwise hold more than A.CAT.
  EXPECT_EQ(files.RegisterCatalogue(nullptr), 0);
  EXPECT_EQ(files.RegisterCatalogue(u""), 0);
  EXPECT_EQ(ReadAll(Path("a.txt")), "a");
  EXPECT_EQ(files.UnregisterCatalogue(missing.c_str()), 1);
  EXPECT_EQ(files.UnregisterCatalogue(broken.c_str()), 1);
  EXPECT_EQ(files.Catalogues(), std::vector<std::u16string>{a});
  EXPECT_EQ(files.UnregisterCatalogue(nullptr), 0);
  EXPECT_EQ(files.UnregisterCatalogue(Path("Never.CAT").c_str()), 0);
  EXPECT_EQ(files.UnregisterCatalogue(a.c_str()), 1);
}

TEST_F(fmgCatalogueFileTest, AnEntryWhoseDataIsDamagedCannotBeOpened) {
  // Stored uncompressed, so that the bytes can be found and changed in the archive.
  const std::string content(200, 'A');
  ASSERT_TRUE(terWriteZip(root / "Damaged.CAT", {{"good.txt", "fine"}, {"data.bin", content}}, true));
  std::string bytes;
  {
    // The inner scope closes the stream before the same file is written again below.
    std::ifstream in(root / "Damaged.CAT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
  }
  const size_t where = bytes.find(content);
  ASSERT_NE(where, std::string::npos);
  // Changes one byte in the middle of the data and no header or length, so the archive still lists
  // the entry but the CRC-32 stored for it no longer matches.
  bytes[where + 100] = 'B';
  terWriteFile(root / "Damaged.CAT", bytes);
  files.RegisterCatalogue(Path("Damaged.CAT").c_str());
  // The damage stays with its own entry; the neighbour is still readable.
  EXPECT_EQ(ReadAll(Path("good.txt")), "fine");
  EXPECT_EQ(ReadAll(Path("data.bin")), "(none)");
  files.UnregisterCatalogue(Path("Damaged.CAT").c_str());
}

TEST_F(fmgCatalogueFileTest, TheSizeOfAnEntryIsWhatItsReadsDeliver) {
  // An entry that claims a gigabyte over a few bytes (a catalogue file of 139 bytes, found by
  // fuzzing), one that claims too little, and a sound one beside them.
  ASSERT_TRUE(terWriteZip(root / "Liar.CAT", {{"Liar/Liar.INI", "[Terrain]\r\nTerrainFullName=Liar"},
                                              {"short.bin", std::string(300, 's')},
                                              {"sound.bin", "0123456789"}}));
  ASSERT_TRUE(terClaimZipEntrySize(root / "Liar.CAT", "Liar/Liar.INI", 1000000000));
  // One less than the real 300, so even the smallest mismatch has to be noticed, and not only an
  // absurd claim.
  ASSERT_TRUE(terClaimZipEntrySize(root / "Liar.CAT", "short.bin", 299));
  files.RegisterCatalogue(Path("Liar.CAT").c_str());
  for (const char* name : {"Liar.INI", "short.bin"}) {
    const std::u16string path = Path(name);
    EXPECT_EQ(terCallSlot<int>(service, 10, path.c_str(), 0), 1) << name;  // listed
    EXPECT_EQ(terCallSlot<int>(service, 11, path.c_str(), 0), 0) << name;  // but nothing to read
    EXPECT_EQ(ReadAll(path), "(none)") << name;
    // Asked once more after the failed open, since the attempt must not change the answer.
    EXPECT_EQ(terCallSlot<int>(service, 11, path.c_str(), 0), 0) << name;
  }
  // The two false claims do not spoil the sound entry in the same archive.
  EXPECT_EQ(terCallSlot<int>(service, 11, Path("sound.bin").c_str(), 0), 10);
  EXPECT_EQ(ReadAll(Path("sound.bin")), "0123456789");
  files.UnregisterCatalogue(Path("Liar.CAT").c_str());
}

}  // namespace
