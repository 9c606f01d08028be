#pragma once
// The one engine object through which a host uses the module: a switchboard whose operations
// check the state and hand the work to the part that owns it.
//
// The engine owns the theater catalogue, the noise table, the caller's load settings, the patch
// ring around the viewer, the render meshes and the frame state. Everything loaded from a
// theater's terrain files (both fields, the texture list, the data file, the mesh settings and
// the extents) is the terrain's, one member of its own type (terTerrainClass.h).

#include "gfxGraphics.h"
#include "terNoiseClass.h"
#include "terPatchRingClass.h"
#include "terRenderMeshSetClass.h"
#include "terTerrainClass.h"
#include "terTerrainEngine.h"
#include "utlGraphicsService.h"

class terTheaterCatalogClass;

class terTerrainEngineClass : public terITerrainEngineClass {
 public:
  terTerrainEngineClass() = default;
  terTerrainEngineClass(const terTerrainEngineClass&) = delete;
  terTerrainEngineClass& operator=(const terTerrainEngineClass&) = delete;
  ~terTerrainEngineClass();

  // Called by InitDLL once the services are held, and by ExitDLL before they are released.
  void Initialise();
  void Shutdown();
  // The catalogue, made now when it is missing (its allocation failed before); null, reported,
  // when it still cannot be had.
  terTheaterCatalogClass* EnsureCatalogue();
  // L, the detail cells along a tile side for a mesh level q: 2^(q + 2), or 1 when q + 2 <= 0
  // (at most 2^30, the largest power of two a signed 32-bit count holds).
  static int DetailLevels(int meshLevel);
  // The mesh level a load works with: held to -2..4 (L from 1 to 64).
  static int HeldMeshLevel(int meshLevel);
  // Builds the patch ring for the loaded terrain and the load settings; 0 when its blocks could
  // not be had (logged; the ring is released).
  int BuildRing();
  // Releases the patch ring, its buffers and the render mesh batches.
  void ReleaseRing();
  // A field was replaced (GroundChanged) under the ring: the next view update rebuilds every slot.
  void FieldsReplaced();
  // The ground changed outside a full load (a bare load, a field replaced or refined): the sampling
  // step follows the height field at the settings of the last load, and a ground without detail
  // gets its tile ranges again (with detail they stay undecided).
  void GroundChanged();

  void LoadCatalogue() override;
  void ClearCatalogue() override;
  void SetCatalogueDirectories(const char16_t* catalogueDirectory, const char16_t* theatersDirectory) override;
  int GetTheaterCount() override;
  const char16_t* GetTheaterFullName(int index) override;
  const char16_t* GetTheaterName(int index) override;
  int FindTheater(const char16_t* name) override;
  int IsDogfightOnly(int index) override;
  int SelectTheater(int index) override;
  int SelectTheaterByName(const char16_t* name) override;
  int GetTheaterDirectory(char16_t* buffer, int capacity) override;
  int GetCurrentTheater(terTheaterInfo** theater) override;
  int LoadTerrain(const terLoadSettings* settings, const terDate* date) override;
  void CloseTerrain() override;
  void GetViewRanges(float* ranges) override;
  float GetBaseHeight(double x, double y) override;
  float GetSampleHeight(double x, double y) override;
  float GetDetailedHeight(double x, double y) override;
  float GetTileTop(double x, double y) override;
  void GetNormal(double x, double y, float* normal) override;
  void GetFrame(double x, double y, float* frame) override;
  void UpdateView(float visibilityDistance) override;
  void DrawTerrain() override;
  void NoOperation() override;
  void DrawMap() override;
  float GetTerrainWidth() override;
  float GetTerrainDepth() override;
  int GetHeightFieldWidth() override;
  int GetHeightFieldDepth() override;
  double GetHeightFieldCellSize() override;
  int GetTileFieldWidth() override;
  int GetTileFieldDepth() override;
  double GetTileSize() override;
  int IntersectSegment(const double* a, const double* b, terHitRecord* hit) override;
  int IsLineOfSightClear(const double* a, const double* b) override;
  int IsWater(double x, double y) override;
  float GetGroundHeight(double x, double y) override;
  void TerrainToReference(double x, double y, double* reference) override;
  void ReferenceToTerrain(double u, double v, double* x, double* y) override;
  const terSeasonInfo* FindSeason(const terDate* date) override;
  int LoadTerrainFields(const char16_t* path) override;
  void UnloadTerrain() override;
  void SaveTerrainFields(const char16_t* basePath) override;
  int GenerateTerrain(float width, float depth, float cellSize, float heightScale, float frequency) override;
  void RefineHeightField() override;
  int SetHeightField(int width, int depth, float cellSize, float detailScale, const uint16_t* samples) override;
  uint16_t* GetHeightSamples() override;
  int SetTileField(int width, int depth, float tileSize, const terTileRecord* records) override;
  terTileRecord* GetTileRecords() override;
  int GetTextureCount() override;

  // ---- Members ---------------------------------------------------------------------------------
  // (Only the 50 operations are seen by hosts; the members are grouped by owner.)

  terTheaterCatalogClass* catalogue = nullptr;  // owned; null while its allocation fails (EnsureCatalogue)
  terNoiseClass noise;                          // filled once at initialisation
  terLoadSettings loadSettings = {};            // the caller's settings of the last load operation
  terTerrainClass terrain;                      // the loaded terrain
  terRenderMeshSetClass renderMeshes;
  double referenceOrigin[2] = {};
  double referenceScale[2] = {};

  // The viewer. The tile under it is the ring's centre (ring.centreColumn, ring.centreRow);
  // currentTile is that tile's index, -1 until the first view update after a load.
  int currentTile = -1;
  float viewRanges[3] = {};
  double viewerPosition[3] = {};
  double ringOrigin[3] = {};
  float ringOffset[3] = {};
  const int* sectorVisibility = nullptr;  // the camera's; not owned

  // The ring of patches around the viewer.
  terPatchRingClass ring;

  // The frame state of the last view update.
  float patchPosition[3] = {};
  float visibilityDistance = 0.0f;
  float nearRange = 0.0f;
  int viewerAboveNearRange = 0;
  int viewerBelowVisibility = 0;
  int drawAllSectors = 0;
  // 1 once a view update placed the ring around a finite viewer; 0 after a ring release and while
  // the camera's viewer is not finite (the terrain pass then draws nothing).
  int viewPlaced = 0;

 private:
  // 1 when the tile under an inside point carries detail (it becomes the current tile).
  int TileHasDetail(double x, double y) const;
};

// The engine between its initialisation and its shutdown; null otherwise.
extern terTerrainEngineClass* terCurrentEngine;

// The graphics service's camera, fetched at every terrain load; not owned.
extern gfxICameraClass* terGraphicsCamera;
