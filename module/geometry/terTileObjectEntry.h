#pragma once
// One small object of a texture set, as read from the set's tile object file: its mesh in
// tile-local coordinates and where on the tile it stands. The entries live in block arrays
// (zeroed elements); an entry owns its three blocks.

#include <cstdint>

#include "utlBlockArrayClass.h"

// A vertex of an object mesh: position, normal, texture u and v (singles).
constexpr int terObjectVertexSize = 32;
// The bytes of an entry's extra block.
constexpr int terObjectExtraBlockSize = 288;

struct terTileObjectEntry {
  int32_t probability;      // per cent of the tiles that show the object, scaled by the detail level
  uint16_t vertexCount;
  uint16_t indexCount;
  void* vertices;           // vertexCount vertices of 32 bytes (position, normal, u, v); MemAlloc
  uint16_t* indices;        // indexCount indices into the vertices, three per triangle; MemAlloc
  uint16_t primitiveCount;  // triangles
  uint16_t extraFlag;
  uint8_t* extraBlock;      // 288 bytes when extraFlag is set, else null; MemAlloc
  float x, y;               // reference position inside the tile
  float values[5];
  uint16_t tag1, tag2;
};

// Frees the entry's three blocks and leaves it all zero (an empty entry).
void terReleaseTileObjectEntry(terTileObjectEntry& entry);
// Frees the blocks of every entry, then the array's own block.
void terReleaseTileObjects(utlBlockArrayClass<terTileObjectEntry>& objects);
