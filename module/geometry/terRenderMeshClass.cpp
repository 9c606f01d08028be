#include "terRenderMeshClass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "terMeshVertex.h"
#include "terRenderMeshSetClass.h"
#include "utlGraphicsService.h"

namespace {

// A budget held to what the signed 16-bit counts of a header can reach.
int HeldToCounts(int budget) {
  constexpr int largestCount = 32767;
  // A limit of 0 makes Append skip every source with a count above 0 of that kind.
  if (budget < 0) return 0;
  return budget > largestCount ? largestCount : budget;
}

// True when the header's storage can take (or give) count vertices and count indices.
bool HasStorageFor(const terMeshHeader& header, int vertexCount, int indexCount) {
  // A null array is acceptable only where nothing will be copied.
  return (vertexCount == 0 || header.vertices) && (indexCount == 0 || header.indices);
}

// The copies run in blocks of fixed size, which the compiler turns into vector operations.

// count indices, each increased by base (16-bit arithmetic).
void CopyRebased(uint16_t* to, const uint16_t* from, int count, uint16_t base) {
  constexpr int block = 8;
  int k = 0;
#if defined(__SSE2__)
  // Past the caches, as PutTogether writes, once the batch's storage is 16-byte aligned.
  if ((reinterpret_cast<uintptr_t>(to) & 1) == 0) {
    for (; k < count && (reinterpret_cast<uintptr_t>(to + k) & 15) != 0; ++k) to[k] = static_cast<uint16_t>(from[k] + base);
    const __m128i add = _mm_set1_epi16(static_cast<short>(base));
    for (; k + block <= count; k += block)
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + k),
                       _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)), add));
  }
#endif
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
    // The eight floats stand for a whole vertex, so a change to its layout must be matched in the
    // move table.
    static_assert(sizeof(vertex) == sizeof(terMeshVertex));
    std::memcpy(vertex, from + static_cast<size_t>(k) * sizeof(vertex), sizeof(vertex));
    for (int i = 0; i < 8; ++i) vertex[i] += move[i];
    std::memcpy(to + static_cast<size_t>(k) * sizeof(vertex), vertex, sizeof(vertex));
  }
}

// The grid's vertices, each position moved by offset: what CopyMoved makes of the vertices a
// buffer of the grid holds (adding -0 to the other five values leaves them as they are).
void PutTogether(terMeshVertex* to, const terModuleGrid& grid, const float* offset) {
  const float* position = grid.positions;
  const float* texCoord = grid.texCoords;
  const terGridSample* sample = grid.samples;
#if defined(__SSE2__)
  // Two stores of four values a vertex, written past the caches when the batch's storage allows
  // it: the batch is not read again before it is drawn.
  const __m128 move = _mm_setr_ps(offset[0], offset[1], 0.0f, 0.0f);
  const __m128 lift = _mm_setr_ps(offset[2], -0.0f, -0.0f, -0.0f);
  const bool aligned = (reinterpret_cast<uintptr_t>(to) & 15) == 0;
  for (int k = 0; k < grid.vertexCount; ++k) {
    const __m128 heightAndNormal = _mm_add_ps(_mm_loadu_ps(&sample[k].z), lift);
    const __m128 place = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(position + 2 * k))), move);
    const __m128 texture = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(texCoord + 2 * k)));
    const __m128 low = _mm_movelh_ps(place, heightAndNormal);                                  // x, y, z, nx
    const __m128 high = _mm_shuffle_ps(heightAndNormal, texture, _MM_SHUFFLE(1, 0, 3, 2));  // ny, nz, u, v
    float* vertex = to[k].position;
    if (aligned) {
      _mm_stream_ps(vertex, low);
      _mm_stream_ps(vertex + 4, high);
    } else {
      _mm_storeu_ps(vertex, low);
      _mm_storeu_ps(vertex + 4, high);
    }
  }
