/*
 * Derives the extents of the two fields and saves them as a pair. The save has two phases: both
 * writers fill their files first, then one commit call moves them into place.
 */
#include "terTerrainFields.h"

#include "terFieldFile.h"
#include "terHeightFieldClass.h"
#include "terHeightFieldFile.h"
#include "terTileFieldClass.h"
#include "terTileFieldFile.h"

terFieldExtents terComputeFieldExtents(const terHeightFieldClass& heights, const terTileFieldClass& tiles) {
  const float cellSize = static_cast<float>(heights.cellSize);
  const float tileSize = static_cast<float>(tiles.tileSize);
  terFieldExtents extents;
  // 128 samples at a cell size of 30 give 3840.
  extents.heightWidth = static_cast<float>(heights.width) * cellSize;
  extents.heightDepth = static_cast<float>(heights.depth) * cellSize;
  extents.tileWidth = static_cast<float>(tiles.width) * tileSize;
  extents.tileDepth = static_cast<float>(tiles.depth) * tileSize;
  return extents;
}

int terSaveFields(const terHeightFieldClass& heights, const terTileFieldClass& tiles, const char16_t* basePath) {
  // Both files are written before either replaces what stands under its name.
  terFieldFileWriterClass heightFile, tileFile;
  // A failed height write skips the tile write, and nothing is committed.
  if (!terWriteHeightField(heights, basePath, heightFile) || !terWriteTileField(tiles, basePath, tileFile)) return 0;
  // Both writers are listed even when a field without data left its writer unopened.
  terFieldFileWriterClass* const files[] = {&heightFile, &tileFile};
  return terCommitFieldFiles(files, 2);
}
