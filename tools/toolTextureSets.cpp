/*
 * Repeats the texture set-up for the loaded theater and copies the outcome into plain records.
 * toolReadTextureSets counts the tiles of each set, makes the theater's catalogue file and
 * directory current, and calls SetUpInTheater. That marks the sets that have tiles, runs the
 * set-up against a recording graphics service and collects each set through SetInfo and the
 * materials through ReadMaterials. Texture handles mean something only to that recorder and images
 * are reached through the list, so everything is copied out before the list is released.
 */
#include "toolTextureSets.h"

#include <cstring>

#include "cfgConfigFileClass.h"
#include "gfxRecordingGraphicsClass.h"
#include "imgTargaImageClass.h"
#include "terHotSpotImageClass.h"
#include "terTextureListClass.h"
#include "terTextureSectionsClass.h"
#include "toolLibraries.h"
#include "toolText.h"
#include "utlFiles.h"
#include "utlModule.h"

namespace {

std::string Text(const char16_t* text) { return text ? toolUtf8(text) : ""; }

// The name and mip levels of a texture the recording service handed out; empty for none.
void TextureOf(const gfxRecordingGraphicsClass& graphics, int handle, std::string* name, int* mipLevels = nullptr) {
  name->clear();
  // Handles count from 1: handle 3 is Textures()[2]. Handle 0 or one past the end leaves the name
  // empty and *mipLevels unchanged.
  if (handle < 1 || handle > static_cast<int>(graphics.Textures().size())) return;
  const gfxRecordedTexture& texture = graphics.Textures()[static_cast<size_t>(handle - 1)];
  *name = toolUtf8(texture.name);
  if (mipLevels) *mipLevels = texture.mipLevels;
}

toolImageInfo WaterImageOf(const terTextureListClass& list, const terTextureSet& set, const std::string& file) {
  toolImageInfo info;
  info.file = file;
  imgTargaImageClass* image = set.waterImageIndex == terNoImage ? nullptr : list.waterImages.At(set.waterImageIndex);
  // The file name is already filled in, so a named image that could not be read shows as a name
  // with loaded false.
  if (!image || !image->IsLoaded()) return info;
  info.loaded = true;
  info.width = image->GetWidth();
  info.height = image->GetHeight();
  info.bits = image->GetBitsPerPixel();
  return info;
}

toolImageInfo HeightMapOf(const terTextureListClass& list, const terTextureSet& set,
                          const terTextureSectionsClass& sections) {
  toolImageInfo info;
  char16_t name[gfxMaterialNameSize];
  // The name comes from the data file and the size from the image, so a height map that was named
  // but not loaded still shows its name.
  sections.GetString(set.index, u"HeightMap", u"", name, gfxMaterialNameSize);
  info.file = toolUtf8(name);
  const terHotSpotImageClass* image =
      set.detailImageIndex == terNoImage ? nullptr : list.detailImages.At(set.detailImageIndex);
  if (!image || !image->pixels) return info;
  info.loaded = true;
  info.width = image->width;
  info.height = image->height;
  info.bits = 8;
  return info;
}

toolTextureSetInfo SetInfo(const terTextureListClass& list, const terTextureSet& set,
                           const terTextureSectionsClass& sections, const gfxRecordingGraphicsClass& graphics,
                           int tiles) {
  toolTextureSetInfo info;
  info.index = set.index;
  char16_t section[32];
  terTextureSectionName(section, 32, set.index);
  info.section = toolUtf8(section);
  info.tiles = tiles;
  // An unused set keeps its index, section name and tile count; all other fields stay at their
  // defaults.
  if (!set.used) return info;
  TextureOf(graphics, set.texturedMaterial.stages[0].textureHandle, &info.texture, &info.mipLevels);
  std::memcpy(info.color, set.plainMaterial.ambientColor, sizeof(info.color));
  info.hasWater = set.hasWater;
  if (set.hasWater == 1) {
    char16_t file[gfxMaterialNameSize];
    // The water image is read from the file of the set's own texture, so the key here is Filename.
    sections.GetString(set.index, u"Filename", u"", file, gfxMaterialNameSize);
    info.waterImage = WaterImageOf(list, set, toolUtf8(file));
  }
  info.heightMap = HeightMapOf(list, set, sections);
  // Depends on the index alone, so the number and scale are given even when HeightMapOf found no
  // pixels.
  if (set.detailImageIndex != terNoImage) {
    info.heightMapImage = set.detailImageIndex;
    info.heightMapScale = set.detailScale;
  }
  info.solidObjects = set.solidObjects.Count();
  info.alphaObjects = set.alphaObjects.Count();
  TextureOf(graphics, set.solidObjectTexture, &info.solidTexture);
  TextureOf(graphics, set.alphaObjectTexture, &info.alphaTexture);
  return info;
}

void ReadMaterials(const terTextureListClass& list, toolTerrainMaterialsInfo* materials) {
  for (int i = 0; i < list.Count(); ++i) {
    const terTextureSet& set = list.sets.elements[i];
    if (!set.used) continue;
    // The three names are taken together from one set. If its normal and water names are both
    // empty, the next used set is tried.
    if (materials->normal.empty() && materials->water.empty()) {
      materials->normal = Text(set.texturedMaterial.effectShaderName);
      materials->water = Text(set.waterMaterial.effectShaderName);
      materials->background = Text(set.backgroundMaterial.effectShaderName);
    }
    if (materials->solidObject.empty() && set.solidObjects.Count() > 0)
      materials->solidObject = Text(set.solidObjectMaterial.effectShaderName);
    if (materials->alphaObject.empty() && set.alphaObjects.Count() > 0)
      materials->alphaObject = Text(set.alphaObjectMaterial.effectShaderName);
  }
}

// The set-up, with the theater's directory current and its catalogue file registered, on a
// graphics service that loads effects as the session's does.
bool SetUpInTheater(toolSession& session, const terTheaterInfo& theater, const std::vector<int>& tilesOfSet,
                    toolLibraries& libraries, const terLoadSettings& load, toolTextureSetsInfo* info,
                    std::string* problem) {
  // The data file's name may be relative, so the caller must have made the theater's directory
  // current.
  cfgConfigFileClass data(theater.dataFile);
  if (!data.IsLoaded()) {
    *problem = "cannot read the terrain data file " + Text(theater.dataFile) + " of " + Text(theater.shortName);
    return false;
  }
  // The two values the engine's load reads from the data file for the set-up.
  const terTextureSetUpSettings settings = {load.waterEffectLevel, load.bumpMapping, load.detailLevel,
                                            data.GetReal(u"HeightOffset", u"BumpAmount", 0.35f),
                                            data.GetReal(u"HeightField", u"DetailScale", 0.0f)};
  terTextureListClass list;
  // Order matters: the skeleton creates the sets, MarkUsed flags those with tiles, and SetUp comes
  // last so that it finds the flags in place.
  list.BuildSkeleton(data);
  for (int set = 0; set < static_cast<int>(tilesOfSet.size()); ++set)
    if (tilesOfSet[static_cast<size_t>(set)] > 0) list.MarkUsed(set);
  gfxRecordingGraphicsClass graphics;
  graphics.UseServices(&libraries.Host().memory, &libraries.Files());
  graphics.effectsWithMaterials = session.Host().graphics.effectsWithMaterials;
  list.SetUp(&graphics, data, settings);

  const terTextureSectionsClass sections(data);
  for (int i = 0; i < list.Count(); ++i) {
    // The counts are sized by the engine's texture count and the list by the data file. A set
    // beyond the counts gets 0 tiles.
    const int tiles = i < static_cast<int>(tilesOfSet.size()) ? tilesOfSet[static_cast<size_t>(i)] : 0;
    info->sets.push_back(SetInfo(list, list.sets.elements[i], sections, graphics, tiles));
  }
  ReadMaterials(list, &info->materials);
  info->texturesLoaded = static_cast<int>(graphics.Textures().size());
  info->hasObjects = list.hasObjects != 0;
  // By now info holds only copies, so nothing in it points into the list.
  list.Release();
  return true;
}

}  // namespace

