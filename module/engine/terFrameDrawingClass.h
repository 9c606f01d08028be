#pragma once
// Frame drawing: the engine's view update with its near pass (operation 21), the terrain pass
// (operation 22) and the map pass (operation 24). The host calls them while it renders a frame;
// every call goes to the graphics service, its camera and its mesh buffers.
//
// Positions sent to the renderer are relative to the viewer: the ring origin (the corner of the
// tile under the viewer) minus the viewer's position, plus each patch's offset. A patch's
// vertices (of the one grid its slot holds: full detail, or low detail for a far patch) are built
// the first time the camera sees it after it received its slot, and kept until the ring frees the
// slot. First sights beyond the object radius share a budget of vertices a frame: a patch seen
// once the budget is spent is left undrawn until a later frame builds it, so that a first frame
// or a sudden turn costs a few frames of building instead of one long one. Near patches are
// always built.
//
// Only patches over tiles of the tile field are located, built or drawn: the ring reaches past
// the terrain's edges, and a viewer outside the terrain sees the patches that lie inside it.
// Nothing is drawn while no graphics service is held.

class terTerrainEngineClass;
struct terPatch;
struct terPatchSlot;
struct terTileRecord;

class terFrameDrawingClass {
 public:
  explicit terFrameDrawingClass(terTerrainEngineClass& engine) : engine(engine) {}

  // Operation 21: reads the viewer from the camera, recentres the ring when the viewer entered
  // another tile, then draws the near patches and their objects.
  void UpdateView(float visibilityDistance);
  // Operation 22: every visible patch of the ring through the render mesh batches.
  void DrawTerrain();
  // Operation 24: the tile field seen from above, one textured quad per tile in view.
  void DrawMap();

 private:
  terTerrainEngineClass& engine;

  // The sector filter: list k is skipped when the camera does not see its sector (list 8, and
  // every list while the ground below the viewer is in view, are always walked).
  bool ListPassesFilter(int list) const;
  void DrawNearPass();
  // Locates, tests and (on first sight, within the budget) builds the patch's slot; true when the
  // camera sees it and its vertices are built.
  bool IsVisible(const terPatch& patch);
  // Builds the grid the slot holds for the patch, when the budget allows; false when it does not.
  bool BuildOnFirstSight(const terPatch& patch, terPatchSlot& slot, const terTileRecord& tile);
  // The record of the tile a slot shows, when that tile lies in the tile field; null otherwise.
  const terTileRecord* TileOf(const terPatchSlot& slot) const;
  void BuildFullDetail(const terPatch& patch, terPatchSlot& slot, const terTileRecord& tile);
  void BuildLowDetail(terPatchSlot& slot, const terPatch& patch, const terTileRecord& tile);
  void SetPatchPosition(const terPatch& patch);
};
