#pragma once
// The ring of tile-sized patches around the viewer. Each patch is a position (i, j) relative to
// the tile under the viewer; its geometry lives in a patch slot, one grid: a full-detail grid for
// a patch within the low-detail radius, a 4 x 4 low-detail grid for a far one. Most grids are only
// ever copied into the batches, so the ring keeps every grid itself: the heights and normals of
// its vertices in one block per kind (terGridSample), the rest of each vertex shared by every grid
// of the kind. Only the near patches (within the object radius) draw their grid from a buffer of
// their own: the ring holds one mesh buffer of the graphics service per near patch, lends it to
// the slot of a near patch and fills it from the slot's samples. Farness is fixed by a patch's
// place, so a slot only ever serves patches of its kind: the full slots come first in patchSlots,
// the low ones after them. Near patches also get an object slot with the tile's object mesh. When
// the viewer enters another tile the patches keep their positions and the slots move: a slot whose
// tile is still in the ring at a place of the slot's kind keeps its geometry and serves the patch
// now over that tile; the others are freed and go to the patches that came into range, which
// rebuild them when first seen. A slot that leaves the object radius gives its buffer back; one
// that enters it borrows one.
//
// Patches are sorted into nine lists: one per direction sector around the viewer (0 to 7, as
// the camera numbers them), so that the drawing can skip sectors the camera does not see, and
// list 8 for the patches near the centre or near a sector border, which are always considered.
//
// Ring radius R = floor(view distance / tile size); a position (i, j) is in the ring when
// |i| <= R, |j| <= R and i^2 + j^2 <= (R + 1)^2. The object radius N is the caller's, held
// below R and then raised to at least 2; the low-detail radius M = floor(threshold x R), at
// least N + 1. A patch is near when |i|, |j| <= N and i^2 + j^2 <= (N + 1)^2, far when |i| > M,
// |j| > M or i^2 + j^2 > (M + 1)^2.

#include <cstdint>

#include "gfxGraphics.h"
#include "terMeshVertex.h"
#include "terTileObjectMeshClass.h"
#include "utlPtrListClass.h"

struct terTextureSet;

// Bits of terPatchSlot::flags (0: free). At most one of the five material bits is set.
enum terSlotFlag : uint32_t {
  terSlotInUse = 0x1,
  terSlotLocated = 0x2,        // tileIndex and the full header's centre height are set
  terSlotFullBuilt = 0x4,      // full-detail vertices built
  terSlotLowBuilt = 0x8,       // low-detail vertices built
  terSlotFullTextured = 0x20,  // the full mesh carries the texture set's texturedMaterial
  terSlotFullBackground = 0x40,
  terSlotFullWater = 0x80,
  terSlotLowBackground = 0x100,
  terSlotLowWater = 0x200,
  terSlotSeen = 0x400,         // seen by the camera in the current frame
};
constexpr uint32_t terSlotMaterialBits = 0x3E0;

// Bits of terObjectSlot::flags.
constexpr uint32_t terObjectSlotInUse = 0x1;
constexpr uint32_t terObjectsPlaced = 0x10;

constexpr int terPatchListCount = 9;
constexpr int terGeneralList = 8;
// The low-detail grid: 4 x 4 cells, 25 vertices, 96 indices.
constexpr int terLowGridCells = 4;
constexpr int terLowGridVertices = (terLowGridCells + 1) * (terLowGridCells + 1);
// The largest full-detail grid whose counts (6 n^2 indices) fit a mesh header's signed 16 bits.
constexpr int terLargestGridCells = 64;
// The vertices a frame builds for patches beyond the object radius seen for the first time.
constexpr int terFirstSightVertexBudget = 65536;

// The two kinds of patch slot, by the patch's place.
enum terSlotKind { terFullSlot, terLowSlot };

struct terPatchSlot {
  uint32_t flags;
  int16_t column, row;         // relative position of the patch it serves; -1, -1 when created
  int32_t tileIndex;           // tile-field index of the tile it shows (set when located)
  terTextureSet* textureSet;   // the tile's texture set (set when built); null when none exists
  gfxIMeshBufferClass* fullMesh;  // the near grid lent while the slot serves a near patch, else null
  gfxIMeshBufferClass* lowMesh;   // always null: low-detail grids are never drawn on their own
  // The description of the slot's grid (counts, bounding sphere, material): the lent buffer's
  // header while the slot has one, else ownHeader. Null when the slot has no grid: it is then
  // never drawn.
  terMeshHeader* fullHeader;
  terMeshHeader* lowHeader;
  terMeshHeader ownHeader;        // its vertex and index pointers are null
  terGridSample* samples;         // one per vertex, in the ring's block of the slot's kind
  const float* texCoords;         // u, v of the tile's rotation (set when built)
};

