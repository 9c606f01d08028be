// Material sections read into the material record: defaults, the flag and priority rules, the
// name tables, colours, the z-buffer offset, and the texture stages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfxMaterialReader.h"
#include "gfxMaterialTestSupport.h"
#include "utlLog.h"

namespace {

// Builds on the File and Section helpers of the base fixture. Most tests go through Read, which
// turns a few key lines into a finished record; those that need other sections, no section or a
// single function call the reader's functions themselves.
class gfxMaterialReaderTest : public gfxMaterialTest {
 protected:
  // The keys are written under [M], the section gfxReadMaterial is then asked for. An unexpected
  // result is recorded without ending the test, and the record is returned either way for the
  // caller's own checks.
  gfxMaterialRecord Read(const std::vector<std::string>& keys, int expectedResult = 1) {
    cfgConfigFileClass& file = Section(keys);
    gfxMaterialRecord material;
    std::memset(&material, 0x5A, sizeof(material));  // the reader must set every byte
    EXPECT_EQ(gfxReadMaterial(&material, &file, u"M"), expectedResult);
    return material;
  }

  static std::string Name(const char16_t* name) { return terNarrow(name); }

  // Nine stages named stage1 .. stage9 and the stage count.
  static std::vector<std::string> NinthStageKeys(const std::string& count) {
    // The count is passed as text so that callers can also try an empty or negative one.
    std::vector<std::string> keys = {"NumTextureStages=" + count};
    // Nine is one more than the largest count the reader accepts, so a stage read past the limit
    // has a name to pick up. The leading 0 in the key holds only for single digits.
    for (int k = 1; k <= 9; ++k)
      keys.push_back("TextureStage[0" + std::to_string(k) + "].TextureName=stage" + std::to_string(k));
    return keys;
  }
};

// The byte comparison takes in every part of the record, even fields no test names. The checks on
// expected then pin the cleared values themselves, since the comparison alone would accept
// whatever gfxClearMaterial writes.
void ExpectCleared(const gfxMaterialRecord& material) {
  gfxMaterialRecord expected;
  gfxClearMaterial(&expected);
  EXPECT_EQ(std::memcmp(&material, &expected, sizeof(material)), 0);
  EXPECT_EQ(expected.reservedHandle, -1);
  EXPECT_EQ(expected.effectHandle, -1);
  for (const gfxTextureStage& stage : expected.stages) EXPECT_EQ(stage.textureHandle, -1);
  EXPECT_EQ(expected.flags, 0u);
  EXPECT_EQ(expected.stageCount, 0);
}

TEST_F(gfxMaterialReaderTest, AMissingSectionGivesAClearedRecordAndOneError) {
  // The file loads and has a section, so the failure comes from the section's name alone.
  cfgConfigFileClass& file = File({"[Other]", "BlendOp=ONE"});
  gfxMaterialRecord material;
  // Filled with a pattern so that a failing read which left the record untouched would not pass as
  // cleared.
  std::memset(&material, 0x5A, sizeof(material));
  EXPECT_EQ(gfxReadMaterial(&material, &file, u"WaterTextureMaterial"), 0);
  ExpectCleared(material);
  // The whole list is compared, so a second error would fail the test as surely as a missing one.
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to find material section WaterTextureMaterial!"});
  // Without a file the record is cleared all the same.
  std::memset(&material, 0x5A, sizeof(material));
  EXPECT_EQ(gfxReadMaterial(&material, nullptr, u"M"), 0);
  ExpectCleared(material);
}

TEST_F(gfxMaterialReaderTest, AnEmptySectionTakesEveryDefault) {
  // One unrelated key makes the section exist, so the read succeeds with result 1 and the defaults
  // are those of absent keys, not of a missing section.
  const gfxMaterialRecord material = Read({"Unrelated=1"});
  // The flags are not zero here: the lowest priority is set even when no key asks for it, unlike
  // in a cleared record.
  EXPECT_EQ(material.flags, static_cast<uint32_t>(gfxMaterialPriority0));
  // This is the one real value whose default differs from the cleared zero.
  EXPECT_EQ(material.specularLevel, 1.0f);
  for (float value : {material.specularPower, material.reflectivity, material.transparency, material.bumpAmount})
    EXPECT_EQ(value, 0.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(material.ambientColor[i], 0.0f);
    EXPECT_EQ(material.diffuseColor[i], 0.0f);
    EXPECT_EQ(material.specularColor[i], 0.0f);
  }
  EXPECT_EQ(material.zBufferOffset, 0);
  EXPECT_EQ(material.cullMode, 0);
  EXPECT_EQ(material.blendOp, 0);
  EXPECT_EQ(material.stageCount, 0);
  EXPECT_EQ(material.reservedHandle, -1);
  EXPECT_EQ(material.effectHandle, -1);
  EXPECT_EQ(material.effectShaderName[0], 0);
  // The first stage keeps its cleared state: no name, no texture.
  EXPECT_EQ(material.stages[0].textureName[0], 0);
  EXPECT_EQ(material.stages[0].textureHandle, -1);
  EXPECT_EQ(material.stages[0].stageFlags, 0u);
}

TEST_F(gfxMaterialReaderTest, EachBooleanSetsItsOwnFlag) {
  const struct {
    const char* key;
    uint32_t bit;
  } cases[] = {
      {"LightEnabled", 0x1},        {"SpecularEnabled", 0x2},    {"FogEnabled", 0x8},
      {"DepthBufferCheck", 0x10},   {"DepthBufferWrite", 0x20},  {"UseLightLevel", 0x80},
      {"PostProcessing", 0x400000}, {"RenderToBrightness", 0x800000},
  };
  // Gathers the bits of the table so that the last check can expect all of them at once.
  uint32_t all = 0;
  std::vector<std::string> allKeys;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The whole flag word is compared, so a key that also set a neighbour's bit would fail. The
    // priority bit is always part of the expected value because the section names no priority.
    EXPECT_EQ(Read({std::string(c.key) + "=TRUE"}).flags, c.bit | gfxMaterialPriority0);
    EXPECT_EQ(Read({std::string(c.key) + "=1"}).flags, c.bit | gfxMaterialPriority0);
    EXPECT_EQ(Read({std::string(c.key) + "=FALSE"}).flags, static_cast<uint32_t>(gfxMaterialPriority0));
    all |= c.bit;
    allKeys.push_back(std::string(c.key) + "=true");
  }
  // With every key on, the bits add up to 0xC000BB, and the default priority 0x10000 makes it
  // 0xC100BB. The keys use lower-case true here, so the spelling's case must not matter.
  EXPECT_EQ(Read(allKeys).flags, all | gfxMaterialPriority0);
}

