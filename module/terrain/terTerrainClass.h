#pragma once
// The loaded terrain: everything a terrain load reads from a theater's terrain files, and what
// the engine's drivers and queries read of it. The engine holds one as a member and hands it to
// the load, the unload, the save and the queries; the terrain knows nothing of the engine, its
// patch ring or its frame state.
//
// A full load, with the catalogue's theaters directory as the starting point:
//
//   <theaters>\<NAME>\              the terrain directory (else the theaters directory itself)
//     NAME.INI                      the entry file: [Terrain] DataFile names the data file
//     <DataFile>                    [TerrainMesh] budgets, [HeightOffset], [HeightField] detail,
//                                   the texture sections Texture001, Texture002, ...
//     NAME.HFD, NAME.TFD            the height field and the tile field; when one is missing, the
//                                   same name beside the selected theater's catalogue file, which
//                                   also reaches the files inside that (registered) archive
//
// On success the terrain holds the data file open (dataFile) for the texture set-up that
// follows, which closes it; on failure nothing of the data file is left.

#include <cstdint>

#include "terHeightFieldClass.h"
#include "terRecords.h"
#include "terTerrainSurfaceClass.h"
#include "terTheaterRecords.h"
#include "terTextureListClass.h"
#include "terTileFieldClass.h"

class cfgConfigFileClass;
class gfxIGraphicsClass;
class terNoiseClass;
class terTheaterCatalogClass;

constexpr int terTerrainPathSize = 260;

// The bump amount of the terrain materials ("HeightOffset" / "BumpAmount"), one value for the
// whole module: written by the full load, read by the material set-up.
extern float terModuleBumpAmount;

// What the terrain data file gives the drawing code ("TerrainMesh", and "HeightOffset" /
// "LowDetailMesh").
struct terMeshSettings {
  int renderMeshVertexBudget = 0;   // "RenderMeshVertexCount": not clamped, never scaled
  int renderMeshIndexBudget = 0;    // "RenderMeshIndexCount": likewise
  int solidObjectVertexBudget = 0;  // the four object budgets: 0 to 16383, scaled at load
  int solidObjectIndexBudget = 0;
  int alphaObjectVertexBudget = 0;
  int alphaObjectIndexBudget = 0;
  int tileToHeightRatio = 0;           // "TileToHeightGridRatio", cut to 16 bits
  float lowDetailThreshold = 0.0f;     // "LowDetailMeshThreshold"
  float lowDetailHeightOffset = 0.0f;  // never above 0, nor above minus a quarter of the detail scale

  // Scales the four object budgets by a detail level: 3 keeps them, 2 takes three quarters, any
  // other level half (each rounded toward zero).
  void ScaleObjectBudgets(int detailLevel);
  // Sets the four object budgets to 0: a terrain whose texture sets carry no objects.
  void ClearObjectBudgets();
};

class terTerrainClass {
 public:
  terTerrainClass() = default;
  terTerrainClass(const terTerrainClass&) = delete;
  terTerrainClass& operator=(const terTerrainClass&) = delete;
  // The members free only their own blocks: the engine's terrain is destroyed at module unload.
  ~terTerrainClass() = default;

  // 1 when 0 <= x < terrainWidth and 0 <= y < terrainDepth (a NaN coordinate is outside).
  int Inside(double x, double y) const { return x >= 0.0 && x < terrainWidth && y >= 0.0 && y < terrainDepth; }

  // ---- Load (terTerrainLoad.cpp), unload and save ----------------------------------------------
  // Both loads unload first and leave the current directory as they found it; they return the
  // loaded flag. A failed load leaves what it read before the failing step (the texture list's
  // skeleton, a height field read before a failing tile field) until the next load replaces it.

