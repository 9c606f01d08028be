/*
 * Places the ring of terrain patches around the viewer and draws it in a near pass and a terrain
 * pass, with a separate map pass over the tile field. UpdateView has to run before DrawTerrain: it
 * stores the viewer, the ring offset and the ranges, moves the ring and sets engine.viewPlaced,
 * without which the terrain pass returns. Both ring passes send a patch through IsVisible, which
 * also builds its samples at first sight, so either pass may build what the other draws. Slot
 * flags carry the progress between passes: located, built, seen and the current material. DrawMap
 * needs no ring, but it overwrites engine.viewerPosition.
 */
#include "terFrameDrawingClass.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "terMeshVertex.h"
#include "terTerrainEngineClass.h"
#include "terTerrainSurfaceClass.h"
#include "terTextureRotation.h"

namespace {

// The tile under the viewer is held to this many tiles from the origin, so that positions and
// indices derived from it stay in range; the ring there lies far outside every tile field.
constexpr double largestCentre = 1048576.0;

// Clamps before the cast, because converting a double beyond the int range is undefined. The cast
// truncates toward zero: 3.7 gives 3 and -0.7 gives 0. A NaN would pass both comparisons, so
// UpdateView tests the position with isfinite first.
int HeldCentre(double tiles) {
  if (tiles > largestCentre) return static_cast<int>(largestCentre);
  if (tiles < -largestCentre) return -static_cast<int>(largestCentre);
  return static_cast<int>(tiles);
}

// A position in tiles truncated toward zero, held to +-2^30.
int TruncatedTiles(double tiles) {
  // A NaN fails both comparisons and would reach the cast, so DrawMap checks that its bounds are
  // numbers before it calls this.
  constexpr double limit = 1073741824.0;
  return static_cast<int>(tiles > limit ? limit : tiles < -limit ? -limit : tiles);
}

// Sets one of the five material bits of a slot, clearing the other four.
void SetMaterialBit(terPatchSlot& slot, uint32_t bit) { slot.flags = (slot.flags & ~terSlotMaterialBits) | bit; }

// Makes sure the slot carries the material bit; when it did not, the header gets the material.
void UseMaterial(terPatchSlot& slot, uint32_t bit, terMeshHeader* header, gfxMaterialRecord* material) {
  // The bit stands for the material the header already points to, so an unchanged patch costs no
  // write. This holds only while bit and pointer change together, as they also do in the two build
  // methods.
  if (slot.flags & bit) return;
  SetMaterialBit(slot, bit);
  header->material = material;
}

// The ground the tile objects stand on: the engine's detailed height (operation 17).
class terEngineGroundClass : public terGroundHeightSourceClass {
 public:
  explicit terEngineGroundClass(terITerrainEngineClass& engine) : engine(engine) {}
  float GroundHeight(double x, double y) override { return engine.GetDetailedHeight(x, y); }

 private:
  terITerrainEngineClass& engine;
};

// Asks the processor for the first lines of a grid's samples (when the ring keeps the grid).
void PrefetchSamples(const terPatchSlot& slot, int vertices) {
  const char* samples = reinterpret_cast<const char*>(slot.samples);
  if (!samples) return;
  // At most 8 lines of 64 bytes, 512 bytes in all, are requested; a smaller grid stops at its own
  // end.
  constexpr int line = 64, lines = 8;
  const int bytes = vertices * static_cast<int>(sizeof(terGridSample));
  for (int offset = 0; offset < bytes && offset < lines * line; offset += line) __builtin_prefetch(samples + offset);
}

// The map vertex: x, 1, z, 1, 1, 1, 1, u, v.
constexpr int mapVertexSize = 9;

}  // namespace

// --- View update and near pass (operation 21) --------------------------------------------------

