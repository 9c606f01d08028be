// The theater catalogue through the real module, as a host uses it: directories, scan, listing,
// selection with the catalogue file registered in the host's file manager, and the season of a
// date.

#include <gtest/gtest.h>

#include <filesystem>

#include "terModuleFixture.h"
#include "terSlotCall.h"
#include "terTestFiles.h"

namespace {

namespace fs = std::filesystem;

// The fixture gives each test a fresh directory tree with three theaters: Coast in both the
// theaters directory and a catalogue file, Dunes only as a directory, Hills only in a catalogue
// file. The tests reach the module by slot number through Call. Slot 2 sets the directories and
// slot 0 scans them; then the listing, selection and season slots can answer, and slot 1 empties
// the list again.
class TheaterCatalogueTest : public terModuleFixture {
 protected:
  fs::path root;

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory("TheaterCatalogueTest");
    // With an empty root the files below would be written relative to the current directory.
    ASSERT_FALSE(root.empty());
    const std::string coast = terAnsiText({"[Terrain]", "TerrainFullName=Coast Range", "DogfightOnly=1"});
    terWriteFile(root / "theaters" / "Coast" / "Coast.INI", coast);
    // The first season runs over the new year, its start being later in the calendar than its end;
    // the season test relies on this.
    terWriteFile(root / "theaters" / "Dunes" / "Dunes.INI",
                 terUtf16Text({"[Terrain]", "TerrainFullName=Dune Sea", "[Season001]", "StartDate=12/01",
                               "EndDate=02/28", "Directory=winter", "[Season002]", "StartDate=03/01",
                               "EndDate=11/30", "Directory=summer"}));
    // The same text as the Coast directory's, so that a scan must count Coast once. Its INI lies
    // at the archive's top, while that of Hills lies in a folder.
    ASSERT_TRUE(terWriteZip(root / "catalogue" / "Coast.CAT", {{"Coast.INI", coast}}));
    ASSERT_TRUE(terWriteZip(root / "catalogue" / "Hills.CAT",
                            {{"Hills/Hills.INI", terAnsiText({"[Terrain]", "TerrainFullName=Rolling Hills",
                                                              "DataFile=HillsData.ini"})},
                             {"Hills/HillsData.ini", "[Mesh]\r\nTileToHeightGridRatio=4"}}));
  }
  void TearDown() override {
    terModuleFixture::TearDown();
    // The overload with an error code does not throw when a file cannot be removed.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Arguments are deduced by value: a string literal or array arrives as a pointer, and a null
  // pointer needs a cast to carry its type.
  template <class Result, class... Arguments>
  Result Call(int slot, Arguments... arguments) {
    return terCallSlot<Result>(module.Engine(), slot, arguments...);
  }
  std::u16string Path(const std::string& relative) const { return terModulePath(root / relative); }
  void Scan() {
    const std::u16string catalogue = Path("catalogue");
    const std::u16string theaters = Path("theaters");
    Call<void>(2, catalogue.c_str(), theaters.c_str());
    Call<void>(0);
  }
  // The slot returns 1 even when nothing is selected, so only the pointer tells: null means no
  // selection.
  terTheaterInfo* Selected() {
    terTheaterInfo* theater = nullptr;
    EXPECT_EQ(Call<int>(11, &theater), 1);
    return theater;
  }
};

TEST_F(TheaterCatalogueTest, ListsSelectsAndOpensATheatersFilesThroughItsCatalogueFile) {
  // Counted before the scan, to be compared after slot 1 has cleared everything.
  const size_t blocksBefore = host.memory.BlocksOutstanding(u"TER");
  Scan();
  ASSERT_EQ(Call<int>(3), 3);
  // Short names are expected in upper case, although the files are named Coast, Dunes and Hills.
  const char16_t* names[] = {u"COAST", u"DUNES", u"HILLS"};
  const char16_t* fullNames[] = {u"Coast Range", u"Dune Sea", u"Rolling Hills"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::u16string(Call<const char16_t*>(5, i)), names[i]);
    EXPECT_EQ(std::u16string(Call<const char16_t*>(4, i)), fullNames[i]);
  }
  // Lookup by name ignores case and gives the index, or -1 for an unknown name.
  EXPECT_EQ(Call<int>(6, u"hills"), 2);
  EXPECT_EQ(Call<int>(6, u"Nowhere"), -1);
  EXPECT_EQ(Call<int>(7, 0), 1);
  EXPECT_EQ(Call<int>(7, 1), 0);
  // Index 3 is one past the last of three theaters: it is refused and nothing gets selected.
  EXPECT_EQ(Call<int>(8, 3), 0);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_TRUE(host.files.Catalogues().empty());

