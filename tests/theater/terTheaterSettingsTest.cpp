// Theater settings files read into records: defaults, every key, grid types, seasons and their
// dates, weather chances, flags and booleans; and the season date test.

#include <functional>

#include "cfgConfigFileClass.h"
#include "terTestFiles.h"
#include "terTheaterSettings.h"
#include "terTheaterTestSupport.h"

namespace {

// Fixture for reading one settings file, T.INI in the test's root, which is opened by its bare
// name and so needs root to be the current directory.
class terTheaterSettingsTest : public terTheaterTest {
 protected:
  // Reads the lines as a settings file, written as text of the given encoding, with write
  // defaults on or off; the record is freed by the caller.
  terTheaterInfo* Read(const std::vector<std::string>& lines, bool utf16 = false, int writeDefaults = 1) {
    terWriteFile(root / "T.INI", utf16 ? terUtf16Text(lines) : terAnsiText(lines));
    // The settings object ends with this method while the record lives on, so the record's texts
    // have to be copies of their own.
    cfgConfigFileClass settings(u"T.INI", writeDefaults);
    EXPECT_TRUE(settings.IsLoaded());
    terTheaterInfo* record = terTheaterCatalogClass::NewRecord();
    EXPECT_EQ(terReadTheaterSettings(&settings, record), 1);
    return record;
  }
};

// Day before month, as in terSeasonInfo, while the files write month/day: 3/21 becomes {21, 3}.
struct terSeasonDates {
  int startDay, startMonth, endDay, endMonth;
};

std::vector<std::string> OneSeason(const std::vector<std::string>& keys) {
  std::vector<std::string> lines = terSettings("T", {"[Season001]"});
  lines.insert(lines.end(), keys.begin(), keys.end());
  return lines;
}

// Numbers go in as given, gaps and all; the padding to three digits turns 2 into [Season002], the
// form the reader looks for.
std::vector<std::string> Seasons(std::initializer_list<int> numbers) {
  std::vector<std::string> lines = terSettings("T");
  for (int n : numbers) {
    char name[32];
    std::snprintf(name, sizeof(name), "[Season%03d]", n);
    lines.push_back(name);
    lines.push_back("Directory=season" + std::to_string(n));
  }
  return lines;
}

TEST_F(terTheaterSettingsTest, AFileWithOnlyTheFullNameGivesTheDefaults) {
  // Four reads, each encoding with write defaults off and on, must end in the same values: the
  // defaults may not depend on either.
  for (bool utf16 : {false, true}) {
    for (int writeDefaults : {0, 1}) {
      terTheaterInfo* record = Read(terSettings("Only A Name"), utf16, writeDefaults);
      for (char16_t* text : {record->dataFile, record->targetFile, record->targetTypeFile, record->movementFile,
                             record->nationsFile, record->briefingText, record->dogfightFile,
                             record->environmentFile, record->locationMap, record->waterMap,
                             record->mapFileNameFormat})
        EXPECT_EQ(text, nullptr);
      EXPECT_EQ(record->dogfightOnly, 0);
      // The f matters: -96.8 and 30.2 have no exact binary form, so comparing the float field with
      // a double constant would fail.
      EXPECT_EQ(record->longitude, -96.8f);
      EXPECT_EQ(record->latitude, 30.2f);
      EXPECT_EQ(record->mapWidth, 0.0f);
      EXPECT_EQ(record->mapHeight, 0.0f);
      EXPECT_EQ(record->zoomLevels, 0);
      EXPECT_EQ(record->gridType, terGridMGRS);
      EXPECT_EQ(record->gridScale, 10000.0f);
      EXPECT_EQ(record->weatherChances.scattered, 20);
      EXPECT_EQ(record->weatherChances.broken, 20);
      EXPECT_EQ(record->weatherChances.overcast, 12);
      EXPECT_EQ(record->weatherChances.inclement, 8);
      EXPECT_EQ(record->averageHumidity, 0.5f);
      EXPECT_EQ(record->inversionFogHeight, 500.0f);
      EXPECT_EQ(record->inversionFogAmount, 0.5f);
      EXPECT_EQ(record->seasonCount, 0);
      EXPECT_EQ(record->flags, 0u);
      terTheaterCatalogClass::FreeRecord(record);
    }
  }
}

TEST_F(terTheaterSettingsTest, EveryKeyReachesItsField) {
  // Section names match in any case, as [terrain] and [MAP] show. The numbers all differ from the
  // defaults, so a key that is not read shows up as its default.
  terTheaterInfo* record = Read(
      {"[terrain]", "TerrainFullName=Full", "DataFile=Data\\terrain.ini", "TargetFile=targets.ini",
       "TargetTypeFile=types.ini", "MovementFile=move.ini", "NationsFile=nations.ini", "BriefingText=brief.txt",
       "DogfightFile=dogfight.ini", "EnvironmentFile=env.ini", "LocationMap=loc.tga", "WaterMap=Water.TGA",
       "Longitude=127.5", "Latitude=-37.25", "[MAP]", "FilenameFormat=map%02d.tga", "Width=1024.5",
       "Height=768", "NumZoomLevels=4", "GridType=none", "GridScale=2500", "[WeatherChance]",
       "ScatteredChance=35", "BrokenChance=25", "OvercastChance=15", "InclementChance=5", "[WeatherData]",
       "AverageHumidity=0.75", "InversionFogHeight=800", "InversionFogAmount=0.25"},
      true);
  EXPECT_EQ(terNarrow(record->dataFile), "Data\\terrain.ini");
  EXPECT_EQ(terNarrow(record->targetFile), "targets.ini");
  EXPECT_EQ(terNarrow(record->targetTypeFile), "types.ini");
  EXPECT_EQ(terNarrow(record->movementFile), "move.ini");
  EXPECT_EQ(terNarrow(record->nationsFile), "nations.ini");
  EXPECT_EQ(terNarrow(record->briefingText), "brief.txt");
  EXPECT_EQ(terNarrow(record->dogfightFile), "dogfight.ini");
  EXPECT_EQ(terNarrow(record->environmentFile), "env.ini");
  EXPECT_EQ(terNarrow(record->locationMap), "loc.tga");
  EXPECT_EQ(terNarrow(record->waterMap), "Water.TGA");
  EXPECT_EQ(record->longitude, 127.5f);
  EXPECT_EQ(record->latitude, -37.25f);
  EXPECT_EQ(terNarrow(record->mapFileNameFormat), "map%02d.tga");
  EXPECT_EQ(record->mapWidth, 1024.5f);
  EXPECT_EQ(record->mapHeight, 768.0f);
  EXPECT_EQ(record->zoomLevels, 4);
  EXPECT_EQ(record->gridType, terGridNone);
  EXPECT_EQ(record->gridScale, 2500.0f);
  EXPECT_EQ(record->weatherChances.scattered, 35);
  EXPECT_EQ(record->weatherChances.broken, 25);
  EXPECT_EQ(record->weatherChances.overcast, 15);
  EXPECT_EQ(record->weatherChances.inclement, 5);
  EXPECT_EQ(record->averageHumidity, 0.75f);
  EXPECT_EQ(record->inversionFogHeight, 800.0f);
  EXPECT_EQ(record->inversionFogAmount, 0.25f);
  terTheaterCatalogClass::FreeRecord(record);
}

TEST_F(terTheaterSettingsTest, ValuesOfEachKind) {
  // Each row is a settings text, the field it should reach and the value expected there. For
  // GridType, NONE gives 0 and the other rows, the unknown UTM and the empty value included, give
  // 1. For DogfightOnly, true and a number other than 0 give 1, while yes, which is neither, gives
  // 0.
  const struct {
    // The number rows are worked as 70000 - 65536 = 4464 and 65537 - 65536 = 1; -1 survives
    // because the low 16 bits are read as a signed value.
    std::vector<std::string> lines;
    // In flags, LimitedNations gives 1, the section AllowedMissionTypes 2 and the section
    // AllowedDates 4, together 7. A section counts by being there: the empty [AllowedMissionTypes]
    // is enough.
    std::function<int(const terTheaterInfo&)> field;
    // Of seasons 1, 2 and 4 the count stops at the gap and gives 2; 2 and 3 give 0 since 001 is
    // missing; 40 in a row stop at 32.
    int expected;
  } cases[] = {
      {terSettings("T", {"[Map]", "GridType=NONE"}), [](auto& r) { return r.gridType; }, 0},
      {terSettings("T", {"[Map]", "GridType=mgrs"}), [](auto& r) { return r.gridType; }, 1},
      {terSettings("T", {"[Map]", "GridType=UTM"}), [](auto& r) { return r.gridType; }, 1},
      {terSettings("T", {"[Map]", "GridType="}), [](auto& r) { return r.gridType; }, 1},
      {terSettings("T", {"DogfightOnly=1"}), [](auto& r) { return r.dogfightOnly; }, 1},
      {terSettings("T", {"DogfightOnly=true"}), [](auto& r) { return r.dogfightOnly; }, 1},
      {terSettings("T", {"DogfightOnly=yes"}), [](auto& r) { return r.dogfightOnly; }, 0},
      {terSettings("T", {"DogfightOnly=FALSE"}), [](auto& r) { return r.dogfightOnly; }, 0},
      {terSettings("T", {"DogfightOnly=7"}), [](auto& r) { return r.dogfightOnly; }, 1},
      // Integers keep their low 16 bits; texts that are not numbers read as 0.
      {terSettings("T", {"[Map]", "NumZoomLevels=70000"}), [](auto& r) { return r.zoomLevels; }, 4464},
      {terSettings("T", {"[Map]", "NumZoomLevels=-1"}), [](auto& r) { return r.zoomLevels; }, -1},
      {terSettings("T", {"[WeatherChance]", "BrokenChance=65537"}), [](auto& r) { return r.weatherChances.broken; }, 1},
      {terSettings("T", {"[WeatherChance]", "OvercastChance=lots"}), [](auto& r) { return r.weatherChances.overcast; }, 0},
      {terSettings("T", {"LimitedNations=TRUE"}), [](auto& r) { return static_cast<int>(r.flags); }, 1},
      {terSettings("T", {"LimitedNations=0", "[AllowedMissionTypes]"}), [](auto& r) { return static_cast<int>(r.flags); }, 2},
      {terSettings("T", {"[AllowedDates]", "Start=1/1/1950"}), [](auto& r) { return static_cast<int>(r.flags); }, 4},
      {terSettings("T", {"LimitedNations=TRUE", "[AllowedMissionTypes]", "[AllowedDates]", "x=1"}),
       [](auto& r) { return static_cast<int>(r.flags); }, 7},
      // Seasons: consecutive numbered sections from 001, at most 32.
      {Seasons({1, 2, 4}), [](auto& r) { return r.seasonCount; }, 2},
      {Seasons({2, 3}), [](auto& r) { return r.seasonCount; }, 0},
      {Seasons({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}),
       [](auto& r) { return r.seasonCount; }, 32},
  };
  int line = 0;
  for (const auto& c : cases) {
    terTheaterInfo* record = Read(c.lines);
    EXPECT_EQ(c.field(*record), c.expected) << "case " << line;
    terTheaterCatalogClass::FreeRecord(record);
    ++line;
  }
}

TEST_F(terTheaterSettingsTest, SeasonsAndTheirDates) {
  // A month alone means its first day for a start and its last day for an end: 3 gives 1 March, 2
  // gives 28 February. Dates outside the calendar roll over: 2/30 becomes 2 March, 3/0 the last
  // day of February, and 13/1 is 1 January.
  const struct {
    // Text that is no number reads as 0, and end month 0 is December, hence 12/31 for EndDate=x.
    // Spaces around the numbers are ignored.
    std::vector<std::string> keys;
    // 49 is 4 * 12 + 1, January four years on, so February there ends on the 29th. 2147483647 is
    // 12 * 178956970 + 7, which is July, ending on the 31st; the month arithmetic must stand the
    // largest int without overflow.
    terSeasonDates dates;
  } cases[] = {
      {{"StartDate=3/21", "EndDate=6/20"}, {21, 3, 20, 6}},
      {{"StartDate=3", "EndDate=2"}, {1, 3, 28, 2}},
      {{"StartDate=4", "EndDate=4"}, {1, 4, 30, 4}},
      {{"StartDate=12/1", "EndDate=12"}, {1, 12, 31, 12}},
      {{"StartDate=1", "EndDate=2/30"}, {1, 1, 2, 3}},
      {{"StartDate=13/1", "EndDate=1"}, {1, 1, 31, 1}},
      {{"StartDate=3/0", "EndDate=0"}, {28, 2, 31, 12}},
      {{"StartDate= 5 / 7 ", "EndDate=x"}, {7, 5, 31, 12}},
      // Without dates: month 0 is December of the year before, to its last day.
      {{"Directory=winter"}, {1, 12, 31, 12}},
      // The end month counts in the year the start date left: year 4 is a leap year.
      {{"StartDate=49/1", "EndDate=2"}, {1, 1, 29, 2}},
      {{"StartDate=3/1", "EndDate=2147483647"}, {1, 3, 31, 7}},
  };
  int line = 0;
  for (const auto& c : cases) {
    terTheaterInfo* record = Read(OneSeason(c.keys));
    ASSERT_EQ(record->seasonCount, 1);
    const terSeasonInfo& season = record->seasons[0];
    EXPECT_EQ(season.startDay, c.dates.startDay) << "case " << line;
    EXPECT_EQ(season.startMonth, c.dates.startMonth) << "case " << line;
    EXPECT_EQ(season.endDay, c.dates.endDay) << "case " << line;
    EXPECT_EQ(season.endMonth, c.dates.endMonth) << "case " << line;
    terTheaterCatalogClass::FreeRecord(record);
    ++line;
  }
}

TEST_F(terTheaterSettingsTest, SeasonsShareTheTheatersWeatherAndKeepTheirFiles) {
  terTheaterInfo* record = Read(terSettings(
      "T", {"[WeatherChance]", "ScatteredChance=35", "[Season001]", "Directory=Spring", "EnvironmentFile=spring.ini",
            "[Season002]", "Directory=", "[Season003]", "EnvironmentFile=fall.ini"}));
  ASSERT_EQ(record->seasonCount, 3);
  EXPECT_EQ(record->weatherChances.scattered, 35);
  // Weather is set for the theater alone and copied to each season, the 35 from the file as well
  // as the defaults 20, 12 and 8.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record->seasons[i].weatherChances.scattered, 35) << i;
    EXPECT_EQ(record->seasons[i].weatherChances.broken, 20) << i;
    EXPECT_EQ(record->seasons[i].weatherChances.overcast, 12) << i;
    EXPECT_EQ(record->seasons[i].weatherChances.inclement, 8) << i;
  }
  EXPECT_EQ(terNarrow(record->seasons[0].directory), "Spring");
  EXPECT_EQ(terNarrow(record->seasons[0].environmentFile), "spring.ini");
  EXPECT_EQ(record->seasons[1].directory, nullptr);
  EXPECT_EQ(terNarrow(record->seasons[2].environmentFile), "fall.ini");
  for (int i = 3; i < terMaxSeasons; ++i) {
    EXPECT_EQ(record->seasons[i].startMonth, 0) << i;
    EXPECT_EQ(record->seasons[i].directory, nullptr) << i;
  }
  terTheaterCatalogClass::FreeRecord(record);
}