TEST_F(gfxMaterialReaderTest, ExactlyOnePriorityValueIsSet) {
  const struct {
    const char* line;
    uint32_t priority;
  } cases[] = {
      {"PriorityLevel=-3", 0x10000}, {"PriorityLevel=0", 0x10000},  {"PriorityLevel=1", 0x20000},
      {"PriorityLevel=2", 0x40000},  {"PriorityLevel=3", 0x140000}, {"PriorityLevel=7", 0x140000},
      {"PriorityLevel=abc", 0x10000}, {"Unrelated=0", 0x10000},
  };
  // The top priority is two bits, 0x100000 and 0x40000, and the second is also the whole of level
  // 2. The mask therefore has to hold four bits, and a level must be compared as a value, not
  // tested bit by bit.
  constexpr uint32_t priorityBits = 0x10000 | 0x20000 | 0x40000 | 0x100000;
  // Levels outside 0 to 3 go to the nearer end: -3 reads as 0 and 7 as 3. Text that is no number,
  // and a missing key, count as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // LightEnabled is set alongside to show that choosing a priority leaves the other flags alone.
    const uint32_t flags = Read({c.line, "LightEnabled=TRUE"}).flags;
    EXPECT_EQ(flags & priorityBits, c.priority);
    EXPECT_EQ(flags & ~priorityBits, 0x1u);
  }
  EXPECT_EQ(gfxPriorityFlag(7), 0x100000u | 0x40000u);
}