// The description of the grid a slot draws for a patch: the low-detail one for a far patch.
inline terMeshHeader* terDrawnHeader(const terPatchSlot& slot, int far) { return far ? slot.lowHeader : slot.fullHeader; }

// A full-detail grid buffer of the graphics service, lent to the slot of a near patch.
struct terNearGrid {
  gfxIMeshBufferClass* mesh;  // null when the service gave none
  terMeshHeader* header;
  terPatchSlot* holder;       // the slot it is lent to, or null
};

struct terObjectSlot {
  uint32_t flags;
  int16_t column, row;
  terTileObjectMeshClass* objectMesh;  // owned
};

struct terPatch {
  int16_t column, row;   // i and j
  // In the ring's table of sample offsets, shared by the patches of a column (or a row):
  // low-detail vertex k = a x 5 + b lies over the height sample at column sampleColumns[a] and
  // row sampleRows[b], counted from the corner sample of the centre tile.
  const int32_t* sampleColumns;
  const int32_t* sampleRows;
  float x, y;            // i x ts and j x ts, ts the tile size in single precision
  float heightBias;      // vertical offset handed to the batches with the patch
  terPatchSlot* slot;    // attached at the last recentre
  uint16_t near;         // 1 within the object radius
  uint16_t far;          // 1 beyond the low-detail radius
  terObjectSlot* objectSlot;  // attached at the last recentre; near patches only
};

// The kind of slot a patch is served by.
inline terSlotKind terKindOf(const terPatch& patch) { return patch.far ? terLowSlot : terFullSlot; }

// A patch within the object radius, with the list it is in.
struct terNearPatch {
  terPatch* patch;
  int list;
};

// What the ring is built from.
struct terRingLayout {
  float viewDistance;         // of the load settings
  int objectRadius;           // of the load settings
  int levels;                 // L, the cells along a full-detail tile side
  float lowDetailThreshold;   // "LowDetailMeshThreshold"
  double tileSize;            // of the tile field
  double cellSize;            // of the height field
  terObjectBudgets budgets;   // the object budgets as the data file gives them
  int objectLimit;            // of the load settings
};

class terPatchRingClass {
 public:
  terPatchRingClass() = default;
  terPatchRingClass(const terPatchRingClass&) = delete;
  terPatchRingClass& operator=(const terPatchRingClass&) = delete;
  // The ring's blocks are freed by Release or FreeBlocks; at module unload the host has taken
  // them back, so the destructor leaves them alone.
  ~terPatchRingClass() = default;

  // Builds the ring (releasing one held first): the patches with their sectors (the camera
  // answers the sector of each position outside list 8; without a camera every patch is in list
  // 8), one patch slot per patch with the grid of its kind, one object slot per near patch, the sample
  // offsets, the lookup grids and the vertex tables; writes the view ranges (object, near and
  // far range). A negative view distance (R < 0), a tile size that is not a positive finite
  // number, or sizes beyond 32 bits give an empty ring (1). 0 when a block
  // could not be had: the ring is then released.
  int Build(const terRingLayout& layout, gfxICameraClass* camera, float* viewRanges);
  // Recomputes every patch's sample offsets for a height field of this cell size.
  void ComputeSampleOffsets(double cellSize);
  // Moves the slots to the ring centred on tile (column, row): incrementally when the last centre
  // is set and the move is at most R tiles along both axes, else in full (every slot given anew
  // in list order). The centre becomes the last centre.
  void Recentre(int column, int row);
  // The next recentre is a full one (a new terrain, or fields replaced under the ring).
  void ForceFullRecentre() { centreSet = 0; }
  // Gives every mesh buffer back to the graphics service and frees every block.
  void Release();
  // Frees every block without calling the graphics service (its buffers are forgotten).
  void FreeBlocks();

  int IsEmpty() const { return slotCount == 0; }
  terSlotKind KindOf(const terPatchSlot& slot) const;
  // The u, v table of a grid of this kind for a tile of this rotation.
  const float* RotatedTexCoords(terSlotKind kind, unsigned rotation) const;
  // A slot's grid, as the batches read it (the low one when far).
  terModuleGrid GridOf(const terPatchSlot& slot, int far) const;
  // Puts the built vertices of a slot's full grid together into its lent buffer, if it has one.
  void FillLentGrid(const terPatchSlot& slot) const;

