/*
 * Gives back the mesh memory of tile objects; entries go first because the array holds their block
 * pointers.
 */
#include "terTileObjectEntry.h"

void terReleaseTileObjectEntry(terTileObjectEntry& entry) {
  MemFree(entry.vertices);
  MemFree(entry.indices);
  MemFree(entry.extraBlock);
  entry = {};
}

void terReleaseTileObjects(utlBlockArrayClass<terTileObjectEntry>& objects) {
  for (int i = 0; i < objects.Count(); ++i) terReleaseTileObjectEntry(objects.elements[i]);
  objects.Free();
}
