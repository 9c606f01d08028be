/*
 * Implements the life of a loaded terrain after reading: texture set-up, detail building,
 * replacement of its fields, saving and teardown. The height field, tile field and texture list do
 * the work, while the code here fixes the order in which they run and keeps the extents and loaded
 * flag in step with them. A full load leaves the data file open, the texture set-up consumes and
 * closes it, and the detail build then combines both fields with the texture list. The extents
 * come from the height field alone and decide which points the queries answer for.
 */
#include "terTerrainClass.h"

#include <cmath>

#include "cfgConfigFileClass.h"
#include "gfxGraphics.h"
#include "terTerrainFields.h"
#include "utlFiles.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlString.h"

namespace {

// A field size in samples, truncate(extent / spacing) with the quotient rounded to single; 0 for
// a quotient that names no size.
int SamplesAlong(float extent, float spacing) {
  // 100 / 30 gives 3.33 and so 3 samples. A zero spacing yields infinity or NaN, which fails the
  // comparison below and becomes 0, so the cast never sees a value outside int. A negative
  // quotient passes through with its sign.
  const float quotient = extent / spacing;
  return std::fabs(quotient) < 2.0e9f ? static_cast<int>(quotient) : 0;
}

}  // namespace

// --- Mesh settings -----------------------------------------------------------------------------

void terMeshSettings::ScaleObjectBudgets(int detailLevel) {
  if (detailLevel == 3) return;
  int* budgets[] = {&solidObjectVertexBudget, &solidObjectIndexBudget, &alphaObjectVertexBudget,
                    &alphaObjectIndexBudget};
  // Multiplying before dividing keeps the precision: 16383 becomes 49149 / 4 = 12287 at level 2,
  // and 8191 at the levels that halve. The scaling is in place, so a second call would scale the
  // already reduced values.
  for (int* budget : budgets) *budget = detailLevel == 2 ? *budget * 3 / 4 : *budget / 2;
}

void terMeshSettings::ClearObjectBudgets() {
  solidObjectVertexBudget = solidObjectIndexBudget = 0;
  alphaObjectVertexBudget = alphaObjectIndexBudget = 0;
}

// --- Unload and save ---------------------------------------------------------------------------

// Also after a load that failed: what it read before the failing step (the texture list's
// skeleton, a height field before a failing tile field) goes too.
void terTerrainClass::Unload() {
  heightField.Reset();
  tileField.Reset();
  textureList.Release();
  // Without a terrain every point is outside.
  terrainWidth = 0.0f;
  terrainDepth = 0.0f;
  loaded = 0;
}

int terTerrainClass::SaveFields(const char16_t* basePath) const { return terSaveFields(heightField, tileField, basePath); }

// --- After the full load -----------------------------------------------------------------------

void terTerrainClass::SetUpTextures(gfxIGraphicsClass* graphics, const terTheaterInfo* theater,
                                    const terSeasonInfo* season, const terLoadSettings& settings) {
  if (dataFile) {
    utlSaveCurrentDirectory();
    const char16_t* directory = theater && theater->directory ? theater->directory : u"";
    utlSetCurrentDirectory(directory);
    if (graphics && season && !utlIsEmpty(season->directory)) {
      char16_t seasonDirectory[terTerrainPathSize];
      utlJoinPath(seasonDirectory, season->directory, directory, terTerrainPathSize);
      graphics->AddTexturePath(seasonDirectory);
    }
    if (graphics) graphics->SetTextureDirectory(directory);
    const terTextureSetUpSettings setUp = {settings.waterEffectLevel, settings.bumpMapping, settings.detailLevel,
                                           terModuleBumpAmount, heightField.detailScale};
    // Needs the data file still open and the theater's directory current, as the sets' files are
    // looked up from there.
    textureList.SetUp(graphics, *dataFile, setUp);
    if (graphics) {
      graphics->EndTextureLoading();
      graphics->SetTextureDirectory(nullptr);
    }
    utlRestoreCurrentDirectory();
  }
  CloseDataFile();
}

