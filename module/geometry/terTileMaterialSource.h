#pragma once
// What the tile field reads of the terrain materials (the texture sets of the texture list), and
// how the loaded tiles mark the materials they use.

// The fields of one terrain material that the tile field build reads.
struct terTileMaterial {
  int heightMap;          // index of its detail image in the loaded detail images; -1 when none
  float heightMapScale;   // height of its height-map detail
  int hasWater;           // 0 = no water; other values mark water
};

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
