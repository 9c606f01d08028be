#pragma once
// The tile field: the grid of tile records with the per-tile height ranges.

#include "terRecords.h"

class terTileFieldClass {
 public:
  terTileFieldClass() = default;
  terTileFieldClass(const terTileFieldClass&) = delete;
  terTileFieldClass& operator=(const terTileFieldClass&) = delete;
  ~terTileFieldClass();

  // Frees the records and the ranges.
  void Reset();
  void ReleaseRanges();

  int16_t width = 0;   // tiles per row
  int16_t depth = 0;   // rows of tiles
  double tileSize = 0.0;
  double inverseTileSize = 0.0;
  terTileRecord* records = nullptr;  // owned
  float* ranges = nullptr;           // owned; per tile (highest, lowest)
  double samplingStep = 0.0;
  int currentIndex = 0;
  int currentColumn = 0;
  int currentRow = 0;
  float currentX = 0.0f;
  float currentY = 0.0f;
  float weightU = 0.0f;
  float weightV = 0.0f;
};
