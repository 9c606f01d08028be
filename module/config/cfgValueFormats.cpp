/*
 * Converts between the text of one configuration key and points, rectangles, colours, vectors,
 * angles, times and dates. A reader fetches the text through ReadText into a stack buffer, lets
 * FindSeparators mark where the later parts begin, and parses each part in place; a number reader
 * stops at the first character that is not part of its number, so the separators need not be cut
 * out. A writer formats into a stack buffer and hands it to Store. Without a file, readers see an
 * empty text and writers return 0. Nothing is kept between calls.
 */
#include "cfgValueFormats.h"

#include "cfgNumberText.h"
#include "utlFormat.h"
#include "utlString.h"

namespace {

// Buffer sizes count the terminating zero, so 259 and 4095 characters of text fit.
constexpr int textSize = 260;
constexpr int listTextSize = 4096;
// In single precision, as the values are kept: 90 degrees read and written back stays 90.000000.
constexpr float radiansPerDegree = 0.0174532925f;
constexpr float degreesPerRadian = 57.2957795f;

// The key's text; "" without a file.
void ReadText(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, char16_t* text, int size) {
  // Emptied first, so that the text is terminated even when there is no file to ask.
  text[0] = 0;
  if (file) file->GetString(section, key, u"", text, size);
}

// Finds up to max separators in text; after[i] is the character just after the i-th one.
int FindSeparators(const char16_t* text, char16_t separator, const char16_t** after, int max) {
  // Stopping at max keeps the writes inside the caller's array and ignores further separators:
  // "1,2,3" with max 1 leaves after[0] at "2,3", which reads as 2. Entries beyond the returned
  // count stay unset, so callers must check the count before using them.
  int found = 0;
  for (const char16_t* p = text; *p && found < max; ++p)
    if (*p == separator) after[found++] = p + 1;
  return found;
}

// The two overloads let the vector templates pick the reader by element type. The float one parses
// as double and narrows through cfgRealToFloat, which settles values beyond the float range.
void ReadReal(const char16_t* text, float* value) { *value = cfgRealToFloat(cfgTextToReal(text)); }
void ReadReal(const char16_t* text, double* value) { *value = cfgTextToReal(text); }

// Clamped while still signed: a part of -1 would otherwise become all one bits and, like 300,
// spill into the neighbouring parts when packed.
int ClampColourPart(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

template <class Real>
void ReadVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, Real vector[2]) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[1];
  // Set before the shape is checked, so that the early return leaves zeros: "5" gives 0,0 and not
  // 5,0.
  vector[0] = vector[1] = 0;
  if (FindSeparators(text, u',', after, 1) < 1) return;
  ReadReal(text, &vector[0]);
  ReadReal(after[0], &vector[1]);
}

template <class Real>
void ReadVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, Real vector[3]) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[2];
  vector[0] = vector[1] = vector[2] = 0;
  const int separators = FindSeparators(text, u',', after, 2);
  // One separator is enough: "1,2" gives 1,2,0. after[1] is set only when a second one was found.
  if (separators < 1) return;
  ReadReal(text, &vector[0]);
  ReadReal(after[0], &vector[1]);
  if (separators > 1) ReadReal(after[1], &vector[2]);
}

// count reals as "a,b,c" into text (textSize characters, cut short when full), each as a real
// key's value is written, so that an infinite component reads back as the same infinity.
void WriteReals(char16_t* text, const double* values, int count) {
  int length = 0;
  text[0] = 0;
  // The limit leaves room for a comma, at least one character and the terminating zero. A single
  // value can fill the buffer, since "%f" writes a number near 1e300 with some 300 digits; the
  // values after it are then left out.
  for (int i = 0; i < count && length < textSize - 2; ++i) {
    // Overwrites the terminating zero of the value before.
    if (i > 0) text[length++] = u',';
    cfgRealToText(text + length, textSize - length, values[i]);
    while (text[length]) ++length;
  }
}

