#pragma once
// A detail grid: the small-scale relief of one kind of tile detail, precomputed in up to four
// orientations. Each layer holds (L + 3) x (L + 3) values: the detail samples of a tile divided
// into L cells along each side, with one extra sample beyond every edge. Element (i + 1, j + 1)
// holds detail sample (i, j), i, j = -1 .. L + 1; element (a, b) is stored at b x stride + a.
//
// A grid whose layers could not be had is empty: every lookup gives 0.

#include <cstdint>

class terNoiseClass;
class terDetailImageSourceClass;
class terTileMaterialSourceClass;

// One layer of a grid with what it takes to address it: what a detail look-up reads. A layer
// that is not there reads as terNoDetail, zeros of stride 1 and level 0 whose every look-up
// gives 0 without a test.
struct terDetailLayer {
  const float* values;
  int stride;
  float levels;
};
inline constexpr float terNoDetailValues[8] = {};
inline constexpr terDetailLayer terNoDetail = {terNoDetailValues, 1, 0.0f};

class terDetailGridClass {
 public:
  terDetailGridClass() = default;
  terDetailGridClass(const terDetailGridClass&) = delete;
  terDetailGridClass& operator=(const terDetailGridClass&) = delete;
  ~terDetailGridClass() { FreeLayers(); }

  // Sets the size for a tile of the extent divided into L cells (L below 1 counts as 1) and
  // gives every missing layer zeroed values; layers of another size are made anew. 1 on success;
  // 0 with an empty grid when a layer cannot be had.
  int Init(float extent, int levels);
  // Fills layer 0 with value noise of the amplitude and frequency (the same bumps on every tile,
  // never turned) and frees layers 1 to 3.
  void FillNoise(const terNoiseClass& noise, float amplitude, float frequency);
  // Fills all four layers from the height-map image of texture set `set`, each orientation a
  // quarter turn of the previous one. A set without an image, or whose image holds no pixels,
  // leaves the layers as they are.
  void FillFromImage(const terTileMaterialSourceClass& materials, const terDetailImageSourceClass& images, int set);
  // Frees the four layers (pointers null); the grid is empty afterwards.
  void FreeLayers();

  // Layer k (orientations above 3 read as 0); null when the grid has none.
  float* Layer(unsigned k) const { return layers[k > 3 ? 0 : k]; }
  // Detail sample (i, j) of layer k: element (i + 1, j + 1), the indices held to the layer.
  // 0 without the layer.
  float SampleCell(int i, int j, unsigned k);
  // The detail value at tile-local (u, v), interpolated over the two triangles of its detail
  // cell (u and v held to the tile). 0 without the layer.
  float SampleInterpolated(float u, float v, unsigned k);
  // Layer k to read, terNoDetail when the grid has none.
  terDetailLayer LayerToRead(unsigned k) const {
    const float* layer = Layer(k);
    return layer ? terDetailLayer{layer, stride, levels} : terNoDetail;
  }
  // The same two look-ups on any layer (not recorded as the last).
  static float Element(const terDetailLayer& layer, int i, int j);
  static float Interpolated(const terDetailLayer& layer, float u, float v);
  // The index of the detail sample nearest tile-local u, as DetailNearest takes it (bias 0.4).
  static int NearestIndex(float u, float levels);
  // 1 when the grid holds at least one layer.
  int HoldsValues() const { return layers[0] || layers[1] || layers[2] || layers[3]; }

  int stride = 0;                    // L + 3
  float* layers[4] = {};             // orientations 0 to 3; owned; a layer may be null
  float* lastLayer = nullptr;        // the layer used by the last lookup
  float levels = 0.0f;               // L
  float cellSize = 0.0f;             // extent / L
  float extent = 0.0f;               // world size covered: the tile size
  float inverseCellSize = 0.0f;      // L / extent
  // The extremes of every value held (0 and 0 when empty): what the detail can add to the
  // ground or take away from it.
  float lowestValue = 0.0f;
  float highestValue = 0.0f;
  // Bounds on how fast the interpolated detail changes along x and along y (world units of height
  // per world unit): from the largest difference between neighbouring values along each axis.
  float steepestSlopeX = 0.0f;
  float steepestSlopeY = 0.0f;

 private:
  int ElementCount() const { return stride * stride; }
  // Sets the extremes and the steepest slope from the values held.
  void FindValueRange();
  static float Held(float value, float high) { return value >= 0.0f ? (value < high ? value : high) : 0.0f; }
  static int Held(int value, int high) { return value < 0 ? 0 : value > high ? high : value; }
};

inline float terDetailGridClass::SampleCell(int i, int j, unsigned k) {
  float* layer = Layer(k);
  if (!layer) return 0.0f;
  lastLayer = layer;
  return Element({layer, stride, levels}, i, j);
}

inline float terDetailGridClass::SampleInterpolated(float u, float v, unsigned k) {
  float* layer = Layer(k);
  if (!layer) return 0.0f;
  lastLayer = layer;
  return Interpolated({layer, stride, levels}, u, v);
}

inline float terDetailGridClass::Element(const terDetailLayer& layer, int i, int j) {
  const int last = layer.stride - 1;
  return layer.values[Held(j + 1, last) * layer.stride + Held(i + 1, last)];
}

inline float terDetailGridClass::Interpolated(const terDetailLayer& layer, float u, float v) {
  // Held to the tile, so that the cell and its far corners lie inside the layer (not a number
  // counts as 0).
  const float a = Held(layer.levels * u, layer.levels);
  const float b = Held(layer.levels * v, layer.levels);
  const int ix = static_cast<int>(a);
  const int iy = static_cast<int>(b);
  const float fx = a - static_cast<float>(ix);
  const float fy = b - static_cast<float>(iy);
  const int n = layer.stride;
  const float* corner = layer.values + (iy + 1) * n + ix + 1;
  // The upper triangle is the lower one seen from the opposite corner (negating both factors of
  // a product is exact): choosing values rather than formulas keeps the branch out.
  const bool upper = !(fx < 1.0f - fy);
  const float base = upper ? corner[n + 1] : corner[0];
  const float alongX = upper ? corner[n] : corner[1];
  const float alongY = upper ? corner[1] : corner[n];
  const float weightX = upper ? 1.0f - fx : fx;
  const float weightY = upper ? 1.0f - fy : fy;
  return base - ((base - alongX) * weightX + (base - alongY) * weightY);
}

// truncate(u x levels + 0.4), held to -2 .. levels + 2 so that any coordinate converts (the
// look-ups hold it to the grid).
inline int terDetailGridClass::NearestIndex(float u, float levels) {
  const double value = u * levels + 0.4;
  if (!(value > -2.0)) return -2;
  if (value > levels + 2.0) return static_cast<int>(levels) + 2;
  return static_cast<int>(value);
}
