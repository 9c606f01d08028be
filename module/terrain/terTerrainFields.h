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

// Saves both fields to the files of the base path, both or neither: the height field file and
// the tile field file are written under temporary names and replace the previous files only
// when both were written. A field without data is left out (its previous file stays). 1 on
// success; 0 (logged) with every previous file as it was and no temporary file left.
int terSaveFields(const terHeightFieldClass& heights, const terTileFieldClass& tiles, const char16_t* basePath);
