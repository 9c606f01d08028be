#pragma once
// The vertex of every mesh buffer the module fills: the terrain patches, the render mesh batches
// and the tile object meshes.

#include <cstdint>

struct terMeshVertex {
  float position[3];
  float normal[3];
  float u, v;
};
static_assert(sizeof(terMeshVertex) == 32);

// What a grid kept by the module holds of each vertex: its height and normal. The rest of the
// vertex (x, y, u and v) follows from the vertex's place in the grid and the tile's rotation, and
// is the same for every grid of a kind.
struct terGridSample {
  float z;
  float normal[3];
};
static_assert(sizeof(terGridSample) == 16);

// A grid kept by the module, as the batches read it. The drawn vertex v is (positions[2v],
// positions[2v + 1], samples[v].z, samples[v].normal, texCoords[2v], texCoords[2v + 1]).
struct terModuleGrid {
  int vertexCount;
  int indexCount;
  int primitiveCount;
  void* material;              // the material to draw with
  const float* positions;      // x, y of every vertex, shared by the grids of a kind
  const float* texCoords;      // u, v of every vertex for the tile's rotation, shared likewise
  const terGridSample* samples;
  const uint16_t* indices;     // shared by the grids of a kind
};