TEST_F(gfxMaterialReaderTest, TheStageCountIsClampedAndOnlyThoseStagesAreRead) {
  const struct {
    const char* count;
    int stages;
  } cases[] = {{"12", 8}, {"8", 8}, {"3", 3}, {"1", 1}, {"0", 0}, {"-4", 0}, {"", 0}};
  // A count of 12 is cut to 8, while -4 and an empty value both give 0. All nine names are in the
  // file each time, so only the count decides which are read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const gfxMaterialRecord material = Read(NinthStageKeys(c.count));
    EXPECT_EQ(material.stageCount, c.stages);
    for (int k = 0; k < gfxMaxTextureStages; ++k) {
      const gfxTextureStage& stage = material.stages[k];
      // Reading a stage stores its name only; the handle stays -1 for read and unread stages
      // alike.
      EXPECT_EQ(stage.textureHandle, -1);
      if (k < c.stages) {
        EXPECT_EQ(Name(stage.textureName), "stage" + std::to_string(k + 1));
        // A stage within the count gets the mip-map flag without any key, whereas one beyond it
        // keeps the cleared 0. The default belongs to reading a stage, not to clearing it.
        EXPECT_EQ(stage.stageFlags, static_cast<uint32_t>(gfxStageMipMap));
      } else {
        EXPECT_EQ(stage.textureName[0], 0);
        EXPECT_EQ(stage.stageFlags, 0u);
      }
    }
  }
}

TEST_F(gfxMaterialReaderTest, StageKeysCarryTheTwoDigitStageNumber) {
  // Stage 1 is within the count, but its key lacks the leading zero, so it is not found and the
  // name stays empty.
  const gfxMaterialRecord material = Read({"NumTextureStages=2", "TextureStage[1].TextureName=unpadded.tga",
                                           "TextureStage[02].TextureName=Padded.TGA", "TextureStage[02].TileU=1"});
  EXPECT_EQ(material.stages[0].textureName[0], 0);
  EXPECT_EQ(Name(material.stages[1].textureName), "Padded.TGA");  // the case is kept
  // The expected flags are 0x6: TileU's 0x4 from the key and the default mip-map 0x2.
  EXPECT_EQ(material.stages[1].stageFlags, static_cast<uint32_t>(gfxStageMipMap | gfxStageTileU));
}

