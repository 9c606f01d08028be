/*
 * Fills a zeroed theater record from a settings file and tests whether a calendar day falls in a
 * season read from it. The fixed sections are read first and the numbered seasons after them,
 * because each season takes the theater's weather chances as its defaults. One text reader serves
 * the whole run and remembers a failed string copy, so strings are checked in batches: once before
 * the seasons, then once per season. A failure ends the run with the record partly filled. Dates
 * lose their year on the way into the record, so the season test compares month and day alone.
 */
#include "terTheaterSettings.h"

#include "cfgConfigFileClass.h"
#include "cfgNumberText.h"
#include "cfgValueFormats.h"
#include "utlDateClass.h"
#include "utlFormat.h"
#include "utlString.h"

namespace {

// A text key as a heap string: null when the value is empty or missing. Records a failure when
// the text exists but its copy could not be allocated.
class terTextReader {
 public:
  explicit terTextReader(cfgConfigFileClass* settings) : settings_(settings) {}

  // An empty value and a failed copy both come back as null, and only the flag tells them apart.
  // Each non-null result is a separate heap copy that passes to the caller, here by being stored
  // in the record.
  char16_t* Read(const char16_t* section, const char16_t* key) {
    char16_t text[cfgNameSize];
    settings_->GetString(section, key, u"", text, cfgNameSize);
    if (!text[0]) return nullptr;
    char16_t* copy = utlDuplicate(text);
    if (!copy) outOfMemory_ = true;
    return copy;
  }
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  cfgConfigFileClass* settings_;
  // Once set it is not cleared, so a single check covers every read made through this object
  // before it.
  bool outOfMemory_ = false;
};

// The 16 bits an integer setting keeps.
int16_t Cut16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

terGridType ReadGridType(cfgConfigFileClass* settings) {
  // The position in this list is cast to terGridType, so the order of the names must match the
  // enumerator values.
  static const char16_t* const names[] = {u"NONE", u"MGRS"};
  char16_t text[cfgNameSize];
  settings->GetString(u"Map", u"GridType", u"", text, cfgNameSize);
  if (!text[0]) return terGridMGRS;
  for (int type = 0; type < 2; ++type)
    if (utlEqual(text, names[type], 0)) return static_cast<terGridType>(type);
  // Text that matches neither name counts as MGRS, the same as a missing key.
  return terGridMGRS;
}

terWeatherChances ReadWeatherChances(cfgConfigFileClass* settings, const terWeatherChances& defaults) {
  terWeatherChances chances;
  // Cut16 wraps and does not clamp: a setting of 40000 becomes 40000 - 65536 = -25536.
  chances.scattered = Cut16(settings->GetInteger(u"WeatherChance", u"ScatteredChance", defaults.scattered));
  chances.broken = Cut16(settings->GetInteger(u"WeatherChance", u"BrokenChance", defaults.broken));
  chances.overcast = Cut16(settings->GetInteger(u"WeatherChance", u"OvercastChance", defaults.overcast));
  chances.inclement = Cut16(settings->GetInteger(u"WeatherChance", u"InclementChance", defaults.inclement));
  return chances;
}

const char16_t* FindCharacter(const char16_t* text, char16_t c) {
  for (; *text; ++text)
    if (*text == c) return text;
  return nullptr;
}

// "month/day", or "month" for its last day: the first day of the following month, one day back.
utlDateClass ReadSeasonEnd(cfgConfigFileClass* settings, const char16_t* section, int year) {
  char16_t text[cfgNameSize];
  settings->GetString(section, u"EndDate", u"", text, cfgNameSize);
  const int month = cfgTextToInteger(text);
  if (const char16_t* slash = FindCharacter(text, u'/')) return utlDateClass(year, month, cfgTextToInteger(slash + 1));
  // The month is normalised first, so that the one after it cannot leave the integer range.
  const utlDateClass first(year, month, 1);
  // Day 0 is carried back by the date's normalisation: "2" in the year 2001 asks for 0 March and
  // gives 28 February; "12" asks for day 0 of month 13 and gives 31 December of the same year.
  return utlDateClass(first.year, first.month + 1, 0);
}

// The number counts from 1 and picks the section, so 1 reads Season001. A failed string copy does
// not cut the season short: the remaining fields are still filled and the failure is reported at
// the end.
bool ReadSeason(cfgConfigFileClass* settings, terTextReader& texts, int number, const terWeatherChances& weather,
                terSeasonInfo* season) {
  char16_t section[16];
  utlFormat(section, 16, u"Season%03d", number);
  season->directory = texts.Read(section, u"Directory");
  season->environmentFile = texts.Read(section, u"EnvironmentFile");
  const utlDateClass start = cfgReadMonthDay(settings, section, u"StartDate");
  // A normalised date has its day in 1 to 31 and its month in 1 to 12, so both fit in a byte.
  season->startDay = static_cast<uint8_t>(start.day);
  season->startMonth = static_cast<uint8_t>(start.month);
  // The start's year is handed on because an end given as a bare month needs a year to settle the
  // length of February.
  const utlDateClass end = ReadSeasonEnd(settings, section, start.year);
  season->endDay = static_cast<uint8_t>(end.day);
  season->endMonth = static_cast<uint8_t>(end.month);
  // Seasons share the theater's section of chances, so they read what the theater read.
  season->weatherChances = ReadWeatherChances(settings, weather);
  return !texts.OutOfMemory();
}

// -1, 0 or 1: (month, day) pairs by month, then day.
int ComparePairs(int month, int day, int otherMonth, int otherDay) {
  if (month != otherMonth) return month < otherMonth ? -1 : 1;
  if (day != otherDay) return day < otherDay ? -1 : 1;
  return 0;
}

}  // namespace

