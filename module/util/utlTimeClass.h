#pragma once
// A time of day. After normalisation minutes and seconds lie in 0 to 59 and hours in 0 to 23;
// the day carry says by how many days the hours ran over (negative when they ran under).
// Normalisation takes the same time for any value.

#include <cstdint>

class utlTimeClass {
 public:
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t dayCarry = 0;

  utlTimeClass() = default;
  // The three values, normalised.
  utlTimeClass(int hours, int minutes, int seconds);

  // Carries seconds into minutes, minutes into hours and hours into the day carry, which is
  // set anew (a carry from an earlier normalisation is not kept).
  void Normalise();

  // Hours, minutes and seconds; the day carry is not compared.
  bool operator==(const utlTimeClass& other) const {
    return hours == other.hours && minutes == other.minutes && seconds == other.seconds;
  }
  bool operator!=(const utlTimeClass& other) const { return !(*this == other); }
};
