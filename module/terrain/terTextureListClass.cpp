#include "terTextureListClass.h"

#include "imgTargaImageClass.h"
#include "terHeightMapNamesClass.h"
#include "terHotSpotImageClass.h"
#include "terTextureSectionsClass.h"
#include "utlModule.h"

namespace {

// The six material records of a set, which the graphics service fills at the set-up.
void ClearTextureHandles(terTextureSet& set) {
  gfxMaterialRecord* records[] = {&set.texturedMaterial, &set.plainMaterial,       &set.waterMaterial,
                                  &set.backgroundMaterial, &set.solidObjectMaterial, &set.alphaObjectMaterial};
  for (gfxMaterialRecord* record : records) record->stages[0].textureHandle = -1;
}

}  // namespace

int terTextureListClass::BuildSkeleton(cfgConfigFileClass& dataFile) {
  sets.Resize(terTextureSectionsClass(dataFile).Count());
  hasObjects = 0;
  for (int i = 0; i < sets.Count(); ++i) {
    terTextureSet& set = sets.elements[i];
    set.index = i;
    set.used = 0;
    set.detailImageIndex = terNoImage;
    set.waterImageIndex = terNoImage;
    ClearTextureHandles(set);
  }
  return 1;
}

void terTextureListClass::ReadTileMaterialKeys(cfgConfigFileClass& dataFile, float heightFieldDetailScale) {
  const terTextureSectionsClass sections(dataFile);
  terHeightMapNamesClass heightMaps(sets.Count());
  for (int i = 0; i < sets.Count(); ++i) {
    terTextureSet& set = sets.elements[i];
    if (!set.used) continue;
    set.hasWater = static_cast<uint8_t>(sections.GetInteger(i, u"HasWater", 0));
    set.detailImageIndex = terNoImage;
    const int heightMap = heightMaps.Number(sections.Text(i, u"HeightMap"));
    if (heightMap < 0) continue;
    set.detailImageIndex = static_cast<uint16_t>(heightMap);
    set.detailScale = sections.GetReal(i, u"HeightMapScale", heightFieldDetailScale);
  }
}

int terTextureListClass::Material(int index, terTileMaterial* material) const {
  const terTextureSet* set = sets.At(index);
  if (!set || !material) return 0;
  material->heightMap = set->detailImageIndex == terNoImage ? -1 : set->detailImageIndex;
  material->heightMapScale = set->detailScale;
  material->hasWater = set->hasWater;
  return 1;
}

void terTextureListClass::MarkUsed(int index) {
  if (terTextureSet* set = sets.At(index)) set->used = 1;
}

void terTextureListClass::Release() {
  // The textures that the full set-up loads through the graphics service are released here
  // (one per used set), before the sets that hold their handles are freed.
  ReleaseImages();
  for (int i = 0; i < sets.Count(); ++i) {
    terReleaseTileObjects(sets.elements[i].solidObjects);
    terReleaseTileObjects(sets.elements[i].alphaObjects);
  }
  sets.Free();
  setUp = 0;
  hasObjects = 0;
}

void terTextureListClass::ReleaseImages() {
  for (int i = 0; i < waterImages.Count(); ++i)
    if (imgTargaImageClass* image = waterImages.At(i)) image->Release();
  waterImages.Free();
  for (int i = 0; i < detailImages.Count(); ++i) {
    terHotSpotImageClass* image = detailImages.At(i);
    utlDeleteObject(image);
  }
  detailImages.Free();
}
