#pragma once
// The engine's table of random values behind its value noise.

#include <cstdint>

class terNoiseClass {
 public:
  // Fills the table from the host's random number service, restarted at the seed.
  void Seed(uint32_t seed);
  // Linear value noise in (-1, 1]; the pattern repeats every 256 units along x and y.
  float Noise(double x, double y) const;
  // Four octaves of the noise: about 0.1 to 1.4.
  float Fractal(double x, double y) const;

  uint16_t permutation[256] = {};  // 0 to 255
  float values[256] = {};          // in (-1, 1]
};
