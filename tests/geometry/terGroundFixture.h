#pragma once
// A terrain's ground for the detail and segment tests: a height field, a tile field over it, the
// noise table, materials and height-map images, built as the terrain load builds them, and the
// surface over them.

#include <functional>
#include <vector>

#include "terGeometryFixture.h"
#include "terNoiseClass.h"
#include "terRecords.h"
#include "terTerrainSurfaceClass.h"
#include "terTileFieldClass.h"

class terGroundFixture : public terGeometryFixture {
 protected:
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  terNoiseClass noise;
  terTestMaterials materials;
  terTestDetailImages images;
  float width = 0.0f;  // the terrain rectangle: that of the heights
  float depth = 0.0f;

  void SetUp() override {
    terGeometryFixture::SetUp();
    noise.Seed(0);
  }
  void TearDown() override {
    heights.Reset();
    tiles.Reset();
    images.Clear();
    terGeometryFixture::TearDown();
  }

  // Heights of columns x rows samples at the cell size with the noise detail's scale and
  // frequency; the terrain rectangle follows them.
  void MakeHeights(int columns, int rows, float cellSize, std::function<int(int, int)> value, float detailScale = 0.0f,
                   float detailFrequency = 0.0f) {
    Fill(heights, columns, rows, cellSize, value);
    heights.detailScale = detailScale;
    heights.detailFrequency = detailFrequency;
    width = static_cast<float>(columns) * cellSize;
    depth = static_cast<float>(rows) * cellSize;
  }
  // Tiles of columns x rows at the tile size, record(c, r) each.
  void MakeTiles(int columns, int rows, float tileSize, std::function<terTileRecord(int, int)> record) {
    std::vector<terTileRecord> records;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) records.push_back(record(c, r));
    ASSERT_EQ(tiles.CreateFromRecords(columns, rows, tileSize, records.data()), 1);
  }
  // The detail build and then the tile field's build with L detail cells a tile side.
  void BuildGround(int levels) {
    ASSERT_EQ(heights.BuildDetail(levels, static_cast<float>(tiles.tileSize), noise, materials, images), 1);
    ASSERT_EQ(tiles.Build(levels, heights.detailScale, heights, materials), 1);
  }
  terTerrainSurfaceClass Surface() { return terTerrainSurfaceClass(heights, tiles, width, depth); }
};
