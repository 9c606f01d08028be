#include "terPatchRingClass.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "terMeshVertex.h"
#include "terTextureRotation.h"
#include "utlGraphicsService.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// The header kind of a patch grid.
constexpr uint16_t terPatchGridKind = 5;

int Absolute(int value) { return value < 0 ? -value : value; }

// Gives a slot (patch or object) to a patch: marked in use, with the patch's ring position.
template <typename Slot>
Slot* AttachSlot(Slot& slot, uint32_t inUse, const terPatch& patch) {
  slot.flags = inUse;
  slot.column = patch.column;
  slot.row = patch.row;
  return &slot;
}

// The first free slot from next on (next moves past it), or null when none is left.
template <typename Slot>
Slot* NextFreeSlot(Slot* slots, int count, int& next) {
  while (next < count && slots[next].flags != 0) ++next;
  return next < count ? &slots[next++] : nullptr;
}

// A zeroed block of count elements of size bytes each; null when the size does not fit 32 bits
// or the block cannot be had.
void* AllocateZeroed(int64_t count, size_t size) {
  const uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (count <= 0 || bytes > UINT32_MAX) return nullptr;
  void* block = MemAlloc(static_cast<unsigned int>(bytes));
  if (block) std::memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

// The number of positions (i, j) with |i|, |j| <= radius and i^2 + j^2 <= (radius + 1)^2, one
// column at a time.
int64_t PositionsWithin(int radius) {
  const int64_t limit = static_cast<int64_t>(radius + 1) * (radius + 1);
  int64_t count = 0;
  for (int64_t i = -radius; i <= radius; ++i) {
    const int64_t room = limit - i * i;
    int64_t j = static_cast<int64_t>(std::sqrt(static_cast<double>(room)));
    while (j * j > room) --j;
    while ((j + 1) * (j + 1) <= room) ++j;
    count += 2 * (j < radius ? j : radius) + 1;
  }
  return count;
}

// The most a ring may ask for, its blocks and the storage of its mesh buffers together: the
// address space a 32-bit host process has for everything (2 GiB).
constexpr uint64_t largestRingBytes = uint64_t{1} << 31;

// Vertex and index storage of a mesh buffer of these counts.
uint64_t BufferBytes(int64_t vertices, int64_t indices) {
  return static_cast<uint64_t>(vertices > 0 ? vertices : 0) * sizeof(terMeshVertex) +
         static_cast<uint64_t>(indices > 0 ? indices : 0) * sizeof(uint16_t);
}

// What a ring of radius R (object radius N, low-detail radius M, full grids of n cells) asks of
// the host: its blocks (patches with their list nodes, slots, lookup grids, sample offsets),
// the samples of the full-detail grids within M and of the low-detail grids beyond it, the near
// patches' grid buffers and their object meshes.
uint64_t RingRequestBytes(int R, int N, int M, int n, const terObjectBudgets& budgets) {
  const uint64_t patches = static_cast<uint64_t>(PositionsWithin(R));
  const uint64_t fullPatches = static_cast<uint64_t>(PositionsWithin(M < R ? M : R));
  const uint64_t nearPatches = static_cast<uint64_t>(PositionsWithin(N < R ? N : R));
  const uint64_t side = 2 * static_cast<uint64_t>(R) + 1, objectSide = 2 * static_cast<uint64_t>(N) + 1;
  const uint64_t perPatch = sizeof(terPatch) + sizeof(utlPtrListNode) + sizeof(terPatchSlot);
  const int64_t fullVertices = int64_t{n + 1} * (n + 1);
  const uint64_t grids = nearPatches * BufferBytes(fullVertices, int64_t{6} * n * n) +
                         fullPatches * fullVertices * sizeof(terGridSample) +
                         (patches - fullPatches) * terLowGridVertices * sizeof(terGridSample);
  const uint64_t perNearPatch = sizeof(terNearPatch) + sizeof(terNearGrid) + sizeof(terObjectSlot) + sizeof(terTileObjectMeshClass) +
                                BufferBytes(budgets.solidVertices, budgets.solidIndices) +
                                BufferBytes(budgets.alphaVertices, budgets.alphaIndices);
  return patches * perPatch + grids + nearPatches * perNearPatch +
         (side * side + objectSide * objectSide) * sizeof(void*) + side * (terLowGridCells + 1) * sizeof(int32_t);
}

// List 8 takes the centre rows and columns and the near-diagonal positions.
bool InGeneralList(int i, int j) {
  const int a = Absolute(i), b = Absolute(j);
  return a <= 1 || b <= 1 || Absolute(a - b) <= 1;
}

// A single truncated toward zero; values beyond the 32-bit range are held at +-2^30, far
// outside any grid.
int32_t TruncateHeld(float value) {
  constexpr float limit = 1073741824.0f;
  if (!(value > -limit)) return -static_cast<int32_t>(limit);
  if (!(value < limit)) return static_cast<int32_t>(limit);
  return static_cast<int32_t>(value);
}

// The u, v of count vertices (from texCoords) for each of the four rotations, one after the other.
void RotateTexCoords(const float* texCoords, int count, float* rotated) {
  for (unsigned rotation = 0; rotation < 4; ++rotation)
    for (int v = 0; v < count; ++v) {
      float* to = rotated + (static_cast<size_t>(rotation) * count + v) * 2;
      terRotateTextureCoordinates(rotation, texCoords[2 * v], texCoords[2 * v + 1], &to[0], &to[1]);
    }
}

// The 6 n^2 indices of a grid of n cells: two triangles per cell.
void WriteGridIndices(uint16_t* index, int n) {
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      const int k = a * (n + 1) + b;
      const uint16_t triangles[6] = {static_cast<uint16_t>(k), static_cast<uint16_t>(k + n + 1),
                                     static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 1),
                                     static_cast<uint16_t>(k + n + 1), static_cast<uint16_t>(k + n + 2)};
      std::memcpy(index, triangles, sizeof(triangles));
      index += 6;
    }
  }
}

