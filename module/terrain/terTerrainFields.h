#pragma once
// The engine's work on its two fields alone: the save of both fields, and the terrain extents
// derived from them. (Loading them is the load sequence's, terTerrainLoad.h.)

class terHeightFieldClass;
class terTileFieldClass;
class terTerrainEngineClass;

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

// Sets the engine's terrain extents from its height field: zero when it holds no samples.
void terSetTerrainExtents(terTerrainEngineClass& engine);

// Writes the height field file, then the tile field file, of the base path. 1 when both were
// written (a field without data counts as written).
int terSaveFields(const terTerrainEngineClass& engine, const char16_t* basePath);
