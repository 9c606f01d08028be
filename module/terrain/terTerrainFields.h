#pragma once
// The work on the two fields together: the terrain extents derived from them, and the save of
// both. (Loading them is the terrain's load sequence, terTerrainClass.h.)

class terHeightFieldClass;
class terTileFieldClass;

// The world extents of the two fields in single precision: width x cellSize and depth x cellSize
// of the height field, width x tileSize and depth x tileSize of the tile field (each spacing
// rounded to single first).
struct terFieldExtents {
  float heightWidth;
  float heightDepth;
  float tileWidth;
  float tileDepth;
};
terFieldExtents terComputeFieldExtents(const terHeightFieldClass& heights, const terTileFieldClass& tiles);

// Writes the height field file, then the tile field file, of the base path. 1 when both were
// written (a field without data counts as written).
int terSaveFields(const terHeightFieldClass& heights, const terTileFieldClass& tiles, const char16_t* basePath);
