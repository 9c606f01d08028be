#pragma once
// Materials written as sections of a configuration file, read into the material record that the
// graphics service draws with.
//
//   [NormalTextureMaterial]
//   EffectShaderName = terNormal.fx         ; default empty
//   LightEnabled = TRUE                     ; the flag booleans, default false
//   PriorityLevel = 1                       ; 0 or below, 1, 2, 3 or more
//   DiffuseColor = 1.0, 0.5, 0.0            ; red, green, blue, each clamped to 0..1
//   SpecularLevel = 1.0                     ; the reals, default 0 (SpecularLevel 1)
//   ZBufferOffset = -2.7                    ; truncated toward zero: -2
//   CullMode = COUNTERCLOCKWISE             ; names of the tables below, any case
//   BlendOp = MODULATE
//   NumTextureStages = 1                    ; 0 to 8
//   TextureStage[01].TextureName = grass.tga
//   TextureStage[01].MipMap = TRUE          ; the stage flag booleans, MipMap true by default
//   TextureStage[01].StageColorOp = TEXTURE_MODULATE_DIFFUSE
//
// A record read from a section has every handle at -1 (the graphics service sets them when it
// loads the effect and the textures); stages beyond the stage count stay empty.

#include <cstdint>

#include "gfxMaterialRecord.h"

class cfgConfigFileClass;

// A table of names: index = value. Each name has at most 31 characters.
constexpr int gfxTableNameSize = 32;
struct gfxNameTable {
  const char16_t (*names)[gfxTableNameSize];
  int count;
};

// "BlendOp": "ZERO" 0 to "BLEND_INV_SRC_ALPHA_ADD_SRC" 14.
extern const gfxNameTable gfxBlendOpTable;
// "StageColorOp" and "StageAlphaOp": "NO_OP" 0 to "TRANSPARENCY" 13.
extern const gfxNameTable gfxStageOpTable;
// "CullMode": "NO_CULL" 0, "COUNTERCLOCKWISE" 1, "CLOCKWISE" 2.
extern const gfxNameTable gfxCullModeTable;

// The index of the first name of the table that equals text without regard to case; 0 for an
// empty text or one that names no entry.
int gfxLookUpName(const char16_t* text, const gfxNameTable& table);
// The key's text looked up in the table (a missing key reads as empty, so 0).
int gfxReadTableIndex(cfgConfigFileClass* file, const char16_t* section, const char16_t* key,
                      const gfxNameTable& table);

// The flags bit of a "PriorityLevel": 0 or below 0x10000, 1 0x20000, 2 0x40000, 3 or more 0x140000.
uint32_t gfxPriorityFlag(int level);

// A colour of three reals separated by commas ("1.5, 0.5,-1" gives 1, 0.5, 0): each part read
// as a C decimal number (leading blanks allowed, trailing text ignored) and clamped to 0..1.
// 1 when both commas were there; 0 otherwise, with the colour left as it was.
int gfxReadColor(float color[3], cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// The same from a key's text (null reads as empty).
int gfxParseColor(float color[3], const char16_t* text);
// The ambient and the diffuse colour of a material from one colour key, black when the key is
// missing or is not a colour of three parts. The result is gfxReadColor's.
int gfxReadSurfaceColor(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section,
                        const char16_t* key);
// The same from a key's text (the readers take at most 259 characters of it).
int gfxSetSurfaceColor(gfxMaterialRecord* material, const char16_t* text);

// The record as reading starts it: all zero, every texture handle, the reserved handle and the
// effect handle -1.
void gfxClearMaterial(gfxMaterialRecord* material);
// Fills the record from the section: 1, or 0 with "Unable to find material section %s!" logged
// when the section is missing (the record is then cleared as by gfxClearMaterial).
int gfxReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section);
