// terrain make-demo: a small complete installation made here, with one theater whose terrain the
// engine generates: the catalogue and theaters directories, the theater's settings with its
// seasons, the terrain data file with mesh settings, materials and texture sections, textures,
// a height-map image, map images, and the height field and tile field files.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "hstTileObjectFiles.h"
#include "toolLibraries.h"
#include "imgBMPImageClass.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolProgress.h"
#include "toolText.h"
#include "toolTheaterFiles.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

namespace fs = std::filesystem;

const char* const makeDemoDescription =
    "Writes a small demo installation into DIR and loads it back with the engine to check it:\n"
    "\n"
    "  DIR/catalogue/                 the catalogue directory (no catalogue files)\n"
    "  DIR/theaters/Demo/Demo.INI     the theater's settings (map, grid, position, weather and four\n"
    "                                 seasons), which is also its terrain entry file\n"
    "  DIR/theaters/Demo/DemoData.ini the terrain data file: mesh budgets, height offsets, detail,\n"
    "                                 the five terrain materials and four texture sets (water,\n"
    "                                 lowland, rock, snow)\n"
    "  DIR/theaters/Demo/*.tga, *.bmp the textures (water with its water mask, water at every\n"
    "                                 pixel, in the alpha channel), the objects' textures (hut, tree with its\n"
    "                                 outline in the alpha channel, stone), the height-map image\n"
    "                                 that rock and snow share, and two map images\n"
    "  DIR/theaters/Demo/*.TOD        the tile objects: huts and trees on the lowland, rocks on\n"
    "                                 the rock and the snow\n"
    "  DIR/theaters/Demo/<season>/    a seasonal lowland texture for each season\n"
    "  DIR/theaters/Demo/Demo.HFD     the height field, made by the engine's generator and shaped\n"
    "                                 into an island that slopes into the sea at the map's edges\n"
    "  DIR/theaters/Demo/Demo.TFD     the tile field: materials by height band, varied orientations\n"
    "\n"
    "Settings files are written by the module's configuration library: UTF-16 text with a\n"
    "byte-order mark and CR LF line ends. The same module always writes the same terrain.\n"
    "The module is loaded before anything is written; when a step fails, the files and\n"
    "directories made so far are removed again.";

// The terrain: 10240 x 10240 world units, a sample every 40, tiles of 4 x 4 cells.
constexpr float demoExtent = 10240.0f;
constexpr float demoCellSize = 40.0f;
constexpr float demoHeightScale = 0.5f;
constexpr float demoFrequency = 0.2f;
constexpr int cellsPerTile = 4;
// The island: sea on the outer samples, then a coast that rises to the full relief (in samples).
constexpr int islandSeaSamples = 4;
constexpr int islandCoastSamples = 48;

// The four texture sets, from the lowest tiles to the highest. Rock and snow name one height-map
// image in two spellings: they share it. Each set's tile objects are in <name>.TOD.
struct toolDemoMaterial {
  const char16_t* name;          // texture file <name>.tga
  double upperShare;             // the share of tiles at or below this band's top
  uint16_t detailMode;           // 0 none, 1 noise, 2 height map
  const char16_t* color;         // the plain material's colour
  int hasWater;
  uint8_t rgb[3];                // the texture's base colour
  const char16_t* heightMap;     // null: none
  float heightMapScale;
  const char16_t* solidTexture;  // the objects' textures; null: none
  const char16_t* alphaTexture;
};
const toolDemoMaterial demoMaterials[] = {
    {u"water", 0.20, 0, u"0.10,0.25,0.45", 1, {30, 70, 120}, nullptr, 0.0f, nullptr, nullptr},
    {u"lowland", 0.60, 1, u"0.35,0.50,0.20", 0, {90, 130, 50}, nullptr, 0.0f, u"hut.tga", u"tree.tga"},
    {u"rock", 0.88, 2, u"0.45,0.40,0.35", 0, {115, 100, 90}, u"rockdetail.bmp", 12.0f, u"stone.tga", nullptr},
    {u"snow", 1.00, 2, u"0.95,0.95,0.97", 0, {240, 242, 248}, u"RockDetail.BMP", 6.0f, u"stone.tga", nullptr},
};
constexpr int demoMaterialCount = 4;

