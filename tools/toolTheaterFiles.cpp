/*
 * Writes a theater's settings and images to disk, checks the result by loading it, and can take
 * back what a failed run added. The settings writers fill a toolSettingsFile one section at a
 * time. Each key lands in the section named last, and a key that fails to set makes the later Save
 * fail. Textures and map images both go through toolSaveTarga, which asks a paint callback for
 * each pixel. A toolDirectoryUndo has to be constructed before anything is created, because Undo
 * compares the disk with what the constructor noted.
 */
#include "toolTheaterFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolLibraries.h"
#include "toolText.h"

namespace fs = std::filesystem;

bool toolSettingsFile::Save(const fs::path& path) {
  // failed_ stays set once any key was refused, so the writers need not test each call. An
  // incomplete file is then never handed to the library to be saved, and the caller sees one false
  // for both kinds of failure.
  return !failed_ && file_.Save(toolModulePath(path.string()).c_str());
}

namespace {

// "Season001", "Texture012": the engine reads numbered sections with three digits.
std::u16string NumberedSection(const char16_t* prefix, size_t number) {
  // Twenty digits are the most a 64-bit size_t needs, so 24 bytes also hold the terminator. The
  // width is a minimum: 7 gives "007", while 1000 would give four digits.
  char digits[24];
  std::snprintf(digits, sizeof(digits), "%03zu", number);
  return prefix + toolUtf16(digits);
}

}  // namespace

void toolWriteTheaterSettings(toolSettingsFile& f, const toolTheaterSettings& s) {
  f.Section(u"Terrain");
  f.Text(u"TerrainFullName", s.fullName.c_str());
  f.Text(u"DataFile", s.dataFile.c_str());
  f.Boolean(u"DogfightOnly", 0);
  f.Real(u"Longitude", s.longitude);
  f.Real(u"Latitude", s.latitude);
  f.Section(u"Map");
  f.Text(u"FilenameFormat", u"map%d.tga");
  f.Real(u"Width", s.width);
  // The map's Height key takes the terrain's depth, since the map is a flat view of the ground. It
  // has nothing to do with elevation.
  f.Real(u"Height", s.depth);
  f.Integer(u"NumZoomLevels", s.mapZoomLevels);
  f.Text(u"GridType", u"MGRS");
  f.Real(u"GridScale", 1000.0f);
  f.Section(u"WeatherChance");
  f.Integer(u"ScatteredChance", 35);
  f.Integer(u"BrokenChance", 25);
  f.Integer(u"OvercastChance", 15);
  f.Integer(u"InclementChance", 5);
  f.Section(u"WeatherData");
  f.Real(u"AverageHumidity", 0.6f);
  f.Real(u"InversionFogHeight", 400.0f);
  f.Real(u"InversionFogAmount", 0.3f);
  for (size_t i = 0; i < s.seasons.size(); ++i) {
    // Sections count from 1 while the vector counts from 0, so seasons[0] becomes "Season001". The
    // order of the vector alone decides the numbers, and with no seasons no such section is
    // written.
    f.Section(NumberedSection(u"Season", i + 1).c_str());
    f.Text(u"Directory", s.seasons[i].directory.c_str());
    f.Text(u"StartDate", s.seasons[i].start.c_str());
    f.Text(u"EndDate", s.seasons[i].end.c_str());
  }
}

