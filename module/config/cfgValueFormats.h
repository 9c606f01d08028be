#pragma once
// Values of more than one number kept in one key, and dates and times, in their text forms.
//
// Every reader takes the key's text with GetString (so the key counts as Text afterwards) into a
// buffer of 260 characters (the list of reals: 4096) and never fails: a missing key or a text of
// the wrong shape gives the zero value or the stated start value. Integers are decimal (optional
// sign and digits), reals are read as the getters read them (cfgNumberText.h). Every writer
// formats its value into 260 characters and stores the text with SetString: 1, or 0 when the
// file's pool is full.
//
//   point        "x,y"             both 0 without a ","
//   rectangle    "a,b,c,d"         all 0 without three ","
//   colour       "red,green,blue"  0x00RRGGBB, each part clamped to 0..255; 0 without two ","
//   2-vector     "x,y"             both 0 without a ","
//   3-vector     "x,y,z"           all 0 without a ","; z 0 without a second ","
//   angles       "a,b,c" degrees   radians, a to element 1, b to element 0, c to element 2
//   month/day    "month/day" or "month"
//   date         "month/day/year", "month/year" or "year"
//   time         "hours:minutes:seconds" or "hours:minutes"
//
// Reals are written with "%f" (six decimals; an infinity as "1e999" or "-1e999", which reads back
// as the same infinity; a text cut short at 259 characters), dates as "%02d/%02d/%04d" (month,
// day, year), times as "%02d:%02d:%02d".

#include <cstdint>

#include "cfgConfigFileClass.h"
#include "utlDateClass.h"
#include "utlTimeClass.h"

// From year 0, month 1, day 1: month and day (day 1 without a "/"), normalised. A missing key
// reads as an empty text, so month 0: December of year -1.
utlDateClass cfgReadMonthDay(cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// From year 0, month 1, day 1 (also the result for a missing key or an empty text), normalised.
utlDateClass cfgReadDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// As cfgReadDate, from year 9999, month 12, day 31: "2/2001" keeps day 31, so it gives 3 March 2001.
utlDateClass cfgReadEndDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// Zero for a missing key or a text without ":"; else normalised (with its day carry).
utlTimeClass cfgReadTime(cfgConfigFileClass* file, const char16_t* section, const char16_t* key);

void cfgReadPoint(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, int32_t point[2]);
void cfgReadRectangle(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, int32_t rectangle[4]);
uint32_t cfgReadColour(cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
void cfgReadVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float vector[2]);
void cfgReadVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, double vector[2]);
void cfgReadVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float vector[3]);
void cfgReadVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, double vector[3]);
void cfgReadAngles(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float angles[3]);

// Up to count reals separated by "," (texts longer than 4095 characters are cut); values not
// present are 0. 1 when count or more values were present, else 0; nothing is read for count < 1.
int cfgReadReals(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, int count, float* values);

int cfgWritePoint(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const int32_t point[2]);
int cfgWriteRectangle(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                      const int32_t rectangle[4]);
int cfgWriteColour(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, uint32_t colour);
int cfgWriteVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float vector[2]);
int cfgWriteVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const double vector[2]);
int cfgWriteVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float vector[3]);
int cfgWriteVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const double vector[3]);
// Radians, written in degrees: element 1, element 0, element 2.
int cfgWriteAngles(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float angles[3]);
int cfgWriteTime(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const utlTimeClass& time);
int cfgWriteDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const utlDateClass& date);
