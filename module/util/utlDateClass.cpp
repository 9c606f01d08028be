#include "utlDateClass.h"

#include "utlModule.h"

namespace {

constexpr int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int lastJulianYear = 1581;

int64_t FloorDivide(int64_t a, int64_t b) {
  const int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

int64_t FloorModulo(int64_t a, int64_t b) { return a - FloorDivide(a, b) * b; }

bool IsLeap(int64_t year) {
  if (year < 1 || year % 4 != 0) return false;
  if (year <= lastJulianYear) return true;
  return year % 100 != 0 || year % 400 == 0;
}

int MonthLength(int64_t year, int month) { return monthLengths[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0); }

// Gregorian leap years among the years 1 to n.
int64_t GregorianLeapsUpTo(int64_t n) { return n / 4 - n / 100 + n / 400; }

// Days from 1 January of year 0 to 1 January of the year (negative before year 0).
int64_t DaysBeforeYear(int64_t year) {
  if (year <= 0) return 365 * year;
  const int64_t last = year - 1;  // leap years among 1 .. year - 1
  int64_t leaps = (last < lastJulianYear ? last : lastJulianYear) / 4;
  if (last > lastJulianYear) leaps += GregorianLeapsUpTo(last) - GregorianLeapsUpTo(lastJulianYear);
  return 365 * year + leaps;
}

// The year holding the day number (days counted from 1 January of year 0).
int64_t YearOfDayNumber(int64_t days) {
  if (days < 365) return FloorDivide(days, 365);
  int64_t year = days * 400 / 146097;  // close to the answer; corrected below
  while (DaysBeforeYear(year) > days) --year;
  while (DaysBeforeYear(year + 1) <= days) ++year;
  return year;
}

}  // namespace

utlDateClass::utlDateClass(int year, int month, int day) { SetNormalised(year, month, day); }

int utlDateClass::IsLeapYear(int year) { return IsLeap(year) ? 1 : 0; }

int utlDateClass::DaysInMonth(int year, int month) {
  const int64_t carriedYear = year + FloorDivide(static_cast<int64_t>(month) - 1, 12);
  return MonthLength(carriedYear, static_cast<int>(FloorModulo(static_cast<int64_t>(month) - 1, 12)) + 1);
}

int utlDateClass::DaysInMonth() const { return DaysInMonth(year, month); }

void utlDateClass::Normalise() { SetNormalised(year, month, day); }

// Walking the day through the months, as the normalisation rules describe it, ends where counting
// the same number of days from the first of the (normalised) month ends: so the date is turned
// into a day number and back, which costs the same for any value.
void utlDateClass::SetNormalised(int64_t newYear, int64_t newMonth, int64_t newDay) {
  newYear += FloorDivide(newMonth - 1, 12);
  newMonth = FloorModulo(newMonth - 1, 12) + 1;
  const int monthIndex = static_cast<int>(newMonth) - 1;
  const int64_t dayNumber = DaysBeforeYear(newYear) + daysBeforeMonth[monthIndex] +
                            (newMonth > 2 && IsLeap(newYear) ? 1 : 0) + (newDay - 1);

  const int64_t resultYear = YearOfDayNumber(dayNumber);
  if (resultYear > INT32_MAX) {
    year = INT32_MAX, month = 12, day = 31;
    return;
  }
  if (resultYear < INT32_MIN) {
    year = INT32_MIN, month = 1, day = 1;
    return;
  }
  int64_t remaining = dayNumber - DaysBeforeYear(resultYear);
  int resultMonth = 1;
  while (remaining >= MonthLength(resultYear, resultMonth)) remaining -= MonthLength(resultYear, resultMonth++);
  year = static_cast<int32_t>(resultYear);
  month = resultMonth;
  day = static_cast<int32_t>(remaining) + 1;
}

int utlDateClass::Compare(const utlDateClass& other) const {
  if (year != other.year) return year < other.year ? -1 : 1;
  if (month != other.month) return month < other.month ? -1 : 1;
  if (day != other.day) return day < other.day ? -1 : 1;
  return 0;
}

void utlDateClass::AddDays(int days) { SetNormalised(year, month, static_cast<int64_t>(day) + days); }

void utlDateClass::SubtractDays(int days) { SetNormalised(year, month, static_cast<int64_t>(day) - days); }

void utlDateClass::AddDate(const utlDateClass& other) {
  SetNormalised(static_cast<int64_t>(year) + other.year, static_cast<int64_t>(month) + other.month,
                static_cast<int64_t>(day) + other.day);
}

void utlDateClass::SubtractDate(const utlDateClass& other) {
  SetNormalised(static_cast<int64_t>(year) - other.year, static_cast<int64_t>(month) - other.month,
                static_cast<int64_t>(day) - other.day);
}

int utlDateClass::Read(int handle) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files) return 0;
  int32_t values[3];
  for (int32_t& value : values)
    if (files->Read(handle, &value, sizeof(value)) != static_cast<int>(sizeof(value))) return 0;
  year = values[0];
  month = values[1];
  day = values[2];
  return 1;
}

int utlDateClass::Write(int handle) const {
  fmgIFileManagerClass* files = utlFiles();
  if (!files) return 0;
  const int32_t values[3] = {year, month, day};
  for (const int32_t& value : values)
    if (files->Write(handle, &value, sizeof(value)) != static_cast<int>(sizeof(value))) return 0;
  return 1;
}