  // Hills exists only inside its catalogue file.
  ASSERT_EQ(Call<int>(9, u"Hills"), 1);
  const terTheaterInfo* hills = Selected();
  ASSERT_NE(hills, nullptr);
  EXPECT_EQ(std::u16string(hills->shortName), u"HILLS");
  EXPECT_EQ(std::u16string(hills->dataFile), u"HillsData.ini");
  EXPECT_EQ(std::u16string(hills->catalogueFile), Path("catalogue\\Hills.CAT"));
  EXPECT_EQ(host.files.Catalogues(), std::vector<std::u16string>{Path("catalogue\\Hills.CAT")});
  char16_t directory[260] = u"untouched";
  // Hills has no directory on disk, so the slot returns 0 and must leave the caller's buffer as it
  // was.
  EXPECT_EQ(Call<int>(10, directory, 260), 0);
  EXPECT_EQ(std::u16string(directory), u"untouched");
  // Built as a string of its own, since it is used again after another theater has been selected.
  const std::u16string dataFile = std::u16string(hills->directory) + u"\\" + hills->dataFile;
  const int handle = host.files.Open(dataFile.c_str(), fmgSourceAny);
  ASSERT_GE(handle, 0);
  char bytes[64] = {};
  // 31 bytes: 8 for "[Mesh]" with its CR LF and 23 for the key line. The zeroed buffer of 64 ends
  // the string.
  EXPECT_EQ(host.files.Read(handle, bytes, 64), 31);
  EXPECT_EQ(std::string(bytes), "[Mesh]\r\nTileToHeightGridRatio=4");
  host.files.Close(handle);

  // Another theater: its catalogue file takes the place of the first.
  ASSERT_EQ(Call<int>(8, 1), 1);
  // The path is registered although the fixture writes no Dunes.CAT.
  EXPECT_EQ(host.files.Catalogues(), std::vector<std::u16string>{Path("catalogue\\Dunes.CAT")});
  EXPECT_EQ(host.files.Open(dataFile.c_str(), fmgSourceAny), -1);
  EXPECT_EQ(Call<int>(10, directory, 260), 1);
  EXPECT_EQ(std::u16string(directory), Path("theaters\\DUNES"));

  Call<void>(1);
  EXPECT_EQ(Call<int>(3), 0);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_TRUE(host.files.Catalogues().empty());
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), blocksBefore);
}

TEST_F(TheaterCatalogueTest, TheSeasonOfADateIncludesSeasonsOverTheNewYear) {
  Scan();
  const terDate january15 = {2026, 1, 15};
  EXPECT_EQ(Call<const terSeasonInfo*>(39, &january15), nullptr);  // nothing selected
  ASSERT_EQ(Call<int>(9, u"COAST"), 1);
  EXPECT_EQ(Call<const terSeasonInfo*>(39, &january15), nullptr);  // no seasons

  ASSERT_EQ(Call<int>(9, u"DUNES"), 1);
  const terTheaterInfo* dunes = Selected();
  ASSERT_EQ(dunes->seasonCount, 2);
  const struct {
    // Season is an index, -1 for none. Written as month and day, 0115 is before 1201 but not after
    // 0228, so it belongs to winter; 12/1 and 2/28 test that both ends count. Months 13 and 0
    // would also pass such a comparison, yet must find no season.
    int month, day, season;
  } cases[] = {{1, 15, 0}, {12, 1, 0}, {2, 28, 0}, {3, 15, 1}, {3, 1, 1}, {11, 30, 1}, {7, 4, 1}, {13, 1, -1}, {0, 15, -1}};
  for (const auto& c : cases) {
    // Year 0, since only month and day choose the season.
    const terDate date = {0, c.month, c.day};
    const terSeasonInfo* season = Call<const terSeasonInfo*>(39, &date);
    // Compares addresses: the result must point into the selected theater's own seasons.
    EXPECT_EQ(season, c.season < 0 ? nullptr : &dunes->seasons[c.season]) << c.month << "/" << c.day;
  }
  EXPECT_EQ(std::u16string(dunes->seasons[0].directory), u"winter");
  EXPECT_EQ(Call<const terSeasonInfo*>(39, static_cast<const terDate*>(nullptr)), nullptr);
}

