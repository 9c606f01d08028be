// The terrain load sequence of terTerrainClass: the full load of a theater's terrain by name and
// the bare load of two field files.

#include "terTerrainClass.h"

#include "cfgConfigFileClass.h"
#include "terHeightFieldFile.h"
#include "terTerrainFields.h"
#include "terTheaterCatalogClass.h"
#include "terTileFieldFile.h"
#include "utlFiles.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"

float terModuleBumpAmount = 0.35f;

namespace {

// The largest object budget a terrain data file can give.
constexpr int maxObjectBudget = 16383;

// An object budget as the data file gives it, held within 0 to maxObjectBudget: a value below 1
// is 0.
int ClampObjectBudget(int value) {
  if (value < 1) return 0;
  return value >= maxObjectBudget ? maxObjectBudget : value;
}

// Makes the terrain's own directory under the theaters directory current, when there is one.
void EnterTerrainDirectory(const char16_t* terrainName) {
  char16_t baseName[terTerrainPathSize];
  utlBaseNameOf(baseName, terrainName, terTerrainPathSize);
  if (utlDirectoryExists(baseName) && utlSetCurrentDirectory(baseName)) return;
  LogWarning(u"terrain path %s not found!", baseName);
}

// "DataFile" of the entry file (the terrain name as an "INI" file).
void ReadDataFilePath(char16_t* dataFilePath, const char16_t* terrainName) {
  char16_t entryName[terTerrainPathSize];
  utlReplaceExtension(entryName, terrainName, u"INI", terTerrainPathSize);
  cfgConfigFileClass entry(entryName);
  entry.GetString(u"Terrain", u"DataFile", u"", dataFilePath, terTerrainPathSize);
}

void ReadMeshSettings(terMeshSettings& mesh, cfgConfigFileClass& data) {
  mesh.lowDetailThreshold = data.GetReal(u"TerrainMesh", u"LowDetailMeshThreshold", 0.5f);
  mesh.tileToHeightRatio = static_cast<int16_t>(data.GetInteger(u"TerrainMesh", u"TileToHeightGridRatio", 0));
  mesh.renderMeshVertexBudget = data.GetInteger(u"TerrainMesh", u"RenderMeshVertexCount", 0);
  mesh.renderMeshIndexBudget = data.GetInteger(u"TerrainMesh", u"RenderMeshIndexCount", 0);
  mesh.solidObjectVertexBudget = ClampObjectBudget(data.GetInteger(u"TerrainMesh", u"SolidObjectVertexCount", 0));
  mesh.solidObjectIndexBudget = ClampObjectBudget(data.GetInteger(u"TerrainMesh", u"SolidObjectIndexCount", 0));
  mesh.alphaObjectVertexBudget = ClampObjectBudget(data.GetInteger(u"TerrainMesh", u"AlphaObjectVertexCount", 0));
  mesh.alphaObjectIndexBudget = ClampObjectBudget(data.GetInteger(u"TerrainMesh", u"AlphaObjectIndexCount", 0));
  mesh.lowDetailHeightOffset = data.GetReal(u"HeightOffset", u"LowDetailMesh", -1.0f);
  terModuleBumpAmount = data.GetReal(u"HeightOffset", u"BumpAmount", 0.35f);
}

// The low-detail mesh lies below the terrain, at least a quarter of the detail scale down.
void AdjustLowDetailOffset(terMeshSettings& mesh) {
  if (mesh.lowDetailHeightOffset > 0.0f) mesh.lowDetailHeightOffset = -mesh.lowDetailHeightOffset;
  const float limit = static_cast<float>(-(terModuleDetailScale * 64.0 * 0.00390625));
  if (limit < mesh.lowDetailHeightOffset) mesh.lowDetailHeightOffset = limit;
}

// The terrain extents from the height field; a tile field that covers other ground is only
// reported.
void SetCheckedExtents(terTerrainClass& terrain) {
  const terFieldExtents extents = terComputeFieldExtents(terrain.heightField, terrain.tileField);
  terrain.terrainWidth = extents.heightWidth;
  terrain.terrainDepth = extents.heightDepth;
  if (extents.heightWidth != extents.tileWidth || extents.heightDepth != extents.tileDepth)
    LogWarning(u"...height map (%f x %f) and tile map (%f x %f) sizes do not match!", extents.heightWidth,
               extents.heightDepth, extents.tileWidth, extents.tileDepth);
}

// Opens the terrain data file into an object the terrain holds. 0 (logged, no object) when it
// did not load.
int OpenDataFile(terTerrainClass& terrain) {
  terrain.CloseDataFile();
  terrain.dataFile = utlNewObject<cfgConfigFileClass>(terrain.dataFilePath);
  if (terrain.dataFile && terrain.dataFile->IsLoaded()) return 1;
  terrain.CloseDataFile();
  LogError(u"Unable to find terrain .ini file %s!", terrain.dataFilePath);
  return 0;
}

int FailFullLoad(terTerrainClass& terrain, const char16_t* message, const char16_t* terrainName) {
  LogError(message, terrainName);
  terrain.CloseDataFile();
  return 0;
}

// Everything of the full load between the unload and the return to the saved directory.
int LoadFullFromTheaters(terTerrainClass& terrain, const terTheaterCatalogClass& catalogue,
                         const char16_t* terrainName) {
  utlSetCurrentDirectory(catalogue.TheatersDirectory());
  EnterTerrainDirectory(terrainName);
  // The catalogue file is where field files missing under the terrain name are looked for.
  const terTheaterInfo* theater = catalogue.Current();
  const char16_t* fallbackBasePath = theater ? theater->catalogueFile : nullptr;

  ReadDataFilePath(terrain.dataFilePath, terrainName);
  if (!OpenDataFile(terrain)) return 0;
  ReadMeshSettings(terrain.mesh, *terrain.dataFile);
  if (!terrain.textureList.BuildSkeleton(*terrain.dataFile))
    return FailFullLoad(terrain, u"...unable to load Terrain Texture List %s!", terrainName);
  if (!terReadHeightField(terrain.heightField, terrainName, fallbackBasePath, terrain.dataFile))
    return FailFullLoad(terrain, u"...unable to load Terrain Height Field %s!", terrainName);
  if (!terReadTileField(terrain.tileField, terrainName, fallbackBasePath))
    return FailFullLoad(terrain, u"...unable to load Terrain Tile Field %s!", terrainName);
  terValidateTileMaterials(terrain.tileField, terrain.textureList);
  SetCheckedExtents(terrain);
  AdjustLowDetailOffset(terrain.mesh);
  terrain.waterPass = 1;
  terrain.loaded = 1;
  return 1;
}

}  // namespace

int terTerrainClass::LoadFull(const terTheaterCatalogClass& catalogue, const char16_t* terrainName) {
  if (!terrainName) terrainName = u"";
  utlSaveCurrentDirectory();
  Unload();
  LoadFullFromTheaters(*this, catalogue, terrainName);
  utlRestoreCurrentDirectory();
  return loaded;
}

// The height field and, only when that was read, the tile field of the base path.
int terTerrainClass::LoadFields(const char16_t* basePath) {
  if (!basePath) basePath = u"";
  utlSaveCurrentDirectory();
  Unload();
  if (terReadHeightField(heightField, basePath, nullptr, nullptr) && terReadTileField(tileField, basePath, nullptr)) {
    loaded = 1;
    UpdateExtents();
  }
  utlRestoreCurrentDirectory();
  return loaded;
}
