#pragma once
// A theater's settings file read into its record.
//
//   [Terrain]        TerrainFullName, CatFile (read by the catalogue scan), the ten data file
//                    names, DogfightOnly, Longitude, Latitude, LimitedNations
//   [Map]            FilenameFormat, Width, Height, NumZoomLevels, GridType (NONE or MGRS), GridScale
//   [WeatherChance]  ScatteredChance, BrokenChance, OvercastChance, InclementChance
//   [WeatherData]    AverageHumidity, InversionFogHeight, InversionFogAmount
//   [Season001] ...  Directory, EnvironmentFile, StartDate, EndDate ("month/day" or "month")
//   [AllowedMissionTypes], [AllowedDates]   only whether they exist
//
// Values are stored as read: file names are not resolved, integers are cut to 16 bits, missing
// keys give their defaults.

#include "terTheaterRecords.h"

class cfgConfigFileClass;

// The record's fields from the data file name on (the catalogue sets the first four). The
// record must be zero-filled. Returns 1, or 0 when memory for one of its strings ran out; the
// strings already set stay in the record for its owner to free.
int terReadTheaterSettings(cfgConfigFileClass* settings, terTheaterInfo* record);

// 1 when the date (month, day) lies in the season: from its start to its end, both included; a
// season whose end comes before its start runs over the new year.
int terSeasonContains(const terSeasonInfo& season, int month, int day);
