#pragma once
// The texture sets of a theater the session's engine has loaded, as its texture set-up makes
// them. The engine keeps them to itself, so they are made again in the tool's own process by the
// module's terrain library (the same code) from the theater's terrain data file, for the sets
// that the engine's tiles use, with the settings the engine was given and a recording graphics
// service of the tool's own.

#include <string>
#include <vector>

#include "toolSession.h"

// An image file a set names, as the engine read it.
struct toolImageInfo {
  std::string file;     // as the data file names it; empty when none
  bool loaded = false;
  int width = 0, height = 0, bits = 0;
};

struct toolTextureSetInfo {
  int index = 0;             // from 0
  std::string section;       // "Texture001"
  int tiles = 0;             // tiles of the set; 0: the set is not used and gets nothing
  std::string texture;       // "Filename"; empty when none
  int mipLevels = 0;         // as the texture was asked for
  float color[3] = {};       // the plain material's colour
  int hasWater = 0;          // 0 none, 1 by the water image, 2 everywhere, other: by the point's detail
  toolImageInfo waterImage;  // with "HasWater" 1
  toolImageInfo heightMap;   // its 8-bit image
  float heightMapScale = 0.0f;
  int heightMapImage = -1;   // the shared image's number; -1 when none
  int solidObjects = 0, alphaObjects = 0;
  std::string solidTexture, alphaTexture;  // as loaded for objects; empty when none
};

// The effects the terrain materials draw with: the first used set's records (the objects' from
// the first set with objects).
struct toolTerrainMaterialsInfo {
  std::string normal, water, background, solidObject, alphaObject;
};

struct toolTextureSetsInfo {
  std::vector<toolTextureSetInfo> sets;
  toolTerrainMaterialsInfo materials;
  int texturesLoaded = 0;  // textures the set-up asked the graphics service for
  bool hasObjects = false;
};

// The texture sets of the theater the session has loaded (engine operation 12), set up with the
// settings given. false with a problem when the theater's data file cannot be read.
bool toolReadTextureSets(toolSession& session, const terLoadSettings& settings, toolTextureSetsInfo* info,
                         std::string* problem);
