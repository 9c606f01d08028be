#include "terTerrainFields.h"

#include "terHeightFieldClass.h"
#include "terHeightFieldFile.h"
#include "terTileFieldClass.h"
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

int terSaveFields(const terHeightFieldClass& heights, const terTileFieldClass& tiles, const char16_t* basePath) {
  const int heightsWritten = terWriteHeightField(heights, basePath);
  const int tilesWritten = terWriteTileField(tiles, basePath);
  return heightsWritten && tilesWritten;
}
