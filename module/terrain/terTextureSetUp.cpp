// The full set-up of the terrain texture list: the terrain materials, then each used set's
// texture, colour, water image and tile objects, then the height-map images.

#include "cfgConfigFileClass.h"
#include "gfxGraphics.h"
#include "gfxMaterialReader.h"
#include "imgTargaImageClass.h"
#include "terHotSpotImageClass.h"
#include "terTerrainMaterials.h"
#include "terTextureListClass.h"
#include "terTextureSectionsClass.h"
#include "terTileObjectFile.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlString.h"

namespace {

// Names and texts of the texture sections are read into buffers of this size.
constexpr int nameSize = gfxMaterialNameSize;

bool HasMipMaps(const gfxMaterialRecord& material) { return (material.stages[0].stageFlags & gfxStageMipMap) != 0; }

}  // namespace

void terTextureListClass::SetUp(gfxIGraphicsClass* graphics, cfgConfigFileClass& dataFile,
                                const terTextureSetUpSettings& settings) {
  if (setUp) return;
  graphics_ = graphics;
  // Without a graphics service the materials stay empty and no texture is loaded; what the ground
  // takes from the sets (water, height maps, their images) is set up all the same.
  terTerrainMaterials materials{};
  if (graphics)
    terSetUpTerrainMaterials(*graphics, dataFile,
                             {settings.waterEffectLevel, settings.bumpMapping, settings.bumpAmount}, materials);
  const terTextureSectionsClass sections(dataFile);
  ReadTileMaterialKeys(sections, settings.heightFieldDetailScale);
  hasObjects = 0;
  for (int i = 0; i < sets.Count(); ++i)
    if (sets.elements[i].used) SetUpSet(sets.elements[i], sections, materials, settings.detailLevel);
  LoadDetailImages(sections);
  setUp = 1;
}

// The set's keys "HasWater", "HeightMap" and "HeightMapScale" are already read
// (ReadTileMaterialKeys).
void terTextureListClass::SetUpSet(terTextureSet& set, const terTextureSectionsClass& sections,
                                   const terTerrainMaterials& materials, int detailLevel) {
  const int i = set.index;
  set.texturedMaterial = materials.normal;
  set.plainMaterial = materials.normal;
  set.waterMaterial = materials.water;
  set.backgroundMaterial = materials.background;

  const int mipLevels = HasMipMaps(materials.normal) ? sections.GetInteger(i, u"MipMapLevels", 0) : 1;
  char16_t filename[nameSize];
  sections.GetString(i, u"Filename", u"", filename, nameSize);
  const int texture = LoadTexture(filename, mipLevels);
  set.texturedMaterial.stages[0].textureHandle = texture;
  set.backgroundMaterial.stages[0].textureHandle = texture;
  if (set.hasWater) set.waterMaterial.stages[0].textureHandle = texture;

  set.plainMaterial.stageCount = 0;
  char16_t color[nameSize];
  sections.GetString(i, u"Color", u"", color, nameSize);
  gfxSetSurfaceColor(&set.plainMaterial, color);

  set.waterImageIndex = terNoImage;
  if (set.hasWater == 1) AppendWaterImage(set, filename);
  if (detailLevel > 0) LoadTileObjects(set, sections, filename, materials, detailLevel);
}

// The set's texture file read as a Targa image, whose alpha channel tells water point by point.
// An image that could not be had or read keeps its place (null or not loaded), so that the
// indices stay in set order.
void terTextureListClass::AppendWaterImage(terTextureSet& set, const char16_t* filename) {
  imgTargaImageClass* image = utlNewObject<imgTargaImageClass>(filename);
  if (!image) LogError(u"Unable to allocate memory for the water image %s!", filename);
  // An index the 16-bit field cannot hold, or no room in the array: the set has no water image.
  const bool room = waterImages.Count() < terNoImage;
  const int index = room ? waterImages.Append(image) : -1;
  if (index < 0) {
    if (room) LogError(u"Unable to allocate memory for the water images of %s!", filename);
    if (image) image->Release();
    return;
  }
  set.waterImageIndex = static_cast<uint16_t>(index);
}

void terTextureListClass::LoadTileObjects(terTextureSet& set, const terTextureSectionsClass& sections,
                                          const char16_t* filename, const terTerrainMaterials& materials,
                                          int detailLevel) {
  char16_t solidTexture[nameSize];
  char16_t alphaTexture[nameSize];
  sections.GetString(set.index, u"SolidObjectTexture", u"", solidTexture, nameSize);
  sections.GetString(set.index, u"AlphaObjectTexture", u"", alphaTexture, nameSize);
  if (utlIsEmpty(solidTexture) && utlIsEmpty(alphaTexture)) return;
  char16_t path[nameSize];
  utlReplaceExtension(path, filename, u"TOD", nameSize);
  if (!terReadTileObjectFile(path, detailLevel, set.solidObjects, set.alphaObjects)) return;
  if (set.solidObjects.Count() > 0)
    SetUpObjectMaterial(set.solidObjectMaterial, set.solidObjectTexture, materials.solidObject, solidTexture);
  if (set.alphaObjects.Count() > 0)
    SetUpObjectMaterial(set.alphaObjectMaterial, set.alphaObjectTexture, materials.alphaObject, alphaTexture);
}

void terTextureListClass::SetUpObjectMaterial(gfxMaterialRecord& material, int32_t& texture,
                                              const gfxMaterialRecord& base, const char16_t* textureName) {
  material = base;
  // Object textures take the service's own mip levels (0) when the material asks for mip maps.
  texture = LoadTexture(textureName, HasMipMaps(base) ? 0 : 1);
  material.stages[0].textureHandle = static_cast<int16_t>(texture);
  hasObjects = 1;
}

// One image per distinct height-map name, in the order of the names' numbers: the first used set
// with number k names image k. An image that could not be had or read keeps its place (null or
// empty). The names are read while the data file is open.
void terTextureListClass::LoadDetailImages(const terTextureSectionsClass& sections) {
  int distinct = 0;
  for (int i = 0; i < sets.Count(); ++i)
    if (sets.elements[i].used && sets.elements[i].detailImageIndex != terNoImage &&
        sets.elements[i].detailImageIndex >= distinct)
      distinct = sets.elements[i].detailImageIndex + 1;
  if (distinct == 0) return;
  detailImages.Reserve(distinct);
  for (int i = 0; i < sets.Count() && detailImages.Count() < distinct; ++i) {
    const terTextureSet& set = sets.elements[i];
    if (!set.used || set.detailImageIndex != detailImages.Count()) continue;
    char16_t name[nameSize];
    sections.GetString(i, u"HeightMap", u"", name, nameSize);
    terHotSpotImageClass* image = utlNewObject<terHotSpotImageClass>();
    if (image) image->Load(name);
    else LogError(u"Unable to allocate memory for the height-map image %s!", name);
    if (detailImages.Append(image) < 0) {
      // Without room the later images could not keep their places: they are left out (null).
      LogError(u"Unable to allocate memory for the height-map images of %s!", name);
      utlDeleteObject(image);
      return;
    }
  }
}