int Store(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const char16_t* text) {
  return file ? file->SetString(section, key, text) : 0;
}

// A date from its text over the given start: "month/day/year", "month/year" or "year".
utlDateClass ReadDateOver(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                          utlDateClass start) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  // An empty text must not reach the switch: its default case would read year 0 and replace the
  // start year, such as the 9999 of an open end date.
  if (!text[0]) return start;
  const char16_t* after[2];
  int year = start.year, month = start.month, day = start.day;
  // The number of separators chooses the shape, and parts the text does not name keep their start
  // values.
  switch (FindSeparators(text, u'/', after, 2)) {
    case 2:
      month = cfgTextToInteger(text);
      day = cfgTextToInteger(after[0]);
      year = cfgTextToInteger(after[1]);
      break;
    case 1:
      month = cfgTextToInteger(text);
      year = cfgTextToInteger(after[0]);
      break;
    default:
      year = cfgTextToInteger(text);
      break;
  }
  return utlDateClass(year, month, day);
}

}  // namespace

utlDateClass cfgReadMonthDay(cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[1];
  const int month = cfgTextToInteger(text);
  // Day 1 stands in only when there is no "/"; in "3/" the day is an empty text and reads as 0.
  const int day = FindSeparators(text, u'/', after, 1) ? cfgTextToInteger(after[0]) : 1;
  return utlDateClass(0, month, day);
}

utlDateClass cfgReadDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  return ReadDateOver(file, section, key, utlDateClass(0, 1, 1));
}

// Parts left out come from the last day of a year, so "1999" gives 31 December 1999 where
// cfgReadDate gives 1 January 1999.
utlDateClass cfgReadEndDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  return ReadDateOver(file, section, key, utlDateClass(9999, 12, 31));
}

utlTimeClass cfgReadTime(cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[2];
  const int separators = FindSeparators(text, u':', after, 2);
  // A lone number is not taken as hours: "7" gives the zero time, "7:30" half past seven.
  if (separators < 1) return utlTimeClass();
  return utlTimeClass(cfgTextToInteger(text), cfgTextToInteger(after[0]),
                      separators > 1 ? cfgTextToInteger(after[1]) : 0);
}

void cfgReadPoint(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, int32_t point[2]) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[1];
  point[0] = point[1] = 0;
  if (FindSeparators(text, u',', after, 1) < 1) return;
  point[0] = cfgTextToInteger(text);
  point[1] = cfgTextToInteger(after[0]);
}

void cfgReadRectangle(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                      int32_t rectangle[4]) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[3];
  rectangle[0] = rectangle[1] = rectangle[2] = rectangle[3] = 0;
  // All or nothing: "1,2,3" leaves four zeros.
  if (FindSeparators(text, u',', after, 3) < 3) return;
  rectangle[0] = cfgTextToInteger(text);
  // after[i] is the start of part i + 1, the first part being the text itself.
  for (int i = 0; i < 3; ++i) rectangle[i + 1] = cfgTextToInteger(after[i]);
}

uint32_t cfgReadColour(cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[textSize];
  ReadText(file, section, key, text, textSize);
  const char16_t* after[2];
  if (FindSeparators(text, u',', after, 2) < 2) return 0;
  const uint32_t red = ClampColourPart(cfgTextToInteger(text));
  const uint32_t green = ClampColourPart(cfgTextToInteger(after[0]));
  const uint32_t blue = ClampColourPart(cfgTextToInteger(after[1]));
  // "255,128,0" gives 0x00FF8000; "300,-5,16" is clamped to 255,0,16 and gives 0x00FF0010.
  return red << 16 | green << 8 | blue;
}

void cfgReadVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float vector[2]) {
  ReadVector2(file, section, key, vector);
}

void cfgReadVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, double vector[2]) {
  ReadVector2(file, section, key, vector);
}

void cfgReadVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float vector[3]) {
  ReadVector3(file, section, key, vector);
}

void cfgReadVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, double vector[3]) {
  ReadVector3(file, section, key, vector);
}

void cfgReadAngles(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, float angles[3]) {
  float degrees[3];
  ReadVector3(file, section, key, degrees);
  // The first two parts change places: "10,20,30" gives about 0.349, 0.175 and 0.524 radians.
  // cfgWriteAngles swaps them back, so the two must be changed together.
  angles[0] = degrees[1] * radiansPerDegree;
  angles[1] = degrees[0] * radiansPerDegree;
  angles[2] = degrees[2] * radiansPerDegree;
}

int cfgReadReals(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, int count, float* values) {
  if (count < 1 || !values) return 0;
  char16_t text[listTextSize];
  ReadText(file, section, key, text, listTextSize);
  // Cleared up front, so that values the text does not reach are 0: "1,2" with count 3 gives 1,2,0
  // and the result 0.
  for (int i = 0; i < count; ++i) values[i] = 0.0f;
  int taken = 0;
  for (const char16_t* p = text; taken < count;) {
    ReadReal(p, &values[taken++]);
    while (*p && *p != u',') ++p;
    // The end of the text must be told from a comma here, as stepping on would pass the
    // terminating zero.
    if (!*p) break;
    ++p;
  }
  return taken == count ? 1 : 0;
}

int cfgWritePoint(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const int32_t point[2]) {
  char16_t text[textSize];
  utlFormat(text, textSize, u"%d,%d", point[0], point[1]);
  return Store(file, section, key, text);
}

int cfgWriteRectangle(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                      const int32_t rectangle[4]) {
  char16_t text[textSize];
  utlFormat(text, textSize, u"%d,%d,%d,%d", rectangle[0], rectangle[1], rectangle[2], rectangle[3]);
  return Store(file, section, key, text);
}

int cfgWriteColour(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, uint32_t colour) {
  char16_t text[textSize];
  // Shifting before masking isolates each part and drops the top eight bits: 0x00FF8000 is written
  // "255,128,0".
  utlFormat(text, textSize, u"%d,%d,%d", static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
            static_cast<int>(colour & 0xFF));
  return Store(file, section, key, text);
}

int cfgWriteVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float vector[2]) {
  // Widening float to double is exact, so both overloads share one text form; the double array
  // selects the other overload.
  const double wide[2] = {vector[0], vector[1]};
  return cfgWriteVector2(file, section, key, wide);
}

int cfgWriteVector2(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const double vector[2]) {
  char16_t text[textSize];
  WriteReals(text, vector, 2);
  return Store(file, section, key, text);
}

int cfgWriteVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float vector[3]) {
  const double wide[3] = {vector[0], vector[1], vector[2]};
  return cfgWriteVector3(file, section, key, wide);
}

int cfgWriteVector3(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const double vector[3]) {
  char16_t text[textSize];
  WriteReals(text, vector, 3);
  return Store(file, section, key, text);
}

int cfgWriteAngles(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const float angles[3]) {
  // Undoes the order of cfgReadAngles: element 1 is written first, then element 0.
  const float degrees[3] = {angles[1] * degreesPerRadian, angles[0] * degreesPerRadian, angles[2] * degreesPerRadian};
  return cfgWriteVector3(file, section, key, degrees);
}

int cfgWriteTime(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const utlTimeClass& time) {
  char16_t text[textSize];
  // Only these three fields are written, so a day carry in the time does not survive a round trip.
  utlFormat(text, textSize, u"%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  return Store(file, section, key, text);
}

int cfgWriteDate(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, const utlDateClass& date) {
  char16_t text[textSize];
  // Month first, as ReadDateOver expects with two separators. The leading zeros do no harm,
  // because cfgTextToInteger reads decimal only: "08" is 8.
  utlFormat(text, textSize, u"%02d/%02d/%04d", date.month, date.day, date.year);
  return Store(file, section, key, text);
}
