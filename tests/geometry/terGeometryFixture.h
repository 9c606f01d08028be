#pragma once
// The geometry classes bound to a host memory service (every test gives back what it took) and
// the host's random numbers; the module's messages are collected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terHeightFieldClass.h"
#include "terServicesTest.h"
#include "utlLog.h"
#include "utlModule.h"

class terGeometryFixture : public terServicesTest {
 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, nullptr, &random); }
  static std::vector<std::u16string> Messages() { return terLogCapture::Messages(); }

  // A field of width x depth samples at the cell size, sample (i, j) = value(i, j).
  template <class Value>
  void Fill(terHeightFieldClass& field, int width, int depth, float cellSize, Value value) {
    std::vector<uint16_t> samples(static_cast<size_t>(width * depth));
    for (int j = 0; j < depth; ++j)
      for (int i = 0; i < width; ++i) samples[static_cast<size_t>(j * width + i)] = static_cast<uint16_t>(value(i, j));
    ASSERT_EQ(field.CreateFromSamples(width, depth, cellSize, 0.0f, samples.data()), 1);
  }
};

#include "terTileMaterialSource.h"

// Terrain materials for the tile field: one entry per texture set.
class terTestMaterials : public terTileMaterialSourceClass {
 public:
  std::vector<terTileMaterial> materials;
  std::vector<int> used;

  int MaterialCount() const override { return static_cast<int>(materials.size()); }
  int Material(int index, terTileMaterial* material) const override {
    if (index < 0 || index >= MaterialCount()) return 0;
    *material = materials[static_cast<size_t>(index)];
    return 1;
  }
  void MarkUsed(int index) override { used.push_back(index); }
};

#include <functional>

#include "terDetailImageSource.h"
#include "terHotSpotImageClass.h"

// Height-map images for the detail build, held as the terrain's own image objects (so the
// values are picked by the images' own sampling rule). Pixels come from the memory service, as a
// loaded image's do; the images give them back when destroyed.
class terTestDetailImages : public terDetailImageSourceClass {
 public:
  terTestDetailImages() = default;
  terTestDetailImages(const terTestDetailImages&) = delete;
  terTestDetailImages& operator=(const terTestDetailImages&) = delete;
  ~terTestDetailImages() { Clear(); }

  // Adds an image of width x height pixels, pixel(x, y) with y = 0 the top row; without pixel,
  // an image that did not load.
  void Add(int width, int height, std::function<int(int, int)> pixel = nullptr) {
    auto* image = new terHotSpotImageClass;
    image->width = width;
    image->height = height;
    image->rowSize = (width + 3) / 4 * 4;
    if (pixel) {
      image->pixels = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned>(image->rowSize * height)));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          image->pixels[(height - 1 - y) * image->rowSize + x] = static_cast<uint8_t>(pixel(x, y));
    }
    images.push_back(image);
  }
  void Clear() {
    for (terHotSpotImageClass* image : images) delete image;
    images.clear();
  }

  int DetailImageCount() const override { return static_cast<int>(images.size()); }
  int DetailImageLoaded(int image) const override {
    return image >= 0 && image < DetailImageCount() && images[static_cast<size_t>(image)]->pixels != nullptr;
  }
  int DetailImageSample(int image, float s, float t) const override {
    return DetailImageLoaded(image) ? images[static_cast<size_t>(image)]->SampleAt(s, t) : -1;
  }

  std::vector<terHotSpotImageClass*> images;
};