void terFrameDrawingClass::UpdateView(float f) {
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  gfxICameraClass* camera = graphics->GetCamera();
  terGraphicsCamera = camera;
  if (!camera) return;
  // Until a view update places the ring again, the terrain pass has nothing it may draw.
  engine.viewPlaced = 0;
  // Read into a local so that a position rejected below does not reach engine.viewerPosition.
  double position[3] = {};
  camera->GetPosition(position);
  engine.sectorVisibility = camera->GetSectorVisibility();
  terPatchRingClass& ring = engine.ring;
  // The field's tile side is a double and serves to find the viewer's tile; the ring's is a float
  // and places the patches. Both are tested as !(x > 0), which turns away a NaN as well as zero,
  // the value the ring keeps after an unusable layout.
  const double tileSize = engine.terrain.tileField.tileSize;
  // A viewer that is nowhere keeps the last viewer's position and draws nothing.
  if (!(ring.tileSize > 0.0f) || !(tileSize > 0.0) || !std::isfinite(position[0]) || !std::isfinite(position[1]) ||
      !std::isfinite(position[2]))
    return;
  std::copy(position, position + 3, engine.viewerPosition);
  const double* viewer = engine.viewerPosition;

  // The tile under the viewer and the ring's place.
  const float t = ring.tileSize;
  const int cx = HeldCentre(viewer[0] * (1.0 / tileSize));
  const int cy = HeldCentre(viewer[1] * (1.0 / tileSize));
  engine.ringOrigin[0] = static_cast<double>(cx) * t;
  engine.ringOrigin[1] = static_cast<double>(cy) * t;
  engine.ringOrigin[2] = 0.0;
  // The subtraction is done in double and only the small difference is narrowed, so patches keep
  // their precision far from the origin. With a tile side of 10 and the viewer at x = 1037, cx is
  // 103, the origin 1030 and the offset -7.
  engine.ringOffset[0] = static_cast<float>(engine.ringOrigin[0] - viewer[0]);
  engine.ringOffset[1] = static_cast<float>(engine.ringOrigin[1] - viewer[1]);
  // The ring lies at height 0 and the samples hold the terrain heights, so the vertical offset is
  // just the viewer's height negated.
  engine.ringOffset[2] = -static_cast<float>(viewer[2]);

  // The near range.
  const float D = static_cast<float>(static_cast<double>(static_cast<float>(ring.objectRadius + 1) * t) * 1.41);
  if (D > f) {
    engine.nearRange = 2.0f * t;
  } else {
    const float s = std::sqrt(f * f - D * D);
    engine.nearRange = s <= 2.0f * t ? 2.0f * t : (s < f - 2.0f * t ? s : f - 2.0f * t);
  }
  engine.visibilityDistance = f;
  // These two flags share out the near patches by viewer height: the terrain pass takes them above
  // nearRange, the near pass runs below f. Between the two heights both passes draw them.
  engine.viewerAboveNearRange = engine.nearRange < viewer[2] ? 1 : 0;
  engine.viewerBelowVisibility = f > viewer[2] ? 1 : 0;

  // With the ground straight below in view, every sector is drawn.
  engine.drawAllSectors = 0;
  // The vector tested runs from the viewer straight down to height 0. At three tile sides or lower
  // the test is skipped and the sector filter stays in force.
  if (3.0f * t < viewer[2]) {
    const float down[3] = {0.0f, 0.0f, -static_cast<float>(viewer[2])};
    float transformed[3] = {};
    camera->TransformVector(transformed, down);
    engine.drawAllSectors = camera->IsInView(transformed);
  }

  // Refilled once per view update and spent by both passes, so the terrain pass builds with what
  // the near pass left over.
  ring.verticesToBuild = terFirstSightVertexBudget;
  // Recentring is skipped while the viewer stays on one tile, which keeps slots and lent buffers
  // as they are. Releasing the ring clears centreSet, so a rebuilt ring is placed even when the
  // tile is the same; until then its patches have no slots.
  if (!ring.centreSet || cx != ring.centreColumn || cy != ring.centreRow) {
    // Computed in 64 bits because the held centre times the field width can exceed an int. A
    // negative or too large result is stored as -1.
    const int64_t tile = static_cast<int64_t>(engine.terrain.tileField.width) * cy + cx;
    engine.currentTile = tile >= 0 && tile <= INT32_MAX ? static_cast<int>(tile) : -1;
    ring.Recentre(cx, cy);
  }
  engine.viewPlaced = 1;
  if (engine.viewerBelowVisibility) DrawNearPass();
}

