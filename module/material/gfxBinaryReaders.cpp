/*
 * Reads fixed-size binary blocks from an open file handle and hands them over only once they are
 * complete. Each reader first fills storage of its own through ReadBlock and copies to the caller
 * after success. Material records are also corrected by MakeSafe before that copy, so the caller
 * never receives the raw values. The record comparison stands apart and reads no file.
 */
#include "gfxBinaryReaders.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfxMaterialReader.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// One read of count bytes at the file's position; true only when all of them arrived.
bool ReadBlock(int file, void* buffer, int64_t count) {
  fmgIFileManagerClass* files = utlFiles();
  // The file manager takes its size as an int, so larger counts are turned away before the cast.
  if (!files || file == -1 || count < 0 || count > INT_MAX) return false;
  return files->Read(file, buffer, static_cast<int>(count)) == count;
}

// A block of a fixed size: copied out only when it arrived whole.
template <size_t size>
int ReadFixedBlock(void* out, int file, const char16_t* message) {
  unsigned char block[size];
  if (!out || !ReadBlock(file, block, size)) {
    LogError(message);
    return 0;
  }
  std::memcpy(out, block, size);
  return 1;
}

// Entry 0 is the fallback: with a table of 3, value 2 stays and 3 becomes 0.
uint16_t WithinTable(uint16_t value, const gfxNameTable& table) { return value < table.count ? value : 0; }

// What the file says is kept, but nothing in it can lead a user of the record astray: handles
// belong to the graphics service, names end inside their buffers, indices stay inside their tables.
void MakeSafe(gfxMaterialRecord* material) {
  material->reservedHandle = -1;
  material->effectHandle = -1;
  material->effectShaderName[gfxMaterialNameSize - 1] = 0;
  material->cullMode = WithinTable(material->cullMode, gfxCullModeTable);
  material->blendOp = WithinTable(material->blendOp, gfxBlendOpTable);
  if (material->stageCount > gfxMaxTextureStages) {
    LogWarning(u"Error while rading material data, it has invalid element count %d!", material->stageCount);
    material->stageCount = 0;
  }
  // Covers all stages in the record, including those beyond stageCount.
  for (gfxTextureStage& stage : material->stages) {
    stage.textureHandle = -1;
    stage.textureName[gfxMaterialNameSize - 1] = 0;
    stage.colorOp = WithinTable(stage.colorOp, gfxStageOpTable);
    stage.alphaOp = WithinTable(stage.alphaOp, gfxStageOpTable);
  }
}

}  // namespace

int gfxReadBinaryColor(float color[3], int file) {
  return ReadFixedBlock<3 * sizeof(float)>(color, file, u"Error while reading color data!");
}

int gfxReadBinaryColorWithAlpha(float color[4], int file) {
  return ReadFixedBlock<4 * sizeof(float)>(color, file, u"Error while reading color data!");
}

int gfxReadBinaryTextureCoordinates(float pair[2], int file) {
  return ReadFixedBlock<2 * sizeof(float)>(pair, file, u"Error while reading texture coordinates!");
}

int gfxReadBinaryVertexList(gfxDefinitionVertex* vertices, int count, int file) {
  // Comes before the pointer test, so an empty list succeeds even with null vertices.
  if (count == 0) return 1;
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(gfxDefinitionVertex));
  // The product is formed in 64 bits so that it cannot wrap; at 88 bytes each, 24403223 vertices
  // are the most that fit. A refused count or pointer leaves block null and shares the error path
  // of a failed read.
  void* block = vertices && count > 0 && bytes <= INT_MAX ? MemAlloc(static_cast<unsigned int>(bytes)) : nullptr;
  if (!block || !ReadBlock(file, block, bytes)) {
    MemFree(block);
    LogError(u"Error while reading vertex list!");
    return 0;
  }
  std::memcpy(vertices, block, static_cast<size_t>(bytes));
  MemFree(block);
  return 1;
}

int gfxReadBinaryMaterial(gfxMaterialRecord* material, int file) {
  gfxMaterialRecord record;
  if (!material || !ReadBlock(file, &record, sizeof(record))) {
    LogError(u"Error while reading material data!");
    return 0;
  }
  MakeSafe(&record);
  std::memcpy(material, &record, sizeof(record));
  return 1;
}

int gfxMaterialsEqual(const gfxMaterialRecord* first, const gfxMaterialRecord* second) {
  // Two null pointers count as equal, a null and a record do not.
  if (!first || !second) return first == second ? 1 : 0;
  constexpr size_t before = offsetof(gfxMaterialRecord, reservedHandle);
  // The comparison resumes at effectHandle, so that handle does count; only the bytes from
  // reservedHandle up to it are passed over.
  constexpr size_t after = offsetof(gfxMaterialRecord, effectHandle);
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  return std::memcmp(a, b, before) == 0 && std::memcmp(a + after, b + after, sizeof(gfxMaterialRecord) - after) == 0
             ? 1
             : 0;
}