struct toolDemoSeason {
  const char16_t* directory;
  const char16_t* start;
  const char16_t* end;
  uint8_t rgb[3];  // the season's lowland colour
};
const toolDemoSeason demoSeasons[] = {
    {u"spring", u"03/01", u"05/31", {110, 160, 60}},
    {u"summer", u"06/01", u"08/31", {90, 130, 50}},
    {u"autumn", u"09/01", u"11/30", {150, 110, 50}},
    {u"winter", u"12/01", u"2", {225, 230, 235}},  // to the last day of February
};

// --- Settings files ----------------------------------------------------------------------------

bool WriteTheaterSettings(const fs::path& path) {
  toolTheaterSettings settings;
  settings.fullName = u"Demo Island";
  settings.dataFile = u"DemoData.ini";
  settings.longitude = 8.25f;
  settings.latitude = 46.75f;
  settings.width = settings.depth = demoExtent;
  for (const toolDemoSeason& s : demoSeasons) settings.seasons.push_back({s.directory, s.start, s.end});
  toolSettingsFile f;
  toolWriteTheaterSettings(f, settings);
  return f.Save(path);
}

bool WriteTerrainData(const fs::path& path) {
  toolTerrainDataSettings settings;
  settings.cellsPerTile = cellsPerTile;
  settings.detailScale = 3.0f;
  settings.detailFrequency = 0.05f;
  for (const toolDemoMaterial& m : demoMaterials) {
    toolTextureSetSettings set;
    set.name = m.name;
    set.hasWater = m.hasWater;
    set.color = m.color;
    if (m.heightMap) set.heightMap = m.heightMap;
    set.heightMapScale = m.heightMapScale;
    if (m.solidTexture) set.solidTexture = m.solidTexture;
    if (m.alphaTexture) set.alphaTexture = m.alphaTexture;
    settings.textureSets.push_back(set);
  }
  toolSettingsFile f;
  toolWriteTerrainData(f, settings);
  return f.Save(path);
}

// --- Images ------------------------------------------------------------------------------------

// The rock's height-map detail: an 8-bit bitmap of grey ridges.
bool SaveHeightMap(const fs::path& path) {
  imgBMPImageClass* image = utlNewObject<imgBMPImageClass>(toolTextureSize, toolTextureSize, 8);
  if (!image) return false;
  for (int i = 0; i < imgPaletteEntries; ++i)
    image->palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
  for (int y = 0; y < toolTextureSize; ++y)
    for (int x = 0; x < toolTextureSize; ++x)
      image->buffer[y * image->rowSize + x] = static_cast<uint8_t>(255.0 * toolTexturePattern(x, y, 4.0));
  const int saved = image->Save(toolModulePath(path.string()).c_str());
  image->Release();
  return saved != 0;
}

// --- Tile objects ------------------------------------------------------------------------------

// A triangle mesh in tile-local coordinates (z up from the ground), eight singles per vertex.
struct toolDemoMesh {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;

  // A flat face of three or four corners in counter-clockwise order seen from its front, with
  // texture coordinates; the normal comes from its first three corners.
  void Face(std::initializer_list<std::array<float, 3>> corners, std::initializer_list<std::array<float, 2>> uvs) {
    const std::array<float, 3>* p = corners.begin();
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
    const uint16_t first = static_cast<uint16_t>(vertices.size() / 8);
    const std::array<float, 2>* uv = uvs.begin();
    for (size_t k = 0; k < corners.size(); ++k)
      vertices.insert(vertices.end(), {p[k][0], p[k][1], p[k][2], n[0], n[1], n[2], uv[k][0], uv[k][1]});
    for (uint16_t k = 2; k < corners.size(); ++k)
      indices.insert(indices.end(), {first, static_cast<uint16_t>(first + k - 1), static_cast<uint16_t>(first + k)});
  }
  hstTileObject Object(int probability, float x, float y) const {
    return hstMeshObject(probability, vertices, indices, x, y);
  }
};

