#include "terNoiseClass.h"

#include <cmath>

#include "utlModule.h"

void terNoiseClass::Seed(uint32_t seed) {
  rndIRandomClass* random = utlRandom();
  if (!random) return;
  random->Seed(static_cast<int>(seed));
  // The calls alternate, integer then real, so that every host gives the same table.
  for (int i = 0; i < 256; ++i) {
    permutation[i] = static_cast<uint16_t>(random->RandomInteger(256));
    values[i] = 1.0f - random->RandomReal(2.0f);
  }
}

namespace {

// Coordinates this far out are brought back by whole periods first, so that the lattice index
// cannot overflow; the pattern repeats every 256 units, so the value is the same.
constexpr double periodicLimit = 1073741824.0;

double WithinPeriods(double value) {
  if (std::fabs(value) < periodicLimit) return value;
  return std::isfinite(value) ? std::fmod(value, 256.0) : 0.0;
}

int Floor(double value) {
  const int truncated = static_cast<int>(value);
  return (value < 0.0 && truncated != value) ? truncated - 1 : truncated;
}

float Lerp(float from, float to, float fraction) {
  if (fraction <= 0.0f) return from;
  if (fraction >= 1.0f) return to;
  return from + (to - from) * fraction;
}

}  // namespace

float terNoiseClass::Noise(double x, double y) const {
  x = WithinPeriods(x);
  y = WithinPeriods(y);
  const int ix = Floor(x);
  const int iy = Floor(y);
  const float fx = static_cast<float>(x - ix);
  const float fy = static_cast<float>(y - iy);
  // Permutation entries are read back as signed 16-bit values.
  const int p = static_cast<int16_t>(permutation[iy & 255]);
  const float a = values[(p + ix) & 255];
  const float b = values[(p + ix + 1) & 255];
  const int q = static_cast<int16_t>(permutation[(iy + 1) & 255]) + ix;
  const float c = values[q & 255];
  const float d = values[(q + 1) & 255];
  return Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy);
}

float terNoiseClass::Fractal(double x, double y) const {
  constexpr double octaveStep = 2.1180362701416016;  // the single nearest 2.118036
  x *= 0.004;
  y *= 0.004;
  float n = 0.3f * Noise(x, y) + 0.5f;
  for (int octave = 0; octave < 3; ++octave) {
    x *= octaveStep;
    y *= octaveStep;
    const float t = 0.2f * Noise(x, y);
    n = n + n * t;
  }
  return n;
}