// Each expected value except the one for MipMap=FALSE includes the default 0x2. FilterEnabled, for
// instance, is 0x1 and gives 0x3, and TileV is 0x8 and gives 0xA.
TEST_F(gfxMaterialReaderTest, EachStageBooleanSetsItsOwnFlagAndMipMapIsOnByDefault) {
  const struct {
    const char* line;
    uint32_t flags;
  } cases[] = {
      {"Unrelated=1", 0x2},                {"TextureStage[01].MipMap=FALSE", 0x0},
      {"TextureStage[01].FilterEnabled=1", 0x3}, {"TextureStage[01].TileU=TRUE", 0x6},
      {"TextureStage[01].TileV=TRUE", 0xA},  {"TextureStage[01].MirrorU=TRUE", 0x12},
      {"TextureStage[01].MirrorV=TRUE", 0x22}, {"TextureStage[01].ReflectionMapping=TRUE", 0x10002},
      {"TextureStage[01].NormalMapping=TRUE", 0x40002},
      // A key of another stage does not reach the first.
      {"TextureStage[02].MipMap=FALSE", 0x2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The stage count must be 1, as with no stages the first would keep flags of 0 and the default
    // would not show.
    EXPECT_EQ(Read({"NumTextureStages=1", c.line}).stages[0].stageFlags, c.flags);
  }
}

TEST_F(gfxMaterialReaderTest, NamesAreLookedUpInTheirOwnTableIgnoringCase) {
  const struct {
    const char* text;
    const gfxNameTable* table;
    int index;
  } cases[] = {
      {"blend_src_alpha", &gfxBlendOpTable, 9},
      {"BLEND_INV_SRC_ALPHA_ADD_SRC", &gfxBlendOpTable, 14},
      {"Modulate", &gfxBlendOpTable, 3},
      {"ZERO", &gfxBlendOpTable, 0},
      {"BLEND_SRC_ALPHAX", &gfxBlendOpTable, 0},
      {"BLEND_SRC", &gfxBlendOpTable, 0},
      {"", &gfxBlendOpTable, 0},
      {"clockwise", &gfxCullModeTable, 2},
      {"CounterClockwise", &gfxCullModeTable, 1},
      {"sideways", &gfxCullModeTable, 0},
      {"CLOCKWISE", &gfxStageOpTable, 0},
      {"transparency", &gfxStageOpTable, 13},
      {"TEXTURE_BLEND_CURRENT_ALPHA", &gfxStageOpTable, 11},
      {"BUMPMAP", &gfxStageOpTable, 12},
      {"MODULATE", &gfxStageOpTable, 0},
  };
  // Unknown text gives index 0, the same as the table's first name, so a caller cannot tell the
  // two apart. BLEND_SRC and BLEND_SRC_ALPHAX show that a name must match in full, neither as a
  // prefix nor with a tail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gfxLookUpName(terWide(c.text).c_str(), *c.table), c.index);
  }
  EXPECT_EQ(gfxLookUpName(nullptr, gfxBlendOpTable), 0);
  // The counts tie the tables to the largest index in use: 14 is the last of the 15 blend
  // operations.
  EXPECT_EQ(gfxBlendOpTable.count, 15);
  EXPECT_EQ(gfxStageOpTable.count, 14);
  EXPECT_EQ(gfxCullModeTable.count, 3);

  // Each key reads its own table.
  const gfxMaterialRecord material =
      Read({"BlendOp=blend_src_alpha", "CullMode=clockwise", "NumTextureStages=1",
            "TextureStage[01].StageColorOp=CLOCKWISE", "TextureStage[01].StageAlphaOp=texture_modulate_diffuse"});
  EXPECT_EQ(material.blendOp, 9);
  EXPECT_EQ(material.cullMode, 2);
  // CLOCKWISE is a cull mode and gives 2 above, but it is not in the stage operation table and so
  // falls back to 0 here.
  EXPECT_EQ(material.stages[0].colorOp, 0);
  EXPECT_EQ(material.stages[0].alphaOp, 8);
}

TEST_F(gfxMaterialReaderTest, ColoursAreThreeClampedPartsOrNothing) {
  const struct {
    const char* text;
    int result;
    float red, green, blue;
  } cases[] = {
      {"1.5, 0.5,-1", 1, 1.0f, 0.5f, 0.0f},
      {"0.25,0.5,0.75", 1, 0.25f, 0.5f, 0.75f},
      {"  0.1,abc,0.3xyz", 1, 0.1f, 0.0f, 0.3f},
      {",,", 1, 0.0f, 0.0f, 0.0f},
      {"0.2,0.4,0.6,0.8", 1, 0.2f, 0.4f, 0.6f},
      {"1e-3,1,0", 1, 0.001f, 1.0f, 0.0f},
      {"1.5 0.5 -1", 0, 7.0f, 7.0f, 7.0f},
      {"0.25,0.5", 0, 7.0f, 7.0f, 7.0f},
      {"", 0, 7.0f, 7.0f, 7.0f},
  };
  // Only commas separate the parts, and exactly the first three count: a fourth is ignored and
  // fewer make the read fail. A part that is no number is 0, and each is clamped to 0 to 1, so
  // 1.5, 0.5,-1 becomes 1, 0.5, 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cfgConfigFileClass& file = Section({std::string("C=") + c.text});
    // Seven lies outside the clamped range, so finding it afterwards proves that a failed read
    // wrote nothing.
    float color[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_EQ(gfxReadColor(color, &file, u"M", u"C"), c.result);
    EXPECT_FLOAT_EQ(color[0], c.red);
    EXPECT_FLOAT_EQ(color[1], c.green);
    EXPECT_FLOAT_EQ(color[2], c.blue);
  }
  // In a material, a colour that is not one leaves the cleared zero.
  const gfxMaterialRecord material =
      Read({"AmbientColor=0.1,0.2,0.3", "DiffuseColor=1.5 0.5 -1", "SpecularColor=2,0.5,-1"});
  EXPECT_FLOAT_EQ(material.ambientColor[2], 0.3f);
  EXPECT_EQ(material.diffuseColor[0], 0.0f);
  EXPECT_EQ(material.specularColor[0], 1.0f);
  EXPECT_EQ(material.specularColor[2], 0.0f);
}

