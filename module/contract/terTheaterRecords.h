#pragma once
// The theater records the host reads by address: one terTheaterInfo per installed theater, with
// its seasons. Field order and widths are fixed; every field sits at the next position aligned to
// its own size. Strings are zero-terminated UTF-16 heap strings owned by the record (null when the
// settings file gives no text).

#include <cstddef>
#include <cstdint>

// The map grid of a theater.
enum terGridType : int16_t {
  terGridNone = 0,
  terGridMGRS = 1,
};

// Chances of the four cloud covers, in per cent.
struct terWeatherChances {
  int16_t scattered;
  int16_t broken;
  int16_t overcast;
  int16_t inclement;
};

// One season of a theater: the dates it runs from and to (a season whose end comes before its
// start runs over the new year), its weather and where its textures and environment are.
struct terSeasonInfo {
  uint8_t startDay;
  uint8_t startMonth;
  uint8_t endDay;
  uint8_t endMonth;
  terWeatherChances weatherChances;
  char16_t* directory;
  char16_t* environmentFile;
};

// The most seasons a theater record holds.
constexpr int terMaxSeasons = 32;

// Bits of terTheaterInfo::flags.
enum terTheaterFlags : uint32_t {
  terTheaterLimitedNations = 1,
  terTheaterAllowedMissionTypes = 2,
  terTheaterAllowedDates = 4,
};

struct terTheaterInfo {
  char16_t* shortName;          // directory or catalogue file name, upper case
  char16_t* fullName;
  char16_t* directory;
  char16_t* catalogueFile;
  char16_t* dataFile;
  char16_t* targetFile;
  char16_t* targetTypeFile;
  char16_t* movementFile;
  char16_t* nationsFile;
  char16_t* briefingText;
  char16_t* dogfightFile;
  char16_t* environmentFile;
  char16_t* locationMap;
  char16_t* waterMap;
  char16_t* mapFileNameFormat;
  float mapWidth;
  float mapHeight;
  int16_t zoomLevels;
  terGridType gridType;
  float gridScale;
  int16_t dogfightOnly;         // 0 or 1
  float longitude;
  float latitude;
  terWeatherChances weatherChances;
  float averageHumidity;
  float inversionFogAmount;
  float inversionFogHeight;
  int32_t seasonCount;          // 0 to terMaxSeasons; the entries after it are zero
  terSeasonInfo seasons[terMaxSeasons];
  uint32_t flags;               // terTheaterFlags
};

// The layout a host compiled elsewhere relies on: 64-bit, then 32-bit.
constexpr bool terWidePointers = sizeof(void*) == 8;

static_assert(sizeof(terGridType) == 2);
static_assert(sizeof(terWeatherChances) == 8 && alignof(terWeatherChances) == 2);
static_assert(offsetof(terSeasonInfo, weatherChances) == 4);
static_assert(offsetof(terSeasonInfo, directory) == (terWidePointers ? 16 : 12));
static_assert(offsetof(terSeasonInfo, environmentFile) == (terWidePointers ? 24 : 16));
static_assert(sizeof(terSeasonInfo) == (terWidePointers ? 32 : 20));

static_assert(offsetof(terTheaterInfo, fullName) == sizeof(void*));
static_assert(offsetof(terTheaterInfo, mapFileNameFormat) == 14 * sizeof(void*));
static_assert(offsetof(terTheaterInfo, mapWidth) == (terWidePointers ? 120 : 60));
static_assert(offsetof(terTheaterInfo, mapHeight) == (terWidePointers ? 124 : 64));
static_assert(offsetof(terTheaterInfo, zoomLevels) == (terWidePointers ? 128 : 68));
static_assert(offsetof(terTheaterInfo, gridType) == (terWidePointers ? 130 : 70));
static_assert(offsetof(terTheaterInfo, gridScale) == (terWidePointers ? 132 : 72));
static_assert(offsetof(terTheaterInfo, dogfightOnly) == (terWidePointers ? 136 : 76));
static_assert(offsetof(terTheaterInfo, longitude) == (terWidePointers ? 140 : 80));
static_assert(offsetof(terTheaterInfo, latitude) == (terWidePointers ? 144 : 84));
static_assert(offsetof(terTheaterInfo, weatherChances) == (terWidePointers ? 148 : 88));
static_assert(offsetof(terTheaterInfo, averageHumidity) == (terWidePointers ? 156 : 96));
static_assert(offsetof(terTheaterInfo, inversionFogAmount) == (terWidePointers ? 160 : 100));
static_assert(offsetof(terTheaterInfo, inversionFogHeight) == (terWidePointers ? 164 : 104));
static_assert(offsetof(terTheaterInfo, seasonCount) == (terWidePointers ? 168 : 108));
static_assert(offsetof(terTheaterInfo, seasons) == (terWidePointers ? 176 : 112));
static_assert(offsetof(terTheaterInfo, flags) == (terWidePointers ? 1200 : 752));
static_assert(sizeof(terTheaterInfo) == (terWidePointers ? 1208 : 756));
