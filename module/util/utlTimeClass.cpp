#include "utlTimeClass.h"

namespace {

int64_t FloorDivide(int64_t a, int64_t b) {
  const int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

int64_t FloorModulo(int64_t a, int64_t b) { return a - FloorDivide(a, b) * b; }

}  // namespace

utlTimeClass::utlTimeClass(int newHours, int newMinutes, int newSeconds)
    : hours(newHours), minutes(newMinutes), seconds(newSeconds) {
  Normalise();
}

// The carries are floor divisions: adding 60 to negative seconds until they are not negative
// takes one minute per step, which is what rounding the quotient down gives at once.
void utlTimeClass::Normalise() {
  const int64_t totalMinutes = minutes + FloorDivide(seconds, 60);
  const int64_t totalHours = hours + FloorDivide(totalMinutes, 60);
  seconds = static_cast<int32_t>(FloorModulo(seconds, 60));
  minutes = static_cast<int32_t>(FloorModulo(totalMinutes, 60));
  hours = static_cast<int32_t>(FloorModulo(totalHours, 24));
  dayCarry = static_cast<int32_t>(FloorDivide(totalHours, 24));
}