TEST_F(terTheaterSettingsTest, RunningOutOfMemoryIsReportedAndLeavesNothingBehind) {
  // Six texts, a to f, and thus six allocations to fail; the count at the end shows that the full
  // name is not among those made here.
  terWriteFile(root / "T.INI", terAnsiText(terSettings("T", {"DataFile=a", "WaterMap=b", "[Map]", "FilenameFormat=c",
                                                             "[Season001]", "Directory=d", "EnvironmentFile=e",
                                                             "[Season002]", "Directory=f"})));
  cfgConfigFileClass settings(u"T.INI");
  ASSERT_TRUE(settings.IsLoaded());
  const size_t held = Blocks();
  int failures = 0;
  for (size_t n = 1;; ++n) {
    // The record is made before the failure is armed, and the request count is reset after it, so
    // that n counts just the requests of terReadTheaterSettings.
    terTheaterInfo* record = terTheaterCatalogClass::NewRecord();
    memory.ResetAllocationRequests();
    memory.FailAllocation(n);
    const int result = terReadTheaterSettings(&settings, record);
    const bool failed = memory.AllocationRequests() >= n;
    memory.FailAllocation(0);
    EXPECT_EQ(result, failed ? 0 : 1) << n;
    // FreeRecord must cope with a record filled halfway, up to the text that failed.
    terTheaterCatalogClass::FreeRecord(record);
    ASSERT_EQ(Blocks(), held) << n;
    if (!failed) break;
    ++failures;
  }
  EXPECT_EQ(failures, 6);  // one for each text
}