int terReadTheaterSettings(cfgConfigFileClass* settings, terTheaterInfo* record) {
  if (!settings || !record) return 0;
  terTextReader texts(settings);
  record->dataFile = texts.Read(u"Terrain", u"DataFile");
  record->targetFile = texts.Read(u"Terrain", u"TargetFile");
  record->targetTypeFile = texts.Read(u"Terrain", u"TargetTypeFile");
  record->movementFile = texts.Read(u"Terrain", u"MovementFile");
  record->nationsFile = texts.Read(u"Terrain", u"NationsFile");
  record->briefingText = texts.Read(u"Terrain", u"BriefingText");
  record->dogfightFile = texts.Read(u"Terrain", u"DogfightFile");
  record->environmentFile = texts.Read(u"Terrain", u"EnvironmentFile");
  record->locationMap = texts.Read(u"Terrain", u"LocationMap");
  record->waterMap = texts.Read(u"Terrain", u"WaterMap");
  record->dogfightOnly = static_cast<int16_t>(settings->GetBoolean(u"Terrain", u"DogfightOnly", 0));
  record->longitude = settings->GetReal(u"Terrain", u"Longitude", -96.8f);
  record->latitude = settings->GetReal(u"Terrain", u"Latitude", 30.2f);

  record->mapFileNameFormat = texts.Read(u"Map", u"FilenameFormat");
  record->mapWidth = settings->GetReal(u"Map", u"Width", 0.0f);
  record->mapHeight = settings->GetReal(u"Map", u"Height", 0.0f);
  record->zoomLevels = Cut16(settings->GetInteger(u"Map", u"NumZoomLevels", 0));
  record->gridType = ReadGridType(settings);
  record->gridScale = settings->GetReal(u"Map", u"GridScale", 10000.0f);

  record->weatherChances = ReadWeatherChances(settings, terWeatherChances{20, 20, 12, 8});
  record->averageHumidity = settings->GetReal(u"WeatherData", u"AverageHumidity", 0.5f);
  record->inversionFogHeight = settings->GetReal(u"WeatherData", u"InversionFogHeight", 500.0f);
  record->inversionFogAmount = settings->GetReal(u"WeatherData", u"InversionFogAmount", 0.5f);
  // Checked before any season is touched, so on this return seasonCount is still the zero that the
  // caller's zeroed record came with.
  if (texts.OutOfMemory()) return 0;

  int seasons = settings->CountNumberedSections(u"Season%03d");
  // Further sections are ignored; without this cap the loop would index record->seasons beyond the
  // season limit.
  if (seasons > terMaxSeasons) seasons = terMaxSeasons;
  for (int i = 0; i < seasons; ++i) {
    // Counted as they are filled, so that the record's owner frees exactly the filled seasons.
    record->seasonCount = i + 1;
    if (!ReadSeason(settings, texts, i + 1, record->weatherChances, &record->seasons[i])) return 0;
  }

  // Reached only when all strings were copied, so a failed read leaves the flags as they were.
  record->flags = 0;
  if (settings->GetBoolean(u"Terrain", u"LimitedNations", 0)) record->flags |= terTheaterLimitedNations;
  if (settings->HasSection(u"AllowedMissionTypes")) record->flags |= terTheaterAllowedMissionTypes;
  if (settings->HasSection(u"AllowedDates")) record->flags |= terTheaterAllowedDates;
  return 1;
}

int terSeasonContains(const terSeasonInfo& season, int month, int day) {
  const int afterStart = ComparePairs(month, day, season.startMonth, season.startDay) >= 0;
  const int beforeEnd = ComparePairs(month, day, season.endMonth, season.endDay) <= 0;
  // With the ends in order both tests must hold: for 1 March to 31 May, 10 June passes the start
  // but fails the end. Equal ends also take this branch and make a season of one day.
  if (ComparePairs(season.startMonth, season.startDay, season.endMonth, season.endDay) <= 0)
    return afterStart && beforeEnd ? 1 : 0;
  // Here the season runs over the new year and one test is enough. For 1 November to 28 February,
  // 15 January lies before the end and is in, while 10 June meets neither test and is out.
  // Requiring both would reject every date.
  return afterStart || beforeEnd ? 1 : 0;
}