bool terFrameDrawingClass::ListPassesFilter(int list) const {
  if (list == terGeneralList || engine.drawAllSectors) return true;
  // Without a visibility table from the camera, only the general list passes here, unless
  // drawAllSectors is set.
  return engine.sectorVisibility && engine.sectorVisibility[list];
}

// There is one engine.patchPosition for all patches, so this has to run for a patch just before
// the draw that reads it. With a ring offset of -7, a patch at x = 20 lands at 13.
void terFrameDrawingClass::SetPatchPosition(const terPatch& patch) {
  engine.patchPosition[0] = engine.ringOffset[0] + patch.x;
  engine.patchPosition[1] = engine.ringOffset[1] + patch.y;
  engine.patchPosition[2] = engine.ringOffset[2];
}

// Works in two loops: the ground first, then the tile objects. The second loop relies on the seen
// bits that IsVisible left in the first, so the two must apply the same list filter and keep this
// order.
void terFrameDrawingClass::DrawNearPass() {
  const terPatchRingClass& ring = engine.ring;
  const int waterPass = engine.terrain.waterPass;
  for (int k = 0; k < ring.nearPatchCount; ++k) {
    const terNearPatch& near = ring.nearPatches[k];
    // A true answer from IsVisible also means that the slot and its texture set exist and that
    // engine.patchPosition belongs to this patch; the lines below use all three unchecked.
    if (!ListPassesFilter(near.list) || !IsVisible(*near.patch)) continue;
    terPatchSlot& slot = *near.patch->slot;
    // A near patch whose buffer the service did not give is drawn only by the terrain pass.
    if (!slot.fullMesh) continue;
    terTextureSet& set = *slot.textureSet;
    if (waterPass && set.hasWater)
      UseMaterial(slot, terSlotFullWater, slot.fullHeader, &set.waterMaterial);
    else
      UseMaterial(slot, terSlotFullTextured, slot.fullHeader, &set.texturedMaterial);
    slot.fullMesh->DrawAt(engine.patchPosition);
  }
  // A detail level below 1 draws the ground without tile objects.
  if (engine.loadSettings.detailLevel < 1) return;

  terEngineGroundClass ground(engine);
  const terTerrainClass& terrain = engine.terrain;
  const terObjectPlacement placement = {{terrain.mesh.solidObjectVertexBudget, terrain.mesh.solidObjectIndexBudget,
                                         terrain.mesh.alphaObjectVertexBudget, terrain.mesh.alphaObjectIndexBudget},
                                        &ground};
  for (int k = 0; k < ring.nearPatchCount; ++k) {
    const terNearPatch& near = ring.nearPatches[k];
    const terPatch& patch = *near.patch;
    // The test is for a seen patch, not for a lent buffer, so a patch whose ground was skipped
    // above still gets its objects.
    if (!ListPassesFilter(near.list) || !patch.slot || !(patch.slot->flags & terSlotSeen)) continue;
    terObjectSlot* objects = patch.objectSlot;
    if (!objects || !objects->objectMesh) continue;
    SetPatchPosition(patch);
    const terPatchSlot& slot = *patch.slot;
    // Objects are filled in once per slot. The ring keeps this bit while the tile stays at a near
    // position and drops it when the slot goes to another patch, which leads to a new fill here.
    if (!(objects->flags & terObjectsPlaced)) {
      objects->flags |= terObjectsPlaced;
      terTextureSet& set = *slot.textureSet;
      const terTileObjectSource source = {&set.solidObjects, &set.alphaObjects, &set.solidObjectMaterial,
                                          &set.alphaObjectMaterial};
      // The fill takes the tile's corner in world coordinates, while the draw below takes the
      // position relative to the viewer.
      const double corner[3] = {engine.ringOrigin[0] + patch.x, engine.ringOrigin[1] + patch.y, engine.ringOrigin[2]};
      const terTileRecord* tile = terrain.tileField.RecordAt(slot.tileIndex);
      objects->objectMesh->Fill(source, placement, corner, slot.tileIndex, tile ? tile->orientation : 0,
                                slot.fullHeader->boundingSphere);
    }
    objects->objectMesh->Draw(engine.patchPosition);
  }
}

// --- Patch visibility and vertices ------------------------------------------------------------