bool toolReadTextureSets(toolSession& session, const terLoadSettings& settings, toolTextureSetsInfo* info,
                         std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  terTheaterInfo* theater = nullptr;
  // The comma expression stores the message and then yields false as the return value.
  if (!engine.GetCurrentTheater(&theater) || !theater) return *problem = "no theater is loaded", false;
  if (!theater->dataFile) return *problem = Text(theater->shortName) + " names no terrain data file", false;

  // The tiles of each set, as the engine's load left them (every material names a set).
  std::vector<int> tilesOfSet(static_cast<size_t>(engine.GetTextureCount() > 0 ? engine.GetTextureCount() : 0));
  const terTileRecord* tiles = engine.GetTileRecords();
  // Widened before the multiplication, so the product is not formed in int.
  const long count = static_cast<long>(engine.GetTileFieldWidth()) * engine.GetTileFieldDepth();
  // Null tile records leave every count at 0, so no set is marked as used. A tile whose material
  // lies past the last set is not counted.
  for (long k = 0; tiles && k < count; ++k)
    if (tiles[k].material < tilesOfSet.size()) ++tilesOfSet[tiles[k].material];

  toolLibraries libraries;
  if (theater->catalogueFile) libraries.Files().RegisterCatalogue(theater->catalogueFile);
  utlSaveCurrentDirectory();
  if (theater->directory) utlSetCurrentDirectory(theater->directory);
  // The result is kept rather than returned at once, so the directory and the registration are
  // undone on failure as well.
  const bool read = SetUpInTheater(session, *theater, tilesOfSet, libraries, settings, info, problem);
  utlRestoreCurrentDirectory();
  if (theater->catalogueFile) libraries.Files().UnregisterCatalogue(theater->catalogueFile);
  return read;
}
