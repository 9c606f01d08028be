#pragma once
// The small objects standing on one tile near the viewer. A texture set may carry solid objects
// (drawn opaque) and alpha objects (drawn with transparency), each with a probability. When the
// drawing code first needs a tile close up it fills the tile's object mesh: a pseudo-random
// draw seeded by the tile's index picks the objects, the tile's orientation turns them, each is
// set on the ground under its reference point, and their vertices and indices are collected in
// two dynamic mesh buffers of the graphics service, one for each kind. Later frames only draw.
//
// The same tile with the same texture set always receives the same objects. Vertices stay in
// tile-local coordinates (turned); only the ground height comes from the world position.

#include <cstdint>

#include "gfxGraphics.h"
#include "gfxMaterialRecord.h"
#include "terMeshVertex.h"
#include "terTileObjectEntry.h"
#include "utlBlockArrayClass.h"

// The header kind of an object mesh.
constexpr uint16_t terObjectMeshKind = 71;

// Bits of terTileObjectMeshClass::filledFlags.
constexpr uint32_t terSolidObjectsFilled = 0x1;
constexpr uint32_t terAlphaObjectsFilled = 0x2;

// Quarter turns about a tile of side tileSize (orientation 1: (x, y) becomes (y, S - x), 2:
// (S - x, S - y), 3: (S - y, x); any other orientation leaves everything as it is). A point is
// turned in double precision; a vertex turns its position's x and y and its normal's x and y in
// single precision and keeps its z values.
using terPointTurner = void (*)(double* point, float tileSize);
using terVertexTurner = void (*)(terMeshVertex* vertex, float tileSize);
terPointTurner terPointTurnerFor(int orientation);
terVertexTurner terVertexTurnerFor(int orientation);

// The objects of one texture set: its two lists and the materials they are drawn with (a
// terTextureSet's solidObjects, alphaObjects, solidObjectMaterial and alphaObjectMaterial).
// A null list has no objects.
struct terTileObjectSource {
  const utlBlockArrayClass<terTileObjectEntry>* solidObjects;
  const utlBlockArrayClass<terTileObjectEntry>* alphaObjects;
  gfxMaterialRecord* solidMaterial;
  gfxMaterialRecord* alphaMaterial;
};

// The four object budgets of a terrain: vertices and indices of the solid and of the alpha
// objects.
struct terObjectBudgets {
  int solidVertices;
  int solidIndices;
  int alphaVertices;
  int alphaIndices;
};

// The ground the objects are set on.
class terGroundHeightSourceClass {
 public:
  // The detailed ground height at a world point, as the engine's operation 17 answers it.
  virtual float GroundHeight(double x, double y) = 0;

 protected:
  ~terGroundHeightSourceClass() = default;
};

// What every fill of a loaded terrain places with.
struct terObjectPlacement {
  terObjectBudgets limits;             // the engine's object budgets after the detail level scaled them
  terGroundHeightSourceClass* ground;  // null: the objects stand at height 0
};

class terTileObjectMeshClass {
 public:
  terTileObjectMeshClass() = default;
  terTileObjectMeshClass(const terTileObjectMeshClass&) = delete;
  terTileObjectMeshClass& operator=(const terTileObjectMeshClass&) = delete;

  // Asks the graphics service for the two buffers with the budgets as given (first giving back
  // any held) and marks their headers as object meshes; with a nonzero objectLimit the solid
  // buffer is switched to its object mode. A buffer the service does not give stays null and
  // is never used.
  void Create(float newTileSize, const terObjectBudgets& budgets, int objectLimit);
  // Fills both buffers with the objects of the tile at tileIndex, turned by its orientation,
  // whose world corner (x, y) and height (z) are origin. A filled buffer is committed with
  // commitArgument (the address of the tile mesh's bounding sphere).
  void Fill(const terTileObjectSource& objects, const terObjectPlacement& placement, const double* newOrigin,
            int tileIndex, int orientation, const float* commitArgument);
  // Draws the buffers that hold objects at drawArgument (three singles).
  void Draw(const float* drawArgument) const;
  // Gives both buffers back to the graphics service.
  void ReleaseBuffers();

  terPointTurner turnPoint = nullptr;    // the turns of the tile filled last
  terVertexTurner turnVertex = nullptr;
  uint32_t filledFlags = 0;              // terSolidObjectsFilled, terAlphaObjectsFilled
  double origin[3] = {};                 // world corner (x, y) and height (z) of the tile filled last
  int16_t vertexLimit = 0;               // limits of the buffer being filled
  int16_t indexLimit = 0;
  gfxIMeshBufferClass* solidBuffer = nullptr;  // owned; null when the service gave none
  gfxIMeshBufferClass* alphaBuffer = nullptr;  // owned; null when the service gave none
  float tileSize = 0.0f;                 // S of the last Create
  terObjectBudgets capacity = {};        // the budgets of the last Create, held to 0..32767

 private:
  // Locks buffer for a fill: counts cleared, material set, the limits of the kind taken (never
  // above what the buffer was created for). Null when there is no buffer or no header.
  terMeshHeader* OpenForFill(gfxIMeshBufferClass* buffer, gfxMaterialRecord* material, int placementVertexLimit,
                             int placementIndexLimit, int capacityVertices, int capacityIndices);
  // Sets one object on the ground and appends its vertices and indices behind the header's; an
  // object that would reach a limit is skipped.
  void AppendObject(terMeshHeader& header, const terTileObjectEntry& entry, terGroundHeightSourceClass* ground);
};
