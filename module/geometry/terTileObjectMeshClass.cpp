/*
 * Builds and draws the meshes of the objects scattered on one tile. Create takes the two buffers
 * and is needed before Fill can place anything. Fill stores the tile's turns and origin, then runs
 * a solid and an alpha pass; each opens its buffer, draws a number per entry and lets AppendObject
 * copy the chosen ones behind what is already there. The passes share one random state, and
 * OpenForFill sets the limits that AppendObject checks. Draw goes by the flags Fill leaves.
 */
#include "terTileObjectMeshClass.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "utlGraphicsService.h"

namespace {

// The draws of both passes: a linear congruential step with 32-bit wrap-around.
constexpr uint32_t drawMultiplier = 1103515235u;
constexpr uint32_t drawIncrement = 12345u;

// A limit held to what the signed 16-bit counts of a header can reach.
int HeldToCounts(int limit) {
  constexpr int largestCount = 32767;
  if (limit < 0) return 0;
  return limit > largestCount ? largestCount : limit;
}

int Smaller(int a, int b) { return a < b ? a : b; }

// An object is placed when its probability is 100 or more, or the draw (0 to 99) does not exceed
// it. The probability is the entry's signed value: a negative one is never placed.
bool IsPlaced(int32_t probability, uint32_t draw) {
  // The draw is widened to a signed 64-bit value so that a negative probability is compared as
  // negative, not as a huge unsigned number. With a probability of 30 the draws 0 to 30 pass, 31
  // values of 100; with 0 only the draw 0 passes.
  return probability >= 100 || static_cast<int64_t>(draw) <= probability;
}

void TurnPointNone(double*, float) {}
void TurnPointOnce(double* p, float s) {
  // The old x is kept because p[0] is overwritten before p[1] needs it. On a tile of side 100 the
  // point (10, 20) becomes (20, 90).
  const double x = p[0];
  p[0] = p[1];
  p[1] = s - x;
}
void TurnPointTwice(double* p, float s) {
  p[0] = s - p[0];
  p[1] = s - p[1];
}
void TurnPointThrice(double* p, float s) {
  const double x = p[0];
  p[0] = s - p[1];
  p[1] = x;
}

void TurnVertexNone(terMeshVertex*, float) {}
void TurnVertexOnce(terMeshVertex* v, float s) {
  const float x = v->position[0];
  v->position[0] = v->position[1];
  v->position[1] = s - x;
  // A normal is a direction, so it is turned without the shift by s that brings positions back
  // into the tile.
  const float nx = v->normal[0];
  v->normal[0] = v->normal[1];
  v->normal[1] = -nx;
}
void TurnVertexTwice(terMeshVertex* v, float s) {
  v->position[0] = s - v->position[0];
  v->position[1] = s - v->position[1];
  v->normal[0] = -v->normal[0];
  v->normal[1] = -v->normal[1];
}
void TurnVertexThrice(terMeshVertex* v, float s) {
  const float x = v->position[0];
  v->position[0] = s - v->position[1];
  v->position[1] = x;
  const float nx = v->normal[0];
  v->normal[0] = -v->normal[1];
  v->normal[1] = nx;
}

void MarkObjectMesh(gfxIMeshBufferClass* buffer) {
  if (!buffer) return;
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  if (header) header->kind = terObjectMeshKind;
}

}  // namespace

terPointTurner terPointTurnerFor(int orientation) {
  switch (orientation) {
    case 1: return TurnPointOnce;
    case 2: return TurnPointTwice;
    case 3: return TurnPointThrice;
    default: return TurnPointNone;
  }
}

terVertexTurner terVertexTurnerFor(int orientation) {
  switch (orientation) {
    case 1: return TurnVertexOnce;
    case 2: return TurnVertexTwice;
    case 3: return TurnVertexThrice;
    default: return TurnVertexNone;
  }
}

