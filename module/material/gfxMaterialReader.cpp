/*
 * Reads a material section into a fixed-size record: flags, colours, reals, names turned into
 * numbers, and one group of keys per texture stage. gfxReadMaterial drives it: it clears the
 * record first, so a colour that cannot be read keeps the cleared value, then reads the material's
 * own keys, and lastly the stages up to the limited stage count. The name tables turn words into
 * indexes, and the flag tables pair a key with its bit and default. The colour functions also work
 * alone, on a key or on a ready text.
 */
#include "gfxMaterialReader.h"

#include <cstddef>
#include <cstring>

#include "cfgConfigFileClass.h"
#include "gfxValueText.h"
#include "utlFormat.h"
#include "utlLog.h"
#include "utlString.h"

namespace {

// A name's position is the number stored in the record, here and in the two tables below, so
// entries must not be reordered and new ones belong at the end: "ADD" gives 2.
constexpr char16_t blendOpNames[][gfxTableNameSize] = {
    u"ZERO",
    u"ONE",
    u"ADD",
    u"MODULATE",
    u"MODULATE_AND_ADD_SRC",
    u"MODULATE_AND_ADD_DST",
    u"MODULATE_MUL_2",
    u"MODULATE_INV_SRC",
    u"MODULATE_INV_DST",
    u"BLEND_SRC_ALPHA",
    u"BLEND_DST_ALPHA",
    u"BLEND_INV_SRC_ALPHA",
    u"BLEND_INV_DST_ALPHA",
    u"BLEND_SRC_ALPHA_ADD_DST",
    u"BLEND_INV_SRC_ALPHA_ADD_SRC",
};

constexpr char16_t stageOpNames[][gfxTableNameSize] = {
    u"NO_OP",
    u"TEXTURE",
    u"DIFFUSE",
    u"SPECULAR",
    u"TEXTURE_ADD_CURRENT",
    u"TEXTURE_ADD_DIFFUSE",
    u"TEXTURE_ADD_SPECULAR",
    u"TEXTURE_MODULATE_CURRENT",
    u"TEXTURE_MODULATE_DIFFUSE",
    u"TEXTURE_MODULATE_SPECULAR",
    u"TEXTURE_BLEND_TEXTURE_ALPHA",
    u"TEXTURE_BLEND_CURRENT_ALPHA",
    u"BUMPMAP",
    u"TRANSPARENCY",
};

constexpr char16_t cullModeNames[][gfxTableNameSize] = {
    u"NO_CULL",
    u"COUNTERCLOCKWISE",
    u"CLOCKWISE",
};

struct FlagKey {
  const char16_t* key;
  uint32_t bit;
  int defaultValue;
};

// The booleans of a material, in the order they are read ("PriorityLevel" comes between the
// first six and the last two).
constexpr FlagKey leadingMaterialFlags[] = {
    {u"DepthBufferCheck", gfxMaterialDepthBufferCheck, 0},
    {u"DepthBufferWrite", gfxMaterialDepthBufferWrite, 0},
    {u"LightEnabled", gfxMaterialLightEnabled, 0},
    {u"UseLightLevel", gfxMaterialUseLightLevel, 0},
    {u"SpecularEnabled", gfxMaterialSpecularEnabled, 0},
    {u"FogEnabled", gfxMaterialFogEnabled, 0},
};
constexpr FlagKey trailingMaterialFlags[] = {
    {u"PostProcessing", gfxMaterialPostProcessing, 0},
    {u"RenderToBrightness", gfxMaterialRenderToBrightness, 0},
};

// The booleans of a texture stage, in the order they are read.
constexpr FlagKey stageFlags[] = {
    {u"FilterEnabled", gfxStageFilterEnabled, 0},
    {u"MipMap", gfxStageMipMap, 1},
    {u"TileU", gfxStageTileU, 0},
    {u"TileV", gfxStageTileV, 0},
    {u"MirrorU", gfxStageMirrorU, 0},
    {u"MirrorV", gfxStageMirrorV, 0},
    {u"ReflectionMapping", gfxStageReflectionMapping, 0},
    {u"NormalMapping", gfxStageNormalMapping, 0},
};

// Builds the full key for each table entry, so one function serves both levels: the prefix
// "TextureStage[01]." with "MipMap" gives "TextureStage[01].MipMap", and the empty prefix leaves a
// material's key as it is.
template <size_t count>
uint32_t ReadFlags(cfgConfigFileClass* file, const char16_t* section, const FlagKey (&keys)[count],
                   const char16_t* prefix) {
  uint32_t flags = 0;
  for (const FlagKey& flag : keys) {
    char16_t key[gfxKeyTextSize];
    utlFormat(key, gfxKeyTextSize, u"%s%s", prefix, flag.key);
    if (file->GetBoolean(section, key, flag.defaultValue)) flags |= flag.bit;
  }
  return flags;
}

// The real truncated toward zero, within the 16-bit range (an infinity or a huge offset gives
// the nearest end of it rather than an undefined conversion).
int16_t ToZBufferOffset(float value) {
  // Only a NaN differs from itself. It would pass both range tests below and reach the cast, which
  // is undefined for it.
  if (value != value) return 0;
  // The limits are tested before the cast: 40000 gives 32767, and -40000 gives -32768.
  if (value <= -32768.0f) return -32768;
  if (value >= 32767.0f) return 32767;
  return static_cast<int16_t>(value);
}

// Keeps the count between 0 and gfxMaxTextureStages, because the stage loop in gfxReadMaterial
// runs up to it; a negative count becomes 0 before the cast to unsigned could turn it into a large
// number.
uint16_t ToStageCount(int count) {
  if (count < 1) return 0;
  return static_cast<uint16_t>(count >= gfxMaxTextureStages ? gfxMaxTextureStages : count);
}

// The number counts from 1 and is written with two digits, so stage 3 reads
// "TextureStage[03].TextureName". Both operations are looked up in the same table.
void ReadStage(gfxTextureStage* stage, int number, cfgConfigFileClass* file, const char16_t* section) {
  char16_t prefix[gfxKeyTextSize];
  utlFormat(prefix, gfxKeyTextSize, u"TextureStage[%02d].", number);
  char16_t key[gfxKeyTextSize];
  utlFormat(key, gfxKeyTextSize, u"%s%s", prefix, u"TextureName");
  file->GetString(section, key, u"", stage->textureName, gfxMaterialNameSize);
  stage->textureHandle = -1;
  stage->stageFlags = ReadFlags(file, section, stageFlags, prefix);
  utlFormat(key, gfxKeyTextSize, u"%s%s", prefix, u"StageColorOp");
  stage->colorOp = static_cast<uint16_t>(gfxReadTableIndex(file, section, key, gfxStageOpTable));
  utlFormat(key, gfxKeyTextSize, u"%s%s", prefix, u"StageAlphaOp");
  stage->alphaOp = static_cast<uint16_t>(gfxReadTableIndex(file, section, key, gfxStageOpTable));
}

}  // namespace

