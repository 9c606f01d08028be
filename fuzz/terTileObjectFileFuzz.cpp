// Tile object files: the input is one file (input.TOD), read at the detail level the input's
// hash picks (0 to 3). The lists must hold only sound entries (indices inside the vertices,
// three indices a triangle, an extra block exactly with the extra flag) that the file's bytes
// can hold; written back as a file and read again at detail level 3 (which keeps the
// probabilities) they give the same entries. Releasing the lists leaves nothing.
//
// Bound: the file's size and the fixed slack (an entry's blocks must be in the file before they
// are taken; a list's block counts what the rest of the file can hold).

#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "hstTileObjectFiles.h"
#include "terTileObjectFile.h"

namespace {

using terObjectList = utlBlockArrayClass<terTileObjectEntry>;

// The bytes an entry took in its file.
size_t FileBytes(const terTileObjectEntry& entry) {
  return terObjectEntryMinimumSize + size_t{entry.vertexCount} * terObjectVertexSize + size_t{entry.indexCount} * 2 +
         (entry.extraFlag ? 4 + terObjectExtraBlockSize : 0);
}

void CheckEntry(const terTileObjectEntry& entry) {
  FUZZ_CHECK((entry.vertices != nullptr) == (entry.vertexCount > 0), "an entry's vertices do not match its count %u",
             entry.vertexCount);
  FUZZ_CHECK((entry.indices != nullptr) == (entry.indexCount > 0), "an entry's indices do not match its count %u",
             entry.indexCount);
  FUZZ_CHECK((entry.extraBlock != nullptr) == (entry.extraFlag != 0), "an extra block without its flag, or the flag %u without it",
             entry.extraFlag);
  FUZZ_CHECK(size_t{entry.primitiveCount} * 3 <= entry.indexCount, "%u triangles from %u indices",
             entry.primitiveCount, entry.indexCount);
  for (int i = 0; i < entry.indexCount; ++i)
    FUZZ_CHECK(entry.indices[i] < entry.vertexCount, "index %u of an entry with %u vertices", entry.indices[i],
               entry.vertexCount);
}

// Checks the entries of both lists and returns the bytes they took in the file.
size_t CheckLists(const terObjectList& solid, const terObjectList& alpha) {
  size_t bytes = 8;
  for (const terObjectList* list : {&solid, &alpha}) {
    FUZZ_CHECK(list->count >= 0 && (list->count == 0) == (list->elements == nullptr), "a list of %d entries at %p",
               list->count, static_cast<void*>(list->elements));
    for (int i = 0; i < list->count; ++i) {
      CheckEntry(list->elements[i]);
      bytes += FileBytes(list->elements[i]);
    }
  }
  return bytes;
}

hstTileObject Written(const terTileObjectEntry& entry) {
  hstTileObject object;
  object.probability = entry.probability;
  object.vertexCount = entry.vertexCount;
  object.indexCount = entry.indexCount;
  object.primitiveCount = entry.primitiveCount;
  object.vertices.resize(size_t{entry.vertexCount} * terObjectVertexSize / sizeof(float));
  if (entry.vertexCount) std::memcpy(object.vertices.data(), entry.vertices, size_t{entry.vertexCount} * terObjectVertexSize);
  object.indices.assign(entry.indices, entry.indices + entry.indexCount);
  object.extraFlag = entry.extraFlag;
  if (entry.extraBlock) object.extraBlock.assign(entry.extraBlock, entry.extraBlock + terObjectExtraBlockSize);
  std::memcpy(object.values, entry.values, sizeof(object.values));
  object.x = entry.x;
  object.y = entry.y;
  object.tag1 = entry.tag1;
  object.tag2 = entry.tag2;
  return object;
}

std::vector<hstTileObject> WrittenList(const terObjectList& list) {
  std::vector<hstTileObject> objects;
  for (int i = 0; i < list.count; ++i) objects.push_back(Written(list.elements[i]));
  return objects;
}

bool SameEntry(const terTileObjectEntry& a, const terTileObjectEntry& b) {
  return a.probability == b.probability && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
         a.primitiveCount == b.primitiveCount && a.extraFlag == b.extraFlag &&
         std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
         std::memcmp(a.values, b.values, sizeof(a.values)) == 0 && a.tag1 == b.tag1 && a.tag2 == b.tag2 &&
         (!a.vertexCount || std::memcmp(a.vertices, b.vertices, size_t{a.vertexCount} * terObjectVertexSize) == 0) &&
         (!a.indexCount || std::memcmp(a.indices, b.indices, size_t{a.indexCount} * 2) == 0) &&
         (!a.extraFlag || std::memcmp(a.extraBlock, b.extraBlock, terObjectExtraBlockSize) == 0);
}

void ExpectSameList(const terObjectList& read, const terObjectList& reread, const char* name) {
  FUZZ_CHECK(read.count == reread.count, "%d %s entries written, %d read back", read.count, name, reread.count);
  for (int i = 0; i < read.count; ++i)
    FUZZ_CHECK(SameEntry(read.elements[i], reread.elements[i]), "%s entry %d reads back as another", name, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  const int detailLevel = static_cast<int>(fuzzHash(data, size) % 4);
  libraries.Begin();
  fuzzWriteFile("input.TOD", std::string_view(reinterpret_cast<const char*>(data), size));
  libraries.memory.SetAllocationLimit(size + fuzzFixedSlack, "a tile object file of this size");
  terObjectList solid, alpha;
  FUZZ_CHECK(terReadTileObjectFile(u"input.TOD", detailLevel, solid, alpha) == 1, "an existing file does not open");
  const size_t bytes = CheckLists(solid, alpha);
  FUZZ_CHECK(bytes <= size || (size < 8 && solid.count == 0 && alpha.count == 0),
             "entries of %zu bytes from a file of %zu", bytes, size);

  // Written back and read again at level 3: the same entries.
  fuzzWriteFile("saved.TOD", hstTileObjectFileBytes(WrittenList(solid), WrittenList(alpha)));
  terObjectList solidAgain, alphaAgain;
  FUZZ_CHECK(terReadTileObjectFile(u"saved.TOD", 3, solidAgain, alphaAgain) == 1, "the saved file does not open");
  ExpectSameList(solid, solidAgain, "solid");
  ExpectSameList(alpha, alphaAgain, "alpha");
  terReleaseTileObjects(solidAgain);
  terReleaseTileObjects(alphaAgain);

  // Each of the first allocations failing in turn, and one the input picks: what is kept is
  // sound and the first entries of what the full read gave; the release leaves nothing.
  const auto readShort = [&](bool) {
    terObjectList solidShort, alphaShort;
    terReadTileObjectFile(u"input.TOD", detailLevel, solidShort, alphaShort);
    CheckLists(solidShort, alphaShort);
    FUZZ_CHECK(solidShort.count <= solid.count && alphaShort.count <= alpha.count,
               "a read short of memory kept more entries than the full read");
    for (int i = 0; i < solidShort.count; ++i)
      FUZZ_CHECK(SameEntry(solidShort.elements[i], solid.elements[i]), "a read short of memory changed an entry");
    for (int i = 0; i < alphaShort.count; ++i)
      FUZZ_CHECK(SameEntry(alphaShort.elements[i], alpha.elements[i]), "a read short of memory changed an entry");
    terReleaseTileObjects(solidShort);
    terReleaseTileObjects(alphaShort);
  };
  libraries.memory.ResetAllocationRequests();
  readShort(false);
  const size_t allocations = libraries.memory.AllocationRequests();
  libraries.memory.WithEachAllocationFailing(readShort, 8);
  libraries.memory.WithOneAllocationFailing(readShort, allocations, fuzzHash(data, size) / 4);
  terReleaseTileObjects(solid);
  terReleaseTileObjects(alpha);
  libraries.Finish();
  return 0;
}
