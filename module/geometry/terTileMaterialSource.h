#pragma once
// What the tile field reads of the terrain materials (the texture sets of the texture list), and
// how the loaded tiles mark the materials they use.

#include <cstdint>

// The fields of one terrain material that the tile field build reads.
struct terTileMaterial {
  int heightMap;          // index of its detail image in the loaded detail images; -1 when none
  float heightMapScale;   // height of its height-map detail
  int hasWater;           // 0 = no water; other values mark water
};

// A material's height-map index read as the signed 16-bit value the texture set stores: 0xFFFF,
// and every value from 0x8000 on, names no image. The image's index, or -1 for none.
inline int terHeightMapImage(const terTileMaterial& material) {
  const int16_t index = static_cast<int16_t>(material.heightMap);
  return index < 0 ? -1 : index;
}

class terTileMaterialSourceClass {
 public:
  // The number of terrain materials (texture sets).
  virtual int MaterialCount() const = 0;
  // Fills material for index; 0 (material untouched) when index names no texture set.
  virtual int Material(int index, terTileMaterial* material) const = 0;
  // Marks the material as used by at least one tile.
  virtual void MarkUsed(int index) = 0;

 protected:
  ~terTileMaterialSourceClass() = default;
};