void terTerrainClass::CloseDataFile() { utlDeleteObject(dataFile); }

void terTerrainClass::FreeBlocks() {
  // Must come before the release, which would otherwise hand the loaded textures back to the
  // graphics service.
  textureList.ForgetGraphics();
  textureList.Release();
  heightField.Reset();
  tileField.Reset();
  CloseDataFile();
  terrainWidth = 0.0f;
  terrainDepth = 0.0f;
  loaded = 0;
}

int terTerrainClass::TileToHeightRatio() const {
  // The setting was cut to 16 bits when read, so 40000 arrives here as -25536 and falls through to
  // the computed ratio.
  if (mesh.tileToHeightRatio > 0) return mesh.tileToHeightRatio;
  const double cells = heightField.cellSize > 0.0 ? tileField.tileSize / heightField.cellSize : 0.0;
  // The lower bound keeps the result at 1 or more, since 0.5 rounds up to 1; a NaN fails the test
  // and also gives 1. Tiles of 100 over cells of 25 give 4.
  return cells >= 0.5 && cells < 1.0e6 ? static_cast<int>(std::lround(cells)) : 1;
}

int terTerrainClass::BuildDetail(int levels, const terNoiseClass& noise) {
  // A grid that could not be built stays empty; the ranges then bound what the others add.
  heightField.BuildDetail(levels, static_cast<float>(tileField.tileSize), noise, textureList, textureList);
  // Runs second because the height ranges are taken from the height field, detail grids included.
  return tileField.Build(levels, heightField.detailScale, heightField, textureList);
}

// --- Terrains made from the caller's data ------------------------------------------------------

int terTerrainClass::Generate(const terNoiseClass& noise, float width, float depth, float cellSize,
                              float heightScale, float frequency) {
  const int columns = SamplesAlong(width, cellSize);
  const int rows = SamplesAlong(depth, cellSize);
  heightField.GenerateFractal(noise, columns, rows, cellSize, heightScale, frequency);
  heightField.Refine();
  // A tile covers 4 x 4 height cells.
  const int tileRows = tileField.GenerateRandomTiles(columns / 4, rows / 4, cellSize * 4.0f);
  loaded = 1;
  // Columns left over after the division by 4 get no tile but still count here: 102 columns of 10
  // give 25 tiles covering 1000, and a width of 1020.
  UpdateExtents();
  return heightField.HoldsSamples() && tileRows > 0 ? 1 : 0;
}

int terTerrainClass::ReplaceHeightField(int width, int depth, float cellSize, float detailScale,
                                        const uint16_t* samples) {
  const int created = heightField.CreateFromSamples(width, depth, cellSize, detailScale, samples);
  tileField.ReleaseRanges();
  loaded = 1;
  // If the copy failed and no samples are held, this zeroes the extents, so the terrain counts as
  // loaded but contains no point.
  UpdateExtents();
  return created;
}

void terTerrainClass::RefineHeightField() {
  heightField.Refine();
  tileField.ReleaseRanges();
}

int terTerrainClass::ReplaceTileField(int width, int depth, float tileSize, const terTileRecord* records) {
  const int created = tileField.CreateFromRecords(width, depth, tileSize, records);
  loaded = 1;
  // The extents stay as they are, because they do not depend on the tile field.
  return created;
}

void terTerrainClass::UpdateExtents() {
  if (!heightField.HoldsSamples()) {
    terrainWidth = 0.0f;
    terrainDepth = 0.0f;
    return;
  }
  // The tile extents also returned are ignored here; only the full load compares them with the
  // height field's.
  const terFieldExtents extents = terComputeFieldExtents(heightField, tileField);
  terrainWidth = extents.heightWidth;
  terrainDepth = extents.heightDepth;
}
