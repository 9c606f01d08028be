#pragma once
// Records that pass between the host and the module by address. Field order and widths are
// fixed; natural alignment.

#include "terContract.h"
#include "terTheaterRecords.h"

// The caller's settings of a terrain load, copied whole by the engine.
struct terLoadSettings {
  float viewDistance;     // radius of terrain drawn around the viewer, world units
  int meshLevel;          // every tile side is divided into 2^(meshLevel + 2) cells
  int objectRadius;       // radius in tiles of object meshes and full-detail patches
  int waterEffectLevel;   // 0 to 2
  int reserved;
  int bumpMapping;
  int detailLevel;        // 0 to 3
  int objectLimit;
};
static_assert(sizeof(terLoadSettings) == 32);

// A calendar date; the engine reads only the month and the day.
struct terDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};
static_assert(sizeof(terDate) == 12);

// Where a segment first meets the ground.
struct terHitRecord {
  int noContact;  // 0: the segment meets the ground or leaves the terrain; 1: no contact
  int reserved;
  double point[3];
};
static_assert(sizeof(terHitRecord) == 32);

// One tile of the tile field, stored in files exactly as in memory.
struct terTileRecord {
  uint16_t material;     // index into the terrain texture list
  uint16_t orientation;  // quarter turns of the tile's textures and detail
  uint16_t detailMode;
  uint16_t edgeFlags;
  uint32_t spare;
};
static_assert(sizeof(terTileRecord) == 12);

