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
  static std::vector<std::u16string> Messages() { return terLogCapture::Texts(); }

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
