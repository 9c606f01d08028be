#include "terNoiseClass.h"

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
