#pragma once
// A calendar date that keeps itself normal: month 1 to 12, day 1 to the length of its month.
// Only Read stores what a file holds as it is.
//
// Years below 1 are never leap years; up to 1581 every year divisible by 4 is one (Julian rule);
// from 1582 on a year divisible by 4 is one unless it is divisible by 100 and not by 400
// (Gregorian rule). The calendar has no gap between the two rules.
//
// Normalisation carries out-of-range months into the year and out-of-range days into the
// neighbouring months, so day 0 of March is the last day of February and month 13 is January of
// the next year. It takes the same time for any value. A year that would leave the 32-bit range
// stops at its end (the last or the first day of the representable years).

#include <cstdint>

class utlDateClass {
 public:
  int32_t year = 0;
  int32_t month = 1;
  int32_t day = 1;

  utlDateClass() = default;
  // The three values, normalised.
  utlDateClass(int year, int month, int day);

  void Normalise();
  // Length of the date's month: 28 to 31.
  int DaysInMonth() const;
  int IsLeapYear() const { return IsLeapYear(year); }
  static int IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  // -1, 0 or 1: by year, then month, then day.
  int Compare(const utlDateClass& other) const;
  bool operator==(const utlDateClass& other) const { return Compare(other) == 0; }
  bool operator!=(const utlDateClass& other) const { return Compare(other) != 0; }
  bool operator<(const utlDateClass& other) const { return Compare(other) < 0; }
  bool operator<=(const utlDateClass& other) const { return Compare(other) <= 0; }
  bool operator>(const utlDateClass& other) const { return Compare(other) > 0; }
  bool operator>=(const utlDateClass& other) const { return Compare(other) >= 0; }

  // Day arithmetic; the result is normalised.
  void AddDays(int days);
  void SubtractDays(int days);
  void NextDay() { AddDays(1); }
  void PreviousDay() { AddDays(-1); }
  utlDateClass& operator+=(int days) { AddDays(days); return *this; }
  utlDateClass& operator-=(int days) { SubtractDays(days); return *this; }
  utlDateClass operator+(int days) const { utlDateClass d = *this; d.AddDays(days); return d; }
  utlDateClass operator-(int days) const { utlDateClass d = *this; d.SubtractDays(days); return d; }
  utlDateClass& operator++() { NextDay(); return *this; }
  utlDateClass& operator--() { PreviousDay(); return *this; }

  // Component by component (years, months and days), then normalised.
  void AddDate(const utlDateClass& other);
  void SubtractDate(const utlDateClass& other);
  utlDateClass& operator+=(const utlDateClass& other) { AddDate(other); return *this; }
  utlDateClass& operator-=(const utlDateClass& other) { SubtractDate(other); return *this; }
  utlDateClass operator+(const utlDateClass& other) const { utlDateClass d = *this; d.AddDate(other); return d; }
  utlDateClass operator-(const utlDateClass& other) const { utlDateClass d = *this; d.SubtractDate(other); return d; }

  // Year, month and day as three 32-bit values through the file manager (utlFiles()). 1 when
  // each transfer moved exactly 4 bytes; else 0 (without the file manager too). Read changes the
  // date only when all three values were read, and stores them as read, without normalising.
  int Read(int handle);
  int Write(int handle) const;

 private:
  void SetNormalised(int64_t year, int64_t month, int64_t day);
};