const terTileRecord* terFrameDrawingClass::TileOf(const terPatchSlot& slot) const {
  const terTileFieldClass& tiles = engine.terrain.tileField;
  const int column = engine.ring.centreColumn + slot.column;
  const int row = engine.ring.centreRow + slot.row;
  // Each axis is checked by itself, since the combined index could look valid: in a field 10 wide,
  // column 10 of row 2 gives index 30, which is column 0 of row 3.
  if (column < 0 || column >= tiles.width || row < 0 || row >= tiles.depth) return nullptr;
  return tiles.RecordAt(row * tiles.width + column);
}

// The steps depend on their order: set the position, clear the old seen bit, find the tile, place
// the sphere at the tile's height, test it, and only then build. An early return after the
// clearing leaves the patch unseen for the object loop too.
bool terFrameDrawingClass::IsVisible(const terPatch& patch) {
  SetPatchPosition(patch);
  terPatchSlot* slot = patch.slot;
  if (!slot || !(slot->flags & terSlotInUse)) return false;
  slot->flags &= ~terSlotSeen;
  const terTileRecord* tile = TileOf(*slot);
  terMeshHeader* header = terDrawnHeader(*slot, patch.far);
  if (!tile || !header || !terGraphicsCamera) return false;
  // A tile without texture set is never drawn.
  const uint32_t built = slot->flags & (terSlotFullBuilt | terSlotLowBuilt);
  // The build methods set the built bit even when no texture set was found, so such a tile is
  // turned away here and not built again each frame.
  if (built && !slot->textureSet) return false;
  terTerrainClass& terrain = engine.terrain;
  // Nothing is built while the fields lack the ranges or the tile patch (fields replaced under
  // the ring).
  if (!terrain.tileField.ranges || !terrain.heightField.patchBase) return false;

  // Done once per slot and tile: the ring resets the flags to in-use alone when it hands the slot
  // to another patch.
  if (!(slot->flags & terSlotLocated)) {
    slot->flags |= terSlotLocated;
    slot->tileIndex = static_cast<int32_t>(tile - terrain.tileField.records);
    float highest = 0.0f, lowest = 0.0f;
    terrain.tileField.RangeAt(slot->tileIndex, &highest, &lowest);
    // The sphere was made for a flat tile at height 0, so its centre moves to the middle of the
    // tile's range: 120 and 80 give 100. The radius stays as it was.
    header->boundingSphere[2] = (highest + lowest) * 0.5f;
  }
  // The && and || order matters: only a sphere in view may spend budget, and only an unbuilt slot
  // is built. If the budget refuses, the seen bit stays clear and the next visibility test tries
  // again.
  if (terGraphicsCamera->IsSphereVisible(header->boundingSphere, engine.patchPosition) &&
      (built || BuildOnFirstSight(patch, *slot, *tile)))
    slot->flags |= terSlotSeen;
  // BuildOnFirstSight returns true even when the tile's material gave no texture set, so the bit
  // is taken back here before a caller uses the null pointer.
  if (!slot->textureSet) slot->flags &= ~terSlotSeen;
  return (slot->flags & terSlotSeen) != 0;
}

bool terFrameDrawingClass::BuildOnFirstSight(const terPatch& patch, terPatchSlot& slot, const terTileRecord& tile) {
  const int n = engine.ring.gridCells;
  const int vertices = patch.far ? terLowGridVertices : (n + 1) * (n + 1);
  int& budget = engine.ring.verticesToBuild;
  // Any positive remainder lets a whole grid through, so the budget can go below zero: with 10
  // left, a grid of 81 vertices leaves -71. Near patches skip this test but are still charged,
  // which delays the others.
  if (!patch.near && budget <= 0) return false;
  budget -= vertices;
  if (patch.far)
    BuildLowDetail(slot, patch, tile);
  else
    BuildFullDetail(patch, slot, tile);
  return true;
}