namespace {

// The keys of a material section that the materials here share.
struct toolMaterialKeys {
  // WriteMaterials fills this struct by position, so the order of the fields must match its
  // initializer. Swapping two fields of the same type would still compile and would silently
  // exchange their values.
  const char16_t* effect;
  int light, specular, fog, depthCheck, depthWrite, priority;
  const char16_t* ambient;
  const char16_t* diffuse;
  const char16_t* specularColor;
  float specularPower, reflectivity, transparency, bumpAmount;
  const char16_t* cull;
  const char16_t* blend;
  const char16_t* colorOp;
  const char16_t* alphaOp;
  int tile, mipMap;
};

// Writes one material as a complete section. Some fields feed two keys: light sets both
// LightEnabled and UseLightLevel, and tile sets both TileU and TileV. SpecularLevel, ZBufferOffset
// and the single, filtered texture stage are the same for every material, so they are fixed here
// and not in the struct.
void WriteMaterial(toolSettingsFile& f, const char16_t* section, const toolMaterialKeys& k) {
  f.Section(section);
  f.Text(u"EffectShaderName", k.effect);
  f.Boolean(u"DepthBufferCheck", k.depthCheck);
  f.Boolean(u"DepthBufferWrite", k.depthWrite);
  f.Boolean(u"LightEnabled", k.light);
  f.Boolean(u"UseLightLevel", k.light);
  f.Boolean(u"SpecularEnabled", k.specular);
  f.Boolean(u"FogEnabled", k.fog);
  f.Integer(u"PriorityLevel", k.priority);
  f.Text(u"AmbientColor", k.ambient);
  f.Text(u"DiffuseColor", k.diffuse);
  f.Text(u"SpecularColor", k.specularColor);
  f.Real(u"SpecularLevel", 1.0f);
  f.Real(u"SpecularPower", k.specularPower);
  f.Real(u"Transparency", k.transparency);
  f.Real(u"Reflectivity", k.reflectivity);
  f.Real(u"ZBufferOffset", 0.0f);
  f.Text(u"CullMode", k.cull);
  f.Text(u"BlendOp", k.blend);
  f.Real(u"BumpAmount", k.bumpAmount);
  f.Integer(u"NumTextureStages", 1);
  f.Boolean(u"TextureStage[01].FilterEnabled", 1);
  f.Boolean(u"TextureStage[01].MipMap", k.mipMap);
  f.Boolean(u"TextureStage[01].TileU", k.tile);
  f.Boolean(u"TextureStage[01].TileV", k.tile);
  f.Text(u"TextureStage[01].StageColorOp", k.colorOp);
  f.Text(u"TextureStage[01].StageAlphaOp", k.alphaOp);
}

// Each material starts as a copy of another and changes only what differs, so a change to normal
// reaches all five unless a copy overrides it.
void WriteMaterials(toolSettingsFile& f) {
  const toolMaterialKeys normal = {u"terTerrain.fx", 1, 0, 1, 1, 1, 1, u"0.6,0.6,0.6", u"1.0,1.0,1.0", u"0,0,0",
                                   0.0f, 0.0f, 0.0f, 0.0f, u"COUNTERCLOCKWISE", u"ONE", u"TEXTURE_MODULATE_DIFFUSE",
                                   u"TEXTURE", 1, 1};
  toolMaterialKeys water = normal;
  water.effect = u"terWaterEffect.fx";
  water.specular = 1;
  water.specularColor = u"0.8,0.8,0.9";
  water.specularPower = 40.0f;
  water.reflectivity = 0.6f;
  water.transparency = 0.2f;
  water.bumpAmount = 0.3f;
  water.blend = u"BLEND_SRC_ALPHA";
  toolMaterialKeys solid = normal;
  solid.effect = u"terObject.fx";
  solid.cull = u"NO_CULL";
  solid.tile = 0;
  // Copied only after solid is complete, so that it inherits the object shader, the culling turned
  // off and the untiled texture. Moving this line above those assignments would give it the
  // terrain values instead.
  toolMaterialKeys alpha = solid;
  // Depth is still tested but not written, so blended surfaces are hidden by what stands in front
  // of them without hiding what is drawn later behind them.
  alpha.depthWrite = 0;
  alpha.priority = 2;
  alpha.blend = u"BLEND_SRC_ALPHA";
  toolMaterialKeys background = normal;
  background.effect = u"terBackground.fx";
  background.light = 0;
  background.priority = 0;
  WriteMaterial(f, u"NormalTextureMaterial", normal);
  WriteMaterial(f, u"WaterTextureMaterial", water);
  WriteMaterial(f, u"SolidObjectTextureMaterial", solid);
  WriteMaterial(f, u"AlphaObjectTextureMaterial", alpha);
  WriteMaterial(f, u"BackgroundMaterial", background);
}

}  // namespace

