/*
 * Builds a one-triangle tile object: the seed starts each vertex's row of eight floats and is
 * repeated in the first of the object's values.
 */
#include "terObjectFiles.h"

hstTileObject terTriangleObject(int32_t probability, float seed) {
  hstTileObject object = hstMeshObject(probability,
                                       {seed, 0, 0, 0, 0, 1, 0, 0,  //
                                        seed, 1, 0, 0, 0, 1, 1, 0,  //
                                        seed, 0, 1, 0, 0, 1, 0, 1},
                                       {0, 1, 2}, seed + 0.5f, seed + 0.25f);
  object.values[0] = seed;
  return object;
}
