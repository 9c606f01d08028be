#include "terRenderMeshClass.h"

#include <cstddef>
#include <cstring>

#include "terMeshVertex.h"
#include "terRenderMeshSetClass.h"
#include "utlGraphicsService.h"

namespace {

// A budget held to what the signed 16-bit counts of a header can reach.
int HeldToCounts(int budget) {
  constexpr int largestCount = 32767;
  if (budget < 0) return 0;
  return budget > largestCount ? largestCount : budget;
}

// True when the header's storage can take (or give) count vertices and count indices.
bool HasStorageFor(const terMeshHeader& header, int vertexCount, int indexCount) {
  return (vertexCount == 0 || header.vertices) && (indexCount == 0 || header.indices);
}

// The copies run in blocks of fixed size, which the compiler turns into vector operations.

// count indices, each increased by base (16-bit arithmetic).
void CopyRebased(uint16_t* to, const uint16_t* from, int count, uint16_t base) {
  constexpr int block = 8;
  int k = 0;
  for (; k + block <= count; k += block) {
    uint16_t values[block];
    std::memcpy(values, from + k, sizeof(values));
    for (uint16_t& value : values) value = static_cast<uint16_t>(value + base);
    std::memcpy(to + k, values, sizeof(values));
  }
  for (; k < count; ++k) to[k] = static_cast<uint16_t>(from[k] + base);
}

// count vertices, each position moved by offset (three singles). Adding -0 leaves every value
// as it is, the sign of a zero included.
void CopyMoved(unsigned char* to, const unsigned char* from, int count, const float* offset) {
  const float move[8] = {offset[0], offset[1], offset[2], -0.0f, -0.0f, -0.0f, -0.0f, -0.0f};
  for (int k = 0; k < count; ++k) {
    float vertex[8];
    static_assert(sizeof(vertex) == sizeof(terMeshVertex));
    std::memcpy(vertex, from + static_cast<size_t>(k) * sizeof(vertex), sizeof(vertex));
    for (int i = 0; i < 8; ++i) vertex[i] += move[i];
    std::memcpy(to + static_cast<size_t>(k) * sizeof(vertex), vertex, sizeof(vertex));
  }
}

}  // namespace

terRenderMeshClass::terRenderMeshClass(int newVertexBudget, int newIndexBudget)
    : vertexBudget(newVertexBudget),
      indexBudget(newIndexBudget),
      vertexLimit(HeldToCounts(newVertexBudget)),
      indexLimit(HeldToCounts(newIndexBudget)) {
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  buffer = graphics->CreateMeshBuffer(vertexBudget, indexBudget, 1);
  if (!buffer) return;
  terMeshHeader* created = nullptr;
  buffer->Lock(&created);
  if (!created) return;
  created->kind = terBatchKind;
  created->boundingSphere[3] = terBatchRadius;
}

void terRenderMeshClass::ReleaseBuffer() {
  gfxIGraphicsClass* graphics = terGraphics();
  if (buffer && graphics) graphics->ReleaseMeshBuffer(&buffer);
  buffer = nullptr;
  header = nullptr;
}

int terRenderMeshClass::Begin(terRenderMeshSetClass& owner) {
  if (!buffer) return 0;
  buffer->BeginBatch(owner.offset);
  terMeshHeader* opened = nullptr;
  buffer->Lock(&opened);
  if (!opened) return 0;
  opened->vertexCount = 0;
  opened->indexCount = 0;
  opened->primitiveCount = 0;
  opened->material = nullptr;
  header = opened;
  return 1;
}

void terRenderMeshClass::Append(gfxIMeshBufferClass* source, const float* offset, const uint16_t* indices) {
  if (!header || !source || !offset) return;
  terMeshHeader* from = nullptr;
  source->Lock(&from);
  if (!from) return;
  const int vertexCount = from->vertexCount;
  const int indexCount = from->indexCount;
  if (vertexCount < 0 || indexCount < 0 || from->primitiveCount < 0) return;
  if (vertexCount > vertexLimit || indexCount > indexLimit) return;
  if (!HasStorageFor(*from, vertexCount, indexCount)) return;

  if (header->vertexCount + vertexCount >= vertexLimit || header->indexCount + indexCount >= indexLimit)
    DrawAndEmpty();
  if (!HasStorageFor(*header, vertexCount, indexCount)) return;

  const int base = header->vertexCount;
  CopyRebased(header->indices + header->indexCount, indices ? indices : from->indices, indexCount,
              static_cast<uint16_t>(base));
  if (vertexCount > 0)
    CopyMoved(static_cast<unsigned char*>(header->vertices) + static_cast<size_t>(base) * sizeof(terMeshVertex),
              static_cast<const unsigned char*>(from->vertices), vertexCount, offset);

  header->material = from->material;
  header->vertexCount = static_cast<int16_t>(base + vertexCount);
  header->indexCount = static_cast<int16_t>(header->indexCount + indexCount);
  header->primitiveCount = static_cast<int16_t>(header->primitiveCount + from->primitiveCount);
}

void terRenderMeshClass::Flush() {
  if (!header) return;
  DrawAndEmpty();
  header = nullptr;
}

void terRenderMeshClass::DrawAndEmpty() {
  if (header->primitiveCount > 0 && header->material) buffer->DrawBatch();
  header->vertexCount = 0;
  header->indexCount = 0;
  header->primitiveCount = 0;
}