// Fills a new buffer as a grid of n cells over a tile side of ts: vertex a x (n + 1) + b at
// (a, b) x ts / n with texture coordinates (a / n, b / n), z 0 and the up normal (the drawing
// code sets both), two triangles per cell, the header's counts and the bounding sphere of the
// flat tile; then commits it and widens the sphere by a tenth.
void FillGrid(gfxIMeshBufferClass* buffer, int n, float ts) {
  if (!buffer) return;
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  if (!header || !header->vertices || !header->indices) return;
  terMeshVertex* vertices = static_cast<terMeshVertex*>(header->vertices);
  const float inverse = 1.0f / static_cast<float>(n);
  for (int a = 0; a <= n; ++a) {
    for (int b = 0; b <= n; ++b) {
      terMeshVertex& v = vertices[a * (n + 1) + b];
      v.position[0] = terGridCoordinate(a, n, ts);
      v.position[1] = terGridCoordinate(b, n, ts);
      v.position[2] = 0.0f;
      v.normal[0] = 0.0f;
      v.normal[1] = 0.0f;
      v.normal[2] = 1.0f;
      v.u = static_cast<float>(a) * inverse;
      v.v = static_cast<float>(b) * inverse;
    }
  }
  WriteGridIndices(header->indices, n);
  header->vertexCount = static_cast<int16_t>((n + 1) * (n + 1));
  header->indexCount = static_cast<int16_t>(6 * n * n);
  header->primitiveCount = static_cast<int16_t>(2 * n * n);
  // The sphere through the corners of the flat tile.
  header->boundingSphere[0] = ts * 0.5f;
  header->boundingSphere[1] = ts * 0.5f;
  header->boundingSphere[2] = 0.0f;
  header->boundingSphere[3] = std::sqrt(ts * ts * 0.25f + ts * ts * 0.25f);
  buffer->Commit();
  header->boundingSphere[3] *= 1.1f;
  header->kind = terPatchGridKind;
}

