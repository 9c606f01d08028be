#pragma once
// Tile objects for tests, written with the host's tile object file writer (hstTileObjectFiles.h).

#include <cstdint>

#include "hstTileObjectFiles.h"

// A sound object: one triangle (three vertices, three indices, one primitive) whose vertices
// carry the seed in their positions, so that objects can be told apart.
hstTileObject terTriangleObject(int32_t probability, float seed = 0.0f);
