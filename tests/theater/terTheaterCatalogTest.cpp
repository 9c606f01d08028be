// The theater catalogue: the scan of disk theaters and catalogue files, the record array,
// look-ups, selection with the file manager's registration, and clearing.

#include <algorithm>

#include "terTestFiles.h"
#include "terTheaterTestSupport.h"
#include "utlFiles.h"

namespace {

namespace fs = std::filesystem;

// Fixture holding the catalogue under test. Tests fill the two directories of the base fixture
// first and then scan, since a scan lists what is there at that moment.
class terTheaterCatalogTest : public terTheaterTest {
 protected:
  terTheaterCatalogClass catalogue_;

  void TearDown() override {
    // The catalogue must let go of its registration before the base TearDown, which expects
    // files.Catalogues() to be empty; the member's destructor would run too late, after TearDown
    // has finished.
    catalogue_.Clear();
    terTheaterTest::TearDown();
  }

  void Scan() {
    catalogue_.SetDirectories(Catalogue().c_str(), Theaters().c_str());
    catalogue_.Scan();
  }
  std::vector<std::string> ShortNames() {
    std::vector<std::string> names;
    for (int i = 0; i < catalogue_.Count(); ++i) names.push_back(terNarrow(catalogue_.ShortName(i)));
    return names;
  }
  // There is no range check: index has to be below Count(), and the reference is dead once Clear()
  // has freed the records.
  const terTheaterInfo& Record(int index) const { return *catalogue_.records[index]; }
  // The three theaters of the common case: Coast and Dunes on disk, Coast and Hills as catalogue files.
  void MakeCoastDunesHills() {
    // Coast gets a different full name in each source, so the full name of its record tells which
    // of the two was read.
    MakeDiskTheater("Coast", terSettings("Coast Range"));
    MakeDiskTheater("Dunes", terSettings("Dune Sea"));
    MakeCatalogueTheater("Coast", terSettings("Coast From The Archive"));
    MakeCatalogueTheater("Hills", terSettings("Rolling Hills"), {{"Hills/Hills.HFD", "height"}});
  }
};

TEST_F(terTheaterCatalogTest, ConstructionAndDirectories) {
  EXPECT_EQ(catalogue_.currentIndex, -1);
  EXPECT_EQ(catalogue_.Count(), 0);
  EXPECT_EQ(catalogue_.capacity, 0);
  EXPECT_EQ(catalogue_.records, nullptr);
  EXPECT_EQ(catalogue_.Current(), nullptr);
  EXPECT_EQ(std::u16string(catalogue_.registeredCatalogueFile), u"");
  EXPECT_EQ(std::u16string(catalogue_.catalogueDirectory), u".\\");
  EXPECT_EQ(std::u16string(catalogue_.TheatersDirectory()), u".\\");

  catalogue_.SetDirectories(u"C:\\cat", u"C:\\th");
  EXPECT_EQ(std::u16string(catalogue_.catalogueDirectory), u"C:\\cat");
  EXPECT_EQ(std::u16string(catalogue_.theatersDirectory), u"C:\\th");
  // An empty text and a null pointer both bring back the current directory, as after construction.
  catalogue_.SetDirectories(u"", nullptr);
  EXPECT_EQ(std::u16string(catalogue_.catalogueDirectory), u".\\");
  EXPECT_EQ(std::u16string(catalogue_.theatersDirectory), u".\\");
  const std::u16string longPath(400, u'x');
  catalogue_.SetDirectories(longPath.c_str(), longPath.c_str());
  EXPECT_EQ(std::u16string(catalogue_.catalogueDirectory), longPath.substr(0, 259));
}

TEST_F(terTheaterCatalogTest, DiskTheatersComeFirstAndANameIsListedOnce) {
  MakeCoastDunesHills();
  // The current directory belongs to the whole process, so a scan that moved it and did not return
  // would change what later relative paths mean.
  const fs::path start = fs::current_path();
  Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"COAST", "DUNES", "HILLS"}));
  EXPECT_EQ(fs::current_path(), start);

  // The disk settings win: the name is not Coast From The Archive, although Coast.CAT holds a
  // second set of settings.
  EXPECT_EQ(terNarrow(Record(0).fullName), "Coast Range");
  EXPECT_EQ(Record(0).directory, Theaters() + u"\\Coast");
  EXPECT_EQ(Record(0).catalogueFile, Catalogue() + u"\\Coast.CAT");
  EXPECT_EQ(terNarrow(Record(2).fullName), "Rolling Hills");
  // No such directory exists on disk; the record still gets the path, and the archive's entries
  // are reached under it once the file is registered.
  EXPECT_EQ(Record(2).directory, Theaters() + u"\\Hills");
  EXPECT_EQ(Record(2).catalogueFile, Catalogue() + u"\\Hills.CAT");
  // Hills.CAT was registered just for reading its settings; Coast.CAT not at all.
  EXPECT_EQ(files.registrations,
            (std::vector<std::u16string>{u"+" + Catalogue() + u"\\Hills.CAT", u"-" + Catalogue() + u"\\Hills.CAT"}));
  // The 4 slots equal two directories plus two catalogue files, with Coast counted in both, so one
  // stays free after three records. The array is fixed at that size.
  EXPECT_EQ(catalogue_.capacity, 4);
  EXPECT_EQ(catalogue_.fixedCapacity, 1);
}

