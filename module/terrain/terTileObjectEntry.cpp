/*
 * Frees the three blocks of every entry and zeroes it before the array itself is released.
 */
#include "terTileObjectEntry.h"

void terReleaseTileObjects(utlBlockArrayClass<terTileObjectEntry>& objects) {
  for (int i = 0; i < objects.Count(); ++i) {
    terTileObjectEntry& entry = objects.elements[i];
    MemFree(entry.vertices);
    MemFree(entry.indices);
    MemFree(entry.extraBlock);
    entry = {};
  }
  objects.Free();
}