// Fills the slot's samples with height and normal per vertex, then copies them to the lent buffer
// if there is one. The terrain pass reads the samples, the near pass the buffer.
void terFrameDrawingClass::BuildFullDetail(const terPatch& patch, terPatchSlot& slot, const terTileRecord& tile) {
  terTerrainClass& terrain = engine.terrain;
  const terPatchRingClass& ring = engine.ring;
  slot.flags |= terSlotFullBuilt;
  SetMaterialBit(slot, terSlotFullBackground);
  slot.textureSet = terrain.textureList.sets.Select(tile.material);
  slot.fullHeader->material = slot.textureSet ? &slot.textureSet->backgroundMaterial : nullptr;
  terGridSample* samples = slot.samples;
  if (!slot.textureSet || !samples) return;

  terTileFieldClass& tiles = terrain.tileField;
  terHeightFieldClass& heights = terrain.heightField;
  tiles.currentIndex = slot.tileIndex;
  // Undoes row * width + column: index 47 in a field 20 wide is column 7, row 2. TileOf has found
  // the tile by now, so the width is not zero.
  tiles.currentColumn = slot.tileIndex % tiles.width;
  tiles.currentRow = slot.tileIndex / tiles.width;
  const double X = engine.ringOrigin[0] + patch.x;
  const double Y = engine.ringOrigin[1] + patch.y;
  // Scales a position inside the tile to a fraction of its side; with a side of 10, 2.5 becomes
  // 0.25.
  const float k = static_cast<float>(1.0 / tiles.tileSize);
  const int n = ring.gridCells;
  const int count = (n + 1) * (n + 1);
  const float* positions = ring.fullPositions;
  const bool detail = tile.detailMode != terDetailNone;
  // This call and the two patch calls below leave their results inside heights, where the vertex
  // loop finds them, since it passes only u and w. They have to come before the loop and refer to
  // this tile.
  if (detail) heights.SelectDetailGrid(tile.detailMode, tile.orientation);
  heights.FillTilePatch(X, Y);
  if (detail) heights.BuildDetailPatch(tiles, tile.edgeFlags);
  // Points into a table of the ring that slots with the same orientation share; the slot must not
  // free or change it.
  slot.texCoords = ring.RotatedTexCoords(terFullSlot, tile.orientation);
  for (int v = 0; v < count; ++v) {
    const float u = positions[2 * v] * k, w = positions[2 * v + 1] * k;
    samples[v].z = detail ? heights.PatchVertexWithDetail(u, w, samples[v].normal)
                          : heights.PatchVertex(u, w, samples[v].normal);
  }
  // Border heights are asked for by world position, not from this tile's own patch. Only z is
  // replaced; the normal from the loop above stays. With 2 cells a side, 8 of the 9 vertices are
  // border and only the middle one keeps its height.
  if (detail) {
    // Neighbouring tiles meet along their shared edge.
    terTerrainSurfaceClass surface(heights, tiles, terrain.terrainWidth, terrain.terrainDepth);
    for (int v = 0; v < count; ++v)
      if (ring.edgeVertices[v])
        samples[v].z = surface.DetailedHeightNearest(X + positions[2 * v], Y + positions[2 * v + 1]);
  }
  // Has to come last, because it copies the samples and texture coordinates set above. It does
  // nothing for a slot without a lent buffer; the ring makes the same copy when it lends one
  // later.
  ring.FillLentGrid(slot);
}

void terFrameDrawingClass::BuildLowDetail(terPatchSlot& slot, const terPatch& patch, const terTileRecord& tile) {
  slot.flags |= terSlotLowBuilt;
  // Bit and material start as the water pair, and the terrain pass switches them through
  // UseMaterial when the tile is drawn as background.
  SetMaterialBit(slot, terSlotLowWater);
  slot.textureSet = engine.terrain.textureList.sets.Select(tile.material);
  slot.lowHeader->material = slot.textureSet ? &slot.textureSet->waterMaterial : nullptr;
  terGridSample* samples = slot.samples;
  if (!slot.textureSet || !samples || !patch.sampleColumns || !patch.sampleRows) return;
  slot.texCoords = engine.ring.RotatedTexCoords(terLowSlot, tile.orientation);
  const terHeightFieldClass& heights = engine.terrain.heightField;
  const int64_t ratio = engine.terrain.TileToHeightRatio();
  // The patch's offsets count height samples from the centre tile's corner, so the centre is
  // turned into samples first: at 4 samples a tile, centre column 5 gives base 20, and an offset
  // of 8 reads column 28.
  const int64_t baseColumn = engine.ring.centreColumn * ratio;
  const int64_t baseRow = engine.ring.centreRow * ratio;
  for (int v = 0; v < terLowGridVertices; ++v) {
    // Vertices are numbered column by column, so the quotient picks the column and the remainder
    // the row. The sums are 64-bit because held offsets reach 2^30.
    const int64_t column = baseColumn + patch.sampleColumns[v / (terLowGridCells + 1)];
    const int64_t row = baseRow + patch.sampleRows[v % (terLowGridCells + 1)];
    // A sample off the grid is answered as NormalAtSample answers one outside its rows.
    const bool onGrid = column >= 0 && column < heights.width && row >= 0 && row < heights.depth;
    samples[v].z = heights.NormalAtSample(onGrid ? static_cast<int>(row * heights.width + column) : -1, samples[v].normal);
  }
}