TEST_F(terTheaterCatalogTest, TheatersWithoutAUsableSettingsFileAreLeftOut) {
  MakeDiskTheater("Good", terSettings("Good Theater"));
  // A missing TerrainFullName and one without a value are treated alike: without a full name there
  // is no record.
  MakeDiskTheater("Nameless", {"[Terrain]", "DataFile=x.ini"});
  MakeDiskTheater("EmptyName", {"[Terrain]", "TerrainFullName="});
  fs::create_directories(theaters / "NoSettings");
  terWriteFile(theaters / "Loose.INI", terAnsiText(terSettings("A file, not a directory")));
  MakeCatalogueTheater("Nameless2", {"[Terrain]", "DataFile=x.ini"});
  ASSERT_TRUE(terWriteZip(catalogue / "NoSettings2.CAT", {{"readme.txt", "nothing here"}}));
  terWriteFile(catalogue / "NotAnArchive.CAT", "this is not a zip file");
  MakeCatalogueTheater("Packed", terSettings("Packed Theater"));
  Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"GOOD", "PACKED"}));
}

TEST_F(terTheaterCatalogTest, CatalogueFilesThatCannotBeReadAreReportedByName) {
  // A settings entry that claims a gigabyte over a few bytes, an archive without the settings
  // file, and a file that is no archive; each is left out with a warning. A settings file
  // without a full name is left out without one, as a disk theater's is.
  MakeCatalogueTheater("Liar", terSettings("Liar"));
  ASSERT_TRUE(terClaimZipEntrySize(catalogue / "Liar.CAT", "Liar/Liar.INI", 1000000000));
  ASSERT_LT(fs::file_size(catalogue / "Liar.CAT"), 200u);
  ASSERT_TRUE(terWriteZip(catalogue / "Empty.CAT", {{"readme.txt", "nothing here"}}));
  terWriteFile(catalogue / "Broken.CAT", "this is not a zip file");
  MakeCatalogueTheater("Nameless", {"[Terrain]", "DataFile=x.ini"});
  MakeCatalogueTheater("Packed", terSettings("Packed Theater"));
  // Peaks from building the archives must not count; the limit below is for the scan alone.
  memory.ResetPeaks();
  Scan();
  EXPECT_EQ(ShortNames(), std::vector<std::string>{"PACKED"});
  // 4u << 20 is 4,194,304 bytes, far below the billion claimed, so a buffer sized by the entry's
  // claim would break the limit.
  EXPECT_LT(memory.Account(u"TST").peakBytes, 4u << 20);
  std::vector<std::u16string> expected;
  for (const char* name : {"Broken", "Empty", "Liar"})
    expected.push_back(u"Unable to read settings file " + Theaters() + u"\\" + terWide(name) + u"\\" + terWide(name) +
                       u".INI from catalogue file " + Catalogue() + u"\\" + terWide(name) + u".CAT!");
  std::vector<std::u16string> warnings = terLogCapture::Texts(terLogWarning);
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, expected);
  // Three entries in all, so Nameless passed without a message of any kind.
  EXPECT_EQ(terLogCapture::Entries().size(), expected.size());
}

