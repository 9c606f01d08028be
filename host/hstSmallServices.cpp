#include "hstSmallServices.h"

#include <cmath>

int rndRandomClass::Seed(int seed) {
  generator_.seed(static_cast<uint32_t>(seed));
  return 1;
}

float rndRandomClass::RandomReal(float bound) {
  const float unit = static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f);
  const float value = unit * bound;
  // A bound that is not a power of two may round the product up to the bound itself.
  return (bound > 0.0f && value >= bound) ? std::nextafter(bound, 0.0f) : value;
}

int rndRandomClass::RandomInteger(int bound) {
  if (bound <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(generator_()) * static_cast<uint64_t>(bound)) >> 32);
}

int appApplicationClass::GetSecondWord() {
  journal_.Add("APP 23");
  return secondWord;
}

int appApplicationClass::GetFirstWord() {
  journal_.Add("APP 24");
  return firstWord;
}

const int* appApplicationClass::GetValueRecord() {
  journal_.Add("APP 25");
  return valueRecord;
}
