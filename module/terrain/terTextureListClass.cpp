#include "terTextureListClass.h"

#include "cfgConfigFileClass.h"
#include "imgTargaImageClass.h"
#include "terHotSpotImageClass.h"
#include "utlFormat.h"
#include "utlString.h"

namespace {

constexpr int sectionNameSize = 32;
constexpr int fileNameSize = 260;

// The six material records of a set, which the graphics service fills at the set-up.
void ClearTextureHandles(terTextureSet& set) {
  gfxMaterialRecord* records[] = {&set.texturedMaterial, &set.plainMaterial,       &set.waterMaterial,
                                  &set.backgroundMaterial, &set.solidObjectMaterial, &set.alphaObjectMaterial};
  for (gfxMaterialRecord* record : records) record->stages[0].textureHandle = -1;
}

}  // namespace

void terTextureSectionName(char16_t* buffer, int size, int index) { utlFormat(buffer, size, u"Texture%03d", index + 1); }

int terTextureListClass::BuildSkeleton(cfgConfigFileClass& dataFile) {
  const int count = dataFile.CountNumberedSections(u"Texture%03d");
  sets.Resize(count);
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
  uint16_t distinct = 0;
  for (int i = 0; i < sets.Count(); ++i) {
    terTextureSet& set = sets.elements[i];
    if (!set.used) continue;
    char16_t section[sectionNameSize];
    terTextureSectionName(section, sectionNameSize, i);
    set.hasWater = static_cast<uint8_t>(dataFile.GetInteger(section, u"HasWater", 0));
    set.detailImageIndex = terNoImage;
    char16_t heightMap[fileNameSize];
    dataFile.GetString(section, u"HeightMap", u"", heightMap, fileNameSize);
    if (utlIsEmpty(heightMap)) continue;
    set.detailImageIndex = HeightMapIndex(dataFile, i, heightMap, &distinct);
    set.detailScale = dataFile.GetReal(section, u"HeightMapScale", heightFieldDetailScale);
  }
}

// The index of a used set's height-map name: that of an earlier used set with the same name, or
// the next new one. The names are read again from the earlier sets' sections, so that the list
// needs no room of its own for them.
uint16_t terTextureListClass::HeightMapIndex(cfgConfigFileClass& dataFile, int setIndex, const char16_t* name,
                                             uint16_t* distinct) {
  for (int j = 0; j < setIndex; ++j) {
    const terTextureSet& earlier = sets.elements[j];
    if (!earlier.used || earlier.detailImageIndex == terNoImage) continue;
    char16_t section[sectionNameSize];
    terTextureSectionName(section, sectionNameSize, j);
    char16_t earlierName[fileNameSize];
    dataFile.GetString(section, u"HeightMap", u"", earlierName, fileNameSize);
    if (utlEqual(earlierName, name, 0)) return earlier.detailImageIndex;
  }
  return (*distinct)++;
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
