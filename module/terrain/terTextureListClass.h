#pragma once
// The terrain texture list: one texture set per texture section of the terrain data file
// ("Texture001", "Texture002", ... up to the first gap), in section order. Tiles name their set
// by index. Each set draws one texture in four material variants and may carry a water image, a
// height-map detail image and small objects.
//
// A terrain load builds the list in two steps: the skeleton (the sets, empty, while the terrain
// data file is read) and, once the tiles have marked the sets they use, the set-up of the used
// sets from their sections.

#include <cstdint>

#include "gfxMaterialRecord.h"
#include "terTileMaterialSource.h"
#include "terTileObjectEntry.h"
#include "utlBlockArrayClass.h"
#include "utlPointerArrayClass.h"

class cfgConfigFileClass;
class imgTargaImageClass;
class terHotSpotImageClass;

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
};

class terTextureListClass : public terTileMaterialSourceClass {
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
  // Frees everything the list holds; the list is empty afterwards.
  void Release();

  // The tile field's view of the sets.
  int MaterialCount() const override { return Count(); }
  int Material(int index, terTileMaterial* material) const override;
  void MarkUsed(int index) override;

  int32_t setUp = 0;                                      // 1 after the full set-up
  utlBlockArrayClass<terTextureSet> sets;
  utlPointerArrayClass<terHotSpotImageClass> detailImages;  // distinct height-map images, in order of first use
  utlPointerArrayClass<imgTargaImageClass> waterImages;     // one per water set with an image; entries may be null
  int32_t hasObjects = 0;                                 // 1 when any set received objects

 private:
  void ReleaseImages();
};
