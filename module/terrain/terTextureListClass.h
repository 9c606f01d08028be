#pragma once
// The terrain texture list: one texture set per texture section of the terrain data file
// ("Texture001", "Texture002", ... up to the first gap), in section order. Tiles name their set
// by index. Each set draws one texture in four material variants and may carry a water image, a
// height-map detail image and small objects.
//
// A terrain load builds the list in two steps: the skeleton (the sets, empty, while the terrain
// data file is read) and, once the tiles have marked the sets they use, the set-up of the used
// sets from their sections through the graphics service (terTextureSetUp.cpp). Sets that no tile
// uses get nothing.
//
//   [TextureNNN]                  NNN = set index + 1, three digits
//   Filename = grass.tga          the set's texture; its water image ("HasWater" 1); with the
//                                 extension "TOD" its tile object file
//   MipMapLevels = 4              read only when the normal material's first stage has MipMap
//   HasWater = 1                  0 none, 1 decided by the water image, 2 everywhere on the set
//   Color = 0.3, 0.5, 0.2         the plain material's colour (black when missing)
//   HeightMap = rock.bmp          8-bit BMP of height-map detail, shared by sets of one name
//   HeightMapScale = 6            default: the height field's detail scale
//   SolidObjectTexture = rock.tga the objects' textures; without both, the set has no objects
//   AlphaObjectTexture = tree.tga

#include <cstdint>

#include "gfxMaterialRecord.h"
#include "terDetailImageSource.h"
#include "terTileMaterialSource.h"
#include "terTileObjectEntry.h"
#include "utlBlockArrayClass.h"
#include "utlPointerArrayClass.h"

class cfgConfigFileClass;
class gfxIGraphicsClass;
class imgTargaImageClass;
class terHotSpotImageClass;
class terTextureSectionsClass;
struct terTerrainMaterials;

// An image index of a texture set that names no image.
constexpr uint16_t terNoImage = 0xFFFF;

struct terTextureSet {
  int32_t index;                         // position in the list (section number - 1)
  gfxMaterialRecord texturedMaterial;    // the normal terrain material with the set's texture
  gfxMaterialRecord plainMaterial;       // the normal terrain material in the set's colour
  gfxMaterialRecord waterMaterial;
  gfxMaterialRecord backgroundMaterial;
  uint8_t used;                          // 1 when some tile uses the set
  uint8_t hasWater;                      // 0 no water, 2 water everywhere, else decided per point
  uint16_t detailImageIndex;             // in detailImages; terNoImage when none
  uint16_t waterImageIndex;              // in waterImages; terNoImage when none
  float detailScale;                     // height of the set's height-map detail
  utlBlockArrayClass<terTileObjectEntry> solidObjects;
  utlBlockArrayClass<terTileObjectEntry> alphaObjects;
  gfxMaterialRecord solidObjectMaterial;
  gfxMaterialRecord alphaObjectMaterial;
  // The object textures as the graphics service handed them out (the materials keep them cut to
  // 16 bits), so that the release gives back what was loaded; -1 when none was loaded.
  int32_t solidObjectTexture;
  int32_t alphaObjectTexture;
};

// What the set-up takes from the caller's load settings and the loaded terrain.
struct terTextureSetUpSettings {
  int waterEffectLevel;          // chooses the water effect, clamped to 0..2
  int bumpMapping;               // nonzero: the terrain materials get the bump amount
  int detailLevel;               // above 0: the sets' tile objects are loaded
  float bumpAmount;              // "HeightOffset" / "BumpAmount" of the data file
  float heightFieldDetailScale;  // the default "HeightMapScale"
};

class terTextureListClass : public terTileMaterialSourceClass, public terDetailImageSourceClass {
 public:
  // The members free only their own blocks when the list is destroyed: the engine is destroyed
  // at module unload, after the host has taken back every block of the module.
  terTextureListClass() = default;
  ~terTextureListClass() = default;
  terTextureListClass(const terTextureListClass&) = delete;
  terTextureListClass& operator=(const terTextureListClass&) = delete;

  // The number of texture sets.
  int Count() const { return sets.Count(); }

  // Makes one empty set per texture section of the data file ("Texture001", "Texture002", ... up
  // to the first gap; terTextureSectionsClass.h), replacing the sets held: not used, no images,
  // no textures. Returns 1, also when the sets could not be had (the list is then empty).
  int BuildSkeleton(cfgConfigFileClass& dataFile);
  // Reads what the tiles need of every used set from its section: "HasWater", "HeightMap" (the
  // distinct height-map names, compared without regard to case, numbered in order of first
  // use) and "HeightMapScale" (default: the height field's detail scale). Each section and name
  // is looked up once, so the time grows with the number of sets alone.
  void ReadTileMaterialKeys(cfgConfigFileClass& dataFile, float heightFieldDetailScale);
  // The full set-up of the used sets, with the data file still open and the directory of the
  // set's files current: the terrain materials (terTerrainMaterials.h), then for each used set
  // in order its keys, its texture (graphics operation 31; a set without "Filename" gets none),
  // its water image (Targa, "HasWater" 1) and, at a detail level above 0, its tile objects with
  // their textures (solid, then alpha); last the height-map images, one per distinct name.
  // setUp = 1. The list remembers the service for the release. Nothing when already set up.
  // Without a service (null) the same but the graphics calls: no materials, no textures.
  void SetUp(gfxIGraphicsClass* graphics, cfgConfigFileClass& dataFile, const terTextureSetUpSettings& settings);
  // Frees everything the list holds; the list is empty afterwards. After a set-up, the textures
  // it loaded (each used set's texture, the object textures) go back to the graphics service
  // first, once each.
  void Release();
  // The next Release gives nothing back to the graphics service (the module is shutting down).
  void ForgetGraphics() { graphics_ = nullptr; }

  // The tile field's view of the sets.
  int MaterialCount() const override { return Count(); }
  int Material(int index, terTileMaterial* material) const override;
  void MarkUsed(int index) override;

  // The detail build's view of the height-map images; an image that did not load holds no pixels.
  int DetailImageCount() const override { return detailImages.Count(); }
  int DetailImageLoaded(int image) const override;
  int DetailImageSample(int image, float s, float t) const override;

  int32_t setUp = 0;                                      // 1 after the full set-up
  utlBlockArrayClass<terTextureSet> sets;
  utlPointerArrayClass<terHotSpotImageClass> detailImages;  // distinct height-map images, in order of first use
  utlPointerArrayClass<imgTargaImageClass> waterImages;     // one per water set with an image; entries may be null
  int32_t hasObjects = 0;                                 // 1 when any set received objects

 private:
  gfxIGraphicsClass* graphics_ = nullptr;  // the service of the set-up, until the release

  void ReadTileMaterialKeys(const terTextureSectionsClass& sections, float heightFieldDetailScale);
  void SetUpSet(terTextureSet& set, const terTextureSectionsClass& sections, const terTerrainMaterials& materials,
                int detailLevel);
  void AppendWaterImage(terTextureSet& set, const char16_t* filename);
  void LoadTileObjects(terTextureSet& set, const terTextureSectionsClass& sections, const char16_t* filename,
                       const terTerrainMaterials& materials, int detailLevel);
  void SetUpObjectMaterial(gfxMaterialRecord& material, int32_t& texture, const gfxMaterialRecord& base,
                           const char16_t* textureName);
  void LoadDetailImages(const terTextureSectionsClass& sections);
  int LoadTexture(const char16_t* name, int mipLevels);
  void ReleaseTexture(int32_t texture);
  void ReleaseImages();
};
