#pragma once
// A detail grid: the small-scale relief of one kind of tile detail, precomputed in up to four
// orientations. Each layer holds (L + 3) x (L + 3) values: the detail samples of a tile divided
// into L cells along each side, with one extra sample beyond every edge.

class terDetailGridClass {
 public:
  terDetailGridClass() = default;
  terDetailGridClass(const terDetailGridClass&) = delete;
  terDetailGridClass& operator=(const terDetailGridClass&) = delete;
  ~terDetailGridClass() { FreeLayers(); }

  // Frees the four layers (pointers null).
  void FreeLayers();

  int stride = 0;                    // L + 3
  float* layers[4] = {};             // orientations 0 to 3; owned; a layer may be null
  float* lastLayer = nullptr;        // the layer used by the last lookup
  float levels = 0.0f;               // L
  float cellSize = 0.0f;             // extent / L
  float extent = 0.0f;               // world size covered: the tile size
  float inverseCellSize = 0.0f;      // L / extent
};
