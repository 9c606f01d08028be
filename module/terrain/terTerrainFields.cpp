#include "terTerrainFields.h"

#include "terHeightFieldFile.h"
#include "terTerrainEngineClass.h"
#include "terTileFieldFile.h"

terFieldExtents terComputeFieldExtents(const terHeightFieldClass& heights, const terTileFieldClass& tiles) {
  const float cellSize = static_cast<float>(heights.cellSize);
  const float tileSize = static_cast<float>(tiles.tileSize);
  terFieldExtents extents;
  extents.heightWidth = static_cast<float>(heights.width) * cellSize;
  extents.heightDepth = static_cast<float>(heights.depth) * cellSize;
  extents.tileWidth = static_cast<float>(tiles.width) * tileSize;
  extents.tileDepth = static_cast<float>(tiles.depth) * tileSize;
  return extents;
}

void terSetTerrainExtents(terTerrainEngineClass& engine) {
  if (!engine.heightField.HoldsSamples()) {
    engine.terrainWidth = 0.0f;
    engine.terrainDepth = 0.0f;
    return;
  }
  const terFieldExtents extents = terComputeFieldExtents(engine.heightField, engine.tileField);
  engine.terrainWidth = extents.heightWidth;
  engine.terrainDepth = extents.heightDepth;
}

int terSaveFields(const terTerrainEngineClass& engine, const char16_t* basePath) {
  const int heights = terWriteHeightField(engine.heightField, basePath);
  const int tiles = terWriteTileField(engine.tileField, basePath);
  return heights && tiles;
}