  // The full load of a theater's terrain by name, from the catalogue's theaters directory (see
  // above): the mesh settings, the texture list's skeleton, both fields, the check of the tiles
  // against the texture list, the extents.
  int LoadFull(const terTheaterCatalogClass& catalogue, const char16_t* terrainName);
  // The bare load of the height field and the tile field files of the base path, with no
  // fallback and no data file: no mesh settings, no texture list.
  int LoadFields(const char16_t* basePath);
  // Frees the fields and the texture list and clears the extents and the loaded flag, also what
  // a failed load left.
  void Unload();
  // Writes the height field file and the tile field file of the base path, both or neither (a
  // field without data is left out). 1 when the files hold the fields; 0 (logged) with the
  // previous files as they were.
  int SaveFields(const char16_t* basePath) const;

  // ---- The steps of the engine's load operation after the full load ----------------------------

  // The texture and material set-up of the used texture sets (terTextureListClass::SetUp) with
  // the theater's directory current and set as the graphics service's texture directory, the
  // season's texture directory (when the date found one that names a directory) added to the
  // places textures are looked for; then the end of texture loading, the texture directory
  // cleared, the directory restored. Closes the data file in any case. Without a graphics
  // service the graphics calls are left out and the rest is the same: the sets' water and
  // height maps and their images, which the ground reads. Without a data file nothing is set up.
  void SetUpTextures(gfxIGraphicsClass* graphics, const terTheaterInfo* theater, const terSeasonInfo* season,
                     const terLoadSettings& settings);
  void CloseDataFile();
  // Frees every block the terrain holds without calling the graphics service (the textures it
  // handed out are forgotten): the module is shutting down.
  void FreeBlocks();
  // Height cells along a tile side: "TileToHeightGridRatio", or when that is not positive the
  // tile size over the cell size, rounded.
  int TileToHeightRatio() const;
  // Builds the height field's detail grids (the noise grid from the table, one grid per
  // height-map image of the texture list) and then the tile field's detail modes, neighbour
  // flags and height ranges, for L detail cells per tile side. 1 on success; 0 (logged) when the
  // tile field cannot be built. Grids whose blocks could not be had stay empty (logged): their
  // tiles answer as without detail.
  int BuildDetail(int levels, const terNoiseClass& noise);

  // ---- Queries ---------------------------------------------------------------------------------

  // The ground as the detailed height, normal, frame and segment queries see it.
  terTerrainSurfaceClass Surface() const { return terTerrainSurfaceClass(heightField, tileField, terrainWidth, terrainDepth); }
  // Nonzero when the point is water (terTerrainWater.cpp); 0 outside the terrain.
  int WaterAt(double x, double y) const;

  // ---- Terrains made from the caller's data --------------------------------------------------
  // Each replaces one or both fields (not the texture list) and sets the loaded flag, also when a
  // block could not be had; a new height field also sets the extents.

  // columns = width / cellSize by rows = depth / cellSize samples of fractal noise from the
  // table, refined, under columns / 4 x rows / 4 tiles of cellSize x 4 with random orientations.
  // 1 when both fields hold data.
  int Generate(const terNoiseClass& noise, float width, float depth, float cellSize, float heightScale,
               float frequency);
  // Copies of the caller's samples or records; 1 when the copy was made.
  // A new height field also drops the tile field's ranges, which bounded the old one's surface.
  int ReplaceHeightField(int width, int depth, float cellSize, float detailScale, const uint16_t* samples);
  // The height field's refinement; the tile field's ranges are dropped as for a new field.
  void RefineHeightField();
  int ReplaceTileField(int width, int depth, float tileSize, const terTileRecord* records);

  // The extents from the height field: width x cellSize by depth x cellSize in single precision;
  // zero when it holds no samples.
  void UpdateExtents();

  // ---- Members ---------------------------------------------------------------------------------

  int loaded = 0;              // 1 while a terrain is loaded or made
  float terrainWidth = 0.0f;   // the ground the queries answer for, along x
  float terrainDepth = 0.0f;   // and along y
  terHeightFieldClass heightField;
  terTileFieldClass tileField;
  terTextureListClass textureList;
  terMeshSettings mesh;
  int waterPass = 0;           // set by a full load, never cleared; read by the drawing code
  char16_t dataFilePath[terTerrainPathSize] = {};
  cfgConfigFileClass* dataFile = nullptr;  // owned; open from a full load until the texture set-up
};
