#pragma once
// The terrain load sequence: a theater's terrain by name (the full load, which reads the
// terrain's settings files and prepares its texture list) or two bare field files by base path.
//
// The full load, with the theaters directory as the starting point:
//
//   <theaters>\<NAME>\              the terrain directory (else the theaters directory itself)
//     NAME.INI                      the entry file: [Terrain] DataFile names the data file
//     <DataFile>                    [TerrainMesh] budgets, [HeightOffset], [HeightField] detail,
//                                   the texture sections Texture001, Texture002, ...
//     NAME.HFD, NAME.TFD            the height field and the tile field; when one is missing, the
//                                   same name beside the selected theater's catalogue file, which
//                                   also reaches the files inside that (registered) archive
//
// On success the engine holds the terrain data file open (its dataFile member) for the set-up of
// the texture sets that follows; on failure nothing of the data file is left.

class terTerrainEngineClass;

// The bump amount of the terrain materials ("HeightOffset" / "BumpAmount"), one value for the
// whole module.
extern float terModuleBumpAmount;

// The largest object budget a terrain data file can give.
constexpr int terMaxObjectBudget = 16383;

// An object budget as the data file gives it, held within 0 to terMaxObjectBudget: a value
// below 1 is 0.
int terClampObjectBudget(int value);

// Unloads, then loads the terrain. With fullLoad set and a theater catalogue held by the engine
// this is the full load of the terrain name; otherwise the bare load of the height field and the
// tile field at the base path, with no fallback and no data file. The current directory is the
// same afterwards. Returns the engine's loaded flag.
int terLoadTerrain(terTerrainEngineClass& engine, const char16_t* terrainName, int fullLoad);