TEST_F(terTheaterCatalogTest, SettingsFilesInEitherEncodingAreRead) {
  terWriteFile(theaters / "Wide" / "Wide.INI", terUtf16Text(terSettings("Wïde Théâter")));
  MakeDiskTheater("Narrow", terSettings("Narrow \xC9t\xE9"));  // Windows-1252
  Scan();
  ASSERT_EQ(catalogue_.Count(), 2);
  // Bytes C9 and E9 are É and é in Windows-1252; in UTF-8 they would not form valid characters
  // here.
  EXPECT_EQ(terNarrow(catalogue_.FullName(0)), "Narrow Été");
  EXPECT_EQ(terNarrow(catalogue_.FullName(1)), "Wïde Théâter");
}

TEST_F(terTheaterCatalogTest, CatalogueFileOfADiskTheater) {
  // CatFile names a file (its directories are dropped) in the catalogue directory, with the
  // extension written; when that file is missing, the theater's own <name>.CAT; else the
  // catalogue directory's <name>.CAT, missing or not.
  MakeDiskTheater("Alpha", terSettings("Alpha", {"CatFile=..\\..\\Other.xyz"}));
  terWriteFile(catalogue / "Other.xyz", "x");
  MakeDiskTheater("Bravo", terSettings("Bravo", {"CatFile=Missing.xyz"}));
  terWriteFile(theaters / "Bravo" / "Bravo.CAT", "x");
  // Neither a file Missing nor Charlie's own Charlie.CAT exists, so the record names Charlie.CAT
  // in the catalogue directory even though that is absent too.
  MakeDiskTheater("Charlie", terSettings("Charlie", {"CatFile=Missing"}));
  MakeDiskTheater("Delta", terSettings("Delta", {"CatFile=Delta2"}));
  terWriteFile(catalogue / "Delta2.CAT", "x");
  MakeDiskTheater("Echo", terSettings("Echo"));
  // The lower-case file has to be found on a disk that tells case apart as well, and the record
  // spells it Echo.CAT after the theater's name.
  terWriteFile(theaters / "Echo" / "echo.cat", "x");
  Scan();
  ASSERT_EQ(ShortNames(), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}));
  EXPECT_EQ(Record(0).catalogueFile, Catalogue() + u"\\Other.xyz");
  EXPECT_EQ(Record(1).catalogueFile, Theaters() + u"\\Bravo\\Bravo.CAT");
  EXPECT_EQ(Record(2).catalogueFile, Catalogue() + u"\\Charlie.CAT");
  EXPECT_EQ(Record(3).catalogueFile, Catalogue() + u"\\Delta2.CAT");
  EXPECT_EQ(Record(4).catalogueFile, Theaters() + u"\\Echo\\Echo.CAT");
}

TEST_F(terTheaterCatalogTest, LookUpsByIndexAndName) {
  MakeCoastDunesHills();
  MakeDiskTheater("Arena", terSettings("Arena", {"DogfightOnly=TRUE"}));
  Scan();
  ASSERT_EQ(ShortNames(), (std::vector<std::string>{"ARENA", "COAST", "DUNES", "HILLS"}));
  EXPECT_EQ(catalogue_.IndexOf(u"coast"), 1);
  EXPECT_EQ(catalogue_.currentIndex, 1);
  EXPECT_EQ(catalogue_.IndexOf(u"Nowhere"), -1);
  EXPECT_EQ(catalogue_.currentIndex, 3);  // the search ran to the last record
  EXPECT_EQ(catalogue_.IndexOf(nullptr), -1);
  EXPECT_EQ(catalogue_.IsDogfightOnly(0), 1);
  EXPECT_EQ(catalogue_.IsDogfightOnly(1), 0);
  EXPECT_EQ(terNarrow(catalogue_.FullName(2)), "Dune Sea");
  EXPECT_EQ(catalogue_.currentIndex, 2);
  // -1 lies just before the first record and 4 just past the last; such an index gives null or 0
  // and, as checked after the loop, leaves currentIndex where FullName(2) put it.
  for (int bad : {-1, 4, 1000}) {
    EXPECT_EQ(catalogue_.FullName(bad), nullptr) << bad;
    EXPECT_EQ(catalogue_.ShortName(bad), nullptr) << bad;
    EXPECT_EQ(catalogue_.IsDogfightOnly(bad), 0) << bad;
  }
  EXPECT_EQ(catalogue_.currentIndex, 2);
}

