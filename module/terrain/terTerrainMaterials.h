#pragma once
// The five terrain materials that every texture set starts from. The graphics service reads them
// from the material sections of the terrain data file; the set-up then chooses their effects:
//
//   water     its effect name is the given one without extension (or "terWaterEffect"), then
//             the water effect level 0 to 2 and ".fx": terWaterEffect2.fx, sea0.fx
//   normal    with bump mapping the module's bump amount; without, the background material's
//             effect and no bump anywhere
//   any       on graphics of capability level 10 or more, a material left without an effect
//             draws with "qzNormal1.fx"; below 10, without bump mapping and at water effect
//             level 0, the normal, background and water materials draw without effect
//
// The water material also takes the normal material's blend and first-stage operations, with
// one stage and no depth offset; it loses its specular light whenever its effect level is 0 or it
// is left without an effect.

#include "gfxMaterialRecord.h"

class cfgConfigFileClass;
class gfxIGraphicsClass;

struct terTerrainMaterials {
  gfxMaterialRecord normal;       // "NormalTextureMaterial"
  gfxMaterialRecord water;        // "WaterTextureMaterial"
  gfxMaterialRecord solidObject;  // "SolidObjectTextureMaterial"
  gfxMaterialRecord alphaObject;  // "AlphaObjectTextureMaterial"
  gfxMaterialRecord background;   // "BackgroundMaterial" when the data file has it, else the normal one
};

// What the choice of effects takes from the caller's load settings and the terrain data file.
struct terMaterialSettings {
  int waterEffectLevel;  // clamped to 0..2
  int bumpMapping;       // nonzero: the materials get the bump amount
  float bumpAmount;      // "HeightOffset" / "BumpAmount"
};

// The effect name the graphics service gets for the stock effects.
constexpr char16_t terFallbackEffectName[] = u"qzNormal1.fx";
// The first capability level of the graphics service that takes the fallback effect.
constexpr int terFallbackEffectCapability = 10;

// The water effect level: below 1 gives 0, 2 or more gives 2.
int terClampWaterEffectLevel(int level);
// In place, in a name field of gfxMaterialNameSize characters: the name without its extension
// (or "terWaterEffect" when it is empty), the level and ".fx". A long name is cut so that the
// level and ".fx" always fit.
void terFormatWaterEffectName(char16_t* name, int level);

// Reads the five materials through the graphics service (operation 43) and gives them their
// effects (operations 47 and 130), in that order.
void terSetUpTerrainMaterials(gfxIGraphicsClass& graphics, cfgConfigFileClass& dataFile,
                              const terMaterialSettings& settings, terTerrainMaterials& materials);