// --- Terrain pass (operation 22) ---------------------------------------------------------------

void terFrameDrawingClass::DrawTerrain() {
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  terGraphicsCamera = graphics->GetCamera();
  if (!terGraphicsCamera || !engine.viewPlaced) return;
  terRenderMeshSetClass& batches = engine.renderMeshes;
  // The ring offset is given once for the whole pass; each grid appended below adds only its place
  // within the ring.
  batches.SetOffset(engine.ringOffset);
  const int waterPass = engine.terrain.waterPass;
  const terPatchRingClass& ring = engine.ring;
  const int fullVertices = (ring.gridCells + 1) * (ring.gridCells + 1);
  for (int k = 0; k < terPatchListCount; ++k) {
    if (!ListPassesFilter(k)) continue;
    // The patches of a list lie side by side in the block, from its start to that of the next
    // list. Starts of 0, 5 and 9 make list 1 the patches 5 to 8. A released ring has all starts at
    // zero, so nothing is walked.
    terPatch* const end = ring.patches + ring.listStarts[k + 1];
    for (terPatch* walked = ring.patches + ring.listStarts[k]; walked < end; ++walked) {
      terPatch& patch = *walked;
      if (patch.near && !engine.viewerAboveNearRange) continue;
      // The grid's samples are on their way while the camera answers.
      if (patch.slot) PrefetchSamples(*patch.slot, patch.far ? terLowGridVertices : fullVertices);
      if (!IsVisible(patch)) continue;
      terPatchSlot& slot = *patch.slot;
      terTextureSet& set = *slot.textureSet;
      const bool water = waterPass && set.hasWater;
      if (patch.far) {
        if (water)
          UseMaterial(slot, terSlotLowWater, slot.lowHeader, &set.waterMaterial);
        else
          UseMaterial(slot, terSlotLowBackground, slot.lowHeader, &set.backgroundMaterial);
        patch.heightBias = engine.terrain.mesh.lowDetailHeightOffset;
        const float offset[3] = {patch.x, patch.y, patch.heightBias};
        // GridOf copies the material pointer out of the header, so UseMaterial has to come before
        // it.
        batches.AppendGridToBatch(set.index, engine.ring.GridOf(slot, 1), terLowDetailLevel, offset);
      } else {
        if (water)
          UseMaterial(slot, terSlotFullWater, slot.fullHeader, &set.waterMaterial);
        else
          UseMaterial(slot, terSlotFullBackground, slot.fullHeader, &set.backgroundMaterial);
        patch.heightBias = 0.0f;
        const float offset[3] = {patch.x, patch.y, patch.heightBias};
        batches.AppendGridToBatch(set.index, engine.ring.GridOf(slot, 0), 0, offset);
      }
    }
  }
  batches.FlushAll();
}

// --- Map pass (operation 24) -------------------------------------------------------------------