TEST_F(terTheaterCatalogTest, ANonAsciiNameIsFoundByItsListedNameAndItsDirectoryNameInAnyCase) {
  // The short name is upper-cased beyond A-Z ("Côte Ωmega" lists as "CÔTE ΩMEGA"); the look-up
  // must match under the same mapping.
  MakeDiskTheater("C\xC3\xB4te \xCE\xA9mega", terSettings("Coast"));
  MakeCatalogueTheater("\xC3\xA9t\xC3\xA9", terSettings("Summer"));
  Scan();
  ASSERT_EQ(ShortNames(), (std::vector<std::string>{"C\xC3\x94TE \xCE\xA9MEGA", "\xC3\x89T\xC3\x89"}));
  for (const char* name : {"C\xC3\x94TE \xCE\xA9MEGA", "C\xC3\xB4te \xCE\xA9mega", "c\xC3\xB4te \xCF\x89mega"})
    EXPECT_EQ(catalogue_.IndexOf(terWide(name).c_str()), 0) << name;
  for (const char* name : {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"})
    EXPECT_EQ(catalogue_.IndexOf(terWide(name).c_str()), 1) << name;
  EXPECT_EQ(catalogue_.SelectByName(terWide("c\xC3\xb4TE \xCF\x89MEGA").c_str()), 1);
  EXPECT_EQ(catalogue_.Current(), catalogue_.records[0]);
  // A catalogue file of a disk theater's name in another case is the same theater.
  MakeCatalogueTheater("C\xC3\x94TE \xCE\xA9MEGA", terSettings("Coast Again"));
  catalogue_.Clear();
  Scan();
  // Three sources now describe two theaters; folding just A to Z would leave Ô and ô different and
  // give 3.
  EXPECT_EQ(catalogue_.Count(), 2);
}

TEST_F(terTheaterCatalogTest, SelectionRegistersTheCatalogueFileOnce) {
  MakeCoastDunesHills();
  Scan();
  // The scan has already registered and dropped Hills.CAT to read its settings; those entries are
  // removed so that just the selection's remain.
  files.registrations.clear();
  const std::u16string coast = Catalogue() + u"\\Coast.CAT";
  const std::u16string hills = Catalogue() + u"\\Hills.CAT";

  EXPECT_EQ(catalogue_.Select(2), 1);
  EXPECT_EQ(catalogue_.Select(2), 1);
  EXPECT_EQ(files.registrations, (std::vector<std::u16string>{u"+" + hills}));
  EXPECT_EQ(catalogue_.Current(), &Record(2));
  EXPECT_EQ(std::u16string(catalogue_.registeredCatalogueFile), hills);

  // A bad index or name changes nothing.
  for (int bad : {-1, 3}) EXPECT_EQ(catalogue_.Select(bad), 0) << bad;
  EXPECT_EQ(catalogue_.SelectByName(u"Nowhere"), 0);
  EXPECT_EQ(catalogue_.Current(), &Record(2));
  EXPECT_EQ(files.registrations.size(), 1u);

  EXPECT_EQ(catalogue_.SelectByName(u"cOaSt"), 1);
  // Switching drops the old file before adding the new one, so the two are not registered at the
  // same time: Hills.CAT goes, then Coast.CAT comes.
  EXPECT_EQ(files.registrations, (std::vector<std::u16string>{u"+" + hills, u"-" + hills, u"+" + coast}));
  EXPECT_EQ(terNarrow(catalogue_.SelectedShortName()), "COAST");
  terTheaterInfo* record = nullptr;
  EXPECT_EQ(catalogue_.SelectedRecord(&record), 1);
  EXPECT_EQ(record, &Record(0));

  // Releasing gives up the registration but keeps the selection, so Current() still answers with
  // Coast.
  catalogue_.ReleaseRegistration();
  EXPECT_EQ(files.registrations.back(), u"-" + coast);
  EXPECT_EQ(std::u16string(catalogue_.registeredCatalogueFile), u"");
  EXPECT_EQ(catalogue_.Current(), &Record(0));

  catalogue_.Select(1);
  files.registrations.clear();
  catalogue_.Clear();
  EXPECT_EQ(files.registrations, (std::vector<std::u16string>{u"-" + Catalogue() + u"\\Dunes.CAT"}));
  EXPECT_EQ(catalogue_.Count(), 0);
  EXPECT_EQ(catalogue_.currentIndex, -1);
  EXPECT_EQ(catalogue_.Current(), nullptr);
  EXPECT_EQ(catalogue_.records, nullptr);
  // The result is 1 even with nothing selected; a caller has to look at the pointer, which is set
  // to null.
  EXPECT_EQ(catalogue_.SelectedRecord(&record), 1);
  EXPECT_EQ(record, nullptr);
}

TEST_F(terTheaterCatalogTest, DirectoryOfTheSelectedTheater) {
  MakeCoastDunesHills();
  Scan();
  char16_t buffer[260] = u"untouched";
  EXPECT_EQ(catalogue_.SelectedDirectory(buffer, 260), 0);
  catalogue_.SelectByName(u"dunes");
  EXPECT_EQ(catalogue_.SelectedDirectory(buffer, 260), 1);
  // The path ends in the listed short name, DUNES, where a record's directory keeps the spelling
  // found on disk.
  EXPECT_EQ(std::u16string(buffer), Theaters() + u"\\DUNES");
  // Hills exists only as a catalogue file.
  std::copy_n(u"untouched", 10, buffer);
  catalogue_.SelectByName(u"HILLS");
  EXPECT_EQ(catalogue_.SelectedDirectory(buffer, 260), 0);
  EXPECT_EQ(std::u16string(buffer), u"untouched");
}

TEST_F(terTheaterCatalogTest, ATheaterOnlyInACatalogueFileIsReadThroughTheArchive) {
  MakeCatalogueTheater("Hills", terSettings("Rolling Hills", {"DataFile=hills.ini", "[Season001]", "StartDate=4"}),
                       {{"Hills/Hills.HFD", "height field bytes"}});
  Scan();
  ASSERT_EQ(ShortNames(), (std::vector<std::string>{"HILLS"}));
  EXPECT_EQ(terNarrow(Record(0).dataFile), "hills.ini");
  EXPECT_EQ(Record(0).seasonCount, 1);
  ASSERT_EQ(catalogue_.Select(0), 1);
  // The path below the theaters directory, Hills\hills.hfd, stands for the entry Hills/Hills.HFD:
  // separators and case may differ.
  const std::u16string path = std::u16string(Record(0).directory) + u"\\hills.hfd";
  EXPECT_EQ(utlFileExists(path.c_str(), fmgSourceAny), 1);
  EXPECT_EQ(utlFileExists(path.c_str(), fmgSourceDisk), 0);
  EXPECT_EQ(utlFileSize(path.c_str(), fmgSourceAny), 18);
  const int handle = files.Open(path.c_str(), fmgSourceAny);
  ASSERT_GE(handle, 0);
  char bytes[32] = {};
  // 32 bytes are asked for and the entry has 18, the length of its text; the rest of the zeroed
  // array ends the string.
  EXPECT_EQ(files.Read(handle, bytes, 32), 18);
  EXPECT_EQ(std::string(bytes), "height field bytes");
  files.Close(handle);
  catalogue_.Clear();
  EXPECT_EQ(files.Open(path.c_str(), fmgSourceAny), -1);
}

TEST_F(terTheaterCatalogTest, ScanningAgainGivesTheSameRecordsOnce) {
  MakeCoastDunesHills();
  Scan();
  catalogue_.Select(0);
  // Scanning with a theater selected starts over: the old records, the selection and its
  // registration go, instead of doubling the list to six.
  Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"COAST", "DUNES", "HILLS"}));
  EXPECT_EQ(catalogue_.Current(), nullptr);
  EXPECT_EQ(std::u16string(catalogue_.registeredCatalogueFile), u"");
  catalogue_.Clear();
  Scan();
  EXPECT_EQ(catalogue_.Count(), 3);
}

