#include "terTerrainLoad.h"

#include "cfgConfigFileClass.h"
#include "terHeightFieldFile.h"
#include "terTerrainEngineClass.h"
#include "terTerrainFields.h"
#include "terTheaterCatalogClass.h"
#include "terTileFieldFile.h"
#include "utlFiles.h"
#include "utlLog.h"
#include "utlPath.h"

float terModuleBumpAmount = 0.35f;

namespace {

constexpr int pathSize = 260;

// Makes the terrain's own directory under the theaters directory current, when there is one.
void EnterTerrainDirectory(const char16_t* terrainName) {
  char16_t baseName[pathSize];
  utlBaseNameOf(baseName, terrainName, pathSize);
  if (utlDirectoryExists(baseName) && utlSetCurrentDirectory(baseName)) return;
  LogWarning(u"terrain path %s not found!", baseName);
}

// "DataFile" of the entry file (the terrain name as an "INI" file), read into the engine.
void ReadDataFilePath(terTerrainEngineClass& engine, const char16_t* terrainName) {
  char16_t entryName[pathSize];
  utlReplaceExtension(entryName, terrainName, u"INI", pathSize);
  cfgConfigFileClass entry(entryName);
  entry.GetString(u"Terrain", u"DataFile", u"", engine.dataFilePath, pathSize);
}

// Opens the terrain data file into an object the engine holds. 0 (logged, no object) when it
// did not load.
int OpenDataFile(terTerrainEngineClass& engine) {
  utlDeleteObject(engine.dataFile);
  engine.dataFile = utlNewObject<cfgConfigFileClass>(engine.dataFilePath);
  if (engine.dataFile && engine.dataFile->IsLoaded()) return 1;
  utlDeleteObject(engine.dataFile);
  LogError(u"Unable to find terrain .ini file %s!", engine.dataFilePath);
  return 0;
}

void ReadMeshSettings(terTerrainEngineClass& engine, cfgConfigFileClass& data) {
  engine.lowDetailThreshold = data.GetReal(u"TerrainMesh", u"LowDetailMeshThreshold", 0.5f);
  engine.tileToHeightRatio = static_cast<int16_t>(data.GetInteger(u"TerrainMesh", u"TileToHeightGridRatio", 0));
  engine.renderMeshVertexBudget = data.GetInteger(u"TerrainMesh", u"RenderMeshVertexCount", 0);
  engine.renderMeshIndexBudget = data.GetInteger(u"TerrainMesh", u"RenderMeshIndexCount", 0);
  engine.solidObjectVertexBudget = terClampObjectBudget(data.GetInteger(u"TerrainMesh", u"SolidObjectVertexCount", 0));
  engine.solidObjectIndexBudget = terClampObjectBudget(data.GetInteger(u"TerrainMesh", u"SolidObjectIndexCount", 0));
  engine.alphaObjectVertexBudget = terClampObjectBudget(data.GetInteger(u"TerrainMesh", u"AlphaObjectVertexCount", 0));
  engine.alphaObjectIndexBudget = terClampObjectBudget(data.GetInteger(u"TerrainMesh", u"AlphaObjectIndexCount", 0));
  engine.lowDetailHeightOffset = data.GetReal(u"HeightOffset", u"LowDetailMesh", -1.0f);
  terModuleBumpAmount = data.GetReal(u"HeightOffset", u"BumpAmount", 0.35f);
}

// The terrain extents from the height field; a tile field that covers other ground is only
// reported.
void SetExtents(terTerrainEngineClass& engine) {
  const terFieldExtents extents = terComputeFieldExtents(engine.heightField, engine.tileField);
  engine.terrainWidth = extents.heightWidth;
  engine.terrainDepth = extents.heightDepth;
  if (extents.heightWidth != extents.tileWidth || extents.heightDepth != extents.tileDepth)
    LogWarning(u"...height map (%f x %f) and tile map (%f x %f) sizes do not match!", extents.heightWidth,
               extents.heightDepth, extents.tileWidth, extents.tileDepth);
}

// The low-detail mesh lies below the terrain, at least a quarter of the detail scale down.
void AdjustLowDetailOffset(terTerrainEngineClass& engine) {
  if (engine.lowDetailHeightOffset > 0.0f) engine.lowDetailHeightOffset = -engine.lowDetailHeightOffset;
  const float limit = static_cast<float>(-(terModuleDetailScale * 64.0 * 0.00390625));
  if (limit < engine.lowDetailHeightOffset) engine.lowDetailHeightOffset = limit;
}

int FailFullLoad(terTerrainEngineClass& engine, const char16_t* message, const char16_t* terrainName) {
  LogError(message, terrainName);
  utlDeleteObject(engine.dataFile);
  return 0;
}

// Everything of the full load between the unload and the return to the saved directory.
int LoadFull(terTerrainEngineClass& engine, const char16_t* terrainName) {
  utlSetCurrentDirectory(engine.catalogue->TheatersDirectory());
  EnterTerrainDirectory(terrainName);
  // The catalogue file is where field files missing under the terrain name are looked for.
  const terTheaterInfo* theater = engine.catalogue->Current();
  const char16_t* fallbackBasePath = theater ? theater->catalogueFile : nullptr;

  ReadDataFilePath(engine, terrainName);
  if (!OpenDataFile(engine)) return 0;
  ReadMeshSettings(engine, *engine.dataFile);
  if (!engine.textureList.BuildSkeleton(*engine.dataFile))
    return FailFullLoad(engine, u"...unable to load Terrain Texture List %s!", terrainName);
  if (!terReadHeightField(engine.heightField, terrainName, fallbackBasePath, engine.dataFile))
    return FailFullLoad(engine, u"...unable to load Terrain Height Field %s!", terrainName);
  if (!terReadTileField(engine.tileField, terrainName, fallbackBasePath))
    return FailFullLoad(engine, u"...unable to load Terrain Tile Field %s!", terrainName);
  terValidateTileMaterials(engine.tileField, engine.textureList);
  SetExtents(engine);
  AdjustLowDetailOffset(engine);
  engine.waterPass = 1;
  engine.loaded = 1;
  return 1;
}

// The height field and, only when that was read, the tile field of the base path.
int LoadBare(terTerrainEngineClass& engine, const char16_t* basePath) {
  if (terReadHeightField(engine.heightField, basePath, nullptr, nullptr) &&
      terReadTileField(engine.tileField, basePath, nullptr)) {
    engine.loaded = 1;
    terSetTerrainExtents(engine);
  }
  return engine.loaded;
}

}  // namespace

int terClampObjectBudget(int value) {
  if (value < 1) return 0;
  return value >= terMaxObjectBudget ? terMaxObjectBudget : value;
}

int terLoadTerrain(terTerrainEngineClass& engine, const char16_t* terrainName, int fullLoad) {
  if (!terrainName) terrainName = u"";
  const bool full = fullLoad && engine.catalogue;
  utlSaveCurrentDirectory();
  engine.UnloadTerrain();
  if (full) LoadFull(engine, terrainName);
  else LoadBare(engine, terrainName);
  utlRestoreCurrentDirectory();
  return engine.loaded;
}
