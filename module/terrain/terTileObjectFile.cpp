/*
 * Turns a tile object file into a solid and an alpha list, reading strictly forward. Both lists
 * are emptied first, then each is filled entry by entry, the alpha list only when the solid one
 * was read past. An entry goes through count checks, block reads and an index check, and its
 * result decides whether the list goes on, skips it or stops. Blocks belong to the entry as soon
 * as they are allocated, so one release covers every failure.
 */
#include "terTileObjectFile.h"

#include "imgFileAccess.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// Filled straight from the file, so field order and width are the format itself.
struct EntryCounts {
  int32_t probability;
  int32_t vertexCount;
  int32_t indexCount;
  int32_t primitiveCount;
};

// What follows the indices once the extra part is read: five values, x, y and the two tags.
struct EntryTail {
  float values[5];
  float x, y;
  int32_t tag1, tag2;
};
// 16 + 4 + 36 = 56 bytes; padding or a changed field stops the build instead of shifting every
// later read.
static_assert(sizeof(EntryCounts) + 4 + sizeof(EntryTail) == terObjectEntryMinimumSize);

bool IsSixteenBitCount(int32_t count) { return count >= 0 && count <= terMaximumObjectCount; }

// A block of bytes from the file; null size gives no block. False when it could not be had.
bool ReadBlock(imgFileReader& file, int64_t bytes, void** block, terObjectEntryResult* failure) {
  *block = nullptr;
  if (bytes == 0) return true;
  *block = MemAlloc(static_cast<unsigned int>(bytes));
  if (!*block) {
    *failure = terObjectEntryNoMemory;
    return false;
  }
  // After a failed read the block stays in *block, so the caller must store it before testing the
  // result.
  if (!file.Read(*block, bytes)) {
    *failure = terObjectEntryBroken;
    return false;
  }
  return true;
}

// Takes the primitive count as read, because 65537 would pass as 1 once cut to 16 bits. Two
// triangles need 6 indices, so an entry with 5 is unsound.
bool IsSound(const terTileObjectEntry& entry, int32_t primitiveCount) {
  if (!IsSixteenBitCount(primitiveCount) || static_cast<int64_t>(primitiveCount) * 3 > entry.indexCount) return false;
  for (int i = 0; i < entry.indexCount; ++i)
    if (entry.indices[i] >= entry.vertexCount) return false;
  return true;
}

// Reads the mesh, the extra part and the tail into entry; the failure when one is missing.
terObjectEntryResult ReadEntryBody(imgFileReader& file, const EntryCounts& counts, terTileObjectEntry* entry) {
  terObjectEntryResult failure = terObjectEntryBroken;
  const int64_t vertexBytes = static_cast<int64_t>(counts.vertexCount) * terObjectVertexSize;
  const int64_t indexBytes = static_cast<int64_t>(counts.indexCount) * 2;
  // Refuses a false count before anything is allocated: 4 vertices and 6 indices need 128 + 12 + 4
  // + 36 = 180 bytes. The extra part is not included, as its flag is still unread.
  if (!file.Holds(vertexBytes + indexBytes + 4 + static_cast<int64_t>(sizeof(EntryTail)))) return failure;
  void* block = nullptr;
  const bool meshRead = ReadBlock(file, vertexBytes, &block, &failure);
  entry->vertices = block;
  if (!meshRead) return failure;
  const bool indicesRead = ReadBlock(file, indexBytes, &block, &failure);
  entry->indices = static_cast<uint16_t*>(block);
  if (!indicesRead) return failure;

  int32_t extraFlag = 0;
  if (!file.Read(&extraFlag, 4)) return terObjectEntryBroken;
  // The narrowed flag decides: 0x10000 becomes 0, and no extra part is read.
  entry->extraFlag = static_cast<uint16_t>(extraFlag);
  if (entry->extraFlag) {
    int32_t extraValue = 0;
    if (!file.Read(&extraValue, 4)) return terObjectEntryBroken;
    const bool extraRead = ReadBlock(file, terObjectExtraBlockSize, &block, &failure);
    entry->extraBlock = static_cast<uint8_t*>(block);
    if (!extraRead) return failure;
  }

  EntryTail tail;
  if (!file.Read(&tail, sizeof(tail))) return terObjectEntryBroken;
  for (int i = 0; i < 5; ++i) entry->values[i] = tail.values[i];
  entry->x = tail.x;
  entry->y = tail.y;
  entry->tag1 = static_cast<uint16_t>(tail.tag1);
  entry->tag2 = static_cast<uint16_t>(tail.tag2);
  return terObjectEntryRead;
}

