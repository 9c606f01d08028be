#pragma once
// The files of an installed theater as the commands that make theaters write them (make-demo,
// import): the theater settings and terrain data files through the module's configuration
// library, textures and map images through its image library, and the undoing of a run that
// failed half way, so that it leaves the disk as it found it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"

// A settings file built key by key, section after section, and saved by the configuration
// library (UTF-16 text with a byte-order mark and CR LF line ends).
class toolSettingsFile {
 public:
  void Section(const char16_t* name) { section_ = name; }
  void Text(const char16_t* key, const char16_t* value) { Check(file_.SetString(section_.c_str(), key, value)); }
  void Integer(const char16_t* key, int value) { Check(file_.SetInteger(section_.c_str(), key, value)); }
  void Real(const char16_t* key, float value) { Check(file_.SetReal(section_.c_str(), key, value)); }
  void Boolean(const char16_t* key, int value) { Check(file_.SetBoolean(section_.c_str(), key, value)); }
  bool Save(const std::filesystem::path& path);

 private:
  cfgConfigFileClass file_;
  std::u16string section_;
  bool failed_ = false;

  void Check(int result) { failed_ = failed_ || !result; }
};

struct toolSeasonSettings {
  std::u16string directory, start, end;  // "summer", "06/01", "08/31"
};

// The keys of a theater settings file (which is also its terrain entry file).
struct toolTheaterSettings {
  std::u16string fullName;
  std::u16string dataFile;   // the terrain data file, relative to the theater's directory
  float longitude = 0.0f, latitude = 0.0f;
  float width = 0.0f, depth = 0.0f;  // the terrain's extent, which the map covers
  int mapZoomLevels = 2;             // map1.tga, map2.tga, ...
  std::vector<toolSeasonSettings> seasons;
};
// The sections Terrain, Map, WeatherChance, WeatherData and Season01... into f.
void toolWriteTheaterSettings(toolSettingsFile& f, const toolTheaterSettings& settings);

// One texture set: a "TextureNNN" section of the terrain data file.
struct toolTextureSetSettings {
  std::u16string name;           // its texture is NAME.tga
  int hasWater = 0;
  std::u16string color;          // the plain material's colour, "r,g,b" from 0 to 1
  std::u16string heightMap;      // empty: none
  float heightMapScale = 0.0f;
  std::u16string solidTexture;   // the objects' textures; empty: none
  std::u16string alphaTexture;
};

// The keys of a terrain data file.
struct toolTerrainDataSettings {
  int cellsPerTile = 4;            // TileToHeightGridRatio
  float detailScale = 0.0f, detailFrequency = 0.0f;
  std::vector<toolTextureSetSettings> textureSets;
};
// The mesh budgets, height offsets and detail, the five terrain materials and the texture
// sections into f.
void toolWriteTerrainData(toolSettingsFile& f, const toolTerrainDataSettings& settings);

// Texture images of 64 x 64 pixels.
constexpr int toolTextureSize = 64;
// A value from 0 to 1 that varies smoothly over a texture and wraps at its edges.
double toolTexturePattern(int x, int y, double frequency);
// Saves a Targa image of width x height whose pixels (blue, green, red, alpha) come from paint.
bool toolSaveTarga(const std::filesystem::path& path, int width, int height, int depth,
                   const std::function<void(int x, int y, uint8_t* pixel)>& paint);
// A texture in a base colour with a soft pattern; a water texture is 32-bit with its water mask
// in the alpha channel, 255 (water) at every pixel, so that every point of its tiles is water.
bool toolSaveTexture(const std::filesystem::path& path, const uint8_t* rgb, bool water);
// The map images map1.tga ... mapN.tga: one pixel per tile at zoom 1, two at zoom 2, ...; the
// top row is the terrain's last row of tiles. colorOf gives the colour of tile (c, r).
bool toolSaveMapImages(const std::filesystem::path& directory, int zoomLevels, int tileColumns, int tileRows,
                       const std::function<const uint8_t*(int column, int row)>& colorOf);
// "cannot write FILE: REASON": the system's reason, else the libraries' message.
std::string toolFileProblem(const std::filesystem::path& file);

// What a run adds below a directory, removed again when it fails (files it replaced stay
// replaced). It compares the tree below the directory with the one it noted at the start,
// whatever wrote the new entries.
class toolDirectoryUndo {
 public:
  explicit toolDirectoryUndo(const std::filesystem::path& directory);
  void Undo() const;

 private:
  std::filesystem::path directory_;
  std::vector<std::filesystem::path> missing_;   // the directory and its parents that did not exist
  std::vector<std::filesystem::path> existing_;  // the entries below it at the start
};

// Creates the directories (and their parents); false with a problem that names the typed
// directory and the system's reason.
bool toolCreateDirectories(const std::vector<std::filesystem::path>& directories, const std::filesystem::path& within,
                           const std::string& typed, std::string* problem);

// Loads the theater of the installation in `directory` (DIR/catalogue, DIR/theaters) with a
// module of its own, as a host would (engine operations 2, 0, 9 and 12); false with a problem,
// also when it loads with another count of texture sets.
bool toolCheckInstalledTheater(const std::filesystem::path& directory, const std::string& theater, int textureSets,
                               const std::string& modulePath, bool verbose, std::string* problem);