TEST_F(terTheaterCatalogTest, RelativeDirectoriesAreTakenFromWhereTheScanStarts) {
  MakeCoastDunesHills();
  // Both are taken from the directory current at the start. Were the second one resolved after
  // moving into the first, theaters would be sought below catalogue.
  catalogue_.SetDirectories(u"catalogue", u".\\theaters");
  catalogue_.Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"COAST", "DUNES", "HILLS"}));
  EXPECT_EQ(Record(2).catalogueFile, ModulePath(root) + u"\\catalogue\\Hills.CAT");

  // Theaters in the current directory itself.
  catalogue_.Clear();
  fs::current_path(theaters);
  // Null stands for the current directory, here theaters, for both; it holds no CAT files, so
  // HILLS is gone from the list.
  catalogue_.SetDirectories(nullptr, nullptr);
  catalogue_.Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"COAST", "DUNES"}));
  EXPECT_EQ(fs::current_path(), theaters);
}

TEST_F(terTheaterCatalogTest, MissingDirectoriesGiveAnEmptyCatalogue) {
  // This file is what a listing of the wrong directory would find if the failed change into the
  // missing one were passed over.
  MakeCatalogueTheater("Hills", terSettings("Rolling Hills"));
  // Without its directory nothing is listed, not even the catalogue files of the current one.
  fs::current_path(catalogue);
  catalogue_.SetDirectories(ModulePath(root / "missing").c_str(), ModulePath(root / "missing2").c_str());
  catalogue_.Scan();
  EXPECT_EQ(catalogue_.Count(), 0);
  EXPECT_EQ(fs::current_path(), catalogue);
}