void terTileObjectMeshClass::Create(float newTileSize, const terObjectBudgets& budgets, int objectLimit) {
  ReleaseBuffers();
  tileSize = newTileSize;
  // These are the limits for filling; the service is asked below for the budgets as given, so
  // 40000 vertices are requested while the fill stays within 32767.
  capacity = {HeldToCounts(budgets.solidVertices), HeldToCounts(budgets.solidIndices),
              HeldToCounts(budgets.alphaVertices), HeldToCounts(budgets.alphaIndices)};
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  solidBuffer = graphics->CreateMeshBuffer(budgets.solidVertices, budgets.solidIndices, 1);
  alphaBuffer = graphics->CreateMeshBuffer(budgets.alphaVertices, budgets.alphaIndices, 1);
  MarkObjectMesh(solidBuffer);
  MarkObjectMesh(alphaBuffer);
  if (objectLimit != 0 && solidBuffer) solidBuffer->SetObjectMode(100.0f, 1, 1);
}

void terTileObjectMeshClass::ReleaseBuffers() {
  gfxIGraphicsClass* graphics = terGraphics();
  for (gfxIMeshBufferClass** buffer : {&solidBuffer, &alphaBuffer}) {
    if (*buffer && graphics) graphics->ReleaseMeshBuffer(buffer);
    *buffer = nullptr;
  }
  filledFlags = 0;
}

terMeshHeader* terTileObjectMeshClass::OpenForFill(gfxIMeshBufferClass* buffer, gfxMaterialRecord* material,
                                                   int placementVertexLimit, int placementIndexLimit,
                                                   int capacityVertices, int capacityIndices) {
  if (!buffer) return nullptr;
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  if (!header) return nullptr;
  header->indexCount = 0;
  header->vertexCount = 0;
  header->primitiveCount = 0;
  header->material = material;
  // Both values already lie in 0 to 32767, so the narrowing loses nothing. A placement limit of
  // 5000 over a capacity of 3000 gives 3000.
  vertexLimit = static_cast<int16_t>(Smaller(HeldToCounts(placementVertexLimit), capacityVertices));
  indexLimit = static_cast<int16_t>(Smaller(HeldToCounts(placementIndexLimit), capacityIndices));
  return header;
}

void terTileObjectMeshClass::Fill(const terTileObjectSource& objects, const terObjectPlacement& placement,
                                  const double* newOrigin, int tileIndex, int orientation,
                                  const float* commitArgument) {
  turnPoint = terPointTurnerFor(orientation);
  turnVertex = terVertexTurnerFor(orientation);
  for (int axis = 0; axis < 3; ++axis) origin[axis] = newOrigin ? newOrigin[axis] : 0.0;
  filledFlags = 0;
  uint32_t seed = static_cast<uint32_t>(tileIndex);
  const terObjectBudgets& limits = placement.limits;

  // Solid objects: the drawn value 0..99 is the next state; bits 24 and up are drawn.
  const utlBlockArrayClass<terTileObjectEntry>* solid = objects.solidObjects;
  if (solid && solid->Count() > 0) {
    terMeshHeader* header = OpenForFill(solidBuffer, objects.solidMaterial, limits.solidVertices, limits.solidIndices,
                                        capacity.solidVertices, capacity.solidIndices);
    for (int i = 0; i < solid->Count(); ++i) {
      // The draw is made even without a header or when the object is not placed, so an entry's
      // number depends only on the tile index and its place in the list. Here the state shrinks to
      // the drawn value: tile index 1 gives 1103527580, whose top byte 65 is both draw and next
      // state, and the next draw is 79.
      seed = ((seed * drawMultiplier + drawIncrement) >> 24) % 100u;
      if (header && IsPlaced(solid->elements[i].probability, seed))
        AppendObject(*header, solid->elements[i], placement.ground);
    }
    // A pass that placed nothing is not committed and its flag stays clear, so Draw leaves the
    // buffer alone.
    if (header && header->vertexCount > 0) {
      filledFlags |= terSolidObjectsFilled;
      solidBuffer->CommitObjects(commitArgument);
      solidBuffer->EndObjectFill();
      header->firstSwitch = 1;
      header->secondSwitch = 1;
    }
  }

  // Alpha objects, continuing from the solid pass's state: the full 32-bit state is kept and
  // bits 16 and up are drawn.
  const utlBlockArrayClass<terTileObjectEntry>* alpha = objects.alphaObjects;
  if (alpha && alpha->Count() > 0) {
    terMeshHeader* header = OpenForFill(alphaBuffer, objects.alphaMaterial, limits.alphaVertices, limits.alphaIndices,
                                        capacity.alphaVertices, capacity.alphaIndices);
    for (int i = 0; i < alpha->Count(); ++i) {
      // With no solid entries the state is still the tile index: index 1 gives 1103527580, shifted
      // down 16838, so the draw is 38.
      seed = seed * drawMultiplier + drawIncrement;
      if (header && IsPlaced(alpha->elements[i].probability, (seed >> 16) % 100u))
        AppendObject(*header, alpha->elements[i], placement.ground);
    }
    if (header && header->vertexCount > 0) {
      filledFlags |= terAlphaObjectsFilled;
      alphaBuffer->CommitObjects(commitArgument);
      header->firstSwitch = 0;
      header->secondSwitch = 0;
    }
  }
}