const gfxNameTable gfxBlendOpTable = {blendOpNames, sizeof(blendOpNames) / sizeof(blendOpNames[0])};
const gfxNameTable gfxStageOpTable = {stageOpNames, sizeof(stageOpNames) / sizeof(stageOpNames[0])};
const gfxNameTable gfxCullModeTable = {cullModeNames, sizeof(cullModeNames) / sizeof(cullModeNames[0])};

int gfxLookUpName(const char16_t* text, const gfxNameTable& table) {
  // Entry 0 doubles as the answer for no match, so the result alone does not tell an unknown name
  // from the first one: an unknown cull mode reads as "NO_CULL".
  if (utlIsEmpty(text)) return 0;
  for (int i = 0; i < table.count; ++i)
    if (utlEqual(text, table.names[i], 0)) return i;
  return 0;
}

int gfxReadTableIndex(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                      const gfxNameTable& table) {
  char16_t text[gfxKeyTextSize];
  gfxReadKeyText(file, section, key, text, gfxKeyTextSize);
  return gfxLookUpName(text, table);
}

// Level 3 holds two bits, 0x100000 and the 0x40000 of level 2, so a test for level 2 has to
// compare both bits and not just look for its own.
uint32_t gfxPriorityFlag(int level) {
  if (level <= 0) return gfxMaterialPriority0;
  if (level == 1) return gfxMaterialPriority1;
  if (level == 2) return gfxMaterialPriority2;
  return gfxMaterialPriority3;
}

