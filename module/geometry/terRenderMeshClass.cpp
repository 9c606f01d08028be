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

void terRenderMeshClass::Append(gfxIMeshBufferClass* source, const float* offset) {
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
  const uint16_t rebase = static_cast<uint16_t>(base);
  uint16_t* toIndices = header->indices + header->indexCount;
  const uint16_t* fromIndices = from->indices;
  for (int k = 0; k < indexCount; ++k) toIndices[k] = static_cast<uint16_t>(fromIndices[k] + rebase);

  if (vertexCount > 0) {
    constexpr size_t stride = sizeof(terMeshVertex) / sizeof(float);
    float* to = static_cast<float*>(header->vertices) + static_cast<size_t>(base) * stride;
    std::memcpy(to, from->vertices, static_cast<size_t>(vertexCount) * sizeof(terMeshVertex));
    const float dx = offset[0], dy = offset[1], dz = offset[2];
    for (int k = 0; k < vertexCount; ++k, to += stride) {
      to[0] += dx;
      to[1] += dy;
      to[2] += dz;
    }
  }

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
