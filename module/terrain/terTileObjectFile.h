#pragma once
// The tile object file of a texture set: the set's texture file name with the extension "TOD".
// A plain little-endian binary file, without a magic number:
//
//   solid count, alpha count              signed 32-bit each
//   solid count entries, then alpha count entries, each:
//     probability                         signed 32-bit, per cent
//     vertex count, index count,
//     primitive count                     signed 32-bit each, kept as 16 bits
//     vertices                            vertex count x 32 bytes
//     indices                             index count x unsigned 16-bit
//     extra flag                          signed 32-bit; when its low 16 bits are not 0:
//       extra value, extra block          4 bytes (read and dropped), 288 bytes
//     five values, x, y                   singles
//     tag 1, tag 2                        signed 32-bit each, kept as 16 bits
//
// The reader trusts nothing in the file: it stops at a short read or a failed allocation and
// keeps the entries completed before; a list whose count is negative, above 65535 or more than
// the rest of the file can hold gets no entries; an entry whose indices reach past its vertices,
// or whose triangles need more indices than it has, is dropped.

#include <cstdint>

#include "terTileObjectEntry.h"
#include "utlBlockArrayClass.h"

class imgFileReader;

// The fewest bytes an entry takes: four counts, the extra flag, seven singles and two tags.
constexpr int terObjectEntryMinimumSize = 56;
// The most entries of a list, vertices and indices of an entry: the counts are kept in 16 bits.
constexpr int terMaximumObjectCount = 65535;

// The probability of an object at the load's detail level: level 2 keeps three quarters, level 3
// all of it, any other level half (divisions round toward zero).
int32_t terScaleObjectProbability(int32_t probability, int detailLevel);

enum terObjectEntryResult : int {
  terObjectEntryRead,      // the entry is complete and sound
  terObjectEntryDropped,   // read to its end but unsound; the next entry can follow
  terObjectEntryBroken,    // the file ends inside the entry, or its counts cannot describe a mesh
  terObjectEntryNoMemory,  // a block of the entry could not be had
};

// Reads one entry from the file's position, its probability scaled for the detail level. Only a
// read entry holds blocks; otherwise the entry is left all zero.
terObjectEntryResult terReadTileObjectEntry(imgFileReader& file, int detailLevel, terTileObjectEntry* entry);

// Replaces the two lists by the entries of the file at path (first releasing what they held).
// 1 when the file could be opened, whatever the lists then received; 0 when it could not (the
// set has no objects). Problems of the contents are logged once each.
int terReadTileObjectFile(const char16_t* path, int detailLevel, utlBlockArrayClass<terTileObjectEntry>& solidObjects,
                          utlBlockArrayClass<terTileObjectEntry>& alphaObjects);