void toolWriteTerrainData(toolSettingsFile& f, const toolTerrainDataSettings& s) {
  f.Section(u"TerrainMesh");
  f.Real(u"LowDetailMeshThreshold", 0.5f);
  f.Integer(u"TileToHeightGridRatio", s.cellsPerTile);
  // In each of the three vertex and index pairs the index count is three times the vertex count,
  // for example 3 x 16384 = 49152. Keep the ratio in mind when changing one of them.
  f.Integer(u"RenderMeshVertexCount", 16384);
  f.Integer(u"RenderMeshIndexCount", 49152);
  f.Integer(u"SolidObjectVertexCount", 4096);
  f.Integer(u"SolidObjectIndexCount", 12288);
  f.Integer(u"AlphaObjectVertexCount", 2048);
  f.Integer(u"AlphaObjectIndexCount", 6144);
  f.Section(u"HeightOffset");
  f.Real(u"LowDetailMesh", -2.0f);
  f.Real(u"BumpAmount", 0.35f);
  f.Section(u"HeightField");
  f.Real(u"DetailScale", s.detailScale);
  f.Real(u"DetailFrequency", s.detailFrequency);
  WriteMaterials(f);

  for (size_t i = 0; i < s.textureSets.size(); ++i) {
    const toolTextureSetSettings& set = s.textureSets[i];
    // A set's position in the vector fixes its section number: the first set becomes "Texture001".
    // Reordering the vector therefore renumbers the sets.
    f.Section(NumberedSection(u"Texture", i + 1).c_str());
    f.Text(u"Filename", (set.name + u".tga").c_str());
    f.Integer(u"MipMapLevels", 4);
    f.Integer(u"HasWater", set.hasWater);
    f.Text(u"Color", set.color.c_str());
    // An empty name means that the key is left out, not written empty. The scale is written only
    // together with a height map, so heightMapScale is ignored when there is none.
    if (!set.heightMap.empty()) {
      f.Text(u"HeightMap", set.heightMap.c_str());
      f.Real(u"HeightMapScale", set.heightMapScale);
    }
    if (!set.solidTexture.empty()) f.Text(u"SolidObjectTexture", set.solidTexture.c_str());
    if (!set.alphaTexture.empty()) f.Text(u"AlphaObjectTexture", set.alphaTexture.c_str());
  }
}

// Both sines lie between -1 and 1, so the sum stays within 0.5 - 0.5 = 0 and 0.5 + 0.5 = 1. The
// edges meet only for a whole frequency: going from x = 0 to x = 64 adds 2 pi to u, and frequency
// times that must be a whole number of turns.
double toolTexturePattern(int x, int y, double frequency) {
  const double u = 2.0 * std::numbers::pi * x / toolTextureSize, v = 2.0 * std::numbers::pi * y / toolTextureSize;
  return 0.5 + 0.25 * std::sin(frequency * u + std::cos(v)) + 0.25 * std::sin(frequency * v + 2.0 * std::sin(u));
}

bool toolSaveTarga(const fs::path& path, int width, int height, int depth,
                   const std::function<void(int x, int y, uint8_t* pixel)>& paint) {
  // The image is released on the one path after its creation, whether or not saving worked. The
  // result of Save is therefore kept in a variable first.
  imgTargaImageClass* image = imgCreateTargaImage(width, height, depth);
  if (!image) return false;
  const int bytes = depth / 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The pixel starts as opaque black, so a callback that sets only three channels leaves alpha
      // at 255. At a depth of 24 only the first three bytes are copied and alpha is dropped.
      uint8_t pixel[4] = {0, 0, 0, 255};
      paint(x, y, pixel);
      // Rows are addressed by the image's own rowSize, not by width * bytes, so padding at the end
      // of a row would do no harm.
      std::copy(pixel, pixel + bytes, image->buffer + y * image->rowSize + x * bytes);
    }
  const int saved = image->Save(toolModulePath(path.string()).c_str());
  image->Release();
  return saved != 0;
}

bool toolSaveTexture(const fs::path& path, const uint8_t* rgb, bool water) {
  return toolSaveTarga(path, toolTextureSize, toolTextureSize, water ? 32 : 24, [&](int x, int y, uint8_t* pixel) {
    // The pattern's 0 to 1 becomes a factor from 0.8 to 1.2, so a channel of 100 varies from 80 to
    // 120. A channel of 230 could reach 276, which has to be limited to 255 before the cast to a
    // byte.
    const double shade = 0.8 + 0.4 * toolTexturePattern(x, y, water ? 3.0 : 5.0);
    for (int c = 0; c < 3; ++c) pixel[2 - c] = static_cast<uint8_t>(std::min(255.0, rgb[c] * shade));
  });
}

bool toolSaveMapImages(const fs::path& directory, int zoomLevels, int tileColumns, int tileRows,
                       const std::function<const uint8_t*(int column, int row)>& colorOf) {
  for (int zoom = 1; zoom <= zoomLevels; ++zoom) {
    // At zoom 2 a terrain of 10 x 4 tiles gives an image of 20 x 8 pixels, two pixels a side for
    // each tile.
    const bool saved = toolSaveTarga(directory / ("map" + std::to_string(zoom) + ".tga"), tileColumns * zoom,
                                     tileRows * zoom, 24, [&](int x, int y, uint8_t* pixel) {
                                       // Turns the rows over: with 4 rows at zoom 2, y = 0 and 1
                                       // read tile row 3, and y = 6 and 7 read row 0. The integer
                                       // division repeats each tile's colour over its zoom x zoom
                                       // pixels.
                                       const uint8_t* rgb = colorOf(x / zoom, tileRows - 1 - y / zoom);
                                       for (int k = 0; k < 3; ++k) pixel[2 - k] = rgb[k];
                                     });
    if (!saved) return false;
  }
  return true;
}