TEST(terSeasonContainsTest, DatesFromStartToEndAndOverTheNewYear) {
  // The start month is after the end month, so the range runs over the new year: December from the
  // 1st, January, and February to the 28th.
  const terSeasonInfo winter = {1, 12, 28, 2, {}, nullptr, nullptr};  // 12/01 - 02/28
  const terSeasonInfo summer = {1, 3, 30, 11, {}, nullptr, nullptr};  // 03/01 - 11/30
  const terSeasonInfo march = {10, 3, 20, 3, {}, nullptr, nullptr};   // 03/10 - 03/20
  // Both end days belong to the season: 3/10 and 3/20 are in march, 3/9 and 3/21 are not. 4/15 is
  // outside although 15 lies between 10 and 20, so the day has to be compared together with its
  // month. The rows with months 0 and 13 give 0.
  const struct {
    const terSeasonInfo* season;
    int month, day, expected;
  } cases[] = {
      {&winter, 1, 15, 1}, {&winter, 12, 1, 1},  {&winter, 12, 31, 1}, {&winter, 2, 28, 1},
      {&winter, 3, 1, 0},  {&winter, 11, 30, 0}, {&summer, 3, 15, 1},  {&summer, 3, 1, 1},
      {&summer, 11, 30, 1}, {&summer, 12, 1, 0}, {&summer, 2, 28, 0},  {&summer, 7, 4, 1},
      {&march, 3, 10, 1},  {&march, 3, 20, 1},   {&march, 3, 9, 0},    {&march, 3, 21, 0},
      {&march, 4, 15, 0},  {&summer, 0, 15, 0},  {&summer, 13, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(terSeasonContains(*c.season, c.month, c.day), c.expected) << c.month << "/" << c.day;
}

}  // namespace