// A hut of w x d with walls of height h and a pyramid roof up to height top, around (x, y).
toolDemoMesh Hut(float x, float y, float w, float d, float h, float top) {
  const float x0 = x - w / 2, x1 = x + w / 2, y0 = y - d / 2, y1 = y + d / 2;
  const std::array<float, 3> corner[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  const std::array<float, 3> apex = {x, y, top};
  toolDemoMesh mesh;
  for (int k = 0; k < 4; ++k) {
    const std::array<float, 3>& a = corner[k];
    const std::array<float, 3>& b = corner[(k + 1) % 4];
    mesh.Face({a, b, {b[0], b[1], h}, {a[0], a[1], h}}, {{0, 1}, {1, 1}, {1, 0.5f}, {0, 0.5f}});
    mesh.Face({{a[0], a[1], h}, {b[0], b[1], h}, apex}, {{0, 0.5f}, {1, 0.5f}, {0.5f, 0}});
  }
  return mesh;
}

// A tree: two crossed upright quads of width w and height h around (x, y), for a texture with
// the tree's outline in its alpha channel.
toolDemoMesh Tree(float x, float y, float w, float h) {
  toolDemoMesh mesh;
  mesh.Face({{x - w / 2, y, 0}, {x + w / 2, y, 0}, {x + w / 2, y, h}, {x - w / 2, y, h}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  mesh.Face({{x, y - w / 2, 0}, {x, y + w / 2, 0}, {x, y + w / 2, h}, {x, y - w / 2, h}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  return mesh;
}

// A rock: an uneven double pyramid of radius r around (x, y), a little sunk into the ground.
toolDemoMesh Rock(float x, float y, float r) {
  const std::array<float, 3> top = {x + 0.2f * r, y - 0.1f * r, 1.1f * r};
  const std::array<float, 3> bottom = {x, y, -0.3f * r};
  const float radii[4] = {r, 0.8f * r, 1.15f * r, 0.9f * r};
  const std::array<float, 3> ring[4] = {{x + radii[0], y, 0.2f * r},
                                        {x, y + radii[1], 0.1f * r},
                                        {x - radii[2], y, 0.25f * r},
                                        {x, y - radii[3], 0.05f * r}};
  toolDemoMesh mesh;
  for (int k = 0; k < 4; ++k) {
    const std::array<float, 3>& a = ring[k];
    const std::array<float, 3>& b = ring[(k + 1) % 4];
    mesh.Face({a, b, top}, {{0, 1}, {1, 1}, {0.5f, 0}});
    mesh.Face({b, a, bottom}, {{1, 0}, {0, 0}, {0.5f, 1}});
  }
  return mesh;
}

// The objects of a texture set on its 160 x 160 tiles: huts and trees on the lowland, rocks on
// the rock and the snow. The probabilities are the share of tiles (in per cent) that show each.
void DemoObjects(const std::u16string& set, std::vector<hstTileObject>* solid, std::vector<hstTileObject>* alpha) {
  if (set == u"lowland") {
    solid->push_back(Hut(52, 60, 9, 7, 4, 7.5f).Object(12, 52, 60));
    alpha->push_back(Tree(110, 40, 8, 13).Object(70, 110, 40));
    alpha->push_back(Tree(30, 124, 10, 17).Object(45, 30, 124));
    alpha->push_back(Tree(128, 118, 7, 11).Object(30, 128, 118));
  } else if (set == u"rock") {
    solid->push_back(Rock(80, 84, 5).Object(60, 80, 84));
    solid->push_back(Rock(38, 112, 3).Object(35, 38, 112));
  } else if (set == u"snow") {
    solid->push_back(Rock(92, 50, 4).Object(25, 92, 50));
  }
}

// Writes bytes through the file manager the libraries are bound to, which records any failure.
bool SaveBytes(const fs::path& path, const std::string& bytes) {
  fmgIFileManagerClass* files = utlFiles();
  const int handle = files ? files->Create(toolModulePath(path.string()).c_str()) : -1;
  if (handle == -1) return false;
  const bool written = files->Write(handle, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  return files->Close(handle) != 0 && written;
}

// The objects' textures: hut walls and roof, tree outlines in the alpha channel, grey stone.
bool SaveObjectTextures(const fs::path& theater, std::string* problem) {
  const bool hut = toolSaveTarga(theater / "hut.tga", toolTextureSize, toolTextureSize, 24, [](int x, int y, uint8_t* pixel) {
    const bool roof = y < toolTextureSize / 2;
    const double shade = 0.75 + 0.25 * toolTexturePattern(x, y, roof ? 9.0 : 3.0);
    const uint8_t rgb[3] = {static_cast<uint8_t>((roof ? 170 : 120) * shade), static_cast<uint8_t>((roof ? 140 : 80) * shade),
                            static_cast<uint8_t>((roof ? 70 : 45) * shade)};
    for (int c = 0; c < 3; ++c) pixel[2 - c] = rgb[c];
  });
  if (!hut) return *problem = toolFileProblem(theater / "hut.tga"), false;
  const bool tree = toolSaveTarga(theater / "tree.tga", toolTextureSize, toolTextureSize, 32, [](int x, int y, uint8_t* pixel) {
    // A crown narrowing to the top over a trunk; clear around them.
    const double half = toolTextureSize / 2.0, dx = std::abs(x + 0.5 - half);
    const bool crown = y < toolTextureSize * 3 / 4 && dx < half * (y + 1.0) / (toolTextureSize * 0.75);
    const bool trunk = y >= toolTextureSize * 3 / 4 && dx < toolTextureSize / 16.0;
    const double shade = 0.7 + 0.3 * toolTexturePattern(x, y, 7.0);
    pixel[0] = static_cast<uint8_t>((trunk ? 30 : 35) * shade);
    pixel[1] = static_cast<uint8_t>((trunk ? 60 : 110) * shade);
    pixel[2] = static_cast<uint8_t>((trunk ? 90 : 40) * shade);
    pixel[3] = crown || trunk ? 255 : 0;
  });
  if (!tree) return *problem = toolFileProblem(theater / "tree.tga"), false;
  const uint8_t grey[3] = {128, 124, 118};
  if (!toolSaveTexture(theater / "stone.tga", grey, false)) return *problem = toolFileProblem(theater / "stone.tga"), false;
  return true;
}

// Each texture set's tile object file (<name>.TOD) and the objects' textures.
bool SaveTileObjects(const fs::path& theater, std::string* problem) {
  for (const toolDemoMaterial& m : demoMaterials) {
    std::vector<hstTileObject> solid, alpha;
    DemoObjects(m.name, &solid, &alpha);
    if (solid.empty() && alpha.empty()) continue;
    const fs::path path = theater / (toolUtf8(m.name) + ".TOD");
    if (!SaveBytes(path, hstTileObjectFileBytes(solid, alpha))) return *problem = toolFileProblem(path), false;
  }
  return SaveObjectTextures(theater, problem);
}

// --- The terrain -------------------------------------------------------------------------------

struct toolDemoTerrain {
  int columns = 0, rows = 0;          // height samples
  int tileColumns = 0, tileRows = 0;
  int lowest = 0, highest = 0;
  std::vector<terTileRecord> tiles;
  int tilesOf[demoMaterialCount] = {};
};

// The mean height of the samples at the corners and inside of each tile.
std::vector<double> TileHeights(const uint16_t* samples, const toolDemoTerrain& t) {
  std::vector<double> heights;
  for (int r = 0; r < t.tileRows; ++r)
    for (int c = 0; c < t.tileColumns; ++c) {
      double sum = 0.0;
      int count = 0;
      for (int j = r * cellsPerTile; j <= std::min((r + 1) * cellsPerTile, t.rows - 1); ++j)
        for (int i = c * cellsPerTile; i <= std::min((c + 1) * cellsPerTile, t.columns - 1); ++i, ++count)
          sum += samples[static_cast<size_t>(j) * t.columns + i];
      heights.push_back(count ? sum / count : 0.0);
    }
  return heights;
}

// Tiles by height band: each band takes its share of the tiles, from the lowest up; the
// orientation varies from tile to tile.
void ChooseTiles(const uint16_t* samples, toolDemoTerrain* t) {
  const std::vector<double> heights = TileHeights(samples, *t);
  std::vector<double> sorted = heights;
  std::sort(sorted.begin(), sorted.end());
  double tops[demoMaterialCount];
  for (int m = 0; m < demoMaterialCount; ++m)
    tops[m] = sorted[std::min(sorted.size() - 1, static_cast<size_t>(demoMaterials[m].upperShare * sorted.size()))];
  for (size_t k = 0; k < heights.size(); ++k) {
    int m = 0;
    while (m < demoMaterialCount - 1 && heights[k] > tops[m]) ++m;
    const int c = static_cast<int>(k) % t->tileColumns, r = static_cast<int>(k) / t->tileColumns;
    const uint16_t orientation = static_cast<uint16_t>((c * 7 + r * 3 + (c * r) % 5) % 4);
    t->tiles.push_back({static_cast<uint16_t>(m), orientation, demoMaterials[m].detailMode, 0, 0});
    ++t->tilesOf[m];
  }
}

// The generated relief made an island: flat at sea level (0) on the border cells, which the engine
// answers as 0 whatever they hold, and rising smoothly over the coastal band to the full relief,
// so that the map's edge is a shore rather than a cliff.
void ShapeIsland(uint16_t* samples, int columns, int rows) {
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const int fromEdge = std::min(std::min(i, columns - 1 - i), std::min(j, rows - 1 - j));
      const double t = std::clamp((fromEdge - islandSeaSamples) / static_cast<double>(islandCoastSamples), 0.0, 1.0);
      const double rise = t * t * (3.0 - 2.0 * t);
      uint16_t& sample = samples[static_cast<size_t>(j) * columns + i];
      sample = static_cast<uint16_t>(std::lround(sample * rise));
    }
}

// Engine operations 43, 46, 45, 47 and 42: generate, shape the island, choose the tiles, save both fields.
bool MakeTerrain(toolSession& session, const fs::path& base, toolDemoTerrain* t, toolProgressBar& progress,
                 std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  progress.TimedStep("generating");
  if (!engine.GenerateTerrain(demoExtent, demoExtent, demoCellSize, demoHeightScale, demoFrequency)) {
    *problem = "cannot generate the terrain: " + session.LastError();
    return false;
  }
  t->columns = engine.GetHeightFieldWidth();
  t->rows = engine.GetHeightFieldDepth();
  t->tileColumns = t->columns / cellsPerTile;
  t->tileRows = t->rows / cellsPerTile;
  const size_t count = static_cast<size_t>(t->columns) * t->rows;
  std::vector<uint16_t> island(engine.GetHeightSamples(), engine.GetHeightSamples() + count);
  ShapeIsland(island.data(), t->columns, t->rows);
  if (!engine.SetHeightField(t->columns, t->rows, demoCellSize, demoHeightScale, island.data())) {
    *problem = "cannot set the height field: " + session.LastError();
    return false;
  }
  const uint16_t* samples = engine.GetHeightSamples();
  t->lowest = *std::min_element(samples, samples + count);
  t->highest = *std::max_element(samples, samples + count);

  progress.Step("tiles");
  ChooseTiles(samples, t);
  if (!engine.SetTileField(t->tileColumns, t->tileRows, demoCellSize * cellsPerTile, t->tiles.data())) {
    *problem = "cannot set the tile field: " + session.LastError();
    return false;
  }
  progress.Step("saving fields");
  std::vector<toolSavedField> saved;
  return toolSaveFields(session, base.string(), &saved, problem);
}

// Two map images, one pixel per tile and two, in the texture sets' colours.
bool SaveMaps(const fs::path& directory, const toolDemoTerrain& t) {
  return toolSaveMapImages(directory, 2, t.tileColumns, t.tileRows, [&](int c, int r) {
    return demoMaterials[t.tiles[r * t.tileColumns + c].material].rgb;
  });
}

// Everything but the field files, through the module's libraries.
bool WriteFiles(const fs::path& theater, const toolDemoTerrain& terrain, toolProgressBar& progress,
                std::string* problem) {
  progress.Step("settings");
  if (!WriteTheaterSettings(theater / "Demo.INI")) return *problem = toolFileProblem(theater / "Demo.INI"), false;
  if (!WriteTerrainData(theater / "DemoData.ini")) return *problem = toolFileProblem(theater / "DemoData.ini"), false;
  progress.Step("images");
  for (const toolDemoMaterial& m : demoMaterials) {
    const std::string name = toolUtf8(m.name) + ".tga";
    if (!toolSaveTexture(theater / name, m.rgb, m.hasWater != 0)) return *problem = toolFileProblem(theater / name), false;
  }
  for (const toolDemoSeason& s : demoSeasons) {
    const fs::path path = theater / toolUtf8(s.directory) / "lowland.tga";
    if (!toolSaveTexture(path, s.rgb, false)) return *problem = toolFileProblem(path), false;
  }
  if (!SaveHeightMap(theater / "rockdetail.bmp")) return *problem = toolFileProblem(theater / "rockdetail.bmp"), false;
  progress.Step("objects");
  if (!SaveTileObjects(theater, problem)) return false;
  if (!SaveMaps(theater, terrain)) return *problem = toolFileProblem(theater / "map1.tga"), false;
  return true;
}

// --- The command -------------------------------------------------------------------------------

// DIR may be written into: missing, empty, or (with --force) a directory.
bool CheckTarget(const fs::path& directory, const std::string& typed, bool force, std::string* problem) {
  std::error_code error;
  if (fs::exists(directory, error) && !fs::is_directory(directory, error))
    return *problem = "cannot write into " + typed + ": " + std::strerror(ENOTDIR), false;
  if (fs::is_directory(directory, error) && !fs::is_empty(directory, error) && !force)
    return *problem = typed + " is not empty (--force writes into it)", false;
  return true;
}

bool PrepareDirectories(const fs::path& directory, const std::string& typed, std::string* problem) {
  const fs::path theater = directory / "theaters" / "Demo";
  std::vector<fs::path> directories = {directory / "catalogue"};
  for (const toolDemoSeason& s : demoSeasons) directories.push_back(theater / toolUtf8(s.directory));
  return toolCreateDirectories(directories, directory, typed, problem);
}

void PrintSummary(const fs::path& directory, const toolDemoTerrain& t, bool json) {
  const fs::path theater = directory / "theaters" / "Demo";
  if (json) {
    toolJson tiles = toolJson::Object();
    for (int m = 0; m < demoMaterialCount; ++m) tiles.Set(toolUtf8(demoMaterials[m].name), t.tilesOf[m]);
    toolPrintJson(toolJson::Object()
                      .Set("directory", directory.string())
                      .Set("catalogueDirectory", (directory / "catalogue").string())
                      .Set("theatersDirectory", (directory / "theaters").string())
                      .Set("theater", toolJson::Object()
                                          .Set("shortName", "DEMO")
                                          .Set("fullName", "Demo Island")
                                          .Set("directory", theater.string()))
                      .Set("heightField", toolJson::Object()
                                              .Set("width", t.columns)
                                              .Set("depth", t.rows)
                                              .Set("cellSize", demoCellSize)
                                              .Set("lowest", t.lowest)
                                              .Set("highest", t.highest))
                      .Set("tileField", toolJson::Object()
                                            .Set("width", t.tileColumns)
                                            .Set("depth", t.tileRows)
                                            .Set("tileSize", demoCellSize * cellsPerTile)
                                            .Set("tiles", tiles))
                      .Set("textureSets", demoMaterialCount));
    return;
  }
  std::printf("Wrote a demo installation in %s\n", directory.string().c_str());
  std::printf("  catalogue directory  %s\n", (directory / "catalogue").string().c_str());
  std::printf("  theaters directory   %s\n", (directory / "theaters").string().c_str());
  std::printf("  theater              DEMO  Demo Island, in %s\n", theater.string().c_str());
  std::printf("  height field         %d x %d samples, spacing %s, heights %d to %d\n", t.columns, t.rows,
              toolNumber(demoCellSize).c_str(), t.lowest, t.highest);
  std::printf("  tile field           %d x %d tiles of %s: water %d, lowland %d, rock %d, snow %d\n", t.tileColumns,
              t.tileRows, toolNumber(demoCellSize * cellsPerTile).c_str(), t.tilesOf[0], t.tilesOf[1], t.tilesOf[2],
              t.tilesOf[3]);
  std::printf("Try: terrain info --theater Demo --theaters %s --catalogue %s\n",
              (directory / "theaters").string().c_str(), (directory / "catalogue").string().c_str());
}

// Everything make-demo writes, in order; false with a problem.
bool MakeInstallation(const fs::path& directory, const std::string& typed, const toolArguments& arguments,
                      toolSession& session, toolLibraries& libraries, toolDemoTerrain* terrain, std::string* problem) {
  const fs::path theater = directory / "theaters" / "Demo";
  toolProgressBar progress(7);
  // The file manager's record names the system's reason for the files written through it.
  const auto writeProblem = [&]() {
    if (const toolWrittenFile* failed = libraries.Files().FirstWriteFailure()) *problem = toolWriteProblem(*failed);
    return false;
  };
  if (!PrepareDirectories(directory, typed, problem)) return false;
  if (!MakeTerrain(session, theater / "Demo", terrain, progress, problem)) return false;
  if (!WriteFiles(theater, *terrain, progress, problem)) return writeProblem();
  if (libraries.Files().FirstWriteFailure()) return writeProblem();
  progress.Step("checking");
  // One module is loaded at a time: the check loads it anew, as a host would.
  session.Close();
  if (!toolCheckInstalledTheater(directory, "Demo", demoMaterialCount,
                                 arguments.Value("module", hstDefaultModulePath()), arguments.Has("verbose"), problem))
    return false;
  progress.Finish();
  return true;
}

int RunMakeDemo(const toolArguments& arguments) {
  const std::string& typed = arguments.Positional()[0];
  if (typed.empty()) return arguments.UsageError("DIR is empty: give the directory to write the installation into");
  std::error_code error;
  const fs::path directory = fs::absolute(toolPath(typed), error).lexically_normal();
  std::string problem;
  if (!CheckTarget(directory, typed, arguments.Has("force"), &problem)) return toolFail(problem);

  // The module first: nothing is written when it cannot be loaded.
  toolSession session;
  if (!session.Open(arguments)) return 1;
  toolLibraries libraries;
  const toolDirectoryUndo undo(directory);
  toolDemoTerrain terrain;
  if (!MakeInstallation(directory, typed, arguments, session, libraries, &terrain, &problem)) {
    undo.Undo();
    return toolFail(problem);
  }
  PrintSummary(directory, terrain, arguments.Has("json"));
  return 0;
}

}  // namespace

TOOL_COMMAND("make-demo", "write a small demo installation with one generated theater",
             "DIR [--force] [--json] [--module PATH] [--verbose]", makeDemoDescription,
             toolOptionList{{"force", nullptr,
                             "writes into DIR even when it is not empty (files of the same names are\n"
                             "replaced, others are left alone)"}} +
                 toolJsonOption() + toolSessionOptions(),
             {"DIR"}, 1, RunMakeDemo);