void terTileObjectMeshClass::AppendObject(terMeshHeader& header, const terTileObjectEntry& entry,
                                          terGroundHeightSourceClass* ground) {
  const int vertexCount = entry.vertexCount;
  const int indexCount = entry.indexCount;
  // The limit itself is never reached: with a vertex limit of 100 and 60 held, an object of 39
  // vertices fits and one of 40 is skipped whole. The caller goes on, so a smaller object later in
  // the list can still fit.
  if (header.vertexCount + vertexCount >= vertexLimit || header.indexCount + indexCount >= indexLimit) return;
  if ((vertexCount > 0 && (!entry.vertices || !header.vertices)) ||
      (indexCount > 0 && (!entry.indices || !header.indices)))
    return;

  double point[2] = {entry.x, entry.y};
  turnPoint(point, tileSize);
  point[0] += origin[0];
  point[1] += origin[1];
  // One height serves the whole object, so its shape is kept on sloping ground. The tile's own
  // height in origin[2] is not added.
  const float z = ground ? ground->GroundHeight(point[0], point[1]) : 0.0f;

  const int base = header.vertexCount;
  const unsigned char* from = static_cast<const unsigned char*>(entry.vertices);
  unsigned char* to = static_cast<unsigned char*>(header.vertices) + static_cast<size_t>(base) * sizeof(terMeshVertex);
  for (int k = 0; k < vertexCount; ++k) {
    terMeshVertex vertex;
    // Working on a copy leaves the entry's mesh unturned for other tiles that use the same list.
    std::memcpy(&vertex, from + static_cast<size_t>(k) * sizeof(terMeshVertex), sizeof(vertex));
    vertex.position[2] += z;
    turnVertex(&vertex, tileSize);
    std::memcpy(to + static_cast<size_t>(k) * sizeof(terMeshVertex), &vertex, sizeof(vertex));
  }

  const uint16_t rebase = static_cast<uint16_t>(base);
  uint16_t* toIndices = header.indices + header.indexCount;
  // Entry indices count from the object's own first vertex; with 120 vertices already held, index
  // 5 becomes 125.
  for (int k = 0; k < indexCount; ++k) toIndices[k] = static_cast<uint16_t>(entry.indices[k] + rebase);

  header.vertexCount = static_cast<int16_t>(base + vertexCount);
  header.indexCount = static_cast<int16_t>(header.indexCount + indexCount);
  header.primitiveCount = static_cast<int16_t>(header.primitiveCount + entry.primitiveCount);
}

void terTileObjectMeshClass::Draw(const float* drawArgument) const {
  if ((filledFlags & terSolidObjectsFilled) && solidBuffer) solidBuffer->DrawAt(drawArgument);
  if ((filledFlags & terAlphaObjectsFilled) && alphaBuffer) alphaBuffer->DrawAt(drawArgument);
}
