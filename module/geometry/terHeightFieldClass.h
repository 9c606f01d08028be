#pragma once
// The height structure: a regular grid of 16-bit height samples at a fixed spacing.

#include <cstdint>

class terHeightFieldClass {
 public:
  terHeightFieldClass() = default;
  terHeightFieldClass(const terHeightFieldClass&) = delete;
  terHeightFieldClass& operator=(const terHeightFieldClass&) = delete;
  ~terHeightFieldClass();

  // Frees the samples; the field is empty afterwards.
  void Reset();

  int16_t width = 0;   // samples per row
  int16_t depth = 0;   // number of rows
  double cellSize = 0.0;
  double inverseCellSize = 0.0;
  float detailScale = 0.0f;
  float detailFrequency = 0.0f;
  float maxHeight = 0.0f;
  float minHeight = 0.0f;
  int sampleCount = 0;            // width * depth of the samples held
  uint16_t* samples = nullptr;    // owned; null when empty
};