void terFrameDrawingClass::DrawMap() {
  gfxIGraphicsClass* graphics = terGraphics();
  if (!graphics) return;
  gfxICameraClass* camera = graphics->GetCamera();
  terGraphicsCamera = camera;
  if (!camera) return;
  double* viewer = engine.viewerPosition;
  camera->GetPosition(viewer);
  gfxViewRecord* view = nullptr;
  camera->GetView(&view);
  const terTileFieldClass& tiles = engine.terrain.tileField;
  const double tileSize = tiles.tileSize;

  // The tiles in view: columns i0..i1 and rows j0..j1 (none when the numbers give none).
  int i0 = 0, i1 = -1, j0 = 0, j1 = -1;
  if (view && tiles.records && tileSize > 0.0 && std::isfinite(tileSize)) {
    // Half the opening angle, from degrees to radians, gives half the visible width at the view
    // distance. With 90 degrees, distance 100 and aspect 2, hx is 100 and hy 50; on tiles of 10, a
    // viewer at x = 250 sees columns 15 to 35.
    const float t = static_cast<float>(std::tan(view->fieldOfView * 0.017453292519943295 * 0.5));
    const float hx = t * view->distance;
    const float hy = (t / view->aspect) * view->distance;
    const double inverse = 1.0 / tileSize;
    const double lowX = (viewer[0] - hx) * inverse, highX = (viewer[0] + hx) * inverse;
    const double lowY = (viewer[1] - hy) * inverse, highY = (viewer[1] + hy) * inverse;
    // A bound that is not a number leaves the range empty.
    if (lowX == lowX && highX == highX && lowY == lowY && highY == highY) {
      // Clamping one end of each range is enough: a view wholly beside the field leaves the lower
      // bound above the upper one, and the loop does not run.
      i0 = std::max(0, TruncatedTiles(lowX));
      j0 = std::max(0, TruncatedTiles(lowY));
      i1 = std::min(tiles.width - 1, TruncatedTiles(highX));
      j1 = std::min(tiles.depth - 1, TruncatedTiles(highY));
    }
  }

  // The screen step of one tile.
  float first[3] = {}, second[3] = {};
  camera->Project(first, viewer);
  const double across[3] = {viewer[0] + tileSize, viewer[1] + tileSize, viewer[2]};
  camera->Project(second, across);
  // Measured once, at the viewer, and used for every quad, so all tiles get the same screen size.
  // Only components 0 and 2 of a projected point are used.
  const float dx = second[0] - first[0], dz = second[2] - first[2];

  float quad[4 * mapVertexSize] = {};
  for (int corner = 0; corner < 4; ++corner)
    for (int field : {1, 3, 4, 5, 6}) quad[corner * mapVertexSize + field] = 1.0f;
  // The two tables together go round the tile: (0,0), (1,0), (1,1), (0,1).
  constexpr float cornerA[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  constexpr float cornerB[4] = {0.0f, 0.0f, 1.0f, 1.0f};

  graphics->SetMapState(0);
  graphics->SetMapMode(1);
  terTextureListClass& textures = engine.terrain.textureList;
  // Going by texture set binds each texture once, at the price of scanning the tiles in view again
  // for each set. A tile whose material matches no set index is not drawn.
  for (int m = 0; m < textures.Count(); ++m) {
    terTextureSet& set = *textures.sets.Select(m);
    graphics->BeginMapMaterial(3);
    graphics->SetMapTexture(set.backgroundMaterial.stages[0].textureHandle, 0, 1, 1);
    for (int i = i0; i <= i1; ++i) {
      for (int j = j0; j <= j1; ++j) {
        const terTileRecord& tile = tiles.records[j * tiles.width + i];
        if (tile.material != m) continue;
        const double world[3] = {i * tileSize, j * tileSize, viewer[2]};
        float screen[3] = {};
        camera->Project(screen, world);
        for (int corner = 0; corner < 4; ++corner) {
          float* vertex = quad + corner * mapVertexSize;
          vertex[0] = screen[0] + (cornerA[corner] != 0.0f ? dx : 0.0f);
          vertex[2] = screen[2] + (cornerB[corner] != 0.0f ? dz : 0.0f);
          // The tile's orientation turns the texture coordinates; the quad's corners stay in
          // place.
          terRotateTextureCoordinates(tile.orientation, cornerA[corner], cornerB[corner], &vertex[7], &vertex[8]);
        }
        graphics->DrawMapQuad(1, quad);
      }
    }
    graphics->EndMapMaterial();
  }
  // Ends the mode set before the loop; an early return added between the two calls would leave it
  // on.
  graphics->SetMapMode(0);
}