TEST_F(gfxMaterialReaderTest, ASurfaceColourIsBlackUnlessTheKeyHoldsAColour) {
  // The second section has a key with only two parts and no comma, the third has no key at all;
  // both must end the same way.
  cfgConfigFileClass& file = File({"[Texture001]", "Color=0.5,0.25,2", "[Texture002]", "Color=0.5 0.25", "[Texture003]"});
  const struct {
    const char16_t* section;
    int result;
    float red, green, blue;
  } cases[] = {
      {u"Texture001", 1, 0.5f, 0.25f, 1.0f},
      {u"Texture002", 0, 0.0f, 0.0f, 0.0f},
      {u"Texture003", 0, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    gfxMaterialRecord material;
    gfxClearMaterial(&material);
    // Unlike gfxReadColor, which leaves its target alone on failure, gfxReadSurfaceColor must
    // overwrite both colours with black. Starting from 0.75 makes a colour left over visible.
    for (int i = 0; i < 3; ++i) material.ambientColor[i] = material.diffuseColor[i] = 0.75f;  // the normal material's
    EXPECT_EQ(gfxReadSurfaceColor(&material, &file, c.section, u"Color"), c.result);
    const float expected[3] = {c.red, c.green, c.blue};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(material.ambientColor[i], expected[i]);
      EXPECT_EQ(material.diffuseColor[i], expected[i]);
    }
  }
}

TEST_F(gfxMaterialReaderTest, TheZBufferOffsetIsTruncatedWithinSixteenBits) {
  const struct {
    const char* text;
    int16_t offset;
  } cases[] = {
      {"-2.7", -2}, {"2.7", 2},           {"0.999", 0},        {"-0.5", 0},          {"32767.9", 32767},
      {"40000", 32767}, {"-32768.5", -32768}, {"-1e9", -32768}, {"1e39", 32767},   {"-1e39", -32768},
      {"abc", 0},
  };
  // The fraction is dropped towards zero, so -2.7 gives -2 and not -3, and values beyond 16 bits
  // stop at the nearest limit instead of wrapping. 1e39 is beyond even the range of a float and
  // must still give 32767.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read({std::string("ZBufferOffset=") + c.text}).zBufferOffset, c.offset);
  }
}

TEST_F(gfxMaterialReaderTest, EachRealKeyFillsItsOwnField) {
  // Every number differs from the others and from its default, so a key stored in the wrong field
  // shows. All are exact in binary, which allows comparing without a tolerance.
  const gfxMaterialRecord material =
      Read({"SpecularLevel=0.5", "SpecularPower=16", "Reflectivity=0.25", "Transparency=0.75", "BumpAmount=3.5",
            "EffectShaderName=Shaders\\TerNormal.FX"});
  EXPECT_EQ(material.specularLevel, 0.5f);
  EXPECT_EQ(material.specularPower, 16.0f);
  EXPECT_EQ(material.reflectivity, 0.25f);
  EXPECT_EQ(material.transparency, 0.75f);
  EXPECT_EQ(material.bumpAmount, 3.5f);
  EXPECT_EQ(Name(material.effectShaderName), "Shaders\\TerNormal.FX");
}

TEST_F(gfxMaterialReaderTest, LongNamesAreCutToTheirBuffers) {
  const std::string longName(400, 'n');
  const gfxMaterialRecord material =
      Read({"EffectShaderName=" + longName, "NumTextureStages=1", "TextureStage[01].TextureName=" + longName});
  // 259 characters remain of 400, followed by the terminator that Name relies on to find the end.
  EXPECT_EQ(Name(material.effectShaderName), longName.substr(0, 259));
  EXPECT_EQ(Name(material.stages[0].textureName), longName.substr(0, 259));
}

}  // namespace