int gfxParseColor(float color[3], const char16_t* text) {
  if (!text) return 0;
  const char16_t* after[2];
  if (gfxFindCommas(text, after, 2) < 2) return 0;
  color[0] = gfxPartToUnitReal(text);
  color[1] = gfxPartToUnitReal(after[0]);
  color[2] = gfxPartToUnitReal(after[1]);
  return 1;
}

int gfxReadColor(float color[3], cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[gfxKeyTextSize];
  gfxReadKeyText(file, section, key, text, gfxKeyTextSize);
  return gfxParseColor(color, text);
}

// Works on a local black colour and copies it whatever the parsing returned. Unlike with
// gfxReadColor, a text such as "1,0" therefore overwrites both colours with black, and the result
// is 0.
int gfxSetSurfaceColor(gfxMaterialRecord* material, const char16_t* text) {
  float color[3] = {0.0f, 0.0f, 0.0f};
  const int result = gfxParseColor(color, text);
  std::memcpy(material->ambientColor, color, sizeof(color));
  std::memcpy(material->diffuseColor, color, sizeof(color));
  return result;
}

int gfxReadSurfaceColor(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section,
                        const char16_t* key) {
  char16_t text[gfxKeyTextSize];
  gfxReadKeyText(file, section, key, text, gfxKeyTextSize);
  return gfxSetSurfaceColor(material, text);
}

void gfxClearMaterial(gfxMaterialRecord* material) {
  std::memset(material, 0, sizeof(*material));
  // The -1 values must come after the memset, which sets the handles to 0 too.
  for (gfxTextureStage& stage : material->stages) stage.textureHandle = -1;
  material->reservedHandle = -1;
  material->effectHandle = -1;
}

int gfxReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section) {
  if (!material) return 0;
  // Cleared before the section is checked, so the caller gets a defined record on failure as well.
  gfxClearMaterial(material);
  if (!file || !file->HasSection(section)) {
    LogError(u"Unable to find material section %s!", section);
    return 0;
  }
  file->GetString(section, u"EffectShaderName", u"", material->effectShaderName, gfxMaterialNameSize);
  material->flags = ReadFlags(file, section, leadingMaterialFlags, u"");
  // One priority value is added in every case, since level 0, the default, has a bit of its own.
  material->flags |= gfxPriorityFlag(file->GetInteger(section, u"PriorityLevel", 0));
  material->flags |= ReadFlags(file, section, trailingMaterialFlags, u"");
  gfxReadColor(material->ambientColor, file, section, u"AmbientColor");
  gfxReadColor(material->diffuseColor, file, section, u"DiffuseColor");
  gfxReadColor(material->specularColor, file, section, u"SpecularColor");
  material->specularLevel = file->GetReal(section, u"SpecularLevel", 1.0f);
  material->specularPower = file->GetReal(section, u"SpecularPower", 0.0f);
  material->transparency = file->GetReal(section, u"Transparency", 0.0f);
  material->reflectivity = file->GetReal(section, u"Reflectivity", 0.0f);
  material->zBufferOffset = ToZBufferOffset(file->GetReal(section, u"ZBufferOffset", 0.0f));
  material->cullMode = static_cast<uint16_t>(gfxReadTableIndex(file, section, u"CullMode", gfxCullModeTable));
  material->blendOp = static_cast<uint16_t>(gfxReadTableIndex(file, section, u"BlendOp", gfxBlendOpTable));
  material->bumpAmount = file->GetReal(section, u"BumpAmount", 0.0f);
  material->stageCount = ToStageCount(file->GetInteger(section, u"NumTextureStages", 0));
  // The record counts stages from 0 and the keys from 1: stages[0] takes the "TextureStage[01]"
  // keys. Stages past the count are not read and keep the cleared values.
  for (int k = 0; k < material->stageCount; ++k) ReadStage(&material->stages[k], k + 1, file, section);
  return 1;
}