TEST_F(terTheaterCatalogTest, NamesThatWouldLeadIntoAnotherDirectoryAreNotTaken) {
  // On this system a backslash may stand in a name; in the module's paths it would separate two.
  fs::create_directories(theaters / "Bad\\Name");
  // A name Bad\Name would make the path theaters\Bad\Name\Bad\Name.INI, and this file stands
  // exactly there, so accepting the name would list the theater.
  terWriteFile(theaters / "Bad" / "Name" / "Bad" / "Name.INI", terAnsiText(terSettings("Elsewhere")));
  MakeDiskTheater("Good", terSettings("Good"));
  Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"GOOD"}));
}

TEST_F(terTheaterCatalogTest, ALinkedTheaterDirectoryDoesNotLoseTheWayBack) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine reports them made but makes none";
#endif
  MakeDiskTheater("Alpha", terSettings("Alpha"));
  terWriteFile(root / "elsewhere" / "Beta" / "Beta.INI", terAnsiText(terSettings("Beta")));
  // From inside the link, the parent directory is elsewhere, not theaters. A scan going back by
  // way of the parent would miss Gamma, which sorts after Beta.
  fs::create_directory_symlink(root / "elsewhere" / "Beta", theaters / "Beta");
  MakeDiskTheater("Gamma", terSettings("Gamma"));
  Scan();
  EXPECT_EQ(ShortNames(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
}

TEST_F(terTheaterCatalogTest, TheRecordArrayReservesAndGrows) {
  terTheaterInfo* records[20];
  // Ownership of the twenty is split below: 0 to 8 go to growing, 9 to 11 to fixed, 12 to tooMany,
  // and 13 to 19 are freed by hand.
  for (terTheaterInfo*& record : records) record = terTheaterCatalogClass::NewRecord();
  {
    terTheaterCatalogClass growing;
    // The first append makes 8 slots, and the ninth record doubles them to 16.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(growing.Append(records[i]), 1) << i;
    EXPECT_EQ(growing.capacity, 16);
    EXPECT_EQ(growing.fixedCapacity, 0);
    EXPECT_EQ(growing.currentIndex, 8);
    EXPECT_EQ(growing.Append(nullptr), 0);
  }
  terTheaterCatalogClass fixed;
  EXPECT_EQ(fixed.ReserveExactly(3), 1);
  EXPECT_EQ(fixed.capacity, 3);
  for (int i = 9; i < 12; ++i) EXPECT_EQ(fixed.Append(records[i]), 1);
  EXPECT_EQ(fixed.Append(records[12]), 0);  // fixed: the caller keeps the record
  EXPECT_EQ(fixed.Count(), 3);

  terTheaterCatalogClass tooMany;
  // 65535 is refused and leaves the catalogue without an array, so it can still grow by appending.
  EXPECT_EQ(tooMany.ReserveExactly(65535), 0);
  EXPECT_EQ(tooMany.records, nullptr);
  EXPECT_EQ(tooMany.Append(records[12]), 1);  // 8 slots, not fixed
  EXPECT_EQ(tooMany.capacity, 8);
  EXPECT_EQ(tooMany.fixedCapacity, 0);

  memory.FailAllocation(1);
  terTheaterCatalogClass starved;
  EXPECT_EQ(starved.ReserveExactly(4), 0);
  EXPECT_EQ(starved.records, nullptr);
  for (int i = 13; i < 20; ++i) terTheaterCatalogClass::FreeRecord(records[i]);
  terTheaterCatalogClass::FreeRecord(nullptr);
}

TEST_F(terTheaterCatalogTest, OutOfMemoryDuringAScanLeavesACleanCatalogue) {
  MakeCoastDunesHills();
  MakeDiskTheater("Seasons", terSettings("Seasons", {"DataFile=d.ini", "[Season001]", "Directory=spring",
                                                     "EnvironmentFile=env.ini", "[Season002]", "Directory=fall"}));
  Scan();
  const std::vector<std::string> full = ShortNames();
  catalogue_.Clear();
  ASSERT_EQ(Blocks(), 0u);

  bool failed = true;
  // Each round fails the n-th allocation of a scan. Once a scan makes fewer than n requests the
  // failure is not reached, and that round, a complete one, is the last.
  for (size_t n = 1; failed; ++n) {
    memory.ResetAllocationRequests();
    memory.FailAllocation(n);
    catalogue_.Scan();
    failed = memory.AllocationRequests() >= n;
    memory.FailAllocation(0);
    // Whatever was found is whole and listed once. (A disk theater that could not be read may
    // come from its catalogue file instead, at the end.)
    std::vector<std::string> found;
    for (int i = 0; i < catalogue_.Count(); ++i) {
      const terTheaterInfo& record = Record(i);
      ASSERT_TRUE(record.shortName && record.fullName && record.directory && record.catalogueFile) << n;
      const std::string name = terNarrow(record.shortName);
      ASSERT_NE(std::find(full.begin(), full.end(), name), full.end()) << "n=" << n << " " << name;
      ASSERT_EQ(std::find(found.begin(), found.end(), name), found.end()) << "n=" << n << " " << name;
      found.push_back(name);
    }
    if (!failed) {
      EXPECT_EQ(ShortNames(), full);
    }
    catalogue_.Clear();
    // Blocks, registrations and file handles are all checked in each round, as a failure may
    // strike while an archive is registered or a settings file open.
    ASSERT_EQ(Blocks(), 0u) << "n=" << n;
    ASSERT_TRUE(files.Catalogues().empty()) << "n=" << n;
    ASSERT_EQ(files.OpenHandles(), 0) << "n=" << n;
  }
}

}  // namespace
