/*
 * Allocates, fills and measures the sample layers that the header's inline look-ups read. Init
 * comes first, because both fills take the stride, level count and cell size it sets. One fill
 * writes procedural noise to a single layer, the other samples a height-map image into each layer
 * present. Init and both fills finish by rescanning the values, so the stored extremes and slopes
 * match what the layers hold.
 */
#include "terDetailGridClass.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "terDetailImageSource.h"
#include "terNoiseClass.h"
#include "terTileMaterialSource.h"
#include "utlModule.h"

namespace {

// Beyond this many cells a side a layer could not be addressed in 32 bits.
constexpr int maximumLevels = 16384;

float Clamp(float value, float low, float high) {
  if (!(value >= low)) return low;  // NaN too
  if (value > high) return high;
  return value;
}

}  // namespace

// A refused level count empties the grid but leaves the stride, levels and extent of the previous
// size in place.
int terDetailGridClass::Init(float newExtent, int newLevels) {
  if (newLevels < 1) newLevels = 1;
  if (newLevels > maximumLevels) {
    FreeLayers();
    return 0;
  }
  // Layers of another size cannot be kept.
  if (newLevels + 3 != stride) FreeLayers();
  stride = newLevels + 3;
  levels = static_cast<float>(newLevels);
  extent = newExtent;
  cellSize = extent / levels;
  inverseCellSize = 1.0f / cellSize;
  const unsigned int bytes = static_cast<unsigned int>(ElementCount()) * sizeof(float);
  for (float*& layer : layers) {
    // A layer of the same size keeps its old values, even when the extent has changed. After
    // FillNoise this loop is what brings back layers 1 to 3.
    if (layer) continue;
    layer = static_cast<float*>(MemAlloc(bytes));
    if (!layer) {
      FreeLayers();
      return 0;
    }
    std::memset(layer, 0, bytes);
  }
  // Needed even when no layer was new: the slopes depend on the cell size, which may have changed.
  FindValueRange();
  return 1;
}

void terDetailGridClass::FillNoise(const terNoiseClass& noise, float amplitude, float frequency) {
  float* layer = layers[0];
  if (layer) {
    const float f = (frequency * 256.0f) / extent;
    for (int j = 0; j < stride; ++j)
      for (int i = 0; i < stride; ++i) {
        // Element 1 is the tile's edge, hence i - 1. From there to element L + 1, u runs from 0 to
        // frequency * 256, whatever the extent.
        const float u = (static_cast<float>(i - 1) * cellSize) * f;
        const float v = (cellSize * static_cast<float>(j - 1)) * f;
        const float coarse = 0.3f * noise.Noise(u, v) + 0.5f;
        const float fine = 0.2f * noise.Noise(4.0f * u, 4.0f * v);
        layer[j * stride + i] = (coarse + fine) * amplitude;
      }
  }
  for (int k = 1; k < 4; ++k) {
    MemFree(layers[k]);
    layers[k] = nullptr;
  }
  // It may point to a layer just freed.
  lastLayer = nullptr;
  FindValueRange();
}

// Layers that are null stay null, so Init must run first for all four orientations to be filled.
void terDetailGridClass::FillFromImage(const terTileMaterialSourceClass& materials,
                                       const terDetailImageSourceClass& images, int set) {
  terTileMaterial material;
  if (!materials.Material(set, &material)) return;
  const int image = terHeightMapImage(material);
  if (image < 0 || image >= images.DetailImageCount() || !images.DetailImageLoaded(image)) return;
  const float scale = material.heightMapScale;
  const int n = stride;
  for (int k = 0; k < 4; ++k) {
    float* layer = layers[k];
    if (!layer) continue;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Samples lie half a cell inside the image: with L = 4, i = 1 gives a = 0.125 and
        // oneMinusA = 0.875. The border element i = 0 gives -0.125, which Clamp turns into 0.
        const float a = (static_cast<float>(i) - 0.5f) / levels;
        const float b = (static_cast<float>(j) - 0.5f) / levels;
        const float oneMinusA = (static_cast<float>(n - i) - 2.5f) / levels;
        const float oneMinusB = (static_cast<float>(n - j) - 2.5f) / levels;
        // Each orientation turns the previous one by a quarter turn.
        const float s[4] = {a, oneMinusB, oneMinusA, b};
        const float t[4] = {oneMinusB, oneMinusA, b, a};
        const int pixel = images.DetailImageSample(image, Clamp(s[k], 0.0f, 1.0f), Clamp(t[k], 0.0f, 1.0f));
        // Pixel 64 is level ground and darker pixels dig below it. Pixel 192 at scale 2 gives 128
        // * 2 / 256 = 1.
        layer[j * n + i] = pixel < 0 ? 0.0f : static_cast<float>(pixel - 64) * scale * 0.00390625f;
      }
  }
  FindValueRange();
}

void terDetailGridClass::FreeLayers() {
  for (float*& layer : layers) {
    MemFree(layer);
    layer = nullptr;
  }
  lastLayer = nullptr;
  lowestValue = 0.0f;
  highestValue = 0.0f;
  steepestSlopeX = 0.0f;
  steepestSlopeY = 0.0f;
}

void terDetailGridClass::FindValueRange() {
  bool any = false;
  float low = 0.0f;
  float high = 0.0f;
  float stepX = 0.0f, stepY = 0.0f;
  const int n = stride;
  for (const float* layer : layers) {
    if (!layer) continue;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        const float value = layer[b * n + a];
        // The first value seeds both extremes, so a grid lying wholly above 0 does not report 0 as
        // its lowest.
        if (!any || value < low) low = value;
        if (!any || value > high) high = value;
        any = true;
        // The last column has no right-hand neighbour; the next element belongs to the following
        // row.
        if (a + 1 < n) stepX = std::fmax(stepX, std::fabs(layer[b * n + a + 1] - value));
        if (b + 1 < n) stepY = std::fmax(stepY, std::fabs(layer[(b + 1) * n + a] - value));
      }
  }
  lowestValue = low;
  highestValue = high;
  // On either triangle of a detail cell the slope along x is the difference of two neighbours
  // along x, over the cell; likewise along y.
  steepestSlopeX = any ? stepX * inverseCellSize : 0.0f;
  steepestSlopeY = any ? stepY * inverseCellSize : 0.0f;
}