// A new buffer of the grid of n cells, filled, and its header; both null when the graphics
// service gave none.
void CreateGrid(int n, float ts, gfxIMeshBufferClass** mesh, terMeshHeader** header) {
  *mesh = nullptr;
  *header = nullptr;
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  *mesh = graphics->CreateMeshBuffer((n + 1) * (n + 1), 6 * n * n, 1);
  if (!*mesh) return;
  FillGrid(*mesh, n, ts);
  (*mesh)->Lock(header);
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

int terPatchRingClass::Build(const terRingLayout& layout, gfxICameraClass* camera, float* viewRanges) {
  Release();
  tileSize = static_cast<float>(layout.tileSize);
  if (!(layout.tileSize > 0.0 && std::isfinite(tileSize) && tileSize > 0.0f)) {
    tileSize = 0.0f;
    if (viewRanges) viewRanges[0] = viewRanges[1] = viewRanges[2] = 0.0f;
    return 1;
  }
  // 1. to 4. The radii.
  const double radius = std::floor(static_cast<double>(layout.viewDistance) * (1.0 / layout.tileSize));
  // Beyond this radius the lookup grid of (2R + 1)^2 pointers alone outgrows a 32-bit host.
  constexpr double largestRadius = 11000.0;
  const bool beyondLargest = radius > largestRadius;
  const int R = radius >= 0.0 && !beyondLargest ? static_cast<int>(radius) : -1;
  int N = layout.objectRadius;
  if (N >= R) N = R - 1;
  if (N < 2) N = 2;
  const float lowProduct = layout.lowDetailThreshold * static_cast<float>(R);
  int M = lowProduct >= -1.0e9f && lowProduct <= 1.0e9f ? static_cast<int>(std::floor(lowProduct)) : 0;
  if (M <= N) M = N + 1;
  ringRadius = R;
  objectRadius = N;
  lowDetailRadius = M;
  ringRadiusLimit = (R + 1) * (R + 1);
  objectRadiusLimit = (N + 1) * (N + 1);
  gridCells = layout.levels < 1 ? 1 : layout.levels;
  if (gridCells > terLargestGridCells) {
    LogWarning(u"A tile side of %d cells does not fit the mesh buffers; the patches are drawn with %d.", gridCells,
               terLargestGridCells);
    gridCells = terLargestGridCells;
  }

  // 12. The view ranges (object, near and far range).
  if (viewRanges) {
    const float farFactor = std::sqrt(static_cast<float>((R + 1) * (R + 1) + 1));
    viewRanges[0] = static_cast<float>(static_cast<float>(N) * 1.45) * tileSize;
    viewRanges[1] = static_cast<float>(N - 1) * tileSize;
    viewRanges[2] = farFactor * tileSize;
  }
  // 5. to 11. The blocks. A ring that a 32-bit host could not hold is refused: an empty ring.
  if (beyondLargest || (R >= 0 && RingRequestBytes(R, N, M, gridCells, layout.budgets) > largestRingBytes)) {
    const int shown = beyondLargest ? (radius < 2147483647.0 ? static_cast<int>(radius) : 2147483647) : R;
    LogError(u"A ring of radius %d tiles is too large to be held; nothing will be drawn.", shown);
    return 1;
  }
  if (R < 0) return 1;
  const int64_t patches = PositionsWithin(R);
  const int64_t side = 2 * static_cast<int64_t>(R) + 1;
  const int64_t objectSide = 2 * static_cast<int64_t>(N) + 1;
  patchSlots = static_cast<terPatchSlot*>(AllocateZeroed(patches, sizeof(terPatchSlot)));
  this->patches = static_cast<terPatch*>(AllocateZeroed(patches, sizeof(terPatch)));
  sampleOffsets = static_cast<int32_t*>(AllocateZeroed(side * (terLowGridCells + 1), sizeof(int32_t)));
  patchGrid = static_cast<terPatchSlot**>(AllocateZeroed(side * side, sizeof(terPatchSlot*)));
  objectGrid = static_cast<terObjectSlot**>(AllocateZeroed(objectSide * objectSide, sizeof(terObjectSlot*)));
  int built = patchSlots && this->patches && sampleOffsets && patchGrid && objectGrid;
  if (built) built = BuildPatches(camera);
  if (built) built = ListNearPatches();
  if (built) built = CreatePatchSlots();
  if (built) built = CreateObjectSlots(layout);
  if (built) built = BuildVertexTables();
  if (built) ComputeSampleOffsets(layout.cellSize);
  if (!built) {
    // What the ring holds goes back first: the host's log handler may need the memory.
    Release();
    LogError(u"Unable to allocate memory for the patch ring (radius %d)!", R);
    return 0;
  }
  return 1;
}

int terPatchRingClass::IsRingPosition(int i, int j) const {
  return Absolute(i) <= ringRadius && Absolute(j) <= ringRadius && i * i + j * j <= ringRadiusLimit;
}

int terPatchRingClass::IsNearPosition(int i, int j) const {
  return Absolute(i) <= objectRadius && Absolute(j) <= objectRadius && i * i + j * j <= objectRadiusLimit;
}

int terPatchRingClass::IsFarPosition(int i, int j) const {
  // M may be far beyond the ring (a large low-detail threshold): its square is taken wide.
  const int M = lowDetailRadius;
  return Absolute(i) > M || Absolute(j) > M || i * i + j * j > int64_t{M + 1} * (M + 1);
}

// 6. Every ring position, column by column, in the list of its sector. The patches block holds
// the lists one after the other, each in its list's order, so that a walk over a list reads the
// block straight on.
int terPatchRingClass::BuildPatches(gfxICameraClass* camera) {
  const int R = ringRadius;
  const int64_t positions = PositionsWithin(R);
  uint8_t* sectors = static_cast<uint8_t*>(AllocateZeroed(positions, 1));
  if (!sectors) return 0;
  int count = 0;
  int listSizes[terPatchListCount] = {};
  for (int i = -R; i <= R; ++i) {
    for (int j = -R; j <= R; ++j) {
      if (i * i + j * j > ringRadiusLimit) continue;
      int sector = terGeneralList;
      if (!InGeneralList(i, j) && camera) {
        sector = camera->GetSector(static_cast<double>(i), static_cast<double>(j));
        // A sector the camera does not number is always considered.
        if (sector < 0 || sector >= terGeneralList) sector = terGeneralList;
      }
      sectors[count++] = static_cast<uint8_t>(sector);
      ++listSizes[sector];
    }
  }
  int next[terPatchListCount] = {};
  listStarts[0] = 0;
  for (int k = 0; k < terPatchListCount; ++k) {
    next[k] = listStarts[k];
    listStarts[k + 1] = listStarts[k] + listSizes[k];
  }
  int position = 0, listed = 1;
  for (int i = -R; i <= R && listed; ++i) {
    for (int j = -R; j <= R; ++j) {
      if (i * i + j * j > ringRadiusLimit) continue;
      const int sector = sectors[position++];
      const int index = next[sector]++;
      terPatch* patch = &patches[index];
      *patch = {};
      patch->sampleColumns = sampleOffsets + (i + R) * (terLowGridCells + 1);
      patch->sampleRows = sampleOffsets + (j + R) * (terLowGridCells + 1);
      patch->column = static_cast<int16_t>(i);
      patch->row = static_cast<int16_t>(j);
      patch->x = static_cast<float>(i) * tileSize;
      patch->y = static_cast<float>(j) * tileSize;
      patch->near = IsNearPosition(i, j) ? 1 : 0;
      patch->far = IsFarPosition(i, j) ? 1 : 0;
      if (!patchLists[sector].Append(patch)) {
        listed = 0;
        break;
      }
      ++slotCount;
      if (!patch->far) ++fullSlotCount;
    }
  }
  MemFree(sectors);
  return listed;
}

// The near patches in list order, for the near pass.
int terPatchRingClass::ListNearPatches() {
  int count = 0;
  for (const utlPtrListClass& list : patchLists)
    for (utlPtrListNode* node = list.head; node; node = node->next) count += static_cast<terPatch*>(node->element)->near;
  if (count == 0) return 1;
  nearPatches = static_cast<terNearPatch*>(AllocateZeroed(count, sizeof(terNearPatch)));
  if (!nearPatches) return 0;
  for (int k = 0; k < terPatchListCount; ++k) {
    for (utlPtrListNode* node = patchLists[k].head; node; node = node->next) {
      terPatch* patch = static_cast<terPatch*>(node->element);
      if (patch->near) nearPatches[nearPatchCount++] = {patch, k};
    }
  }
  return 1;
}

// 7. One patch slot per patch: a full-detail grid for each patch within the low-detail radius, a
// low-detail one for each patch beyond it; and the near patches' grid buffers.
int terPatchRingClass::CreatePatchSlots() {
  if (!AllocateGridSamples()) return 0;
  for (int k = 0; k < slotCount; ++k) {
    terPatchSlot& slot = patchSlots[k];
    slot.flags = 0;
    slot.column = -1;
    slot.row = -1;
  }
  if (!CreateNearGrids()) return 0;
  CreateGrids(terFullSlot, 0, fullSlotCount);
  CreateGrids(terLowSlot, fullSlotCount, slotCount);
  return 1;
}

int terPatchRingClass::AllocateGridSamples() {
  const int64_t fullVertices = int64_t{gridCells + 1} * (gridCells + 1);
  const int64_t fullGrids = fullSlotCount, lowGrids = slotCount - fullSlotCount;
  if (fullGrids > 0) fullSamples = static_cast<terGridSample*>(AllocateZeroed(fullGrids * fullVertices, sizeof(terGridSample)));
  if (lowGrids > 0) lowSamples = static_cast<terGridSample*>(AllocateZeroed(lowGrids * terLowGridVertices, sizeof(terGridSample)));
  return (fullGrids == 0 || fullSamples) && (lowGrids == 0 || lowSamples);
}

// One full-detail grid buffer per near patch, filled and committed, lent at each recentre.
int terPatchRingClass::CreateNearGrids() {
  if (nearPatchCount == 0) return 1;
  nearGrids = static_cast<terNearGrid*>(AllocateZeroed(nearPatchCount, sizeof(terNearGrid)));
  if (!nearGrids) return 0;
  for (int k = 0; k < nearPatchCount; ++k) CreateGrid(gridCells, tileSize, &nearGrids[k].mesh, &nearGrids[k].header);
  return 1;
}

// The slots [first, end) get their grids. Their header is the one the graphics service gives a
// committed buffer of that grid (its bounding sphere is the service's): one such buffer is made,
// read and given back. Without it the slots have no grid.
void terPatchRingClass::CreateGrids(terSlotKind kind, int first, int end) {
  if (first >= end) return;
  const int n = kind == terLowSlot ? terLowGridCells : gridCells;
  gfxIMeshBufferClass* mesh = nullptr;
  terMeshHeader* header = nullptr;
  CreateGrid(n, tileSize, &mesh, &header);
  terMeshHeader shared = header ? *header : terMeshHeader{};
  if (mesh) terGraphics()->ReleaseMeshBuffer(&mesh);
  if (!header) return;
  shared.vertices = nullptr;
  shared.indices = nullptr;
  shared.material = nullptr;
  const int vertices = (n + 1) * (n + 1);
  terGridSample* samples = kind == terLowSlot ? lowSamples : fullSamples;
  for (int k = first; k < end; ++k) {
    terPatchSlot& slot = patchSlots[k];
    slot.ownHeader = shared;
    slot.samples = samples + static_cast<size_t>(k - first) * vertices;
    (kind == terLowSlot ? slot.lowHeader : slot.fullHeader) = &slot.ownHeader;
  }
}

// 8. One object slot per near patch, its object mesh created with the budgets as given.
int terPatchRingClass::CreateObjectSlots(const terRingLayout& layout) {
  if (nearPatchCount == 0) return 1;
  objectSlots = static_cast<terObjectSlot*>(AllocateZeroed(nearPatchCount, sizeof(terObjectSlot)));
  if (!objectSlots) return 0;
  for (int k = 0; k < nearPatchCount; ++k) {
    terObjectSlot& slot = objectSlots[k];
    slot.flags = 0;
    slot.column = -1;
    slot.row = -1;
    slot.objectMesh = utlNewObject<terTileObjectMeshClass>();
    if (!slot.objectMesh) return 0;
    ++objectSlotCount;
    slot.objectMesh->Create(tileSize, layout.budgets, layout.objectLimit);
  }
  return 1;
}

// 11. The texture coordinates and indices of both grids and the border vertices of the full grid.
int terPatchRingClass::BuildVertexTables() {
  const int n = gridCells;
  const int fullVertices = (n + 1) * (n + 1);
  fullTexCoords = static_cast<float*>(AllocateZeroed(2 * fullVertices, sizeof(float)));
  lowTexCoords = static_cast<float*>(AllocateZeroed(2 * terLowGridVertices, sizeof(float)));
  edgeVertices = static_cast<uint8_t*>(AllocateZeroed(fullVertices, 1));
  fullIndices = static_cast<uint16_t*>(AllocateZeroed(6 * n * n, sizeof(uint16_t)));
  lowIndices = static_cast<uint16_t*>(AllocateZeroed(6 * terLowGridCells * terLowGridCells, sizeof(uint16_t)));
  fullPositions = static_cast<float*>(AllocateZeroed(2 * fullVertices, sizeof(float)));
  lowPositions = static_cast<float*>(AllocateZeroed(2 * terLowGridVertices, sizeof(float)));
  fullRotatedTexCoords = static_cast<float*>(AllocateZeroed(4 * 2 * fullVertices, sizeof(float)));
  lowRotatedTexCoords = static_cast<float*>(AllocateZeroed(4 * 2 * terLowGridVertices, sizeof(float)));
  if (!fullTexCoords || !lowTexCoords || !edgeVertices || !fullIndices || !lowIndices || !fullPositions ||
      !lowPositions || !fullRotatedTexCoords || !lowRotatedTexCoords)
    return 0;
  WriteGridIndices(fullIndices, n);
  WriteGridIndices(lowIndices, terLowGridCells);
  constexpr float smallest = 1.1754944e-38f;
  for (int a = 0; a <= n; ++a) {
    for (int b = 0; b <= n; ++b) {
      const int k = a * (n + 1) + b;
      fullTexCoords[2 * k] = static_cast<float>(a) * (1.0f / static_cast<float>(n));
      fullTexCoords[2 * k + 1] = static_cast<float>(b) * (1.0f / static_cast<float>(n));
      const float x = terGridCoordinate(a, n, tileSize);
      const float y = terGridCoordinate(b, n, tileSize);
      fullPositions[2 * k] = x;
      fullPositions[2 * k + 1] = y;
      const bool border = std::fabs(x) < smallest || std::fabs(y) < smallest || std::fabs(x - tileSize) < smallest ||
                          std::fabs(y - tileSize) < smallest;
      edgeVertices[k] = border ? 1 : 0;
    }
  }
  for (int a = 0; a <= terLowGridCells; ++a) {
    for (int b = 0; b <= terLowGridCells; ++b) {
      const int k = a * (terLowGridCells + 1) + b;
      lowTexCoords[2 * k] = static_cast<float>(a) * (1.0f / terLowGridCells);
      lowTexCoords[2 * k + 1] = static_cast<float>(b) * (1.0f / terLowGridCells);
      lowPositions[2 * k] = terGridCoordinate(a, terLowGridCells, tileSize);
      lowPositions[2 * k + 1] = terGridCoordinate(b, terLowGridCells, tileSize);
    }
  }
  RotateTexCoords(fullTexCoords, fullVertices, fullRotatedTexCoords);
  RotateTexCoords(lowTexCoords, terLowGridVertices, lowRotatedTexCoords);
  return 1;
}

terSlotKind terPatchRingClass::KindOf(const terPatchSlot& slot) const {
  return &slot - patchSlots < fullSlotCount ? terFullSlot : terLowSlot;
}

const float* terPatchRingClass::RotatedTexCoords(terSlotKind kind, unsigned rotation) const {
  // Rotations above 3 turn as 0 does.
  const int table = rotation <= 3 ? static_cast<int>(rotation) : 0;
  if (kind == terLowSlot) return lowRotatedTexCoords + table * 2 * terLowGridVertices;
  return fullRotatedTexCoords + static_cast<size_t>(table) * 2 * (gridCells + 1) * (gridCells + 1);
}

terModuleGrid terPatchRingClass::GridOf(const terPatchSlot& slot, int far) const {
  // The counts are the same in a lent buffer's header and in ownHeader; the material is the
  // current description's.
  const terMeshHeader& header = *terDrawnHeader(slot, far);
  return {header.vertexCount, header.indexCount, header.primitiveCount, header.material,
          far ? lowPositions : fullPositions, slot.texCoords, slot.samples, far ? lowIndices : fullIndices};
}

void terPatchRingClass::FillLentGrid(const terPatchSlot& slot) const {
  if (!slot.fullMesh || !slot.samples || !slot.texCoords || !(slot.flags & terSlotFullBuilt)) return;
  terMeshVertex* vertices = static_cast<terMeshVertex*>(slot.fullHeader->vertices);
  if (!vertices) return;
  const int count = (gridCells + 1) * (gridCells + 1);
  for (int v = 0; v < count; ++v) {
    terMeshVertex& vertex = vertices[v];
    vertex.position[0] = fullPositions[2 * v];
    vertex.position[1] = fullPositions[2 * v + 1];
    vertex.position[2] = slot.samples[v].z;
    std::memcpy(vertex.normal, slot.samples[v].normal, sizeof(vertex.normal));
    vertex.u = slot.texCoords[2 * v];
    vertex.v = slot.texCoords[2 * v + 1];
  }
}

void terPatchRingClass::GiveBack(terNearGrid& grid) {
  terPatchSlot& slot = *grid.holder;
  // What was written into the buffer's header goes back into the slot's own.
  std::memcpy(slot.ownHeader.boundingSphere, grid.header->boundingSphere, sizeof(slot.ownHeader.boundingSphere));
  slot.ownHeader.material = grid.header->material;
  slot.fullHeader = &slot.ownHeader;
  slot.fullMesh = nullptr;
  grid.holder = nullptr;
}

void terPatchRingClass::LendNearGrids() {
  for (int k = 0; k < nearPatchCount; ++k) {
    terNearGrid& grid = nearGrids[k];
    if (grid.holder && (!(grid.holder->flags & terSlotInUse) || !IsNearPosition(grid.holder->column, grid.holder->row)))
      GiveBack(grid);
  }
  int next = 0;
  for (int k = 0; k < nearPatchCount; ++k) {
    terPatchSlot* slot = nearPatches[k].patch->slot;
    if (!slot || slot->fullMesh || !slot->fullHeader) continue;
    while (next < nearPatchCount && (nearGrids[next].holder || !nearGrids[next].header)) ++next;
    if (next == nearPatchCount) return;
    terNearGrid& grid = nearGrids[next++];
    grid.holder = slot;
    std::memcpy(grid.header->boundingSphere, slot->ownHeader.boundingSphere, sizeof(slot->ownHeader.boundingSphere));
    grid.header->material = slot->ownHeader.material;
    slot->fullMesh = grid.mesh;
    slot->fullHeader = grid.header;
    FillLentGrid(*slot);
  }
}

// 9. For each ring column i and each low-detail vertex column a, the column of its height sample
// counted from the corner sample of the centre tile, in single precision. Rows follow the same
// arithmetic, so ring row j reads the entries of ring column j.
void terPatchRingClass::ComputeSampleOffsets(double cellSize) {
  if (!sampleOffsets) return;
  const float h = static_cast<float>(1.0 / cellSize);
  const int R = ringRadius;
  for (int i = -R; i <= R; ++i) {
    const float corner = static_cast<float>(i) * tileSize;  // the x of the patches of column i
    for (int a = 0; a <= terLowGridCells; ++a)
      sampleOffsets[(i + R) * (terLowGridCells + 1) + a] =
          TruncateHeld((terGridCoordinate(a, terLowGridCells, tileSize) + corner) * h);
  }
}

// --- Recentring --------------------------------------------------------------------------------

void terPatchRingClass::Recentre(int column, int row) {
  const int64_t dc = static_cast<int64_t>(column) - centreColumn;
  const int64_t dr = static_cast<int64_t>(row) - centreRow;
  if (IsEmpty()) {
    // Nothing to move (and no lookup grids to move it with).
  } else if (centreSet && dc >= -ringRadius && dc <= ringRadius && dr >= -ringRadius && dr <= ringRadius) {
    RecentreIncrementally(static_cast<int>(dc), static_cast<int>(dr));
  } else {
    RecentreInFull();
  }
  if (!IsEmpty()) LendNearGrids();
  centreColumn = column;
  centreRow = row;
  centreSet = 1;
}

void terPatchRingClass::RecentreIncrementally(int dc, int dr) {
  const int R = ringRadius, N = objectRadius;
  const int64_t side = 2 * R + 1, objectSide = 2 * N + 1;
  std::memset(patchGrid, 0, static_cast<size_t>(side * side) * sizeof(terPatchSlot*));
  std::memset(objectGrid, 0, static_cast<size_t>(objectSide * objectSide) * sizeof(terObjectSlot*));

  // Slots with built geometry whose tile stays in the ring keep it.
  for (int k = 0; k < slotCount; ++k) {
    terPatchSlot& slot = patchSlots[k];
    const uint32_t flags = slot.flags;
    slot.flags = 0;
    if (!(flags & terSlotInUse) || !(flags & (terSlotFullBuilt | terSlotLowBuilt))) continue;
    const int c = slot.column - dc, r = slot.row - dr;
    if (!IsRingPosition(c, r) || KindAt(c, r) != KindOf(slot)) continue;
    slot.column = static_cast<int16_t>(c);
    slot.row = static_cast<int16_t>(r);
    slot.flags = flags;
    patchGrid[(r + R) * side + c + R] = &slot;
  }
  // Object slots with placed objects whose tile stays at a near position of the ring keep them.
  for (int k = 0; k < objectSlotCount; ++k) {
    terObjectSlot& slot = objectSlots[k];
    const uint32_t flags = slot.flags;
    slot.flags = 0;
    if (!(flags & terObjectSlotInUse) || !(flags & terObjectsPlaced)) continue;
    const int c = slot.column - dc, r = slot.row - dr;
    if (!IsNearPosition(c, r) || !IsRingPosition(c, r)) continue;
    slot.column = static_cast<int16_t>(c);
    slot.row = static_cast<int16_t>(r);
    slot.flags = flags;
    objectGrid[(r + N) * objectSide + c + N] = &slot;
  }

  // Every patch takes its kept slot, or the next free one of its kind.
  int nextSlot[2] = {FirstSlotOf(terFullSlot), FirstSlotOf(terLowSlot)};
  int nextObjectSlot = 0;
  for (utlPtrListClass& list : patchLists) {
    for (utlPtrListNode* node = list.head; node; node = node->next) {
      terPatch& patch = *static_cast<terPatch*>(node->element);
      const int i = patch.column, j = patch.row;
      patch.slot = patchGrid[(j + R) * side + i + R];
      const terSlotKind kind = terKindOf(patch);
      if (!patch.slot)
        if (terPatchSlot* free = NextFreeSlot(patchSlots, EndSlotOf(kind), nextSlot[kind]))
          patch.slot = AttachSlot(*free, terSlotInUse, patch);
      if (!patch.near) continue;
      patch.objectSlot = objectGrid[(j + N) * objectSide + i + N];
      if (!patch.objectSlot)
        if (terObjectSlot* free = NextFreeSlot(objectSlots, objectSlotCount, nextObjectSlot))
          patch.objectSlot = AttachSlot(*free, terObjectSlotInUse, patch);
    }
  }
}

void terPatchRingClass::RecentreInFull() {
  int nextSlot[2] = {FirstSlotOf(terFullSlot), FirstSlotOf(terLowSlot)};
  int nextObjectSlot = 0;
  for (utlPtrListClass& list : patchLists) {
    for (utlPtrListNode* node = list.head; node; node = node->next) {
      terPatch& patch = *static_cast<terPatch*>(node->element);
      patch.slot = nullptr;
      patch.objectSlot = nullptr;
      const terSlotKind kind = terKindOf(patch);
      int& next = nextSlot[kind];
      if (next < EndSlotOf(kind)) patch.slot = AttachSlot(patchSlots[next++], terSlotInUse, patch);
      if (patch.near && nextObjectSlot < objectSlotCount)
        patch.objectSlot = AttachSlot(objectSlots[nextObjectSlot++], terObjectSlotInUse, patch);
    }
  }
}

// --- Release -----------------------------------------------------------------------------------

void terPatchRingClass::Release() { ReleaseBlocks(1); }

void terPatchRingClass::FreeBlocks() { ReleaseBlocks(0); }

void terPatchRingClass::ReleaseBlocks(int releaseBuffers) {
  for (utlPtrListClass& list : patchLists) list.Clear();
  MemFree(patches);
  patches = nullptr;
  MemFree(sampleOffsets);
  sampleOffsets = nullptr;
  MemFree(patchGrid);
  patchGrid = nullptr;
  MemFree(objectGrid);
  objectGrid = nullptr;
  gfxIGraphicsClass* graphics = releaseBuffers ? terGraphics() : nullptr;
  // The slots only borrow the near grids.
  for (int k = 0; k < nearPatchCount && nearGrids; ++k)
    if (nearGrids[k].mesh && graphics) graphics->ReleaseMeshBuffer(&nearGrids[k].mesh);
  MemFree(nearGrids);
  nearGrids = nullptr;
  MemFree(nearPatches);
  nearPatches = nullptr;
  nearPatchCount = 0;
  for (int k = 0; patchSlots && k < slotCount; ++k) patchSlots[k] = {};
  MemFree(patchSlots);
  patchSlots = nullptr;
  for (int k = 0; k < objectSlotCount; ++k) {
    terTileObjectMeshClass*& mesh = objectSlots[k].objectMesh;
    if (!mesh) continue;
    if (graphics) {
      mesh->ReleaseBuffers();
    } else {
      mesh->solidBuffer = nullptr;
      mesh->alphaBuffer = nullptr;
    }
    utlDeleteObject(mesh);
  }
  MemFree(objectSlots);
  objectSlots = nullptr;
  MemFree(fullTexCoords);
  fullTexCoords = nullptr;
  MemFree(lowTexCoords);
  lowTexCoords = nullptr;
  MemFree(edgeVertices);
  edgeVertices = nullptr;
  MemFree(fullIndices);
  fullIndices = nullptr;
  MemFree(lowIndices);
  lowIndices = nullptr;
  for (float** table : {&fullPositions, &lowPositions, &fullRotatedTexCoords, &lowRotatedTexCoords}) {
    MemFree(*table);
    *table = nullptr;
  }
  MemFree(fullSamples);
  fullSamples = nullptr;
  MemFree(lowSamples);
  lowSamples = nullptr;
  std::memset(listStarts, 0, sizeof(listStarts));
  slotCount = 0;
  fullSlotCount = 0;
  objectSlotCount = 0;
  centreSet = 0;
}