  // The tile of the last recentre: a slot at relative position (i, j) shows the tile
  // (centreColumn + i, centreRow + j).
  int centreColumn = 0;
  int centreRow = 0;
  int centreSet = 0;  // 0 until the first recentre after a build, or after ForceFullRecentre
  // What is left of the frame's budget of first-sight vertices (the view update sets it anew).
  int verticesToBuild = 0;

  int ringRadius = 0;          // R
  int ringRadiusLimit = 0;     // (R + 1)^2
  int objectRadius = 0;        // N
  int objectRadiusLimit = 0;   // (N + 1)^2
  int lowDetailRadius = 0;     // M
  int gridCells = 0;           // n of the full-detail grid: L, at most terLargestGridCells
  float tileSize = 0.0f;       // ts', the tile size in single precision
  int slotCount = 0;
  int fullSlotCount = 0;       // the slots [0, fullSlotCount) hold full-detail grids, the rest low ones
  terPatchSlot* patchSlots = nullptr;
  terPatchSlot** patchGrid = nullptr;    // (2R + 1)^2: the slot of each position after a recentre
  int objectSlotCount = 0;
  terObjectSlot* objectSlots = nullptr;
  terObjectSlot** objectGrid = nullptr;  // (2N + 1)^2
  terPatch* patches = nullptr;           // every patch, in one block (the lists point into it)
  // The patches of list k are patches[listStarts[k]] to patches[listStarts[k + 1] - 1], in the
  // list's order.
  int listStarts[terPatchListCount + 1] = {};
  // The sample columns of the low-detail vertices of ring column i at [(i + R) x 5]; the sample
  // rows of ring row j are the same numbers, at [(j + R) x 5].
  int32_t* sampleOffsets = nullptr;
  terNearPatch* nearPatches = nullptr;   // the near patches in list order
  int nearPatchCount = 0;
  terNearGrid* nearGrids = nullptr;      // one per near patch
  float* fullTexCoords = nullptr;        // (u, v) of every full-detail vertex
  float* lowTexCoords = nullptr;         // (u, v) of every low-detail vertex
  uint8_t* edgeVertices = nullptr;       // 1 for a full-detail vertex on the tile border
  // The indices every grid of a kind holds, read by the batches in place of the buffers' own.
  uint16_t* fullIndices = nullptr;
  uint16_t* lowIndices = nullptr;
  // What the grids the ring keeps share: x, y of every vertex, and u, v of every vertex for each
  // of the four rotations (terRotateTextureCoordinates of the tables above).
  float* fullPositions = nullptr;
  float* lowPositions = nullptr;
  float* fullRotatedTexCoords = nullptr;
  float* lowRotatedTexCoords = nullptr;
  // The samples of the grids: the full ones, then the low ones, one block each.
  terGridSample* fullSamples = nullptr;
  terGridSample* lowSamples = nullptr;
  utlPtrListClass patchLists[terPatchListCount];

 private:
  int BuildPatches(gfxICameraClass* camera);
  int ListNearPatches();
  int CreatePatchSlots();
  int AllocateGridSamples();
  void CreateGrids(terSlotKind kind, int first, int end);
  int CreateNearGrids();
  // After a recentre: the slots that left the object radius give their buffers back, those of
  // the near patches without one borrow one.
  void LendNearGrids();
  void GiveBack(terNearGrid& grid);
  int CreateObjectSlots(const terRingLayout& layout);
  int BuildVertexTables();
  void ReleaseBlocks(int releaseBuffers);
  void RecentreIncrementally(int dc, int dr);
  void RecentreInFull();
  int IsRingPosition(int i, int j) const;
  int IsNearPosition(int i, int j) const;
  int IsFarPosition(int i, int j) const;
  terSlotKind KindAt(int i, int j) const { return IsFarPosition(i, j) ? terLowSlot : terFullSlot; }
  // The slots of a kind: [first, end) of patchSlots.
  int FirstSlotOf(terSlotKind kind) const { return kind == terFullSlot ? 0 : fullSlotCount; }
  int EndSlotOf(terSlotKind kind) const { return kind == terFullSlot ? fullSlotCount : slotCount; }
};

// x (or y) of grid vertex a of n cells over a tile side of ts: a x ts x (1 / n) in single precision.
inline float terGridCoordinate(int a, int n, float ts) {
  return static_cast<float>(a) * ts * (1.0f / static_cast<float>(n));
}