// A directory as a host may pass it: the system's own path without its drive, with either
// separator. On Windows such a path stands for the current drive's root: the test makes the
// temporary directory current.
std::u16string RootedForm(const fs::path& directory, char16_t separator) {
  std::u16string path = fs::absolute(directory).u16string();
  // "C:\tmp" becomes "\tmp"; a path without a drive stays whole.
  if (path.size() > 1 && path[1] == u':') path.erase(0, 2);
  for (char16_t& c : path)
    if (c == u'/' || c == u'\\') c = separator;
  return path;
}

TEST_F(TheaterCatalogueTest, DirectoriesThatStartWithASeparatorAreRooted) {
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  for (const char16_t separator : {u'/', u'\\'}) {
    // Otherwise the second round would also see the first round's messages.
    terLogCapture::Clear();
    const std::u16string catalogue = RootedForm(root / "catalogue", separator);
    const std::u16string theaters = RootedForm(root / "theaters", separator);
    Call<void>(2, catalogue.c_str(), theaters.c_str());
    Call<void>(0);
    EXPECT_EQ(Call<int>(3), 3) << terNarrow(theaters);
    EXPECT_EQ(terLogCapture::Texts(terLogWarning), std::vector<std::u16string>{}) << terNarrow(theaters);
    ASSERT_EQ(Call<int>(9, u"DUNES"), 1);
    char16_t directory[260] = {};
    EXPECT_EQ(Call<int>(10, directory, 260), 1) << terNarrow(theaters);
    Call<void>(1);
  }
  // Restored before TearDown deletes root, as Windows does not remove a process's current
  // directory.
  fs::current_path(previous);
}

TEST_F(TheaterCatalogueTest, ADirectoryThatDoesNotExistIsLoggedOnce) {
  const struct {
    const char* catalogue;
    const char* theaters;
    // Coast is in both places, so either directory alone still yields two: Coast and Hills, or
    // Coast and Dunes.
    int theaterCount;
  } cases[] = {{"catalogue", "nowhere", 2}, {"nothing", "theaters", 2}, {"nothing", "nowhere", 0}};
  for (const auto& c : cases) {
    terLogCapture::Clear();
    const std::u16string catalogue = Path(c.catalogue), theaters = Path(c.theaters);
    Call<void>(2, catalogue.c_str(), theaters.c_str());
    Call<void>(0);
    EXPECT_EQ(Call<int>(3), c.theaterCount) << c.catalogue << " " << c.theaters;
    std::vector<std::u16string> expected;
    // The whole list is compared, so a repeated or additional warning fails too, and the
    // catalogue's must come first when both are missing.
    if (std::string(c.catalogue) == "nothing") expected.push_back(u"catalogue directory " + catalogue + u" not found!");
    if (std::string(c.theaters) == "nowhere") expected.push_back(u"theaters directory " + theaters + u" not found!");
    EXPECT_EQ(terLogCapture::Texts(terLogWarning), expected) << c.catalogue << " " << c.theaters;
    Call<void>(1);
  }
}

TEST_F(TheaterCatalogueTest, ExitUnregistersTheSelectedTheatersCatalogueFile) {
  Scan();
  ASSERT_EQ(Call<int>(9, u"hills"), 1);
  // Shows that a file is registered, without which the check after Exit would prove nothing.
  ASSERT_EQ(host.files.Catalogues().size(), 1u);
  // Exit is called with the theater still selected and without slot 1 before it.
  module.Exit();
  EXPECT_TRUE(host.files.Catalogues().empty());
}

}  // namespace
