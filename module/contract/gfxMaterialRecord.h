#pragma once
// The material record the graphics service draws with: effect, render switches, colours and up
// to eight texture stages. The graphics service fills it from a material section of a
// configuration file (its ReadMaterial operation); the terrain then adjusts fields itself.
// Field order and widths are fixed (little-endian, natural alignment): the record is 4852 bytes.

#include <cstddef>
#include <cstdint>

constexpr int gfxMaterialNameSize = 260;  // characters of a texture or effect name, with the terminator
constexpr int gfxMaxTextureStages = 8;

// Bits of gfxMaterialRecord::flags.
enum gfxMaterialFlag : uint32_t {
  gfxMaterialLightEnabled = 0x1,
  gfxMaterialSpecularEnabled = 0x2,
  gfxMaterialFogEnabled = 0x8,
  gfxMaterialDepthBufferCheck = 0x10,
  gfxMaterialDepthBufferWrite = 0x20,
  gfxMaterialUseLightLevel = 0x80,
  gfxMaterialPriority0 = 0x10000,  // exactly one of the four priorities is set
  gfxMaterialPriority1 = 0x20000,
  gfxMaterialPriority2 = 0x40000,
  gfxMaterialPriority3 = 0x140000,
  gfxMaterialPostProcessing = 0x400000,
  gfxMaterialRenderToBrightness = 0x800000,
};

// Bits of gfxTextureStage::stageFlags.
enum gfxStageFlag : uint32_t {
  gfxStageFilterEnabled = 0x1,
  gfxStageMipMap = 0x2,
  gfxStageTileU = 0x4,
  gfxStageTileV = 0x8,
  gfxStageMirrorU = 0x10,
  gfxStageMirrorV = 0x20,
  gfxStageReflectionMapping = 0x10000,
  gfxStageNormalMapping = 0x40000,
};

struct gfxTextureStage {
  char16_t textureName[gfxMaterialNameSize];  // empty when the stage has no texture
  int32_t textureHandle;                      // -1 until the graphics service loads the texture
  uint32_t stageFlags;                        // gfxStageFlag bits
  uint16_t colorOp;                           // index in the stage operation table
  uint16_t alphaOp;
};

struct gfxMaterialRecord {
  uint32_t flags;            // gfxMaterialFlag bits
  float ambientColor[3];     // red, green, blue, 0 to 1 each
  float diffuseColor[3];
  float specularColor[3];
  float specularLevel;
  float specularPower;
  float reflectivity;
  float transparency;
  float bumpAmount;
  int16_t zBufferOffset;
  uint16_t cullMode;         // index in the cull table
  uint16_t stageCount;       // stages in use, 0 to 8
  uint16_t blendOp;          // index in the blend operation table
  gfxTextureStage stages[gfxMaxTextureStages];
  int32_t reservedHandle;    // the graphics service's own; -1 after reading
  int32_t effectHandle;      // -1 until the graphics service loads the effect
  char16_t effectShaderName[gfxMaterialNameSize];
};

// Every field at its fixed place: a host compiled elsewhere reads the record by these offsets.
static_assert(offsetof(gfxTextureStage, textureName) == 0);
static_assert(offsetof(gfxTextureStage, textureHandle) == 520);
static_assert(offsetof(gfxTextureStage, stageFlags) == 524);
static_assert(offsetof(gfxTextureStage, colorOp) == 528);
static_assert(offsetof(gfxTextureStage, alphaOp) == 530);
static_assert(sizeof(gfxTextureStage) == 532);

static_assert(offsetof(gfxMaterialRecord, flags) == 0);
static_assert(offsetof(gfxMaterialRecord, ambientColor) == 4);
static_assert(offsetof(gfxMaterialRecord, diffuseColor) == 16);
static_assert(offsetof(gfxMaterialRecord, specularColor) == 28);
static_assert(offsetof(gfxMaterialRecord, specularLevel) == 40);
static_assert(offsetof(gfxMaterialRecord, specularPower) == 44);
static_assert(offsetof(gfxMaterialRecord, reflectivity) == 48);
static_assert(offsetof(gfxMaterialRecord, transparency) == 52);
static_assert(offsetof(gfxMaterialRecord, bumpAmount) == 56);
static_assert(offsetof(gfxMaterialRecord, zBufferOffset) == 60);
static_assert(offsetof(gfxMaterialRecord, cullMode) == 62);
static_assert(offsetof(gfxMaterialRecord, stageCount) == 64);
static_assert(offsetof(gfxMaterialRecord, blendOp) == 66);
static_assert(offsetof(gfxMaterialRecord, stages) == 68);
static_assert(offsetof(gfxMaterialRecord, reservedHandle) == 4324);
static_assert(offsetof(gfxMaterialRecord, effectHandle) == 4328);
static_assert(offsetof(gfxMaterialRecord, effectShaderName) == 4332);
static_assert(sizeof(gfxMaterialRecord) == 4852);
