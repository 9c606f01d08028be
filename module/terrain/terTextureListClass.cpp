/*
 * Keeps the terrain's texture sets from the empty skeleton to the release, and answers queries
 * about them by set or image index. Tiles mark the sets they use, and the used flag then decides
 * which sets have their keys read and which have textures to give back. Marking must therefore
 * come before ReadTileMaterialKeys. Image indices held in the sets point into the two image
 * arrays, so sets and images are released together.
 */
#include "terTextureListClass.h"

#include "gfxGraphics.h"
#include "imgTargaImageClass.h"
#include "terHeightMapNamesClass.h"
#include "terHotSpotImageClass.h"
#include "terTextureSectionsClass.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

// The six material records of a set, which the graphics service fills at the set-up.
void ClearTextureHandles(terTextureSet& set) {
  // -1 is the value ReleaseTexture skips, so a set that never received a texture gives nothing
  // back.
  gfxMaterialRecord* records[] = {&set.texturedMaterial, &set.plainMaterial,       &set.waterMaterial,
                                  &set.backgroundMaterial, &set.solidObjectMaterial, &set.alphaObjectMaterial};
  for (gfxMaterialRecord* record : records) record->stages[0].textureHandle = -1;
  set.solidObjectTexture = -1;
  set.alphaObjectTexture = -1;
}

}  // namespace

int terTextureListClass::BuildSkeleton(cfgConfigFileClass& dataFile) {
  // What a list still holds (from a set-up that no unload released) goes first.
  Release();
  sets.Resize(terTextureSectionsClass(dataFile).Count());
  hasObjects = 0;
  // The loop runs over the sets the array really holds, not over the section count, so a failed
  // resize leaves nothing to fill.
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
  ReadTileMaterialKeys(terTextureSectionsClass(dataFile), heightFieldDetailScale);
}

void terTextureListClass::ReadTileMaterialKeys(const terTextureSectionsClass& sections, float heightFieldDetailScale) {
  // One place per set is enough, since a set names at most one height map. Used sets naming
  // rock.bmp, sand.bmp and ROCK.BMP get the numbers 0, 1 and 0.
  terHeightMapNamesClass heightMaps(sets.Count());
  for (int i = 0; i < sets.Count(); ++i) {
    terTextureSet& set = sets.elements[i];
    // Skipped before its name is numbered, so a height map named only by unused sets takes no
    // number.
    if (!set.used) continue;
    set.hasWater = static_cast<uint8_t>(sections.GetInteger(i, u"HasWater", 0));
    set.detailImageIndex = terNoImage;
    const int heightMap = heightMaps.Number(sections.Text(i, u"HeightMap"));
    // A number the 16-bit index cannot tell from "none" (or from a smaller one) gives none.
    if (heightMap < 0 || heightMap >= terNoImage) continue;
    set.detailImageIndex = static_cast<uint16_t>(heightMap);
    // Written only for a set with a height map; for the others the scale has no meaning, though
    // Material still passes it on.
    set.detailScale = sections.GetReal(i, u"HeightMapScale", heightFieldDetailScale);
  }
}

int terTextureListClass::Material(int index, terTileMaterial* material) const {
  const terTextureSet* set = sets.At(index);
  if (!set || !material) return 0;
  // The 16-bit "none" value becomes -1 for the caller; without the test it would read as image
  // 65535.
  material->heightMap = set->detailImageIndex == terNoImage ? -1 : set->detailImageIndex;
  material->heightMapScale = set->detailScale;
  material->hasWater = set->hasWater;
  return 1;
}

int terTextureListClass::DetailImageLoaded(int image) const {
  const terHotSpotImageClass* picture = detailImages.At(image);
  return picture && picture->pixels ? 1 : 0;
}

// -1 stands for "no such image"; whether the image has pixels is a separate question, answered by
// DetailImageLoaded.
int terTextureListClass::DetailImageSample(int image, float s, float t) const {
  const terHotSpotImageClass* picture = detailImages.At(image);
  return picture ? picture->SampleAt(s, t) : -1;
}

void terTextureListClass::MarkUsed(int index) {
  if (terTextureSet* set = sets.At(index)) set->used = 1;
}

int terTextureListClass::LoadTexture(const char16_t* name, int mipLevels) {
  // A set or object list that names no texture gets none, without asking the service.
  if (utlIsEmpty(name) || !graphics_) return -1;
  return graphics_->LoadTexture(name, 1, mipLevels, 1);
}

// After ForgetGraphics the service pointer is null, so a release still frees the list's own memory
// but hands no texture back.
void terTextureListClass::ReleaseTexture(int32_t texture) {
  if (texture != -1 && graphics_) graphics_->ReleaseTexture(texture);
}

// Textures go back before the sets are freed, because their handles are stored in the sets, and
// the service pointer is cleared last because ReleaseTexture needs it. Tile objects are released
// for used and unused sets alike.
void terTextureListClass::Release() {
  ReleaseImages();
  for (int i = 0; i < sets.Count(); ++i) {
    terTextureSet& set = sets.elements[i];
    // Only a set-up loads textures, and only for the used sets.
    if (setUp && set.used) {
      ReleaseTexture(set.texturedMaterial.stages[0].textureHandle);
      ReleaseTexture(set.solidObjectTexture);
      ReleaseTexture(set.alphaObjectTexture);
    }
    terReleaseTileObjects(set.solidObjects);
    terReleaseTileObjects(set.alphaObjects);
  }
  sets.Free();
  setUp = 0;
  hasObjects = 0;
  graphics_ = nullptr;
}

// The arrays own just their pointer blocks, so each image is let go first: water images through
// their own Release, detail images by deletion.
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
