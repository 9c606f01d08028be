/*
 * Reads the terrain materials from the data file through the graphics service, then settles which
 * effect each of them draws with. The order matters: the water effect is named and loaded first,
 * the bump choice may then hand the background's effect to the normal material, and the fallback
 * pass comes last because it judges the effect handles those steps leave behind. A handle of -1
 * means "no effect" throughout and is what the fallback pass looks for.
 */
#include "terTerrainMaterials.h"

#include <cstring>

#include "cfgConfigFileClass.h"
#include "gfxGraphics.h"
#include "gfxMaterialReader.h"
#include "utlFormat.h"
#include "utlPath.h"
#include "utlString.h"

namespace {

// The record is the graphics service's to fill: it starts as a reader leaves a missing section,
// and its names are taken as terminated within their fields, whatever the service wrote.
void TerminateNames(gfxMaterialRecord& material) {
  // The last character of each name field is overwritten, so a name that fills its field loses one
  // character but cannot run into the next member.
  material.effectShaderName[gfxMaterialNameSize - 1] = 0;
  for (gfxTextureStage& stage : material.stages) stage.textureName[gfxMaterialNameSize - 1] = 0;
}

void ReadMaterial(gfxIGraphicsClass& graphics, cfgConfigFileClass& dataFile, const char16_t* section,
                  gfxMaterialRecord& material) {
  gfxClearMaterial(&material);
  graphics.ReadMaterial(&material, &dataFile, section);
  TerminateNames(material);
}

void NoSpecularLight(gfxMaterialRecord& material) {
  material.flags &= ~static_cast<uint32_t>(gfxMaterialSpecularEnabled);
  material.specularPower = 0.0f;
}

// Handle and name go together, so the record neither holds a loaded effect nor names one.
void NoEffect(gfxMaterialRecord& material) {
  material.effectHandle = -1;
  utlClear(material.effectShaderName);
}

// The water material draws the set's texture the way the normal material does, in one stage.
void MatchWaterToNormal(gfxMaterialRecord& water, const gfxMaterialRecord& normal) {
  // Only the first stage is matched, which is enough because the stage count is set to 1; the
  // water's own texture handle and effect stay as they are.
  water.zBufferOffset = 0;
  water.stageCount = 1;
  water.blendOp = normal.blendOp;
  water.stages[0].stageFlags = normal.stages[0].stageFlags;
  water.stages[0].colorOp = normal.stages[0].colorOp;
  water.stages[0].alphaOp = normal.stages[0].alphaOp;
}

void ChooseBump(terTerrainMaterials& m, const terMaterialSettings& settings) {
  if (settings.bumpMapping) {
    m.normal.bumpAmount = settings.bumpAmount;
    m.water.bumpAmount = settings.bumpAmount;
    return;
  }
  // Handle and name are copied as a pair. When the background is itself a copy of the normal
  // material its handle is -1, so the normal material loses its own effect here and is left to the
  // fallback pass.
  m.normal.effectHandle = m.background.effectHandle;
  std::memcpy(m.normal.effectShaderName, m.background.effectShaderName, sizeof(m.normal.effectShaderName));
  m.normal.bumpAmount = 0.0f;
  m.background.bumpAmount = 0.0f;
  m.water.bumpAmount = 0.0f;
}

void ChooseFallbackEffects(gfxIGraphicsClass& graphics, terTerrainMaterials& m, const terMaterialSettings& settings,
                           int level) {
  // From this capability level on, a record that already has an effect keeps it, and the others
  // are renamed to the stock effect and loaded. Water that needed the stock effect loses its
  // specular light even if that load succeeds.
  if (graphics.GetCapabilityLevel() >= terFallbackEffectCapability) {
    gfxMaterialRecord* records[] = {&m.normal, &m.background, &m.water, &m.solidObject, &m.alphaObject};
    for (gfxMaterialRecord* record : records) {
      if (record->effectHandle != -1) continue;
      utlCopy(record->effectShaderName, terFallbackEffectName, gfxMaterialNameSize);
      graphics.LoadEffect(record);
      if (record == &m.water) NoSpecularLight(m.water);
    }
    return;
  }
  if (!settings.bumpMapping && level == 0) {
    NoEffect(m.normal);
    NoEffect(m.background);
    NoEffect(m.water);
  }
  // This catches both the water cleared just above and a water effect that did not load at a
  // higher level or with bump mapping on.
  if (m.water.effectHandle == -1) NoSpecularLight(m.water);
}

}  // namespace

int terClampWaterEffectLevel(int level) {
  if (level < 1) return 0;
  return level >= 2 ? 2 : level;
}

void terFormatWaterEffectName(char16_t* name, int level) {
  char16_t base[gfxMaterialNameSize];
  // The name is both input and output, so its stem is copied out before the buffer is written
  // again.
  if (utlIsEmpty(name)) utlCopy(base, u"terWaterEffect", gfxMaterialNameSize);
  else utlWithoutExtension(base, name, gfxMaterialNameSize);
  char16_t suffix[32];
  const int suffixLength = utlFormat(suffix, 32, u"%d.fx", level);
  // Room for the stem once the suffix and the terminator are counted. Level 2 gives "2.fx", four
  // characters, so the stem keeps at most gfxMaterialNameSize - 5.
  const int room = gfxMaterialNameSize - 1 - suffixLength;
  if (room >= 0 && utlLength(base) > room) base[room] = 0;
  utlFormat(name, gfxMaterialNameSize, u"%s%s", base, suffix);
}

void terSetUpTerrainMaterials(gfxIGraphicsClass& graphics, cfgConfigFileClass& dataFile,
                              const terMaterialSettings& settings, terTerrainMaterials& m) {
  ReadMaterial(graphics, dataFile, u"NormalTextureMaterial", m.normal);
  ReadMaterial(graphics, dataFile, u"WaterTextureMaterial", m.water);
  ReadMaterial(graphics, dataFile, u"SolidObjectTextureMaterial", m.solidObject);
  ReadMaterial(graphics, dataFile, u"AlphaObjectTextureMaterial", m.alphaObject);
  if (dataFile.HasSection(u"BackgroundMaterial")) {
    ReadMaterial(graphics, dataFile, u"BackgroundMaterial", m.background);
  } else {
    m.background = m.normal;
    // The copy keeps the effect name but not the handle, so the fallback pass sees a background
    // without an effect instead of one sharing the normal material's.
    m.background.effectHandle = -1;
  }

  const int level = terClampWaterEffectLevel(settings.waterEffectLevel);
  terFormatWaterEffectName(m.water.effectShaderName, level);
  graphics.LoadEffect(&m.water);

  ChooseBump(m, settings);
  MatchWaterToNormal(m.water, m.normal);
  // At level 0 the specular light goes even when the water effect did load.
  if (level == 0) NoSpecularLight(m.water);
  ChooseFallbackEffects(graphics, m, settings, level);
}
