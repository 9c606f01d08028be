// Theater scans through the engine (operations 2, 0 to 11, 39 and 1), with the host's file
// manager reading catalogue files with libzip. The input is up to four parts:
//
//   0  theaters\Alpha\Alpha.INI      a disk theater's settings file
//   1  catalogue\Bravo.CAT           a catalogue file, as bytes (normally a ZIP archive)
//   2  Charlie.INI                   a settings file, stored in catalogue\Charlie.CAT
//   3  catalogue\Alpha.CAT           the disk theater's own catalogue file, as bytes
//
// Every theater found is listed, looked up, selected (which registers its catalogue file) and
// asked for its directory, record and the season of every day of the year; the records must be
// well formed. After the catalogue is cleared nothing is registered, no file is open and the
// module holds what it held before.
//
// Bound: the text pool of the largest settings file the input gives (an archive's entry counts
// with the bytes it really unpacks to, not the size it claims) and the fixed slack.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzSupport.h"
#include "terTerrainEngine.h"
#include "terTestFiles.h"

namespace {

int Length(const char16_t* text) {
  int length = 0;
  while (text[length]) ++length;
  return length;
}

void CheckRecord(const terTheaterInfo& theater) {
  const char16_t* const strings[] = {theater.shortName,      theater.fullName,     theater.directory,
                                     theater.catalogueFile,  theater.dataFile,     theater.targetFile,
                                     theater.targetTypeFile, theater.movementFile, theater.nationsFile,
                                     theater.briefingText,   theater.dogfightFile, theater.environmentFile,
                                     theater.locationMap,    theater.waterMap,     theater.mapFileNameFormat};
  for (const char16_t* text : strings)
    if (text) FUZZ_CHECK(Length(text) > 0, "a record holds an empty string instead of none");
  FUZZ_CHECK(theater.shortName && theater.fullName, "a listed theater without a name");
  FUZZ_CHECK(theater.dogfightOnly == 0 || theater.dogfightOnly == 1, "dogfight only is %d", theater.dogfightOnly);
  FUZZ_CHECK(theater.gridType == terGridNone || theater.gridType == terGridMGRS, "grid type %d", theater.gridType);
  FUZZ_CHECK(theater.seasonCount >= 0 && theater.seasonCount <= terMaxSeasons, "%d seasons", theater.seasonCount);
  FUZZ_CHECK((theater.flags & ~7u) == 0, "flags 0x%x", theater.flags);
  for (int i = 0; i < terMaxSeasons; ++i) {
    const terSeasonInfo& season = theater.seasons[i];
    if (i >= theater.seasonCount) {
      FUZZ_CHECK(season.startDay == 0 && season.startMonth == 0 && !season.directory && !season.environmentFile,
                 "season %d beyond the count is filled", i);
      continue;
    }
    FUZZ_CHECK(season.startMonth >= 1 && season.startMonth <= 12 && season.endMonth >= 1 && season.endMonth <= 12,
               "season %d runs from month %d to month %d", i, season.startMonth, season.endMonth);
    FUZZ_CHECK(season.startDay >= 1 && season.startDay <= 31 && season.endDay >= 1 && season.endDay <= 31,
               "season %d runs from day %d to day %d", i, season.startDay, season.endDay);
    if (season.directory) Length(season.directory);
    if (season.environmentFile) Length(season.environmentFile);
  }
}

void AskSeasons(terITerrainEngineClass& engine, const terTheaterInfo& theater) {
  for (int month = 0; month <= 13; ++month)
    for (int day = 0; day <= 32; ++day) {
      const terDate date = {2001, month, day};
      const terSeasonInfo* season = engine.FindSeason(&date);
      if (!season) continue;
      FUZZ_CHECK(season >= theater.seasons && season < theater.seasons + theater.seasonCount,
                 "the season of %d/%d is not one of the theater's", month, day);
    }
}

void VisitTheaters(fuzzEngine& host) {
  terITerrainEngineClass& engine = host.Engine();
  const int count = engine.GetTheaterCount();
  FUZZ_CHECK(count >= 0 && count <= 4, "%d theaters from at most four files", count);
  for (int i = 0; i < count; ++i) {
    const char16_t* name = engine.GetTheaterName(i);
    FUZZ_CHECK(name && engine.GetTheaterFullName(i), "theater %d has no name", i);
    const std::u16string shortName = name;
    FUZZ_CHECK(engine.FindTheater(shortName.c_str()) <= i, "theater %d is found after itself", i);
    engine.IsDogfightOnly(i);
    FUZZ_CHECK(engine.SelectTheater(i) == 1, "theater %d cannot be selected", i);
    char16_t directory[260];
    engine.GetTheaterDirectory(directory, 260);
    engine.GetTheaterDirectory(directory, 3);
    terTheaterInfo* theater = nullptr;
    FUZZ_CHECK(engine.GetCurrentTheater(&theater) == 1 && theater, "the selected theater has no record");
    CheckRecord(*theater);
    AskSeasons(engine, *theater);
    std::u16string lower = shortName;
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    FUZZ_CHECK(engine.SelectTheaterByName(lower.c_str()) == 1, "theater %d is not found by its name in lower case", i);
  }
  FUZZ_CHECK(
      engine.GetTheaterName(count) == nullptr && engine.SelectTheater(count) == 0 && engine.SelectTheater(-1) == 0,
      "an index past the theaters answers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine host;
  static const std::u16string catalogueDirectory = fuzzModulePath("catalogue");
  static const std::u16string theatersDirectory = fuzzModulePath("theaters");
  const std::vector<std::string_view> parts = fuzzSplitParts(data, size, 4);
  fuzzRemove("catalogue");
  fuzzRemove("theaters");
  fuzzWriteFile("theaters/Alpha/Alpha.INI", parts[0]);
  if (parts.size() > 1) fuzzWriteFile("catalogue/Bravo.CAT", parts[1]);
  if (parts.size() > 2)
    FUZZ_CHECK(
        terWriteZip(fuzzWorkDirectory() + "/catalogue/Charlie.CAT", {{"Charlie.INI", std::string(parts[2])}}, true),
        "cannot write a catalogue file");
  if (parts.size() > 3) fuzzWriteFile("catalogue/Alpha.CAT", parts[3]);

  terITerrainEngineClass& engine = host.Engine();
  host.Begin();
  size_t largest = size;
  for (size_t i : {size_t(1), size_t(3)})
    if (parts.size() > i) largest = std::max(largest, fuzzLargestArchiveEntry(parts[i]));
  host.memory.SetAllocationLimit(fuzzConfigPoolBytes(largest) + fuzzFixedSlack, "settings files of this input");
  engine.SetCatalogueDirectories(catalogueDirectory.c_str(), theatersDirectory.c_str());
  host.memory.ResetAllocationRequests();
  engine.LoadCatalogue();
  const size_t allocations = host.memory.AllocationRequests();
  FUZZ_CHECK(host.host.files.Catalogues().empty(), "the scan left a catalogue file registered");
  VisitTheaters(host);
  engine.ClearCatalogue();
  FUZZ_CHECK(engine.GetTheaterCount() == 0, "a cleared catalogue lists theaters");
  FUZZ_CHECK(host.host.files.Catalogues().empty(), "the cleared catalogue left a catalogue file registered");
  // The scan with one of its allocations failing (which one, the input picks): the theater is
  // skipped, nothing is left registered, the cleared catalogue holds nothing.
  host.memory.WithOneAllocationFailing(
      [&](bool) {
        engine.LoadCatalogue();
        if (engine.GetTheaterCount() > 0) engine.SelectTheater(0);
        engine.ClearCatalogue();
        FUZZ_CHECK(host.host.files.Catalogues().empty(), "a scan short of memory left a catalogue file registered");
      },
      allocations, fuzzHash(data, size));
  host.Finish();
  return 0;
}