#else
  const float dx = offset[0], dy = offset[1], dz = offset[2];
  for (int k = 0; k < grid.vertexCount; ++k) {
    float vertex[8] = {position[2 * k] + dx, position[2 * k + 1] + dy, sample[k].z + dz, sample[k].normal[0],
                       sample[k].normal[1], sample[k].normal[2], texCoord[2 * k], texCoord[2 * k + 1]};
    std::memcpy(to + k, vertex, sizeof(vertex));
  }
#endif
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
  // A local pointer is used so that the member stays null and the batch counts as closed.
  terMeshHeader* created = nullptr;
  buffer->Lock(&created);
  if (!created) return;
  created->kind = terBatchKind;
  created->boundingSphere[3] = terBatchRadius;
}

// Anything not yet drawn is dropped. Both pointers are cleared even without a service, so later
// calls find the batch unusable.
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
  // Without a material DrawAndEmpty draws nothing, so one left from an earlier use cannot be drawn
  // with.
  opened->material = nullptr;
  header = opened;
  return 1;
}

bool terRenderMeshClass::MakeRoomFor(int vertexCount, int indexCount, int primitiveCount) {
  if (vertexCount < 0 || indexCount < 0 || primitiveCount < 0) return false;
  if (vertexCount > vertexLimit || indexCount > indexLimit) return false;
  if (header->vertexCount + vertexCount >= vertexLimit || header->indexCount + indexCount >= indexLimit)
    DrawAndEmpty();
  return HasStorageFor(*header, vertexCount, indexCount);
}

void terRenderMeshClass::AddSource(int vertexCount, int indexCount, int primitiveCount, void* material) {
  header->material = material;
  header->vertexCount = static_cast<int16_t>(header->vertexCount + vertexCount);
  header->indexCount = static_cast<int16_t>(header->indexCount + indexCount);
  header->primitiveCount = static_cast<int16_t>(header->primitiveCount + primitiveCount);
}

void terRenderMeshClass::Append(gfxIMeshBufferClass* source, const float* offset, const uint16_t* indices) {
  if (!header || !source || !offset) return;
  terMeshHeader* from = nullptr;
  source->Lock(&from);
  if (!from) return;
  const int vertexCount = from->vertexCount;
  const int indexCount = from->indexCount;
  if (!HasStorageFor(*from, vertexCount, indexCount)) return;
  if (!MakeRoomFor(vertexCount, indexCount, from->primitiveCount)) return;

  const int base = header->vertexCount;
  CopyRebased(header->indices + header->indexCount, indices ? indices : from->indices, indexCount,
              static_cast<uint16_t>(base));
  if (vertexCount > 0)
    CopyMoved(static_cast<unsigned char*>(header->vertices) + static_cast<size_t>(base) * sizeof(terMeshVertex),
              static_cast<const unsigned char*>(from->vertices), vertexCount, offset);
  AddSource(vertexCount, indexCount, from->primitiveCount, from->material);
}

void terRenderMeshClass::AppendGrid(const terModuleGrid& grid, const float* offset) {
  if (!header || !offset || !grid.positions || !grid.texCoords || !grid.samples || !grid.indices) return;
  if (!MakeRoomFor(grid.vertexCount, grid.indexCount, grid.primitiveCount)) return;
  const int base = header->vertexCount;
  CopyRebased(header->indices + header->indexCount, grid.indices, grid.indexCount, static_cast<uint16_t>(base));
  PutTogether(static_cast<terMeshVertex*>(header->vertices) + base, grid, offset);
  AddSource(grid.vertexCount, grid.indexCount, grid.primitiveCount, grid.material);
}

void terRenderMeshClass::Flush() {
  if (!header) return;
  DrawAndEmpty();
  header = nullptr;
}

void terRenderMeshClass::DrawAndEmpty() {
#if defined(__SSE2__)
  // What PutTogether wrote past the caches is in memory before the service reads it.
  _mm_sfence();
#endif
  if (header->primitiveCount > 0 && header->material) buffer->DrawBatch();
  header->vertexCount = 0;
  header->indexCount = 0;
  header->primitiveCount = 0;
}
