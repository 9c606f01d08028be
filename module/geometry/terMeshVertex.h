#pragma once
// The vertex of every mesh buffer the module fills: the terrain patches, the render mesh batches
// and the tile object meshes.

struct terMeshVertex {
  float position[3];
  float normal[3];
  float u, v;
};
static_assert(sizeof(terMeshVertex) == 32);