const char16_t* ListName(bool solid) { return solid ? u"solid" : u"alpha"; }

// Reads one list of count entries; false when the file cannot be read past it.
bool ReadList(imgFileReader& file, const char16_t* path, bool solid, int32_t count, int detailLevel,
              utlBlockArrayClass<terTileObjectEntry>& list) {
  if (count == 0) return true;
  if (count < 0) {
    // No entries are there for it: the next list follows at once.
    LogWarning(u"Tile object file %s has an invalid %s object count %d!", path, ListName(solid), count);
    return true;
  }
  // Entries vary in length, so without a usable count the start of the next list cannot be found.
  if (count > terMaximumObjectCount || !file.Holds(static_cast<int64_t>(count) * terObjectEntryMinimumSize)) {
    LogWarning(u"Tile object file %s has an invalid %s object count %d!", path, ListName(solid), count);
    return false;
  }
  if (!list.Resize(count)) return false;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Reads into slot kept, not i, so the entry after a dropped one reuses its slot: with the
    // second of three dropped, the third lands in slot 1.
    switch (terReadTileObjectEntry(file, detailLevel, &list.elements[kept])) {
      case terObjectEntryRead:
        ++kept;
        break;
      case terObjectEntryDropped:
        LogWarning(u"Tile object file %s: %s object %d refers outside its mesh, dropped!", path, ListName(solid),
                   i + 1);
        break;
      case terObjectEntryBroken:
        LogWarning(u"Tile object file %s is damaged in %s object %d, the objects before it are kept!", path,
                   ListName(solid), i + 1);
        list.KeepFirst(kept);
        return false;
      case terObjectEntryNoMemory:
        LogError(u"Unable to allocate memory for tile object file %s!", path);
        list.KeepFirst(kept);
        return false;
    }
  }
  list.KeepFirst(kept);
  return true;
}

}  // namespace

// Works in 64 bits so that tripling a large value cannot overflow. 50 gives 37 at level 2, 50 at
// level 3 and 25 otherwise.
int32_t terScaleObjectProbability(int32_t probability, int detailLevel) {
  const int64_t value = probability;
  if (detailLevel == 2) return static_cast<int32_t>(value * 3 / 4);
  if (detailLevel == 3) return probability;
  return static_cast<int32_t>(value / 2);
}

terObjectEntryResult terReadTileObjectEntry(imgFileReader& file, int detailLevel, terTileObjectEntry* entry) {
  *entry = {};
  EntryCounts counts;
  if (!file.Read(&counts, sizeof(counts))) return terObjectEntryBroken;
  // The primitive count is not tested here: it sets no byte length, so a bad one only drops the
  // entry after its body is read, leaving the file at the next entry.
  if (!IsSixteenBitCount(counts.vertexCount) || !IsSixteenBitCount(counts.indexCount)) return terObjectEntryBroken;
  entry->probability = terScaleObjectProbability(counts.probability, detailLevel);
  entry->vertexCount = static_cast<uint16_t>(counts.vertexCount);
  entry->indexCount = static_cast<uint16_t>(counts.indexCount);
  entry->primitiveCount = static_cast<uint16_t>(counts.primitiveCount);
  terObjectEntryResult result = ReadEntryBody(file, counts, entry);
  if (result == terObjectEntryRead && !IsSound(*entry, counts.primitiveCount)) result = terObjectEntryDropped;
  // A failed body may already have stored some blocks in the entry; they are freed here.
  if (result != terObjectEntryRead) terReleaseTileObjectEntry(*entry);
  return result;
}

int terReadTileObjectFile(const char16_t* path, int detailLevel, utlBlockArrayClass<terTileObjectEntry>& solidObjects,
                          utlBlockArrayClass<terTileObjectEntry>& alphaObjects) {
  terReleaseTileObjects(solidObjects);
  terReleaseTileObjects(alphaObjects);
  imgFileReader file(path);
  if (!file.IsOpen()) return 0;
  int32_t counts[2];
  if (!file.Read(counts, sizeof(counts))) {
    LogWarning(u"Tile object file %s is too short to hold its object counts!", path);
    return 1;
  }
  // The alpha entries begin where the solid ones end, so a solid list that stops early leaves the
  // alpha list empty.
  if (ReadList(file, path, true, counts[0], detailLevel, solidObjects))
    ReadList(file, path, false, counts[1], detailLevel, alphaObjects);
  return 1;
}
