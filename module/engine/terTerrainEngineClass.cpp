#include "terTerrainEngineClass.h"

#include "terFrameDrawingClass.h"
#include "terTheaterCatalogClass.h"
#include "terTheaterSettings.h"
#include "utlLog.h"
#include "utlModule.h"

terTerrainEngineClass* terCurrentEngine = nullptr;
gfxICameraClass* terGraphicsCamera = nullptr;

namespace {

constexpr float upNormal[3] = {0.0f, 0.0f, 1.0f};
constexpr float identityFrame[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

void CopyFloats(float* to, const float* from, int count) {
  if (!to) return;
  for (int i = 0; i < count; ++i) to[i] = from[i];
}

// A scale of 0 stands for 1, so that the two reference conversions stay each other's inverse.
double ReferenceScale(double scale) { return scale == 0.0 ? 1.0 : scale; }

}  // namespace

terTerrainEngineClass::~terTerrainEngineClass() = default;

// --- Life cycle --------------------------------------------------------------------------------

void terTerrainEngineClass::Initialise() {
  EnsureCatalogue();
  noise.Seed(0);
  currentTile = -1;
  terrain.loaded = 0;
  terCurrentEngine = this;
}

void terTerrainEngineClass::Shutdown() {
  // A terrain the host did not close gives its buffers and textures back to the graphics service
  // while that is still held, and then the service itself.
  if (terGraphics()) CloseTerrain();
  if (catalogue) {
    catalogue->Clear();
    utlDeleteObject(catalogue);
  }
  // The host takes back every block of the module after this; a later InitDLL in the same
  // loaded library must find none of them held.
  ring.FreeBlocks();
  renderMeshes.FreeBlocks();
  terrain.FreeBlocks();
  currentTile = -1;
  sectorVisibility = nullptr;
  drawAllSectors = 0;
  viewPlaced = 0;
  terCurrentEngine = nullptr;
}

// --- Theater catalogue (0 to 11) ---------------------------------------------------------------

// A catalogue whose allocation failed at initialisation is made when the host starts to use it,
// so that the module works again once memory is back.
terTheaterCatalogClass* terTerrainEngineClass::EnsureCatalogue() {
  if (catalogue) return catalogue;
  catalogue = utlNewObject<terTheaterCatalogClass>();
  if (!catalogue) LogError(u"Unable to allocate memory for the theater catalogue!");
  return catalogue;
}

void terTerrainEngineClass::LoadCatalogue() {
  if (EnsureCatalogue()) catalogue->Scan();
}

void terTerrainEngineClass::ClearCatalogue() {
  if (catalogue) catalogue->Clear();
}

void terTerrainEngineClass::SetCatalogueDirectories(const char16_t* catalogueDirectory,
                                                    const char16_t* theatersDirectory) {
  if (EnsureCatalogue()) catalogue->SetDirectories(catalogueDirectory, theatersDirectory);
}

int terTerrainEngineClass::GetTheaterCount() { return catalogue ? catalogue->Count() : 0; }

const char16_t* terTerrainEngineClass::GetTheaterFullName(int index) {
  return catalogue ? catalogue->FullName(index) : nullptr;
}

const char16_t* terTerrainEngineClass::GetTheaterName(int index) {
  return catalogue ? catalogue->ShortName(index) : nullptr;
}

int terTerrainEngineClass::FindTheater(const char16_t* name) { return catalogue ? catalogue->IndexOf(name) : -1; }

int terTerrainEngineClass::IsDogfightOnly(int index) { return catalogue ? catalogue->IsDogfightOnly(index) : 0; }

int terTerrainEngineClass::SelectTheater(int index) { return catalogue ? catalogue->Select(index) : 0; }

int terTerrainEngineClass::SelectTheaterByName(const char16_t* name) {
  return catalogue ? catalogue->SelectByName(name) : 0;
}

int terTerrainEngineClass::GetTheaterDirectory(char16_t* buffer, int capacity) {
  return catalogue ? catalogue->SelectedDirectory(buffer, capacity) : 0;
}

int terTerrainEngineClass::GetCurrentTheater(terTheaterInfo** theater) {
  return catalogue ? catalogue->SelectedRecord(theater) : 0;
}

// --- Terrain load and close (12, 13) -----------------------------------------------------------

// Without a graphics service the fields and the texture list's skeleton are still loaded;
// nothing is set up for drawing (no ring, no textures, no batches). A failure after the fields
// loaded unloads them again.
int terTerrainEngineClass::LoadTerrain(const terLoadSettings* settings, const terDate* date) {
  // 1. The graphics service, held once however often the host loads (one close gives it back).
  if (utlModule.shell && !terGraphicsService) utlModule.shell->AcquireService(u"GFX", &terGraphicsService);
  // 2. The previous patch ring and its buffers.
  ReleaseRing();
  // 3. The caller's settings, the mesh level held to -2..4: at most 64 detail cells a tile side,
  // so that a patch of 65 x 65 vertices and its 6 x 64 x 64 indices fit the mesh header's counts.
  if (settings) loadSettings = *settings;
  loadSettings.meshLevel = HeldMeshLevel(loadSettings.meshLevel);
  // 4. The full load of the selected theater's terrain.
  if (!catalogue) {
    LogError(u"Unable to load terrain: there is no theater catalogue!");
    return 0;
  }
  if (!catalogue->Current()) {
    LogError(u"Unable to load terrain: no theater is selected!");
    return 0;
  }
  UnloadTerrain();
  if (!terrain.LoadFull(*catalogue, catalogue->SelectedShortName())) return 0;
  // 5. to 7. The camera and the patch ring (with the object radius of the settings).
  gfxIGraphicsClass* graphics = terGraphics();
  terGraphicsCamera = graphics ? graphics->GetCamera() : nullptr;
  if (graphics && !BuildRing()) {
    terrain.CloseDataFile();
    UnloadTerrain();
    return 0;
  }

  // 8. The textures and materials, with the season the date falls in (operation 39).
  terrain.SetUpTextures(graphics, catalogue->Current(), FindSeason(date), loadSettings);
  // 9. A terrain without objects draws none at any detail level.
  if (!terrain.textureList.hasObjects) {
    terrain.mesh.ClearObjectBudgets();
    loadSettings.detailLevel = 0;
  }
  // 10. The ring recentres in full at the first view update.
  currentTile = -1;
  ring.ForceFullRecentre();
  // 11. The height field's detail grids, then the tile field's modes, flags and ranges.
  if (!terrain.BuildDetail(DetailLevels(loadSettings.meshLevel), noise)) {
    // BuildDetail has logged why.
    UnloadTerrain();
    return 0;
  }
  // 12. The object budgets by the detail level.
  terrain.mesh.ScaleObjectBudgets(loadSettings.detailLevel);
  // 13. The render mesh batches: one pair per texture set, with the render mesh budgets (never
  // scaled).
  if (graphics)
    renderMeshes.Build(terrain.textureList.Count(), terrain.mesh.renderMeshVertexBudget,
                       terrain.mesh.renderMeshIndexBudget);
  return 1;
}

int terTerrainEngineClass::BuildRing() {
  const terMeshSettings& mesh = terrain.mesh;
  const terRingLayout layout = {loadSettings.viewDistance,
                                loadSettings.objectRadius,
                                DetailLevels(loadSettings.meshLevel),
                                mesh.lowDetailThreshold,
                                terrain.tileField.tileSize,
                                terrain.heightField.cellSize,
                                {mesh.solidObjectVertexBudget, mesh.solidObjectIndexBudget,
                                 mesh.alphaObjectVertexBudget, mesh.alphaObjectIndexBudget},
                                loadSettings.objectLimit};
  return ring.Build(layout, terGraphicsCamera, viewRanges);
}

void terTerrainEngineClass::ReleaseRing() {
  ring.Release();
  renderMeshes.Clear();
  // The camera's sector flags last only until the next view update; a pass before the first one
  // of a new ring sees no sector.
  sectorVisibility = nullptr;
  drawAllSectors = 0;
  viewPlaced = 0;
}

void terTerrainEngineClass::GroundChanged() {
  terrain.tileField.SetSamplingStep(terrain.heightField.cellSize, DetailLevels(loadSettings.meshLevel));
  if (!terrain.tileField.ranges) terrain.tileField.BuildBaseRanges(terrain.heightField);
}

void terTerrainEngineClass::FieldsReplaced() {
  GroundChanged();
  if (ring.IsEmpty()) return;
  ring.ForceFullRecentre();
  ring.ComputeSampleOffsets(terrain.heightField.cellSize);
}

int terTerrainEngineClass::HeldMeshLevel(int meshLevel) {
  return meshLevel < -2 ? -2 : meshLevel > 4 ? 4 : meshLevel;
}

int terTerrainEngineClass::DetailLevels(int meshLevel) {
  if (meshLevel <= -2) return 1;
  const int exponent = meshLevel > 28 ? 30 : meshLevel + 2;
  // By repeated squaring, in single precision.
  float levels = 1.0f;
  float power = 2.0f;
  for (int e = exponent; e > 0; e >>= 1) {
    if (e & 1) levels *= power;
    power *= power;
  }
  return static_cast<int>(levels);
}

void terTerrainEngineClass::CloseTerrain() {
  UnloadTerrain();
  if (utlModule.shell && terGraphicsService) utlModule.shell->ReleaseService(u"GFX", &terGraphicsService);
  terGraphicsService = nullptr;
}

// --- Point queries (14 to 20, 35, 36) ----------------------------------------------------------

void terTerrainEngineClass::GetViewRanges(float* ranges) { CopyFloats(ranges, viewRanges, 3); }

float terTerrainEngineClass::GetBaseHeight(double x, double y) {
  return terrain.Inside(x, y) ? terrain.heightField.HeightAt(x, y) : 0.0f;
}

float terTerrainEngineClass::GetSampleHeight(double x, double y) {
  return terrain.Inside(x, y) ? static_cast<float>(terrain.heightField.SampleNearest(x, y)) : 0.0f;
}

float terTerrainEngineClass::GetDetailedHeight(double x, double y) { return terrain.Surface().DetailedHeightAt(x, y); }

float terTerrainEngineClass::GetTileTop(double x, double y) {
  return terrain.Inside(x, y) ? terrain.tileField.TileTopAt(x, y) : 0.0f;
}

// Normal and frame look up the tile under the point first: tiles with detail take the detailed
// forms, the others the base forms.
int terTerrainEngineClass::TileHasDetail(double x, double y) const {
  const terTileRecord* tile = terrain.tileField.RecordAt(terrain.tileField.SpotAt(x, y).index);
  return tile && tile->detailMode != 0;
}

void terTerrainEngineClass::GetNormal(double x, double y, float* normal) {
  if (!normal) return;
  if (!terrain.Inside(x, y)) {
    CopyFloats(normal, upNormal, 3);
    return;
  }
  if (TileHasDetail(x, y)) terrain.Surface().DetailedNormalAt(x, y, normal);
  else terrain.heightField.NormalAt(x, y, normal);
}

void terTerrainEngineClass::GetFrame(double x, double y, float* frame) {
  if (!frame) return;
  if (!terrain.Inside(x, y)) {
    CopyFloats(frame, identityFrame, 9);
    return;
  }
  if (TileHasDetail(x, y)) terrain.Surface().DetailedFrameAt(x, y, frame);
  else terrain.heightField.FrameAt(x, y, frame);
}

int terTerrainEngineClass::IsWater(double x, double y) { return terrain.WaterAt(x, y); }

float terTerrainEngineClass::GetGroundHeight(double x, double y) { return GetBaseHeight(x, y); }

// --- Drawing (21 to 24) ------------------------------------------------------------------------

void terTerrainEngineClass::UpdateView(float visibilityDistance) { terFrameDrawingClass(*this).UpdateView(visibilityDistance); }

void terTerrainEngineClass::DrawTerrain() { terFrameDrawingClass(*this).DrawTerrain(); }

void terTerrainEngineClass::NoOperation() {}

void terTerrainEngineClass::DrawMap() { terFrameDrawingClass(*this).DrawMap(); }

// --- Sizes and member blocks (25 to 32, 46, 48, 49) --------------------------------------------

float terTerrainEngineClass::GetTerrainWidth() { return terrain.terrainWidth; }

float terTerrainEngineClass::GetTerrainDepth() { return terrain.terrainDepth; }

int terTerrainEngineClass::GetHeightFieldWidth() { return terrain.heightField.width; }

int terTerrainEngineClass::GetHeightFieldDepth() { return terrain.heightField.depth; }

double terTerrainEngineClass::GetHeightFieldCellSize() { return terrain.heightField.cellSize; }

int terTerrainEngineClass::GetTileFieldWidth() { return terrain.tileField.width; }

int terTerrainEngineClass::GetTileFieldDepth() { return terrain.tileField.depth; }

double terTerrainEngineClass::GetTileSize() { return terrain.tileField.tileSize; }

uint16_t* terTerrainEngineClass::GetHeightSamples() { return terrain.heightField.samples; }

terTileRecord* terTerrainEngineClass::GetTileRecords() { return terrain.tileField.records; }

int terTerrainEngineClass::GetTextureCount() { return terrain.textureList.Count(); }

// --- Segment queries (33, 34) ------------------------------------------------------------------

int terTerrainEngineClass::IntersectSegment(const double* a, const double* b, terHitRecord* hit) {
  return terrain.Surface().IntersectSegment(a, b, hit);
}

int terTerrainEngineClass::IsLineOfSightClear(const double* a, const double* b) {
  return terrain.Surface().IsLineOfSightClear(a, b);
}

// --- Reference frame (37, 38) ------------------------------------------------------------------

void terTerrainEngineClass::TerrainToReference(double x, double y, double* reference) {
  if (!reference) return;
  reference[0] = (x - terrain.terrainWidth * 0.5) / ReferenceScale(referenceScale[0]) + referenceOrigin[0];
  reference[1] = (y - terrain.terrainDepth * 0.5) / ReferenceScale(referenceScale[1]) + referenceOrigin[1];
}

void terTerrainEngineClass::ReferenceToTerrain(double u, double v, double* x, double* y) {
  if (x) *x = (u - referenceOrigin[0]) * ReferenceScale(referenceScale[0]) + terrain.terrainWidth * 0.5;
  if (y) *y = (v - referenceOrigin[1]) * ReferenceScale(referenceScale[1]) + terrain.terrainDepth * 0.5;
}

// --- Seasons (39) ------------------------------------------------------------------------------

// The first season of the selected theater that holds the date's month and day. A month that
// names none (outside 1 to 12) is in no season, also not in one that runs over the new year.
const terSeasonInfo* terTerrainEngineClass::FindSeason(const terDate* date) {
  const terTheaterInfo* theater = catalogue ? catalogue->Current() : nullptr;
  if (!date || !theater || date->month < 1 || date->month > 12) return nullptr;
  const int seasons = theater->seasonCount < terMaxSeasons ? theater->seasonCount : terMaxSeasons;
  for (int i = 0; i < seasons; ++i)
    if (terSeasonContains(theater->seasons[i], date->month, date->day)) return &theater->seasons[i];
  return nullptr;
}

// --- Fields (40 to 45, 47) ---------------------------------------------------------------------

int terTerrainEngineClass::LoadTerrainFields(const char16_t* path) {
  UnloadTerrain();
  if (!terrain.LoadFields(path)) return 0;
  GroundChanged();
  // As for the full load, tiles whose ranges cannot be had fail the load (logged).
  if (terrain.tileField.records && !terrain.tileField.ranges) {
    UnloadTerrain();
    return 0;
  }
  return 1;
}

// The fields and the texture list first, then the ring with its buffers and the batches.
void terTerrainEngineClass::UnloadTerrain() {
  terrain.Unload();
  ReleaseRing();
}

void terTerrainEngineClass::SaveTerrainFields(const char16_t* basePath) { terrain.SaveFields(basePath); }

int terTerrainEngineClass::GenerateTerrain(float width, float depth, float cellSize, float heightScale,
                                           float frequency) {
  currentTile = -1;
  const int generated = terrain.Generate(noise, width, depth, cellSize, heightScale, frequency);
  FieldsReplaced();
  return generated;
}

void terTerrainEngineClass::RefineHeightField() {
  terrain.RefineHeightField();
  GroundChanged();
}

int terTerrainEngineClass::SetHeightField(int width, int depth, float cellSize, float detailScale,
                                          const uint16_t* samples) {
  currentTile = -1;
  const int replaced = terrain.ReplaceHeightField(width, depth, cellSize, detailScale, samples);
  FieldsReplaced();
  return replaced;
}

int terTerrainEngineClass::SetTileField(int width, int depth, float tileSize, const terTileRecord* records) {
  currentTile = -1;
  const int replaced = terrain.ReplaceTileField(width, depth, tileSize, records);
  FieldsReplaced();
  return replaced;
}
