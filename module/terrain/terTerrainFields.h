#pragma once
// The engine's work on its two fields alone: the bare load from a base path, the save of both
// fields, and the terrain extents derived from them.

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

// Unloads, then reads the height field and, only when that succeeded, the tile field from the
// base path, with no fallback and no data file. When both were read the engine is loaded with its
// extents set. Returns the loaded flag.
int terLoadBareFields(terTerrainEngineClass& engine, const char16_t* basePath);

// Writes the height field file, then the tile field file, of the base path. 1 when both were
// written (a field without data counts as written).
int terSaveFields(const terTerrainEngineClass& engine, const char16_t* basePath);