std::string toolFileProblem(const fs::path& file) {
  std::string reason = toolWriteTargetProblem(file.string());
  // The library's message is asked for only when the target itself shows no problem. If neither
  // gives a reason, the message ends after the file's name.
  if (reason.empty()) reason = toolLibraries::LastError();
  return "cannot write " + file.string() + (reason.empty() ? "" : ": " + reason);
}

toolDirectoryUndo::toolDirectoryUndo(const fs::path& directory) : directory_(directory) {
  std::error_code error;
  // Climbs from the directory to its first existing ancestor, noting each missing level with the
  // deepest first. A relative path ends the climb by becoming empty, and a root by being its own
  // parent.
  for (fs::path p = directory; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    missing_.push_back(p);
    if (p == p.parent_path()) break;
  }
  // A directory that does not exist yet has no entries to note, so Undo can remove it whole.
  if (!missing_.empty()) return;
  for (auto it = fs::recursive_directory_iterator(directory, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    existing_.push_back(it->path());
}

void toolDirectoryUndo::Undo() const {
  std::error_code error;
  if (!missing_.empty()) {
    // The whole tree goes, since nothing was there at the start. The parents are then removed one
    // by one from the deepest up, and one that has gained other content stays, because remove
    // refuses a directory that is not empty.
    fs::remove_all(directory_, error);
    for (const fs::path& p : missing_) fs::remove(p, error);  // the parents made for it, if empty
    return;
  }
  std::vector<fs::path> added;
  for (auto it = fs::recursive_directory_iterator(directory_, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (std::find(existing_.begin(), existing_.end(), it->path()) == existing_.end()) added.push_back(it->path());
  // Deepest first, so that a new directory is empty when its turn comes.
  std::sort(added.begin(), added.end(), [](const fs::path& a, const fs::path& b) {
    // Depth is the number of path components, so a/b/c with three comes before a/b with two.
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const fs::path& p : added) fs::remove(p, error);
}

bool toolCreateDirectories(const std::vector<fs::path>& directories, const fs::path& within, const std::string& typed,
                           std::string* problem) {
  std::error_code error;
  bool made = true;
  for (const fs::path& d : directories) {
    // The outcome is judged by whether a directory is there afterwards, so one that existed
    // already counts as success. After a failure the remaining directories are still tried, but
    // made stays false.
    fs::create_directories(d, error);
    made = made && fs::is_directory(d, error);
  }
  if (made) return true;
  // The system's reason, from the nearest directory that exists.
  fs::path p = within;
  while (!p.empty() && !fs::exists(p, error) && p != p.parent_path()) p = p.parent_path();
  std::string reason = toolDirectoryProblem(p.string());
  // errno is read only when the access test has just failed. If that test finds the directory
  // writable, a general input/output error stands in for the unknown reason.
  if (reason.empty()) reason = std::strerror(toolAccess(toolPathText(p), W_OK) != 0 ? errno : EIO);
  *problem = "cannot create the directories in " + typed + ": " + reason;
  return false;
}

bool toolCheckInstalledTheater(const fs::path& directory, const std::string& theater, int textureSets,
                               const std::string& modulePath, bool verbose, std::string* problem) {
  toolSession session;
  // The comma expression stores the message and then returns false. The returns below for a wrong
  // count work the same way.
  if (!session.Open(modulePath, verbose)) return *problem = "cannot load the module to check the installation", false;
  toolFieldSource source;
  source.theater = theater;
  // Each directory is given twice, as the system names it and as a module path, and the second is
  // derived from the first so that the two cannot differ.
  source.directories.catalogue = (directory / "catalogue").string();
  source.directories.theaters = (directory / "theaters").string();
  source.directories.catalogueModule = toolModulePath(source.directories.catalogue);
  source.directories.theatersModule = toolModulePath(source.directories.theaters);
  // The check is of the files, not of a view: a short view distance keeps the patch ring small
  // whatever the tile size.
  terLoadSettings settings = toolTheaterLoadSettings();
  settings.viewDistance = 1.0f;
  if (!toolLoadTheater(session, source, settings, problem)) return false;
  const int loaded = session.Engine().GetTextureCount();
  // A load can succeed with fewer texture sets than were written, so its success alone does not
  // prove the installation.
  if (loaded != textureSets)
    return *problem = "the installation loads with " + std::to_string(loaded) + " texture sets instead of " +
                      std::to_string(textureSets),
           false;
  return true;
}
