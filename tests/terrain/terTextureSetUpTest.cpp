// The full set-up of the texture list through the recording graphics service: the calls in their
// order, the effect rules, the per-set textures, water images, height-map images and tile
// objects, what unused sets get (nothing), and the release of everything the set-up loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "gfxRecordingGraphicsClass.h"
#include "imgTargaImageClass.h"
#include "imgTestFiles.h"
#include "terHotSpotImageClass.h"
#include "terObjectFiles.h"
#include "terServicesTest.h"
#include "terTerrainClass.h"
#include "terTerrainMaterials.h"
#include "terTestFiles.h"
#include "terTextureListClass.h"
#include "utlModule.h"
#include "utlString.h"

namespace {

namespace fs = std::filesystem;

// The host's file manager with every path it was asked to open noted, in order.
class terOpeningFileManager : public fmgFileManagerClass {
 public:
  std::vector<std::u16string> opened;
  int Open(const char16_t* path, int source) override {
    opened.push_back(path ? path : u"");
    return fmgFileManagerClass::Open(path, source);
  }
};

// The four material sections every test theater has: the normal material with one stage that
// asks for mip maps (the default), the alpha objects' without mip maps.
const std::vector<std::string> materialSections = {
    "[NormalTextureMaterial]",      "NumTextureStages=1", "[WaterTextureMaterial]",
    "[SolidObjectTextureMaterial]", "NumTextureStages=1", "[AlphaObjectTextureMaterial]",
    "NumTextureStages=1",           "TextureStage[01].MipMap=FALSE",
};

std::string Bytes(const imgBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 2 x 2 Targa of 32 bits whose alpha is 0x80 in its top-left pixel, 0 elsewhere.
std::string WaterTarga() {
  imgTargaLayout layout;
  layout.depth = 32;
  layout.descriptor = 0x20;
  layout.pixels = {10, 20, 30, 0x80, 10, 20, 30, 0, 10, 20, 30, 0, 10, 20, 30, 0};
  return Bytes(imgMakeTarga(layout));
}

// A 4 x 2 height-map image of 8 bits.
std::string HeightMapBitmap() {
  imgBitmapLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.bitCount = 8;
  layout.rows = {1, 2, 3, 4, 5, 6, 7, 8};
  return Bytes(imgMakeBitmap(layout));
}

// A tile object file with two solid objects and one alpha object (with the extra part).
std::string ObjectFile(int32_t probability = 80) {
  hstTileObject alpha = terTriangleObject(probability, 3.0f);
  alpha.extraFlag = 1;
  alpha.extraBlock[0] = 0xAB;
  return hstTileObjectFileBytes({terTriangleObject(probability, 1.0f), terTriangleObject(probability, 2.0f)}, {alpha});
}

std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

class terTextureSetUpTest : public terServicesTestOf<terOpeningFileManager> {
 protected:
  gfxRecordingGraphicsClass graphics;
  terTextureListClass list;
  cfgConfigFileClass* data = nullptr;
  // Water effect level 1, bump mapping, detail level 3, bump amount 0.35, detail scale 2.
  terTextureSetUpSettings settings = {1, 1, 3, 0.35f, 2.0f};

  void SetUp() override {
    terServicesTestOf::SetUp();
    graphics.UseServices(&memory, &files);
  }
  void TearDown() override {
    list.Release();
    utlDeleteObject(data);
    terServicesTestOf::TearDown();
  }

  // The data file of the lines (the material sections first unless the lines bring their own),
  // loaded into a new file object.
  void Data(const std::vector<std::string>& lines, bool withMaterials = true) {
    list.Release();
    utlDeleteObject(data);
    terWriteFile(root / "data.ini", terAnsiText(withMaterials ? Joined(materialSections, lines) : lines));
    data = utlNewObject<cfgConfigFileClass>(Path("data.ini").c_str());
    ASSERT_TRUE(data && data->IsLoaded());
  }
  // The skeleton, the used sets marked as tiles would, then the set-up with the service.
  void SetUpSets(const std::vector<int>& used, gfxRecordingGraphicsClass& service) {
    list.BuildSkeleton(*data);
    for (int set : used) list.MarkUsed(set);
    service.ClearCalls();
    files.opened.clear();
    list.SetUp(&service, *data, settings);
  }
  void SetUpSets(const std::vector<int>& used) { SetUpSets(used, graphics); }
  const terTextureSet& Set(int i) const { return list.sets.elements[i]; }
  // The recorded lines of one graphics operation.
  std::vector<std::string> Lines(int slot, const gfxRecordingGraphicsClass& service) const {
    std::vector<std::string> lines;
    for (const gfxRecordedCall& call : service.Calls())
      if (call.object == "GFX" && call.slot == slot) lines.push_back(gfxDescribeCall(call));
    return lines;
  }
  std::vector<std::string> Lines(int slot) const { return Lines(slot, graphics); }
  bool Opened(const std::string& name) const {
    return std::any_of(files.opened.begin(), files.opened.end(),
                       [&](const std::u16string& path) { return terNarrow(path).find(name) != std::string::npos; });
  }
};

TEST_F(terTextureSetUpTest, TheCallsComeInTheirOrderWithTheirArgumentsAndEveryTextureGoesBackOnce) {
  terWriteFile(root / "water.tga", WaterTarga());
  // Sections 001, 002 and 004: two sets.
  Data({"[Texture001]", "Filename=grass.tga", "MipMapLevels=4", "[Texture002]", "Filename=water.tga", "HasWater=1",
        "[Texture004]", "Filename=never.tga"});
  SetUpSets({0, 1});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.setUp, 1);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{
                                      "GFX 43 \"NormalTextureMaterial\" -> 1",
                                      "GFX 43 \"WaterTextureMaterial\" -> 1",
                                      "GFX 43 \"SolidObjectTextureMaterial\" -> 1",
                                      "GFX 43 \"AlphaObjectTextureMaterial\" -> 1",
                                      "GFX 47 \"terWaterEffect1.fx\" 1 -> 1",
                                      "GFX 130 -> 10",
                                      // normal, background (a copy of the normal), solid, alpha
                                      "GFX 47 \"qzNormal1.fx\" 2 -> 1",
                                      "GFX 47 \"qzNormal1.fx\" 2 -> 1",
                                      "GFX 47 \"qzNormal1.fx\" 2 -> 1",
                                      "GFX 47 \"qzNormal1.fx\" 2 -> 1",
                                      "GFX 31 \"grass.tga\" 1 4 1 -> 1",
                                      "GFX 31 \"water.tga\" 1 0 1 -> 2",
                                  }));
  EXPECT_EQ(Set(0).texturedMaterial.stages[0].textureHandle, 1);
  EXPECT_EQ(Set(0).backgroundMaterial.stages[0].textureHandle, 1);
  EXPECT_EQ(Set(0).waterMaterial.stages[0].textureHandle, -1);
  EXPECT_EQ(Set(1).waterMaterial.stages[0].textureHandle, 2);
  EXPECT_TRUE(terLogCapture::Errors().empty());

  graphics.ClearCalls();
  list.Release();
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 34 1 -> 1", "GFX 34 2 -> 1"}));
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(list.setUp, 0);
  // A second release has nothing left to give back.
  list.Release();
  EXPECT_EQ(graphics.CallsTo("GFX", 34).size(), 2u);
}

TEST_F(terTextureSetUpTest, SetsThatNoTileUsesGetNothing) {
  terWriteFile(root / "rock.bmp", HeightMapBitmap());
  terWriteFile(root / "lake.tga", WaterTarga());
  terWriteFile(root / "lake.TOD", ObjectFile());
  Data({"[Texture001]", "Filename=lake.tga", "HasWater=1", "HeightMap=rock.bmp", "SolidObjectTexture=stone.tga",
        "Color=1,0,0", "[Texture002]", "Filename=grass.tga", "[Texture003]", "Filename=lake.tga", "HasWater=1",
        "HeightMap=rock.bmp"});
  SetUpSets({1});
  EXPECT_EQ(Lines(31), std::vector<std::string>{"GFX 31 \"grass.tga\" 1 0 1 -> 1"});
  for (int unused : {0, 2}) {
    const terTextureSet& set = Set(unused);
    EXPECT_EQ(set.used, 0);
    EXPECT_EQ(set.hasWater, 0);
    EXPECT_EQ(set.detailImageIndex, terNoImage) << unused;
    EXPECT_EQ(set.waterImageIndex, terNoImage) << unused;
    for (const gfxMaterialRecord* record : {&set.texturedMaterial, &set.plainMaterial, &set.waterMaterial,
                                            &set.backgroundMaterial, &set.solidObjectMaterial, &set.alphaObjectMaterial}) {
      EXPECT_EQ(record->stages[0].textureHandle, -1);
      EXPECT_EQ(record->effectShaderName[0], 0);
    }
    EXPECT_EQ(set.plainMaterial.ambientColor[0], 0.0f);
    EXPECT_EQ(set.solidObjects.Count(), 0);
  }
  EXPECT_EQ(list.waterImages.Count(), 0);
  EXPECT_EQ(list.detailImages.Count(), 0);
  EXPECT_EQ(list.hasObjects, 0);
  EXPECT_TRUE(files.opened.empty());
}

TEST_F(terTextureSetUpTest, TheWaterEffectIsTheGivenNameWithTheLevel) {
  const std::string longName(300, 'x');
  const struct {
    int level;
    std::string given, expected;
  } cases[] = {
      {5, "", "terWaterEffect2.fx"},
      {-1, "sea.fx", "sea0.fx"},
      {1, "fx\\Sea.FX", "fx\\Sea1.fx"},
      {2, "lake", "lake2.fx"},
      {0, "river.shader", "river.shader0.fx"},  // an extension has at most four characters
      // A long name is cut so that the level and ".fx" still fit the 259 characters.
      {1, longName, std::string(255, 'x') + "1.fx"},
  };
  for (const auto& c : cases) {
    char16_t name[gfxMaterialNameSize];
    utlCopy(name, terWide(c.given).c_str(), gfxMaterialNameSize);
    terFormatWaterEffectName(name, terClampWaterEffectLevel(c.level));
    EXPECT_EQ(terNarrow(name), c.expected) << c.given;

    // The same through the set-up, which loads it.
    Data(Joined({"[NormalTextureMaterial]", "[WaterTextureMaterial]", "EffectShaderName=" + c.given,
                 "[SolidObjectTextureMaterial]", "[AlphaObjectTextureMaterial]", "[Texture001]"},
                {}),
         false);
    settings.waterEffectLevel = c.level;
    SetUpSets({0});
    EXPECT_EQ(terNarrow(Set(0).waterMaterial.effectShaderName), c.expected);
    EXPECT_EQ(Lines(47)[0].substr(0, 10 + c.expected.size()), "GFX 47 \"" + c.expected + "\" ");
  }
  EXPECT_EQ(terClampWaterEffectLevel(1), 1);
  EXPECT_EQ(terClampWaterEffectLevel(2), 2);
  EXPECT_EQ(terClampWaterEffectLevel(-7), 0);
}

// The normal (N), background (B) and water (W) materials' effects and bump amounts, by bump
// mapping, capability level and water effect level, with a service that loads each material's
// effect as it reads it.
TEST_F(terTextureSetUpTest, EffectsAndBumpFollowBumpMappingCapabilityAndWaterLevel) {
  const struct {
    int bumpMapping, capability, level;
    bool background;                  // the data file has a "BackgroundMaterial"
    bool waterLoads;                  // the water effect can be loaded
    std::string normal, back, water;  // effect names
    bool normalHasEffect;
    bool waterSpecular;               // W keeps its specular flag and power
    float normalBump, backBump, waterBump;
  } cases[] = {
      {1, 10, 1, true, true, "terNormal.fx", "terBack.fx", "sea1.fx", true, true, 0.6f, 0.7f, 0.6f},
      // Without bump mapping the normal material draws with the background's effect.
      {0, 10, 1, true, true, "terBack.fx", "terBack.fx", "sea1.fx", true, true, 0.0f, 0.0f, 0.0f},
      // ... and the background is the normal one without its effect: both take the fallback.
      {0, 10, 1, false, true, "qzNormal1.fx", "qzNormal1.fx", "sea1.fx", true, true, 0.0f, 0.0f, 0.0f},
      {1, 10, 0, true, true, "terNormal.fx", "terBack.fx", "sea0.fx", true, false, 0.6f, 0.7f, 0.6f},
      {1, 10, 2, true, false, "terNormal.fx", "terBack.fx", "qzNormal1.fx", true, false, 0.6f, 0.7f, 0.6f},
      // Below capability level 10 there is no fallback effect.
      {0, 9, 0, true, true, "", "", "", false, false, 0.0f, 0.0f, 0.0f},
      {0, 9, 1, true, true, "terBack.fx", "terBack.fx", "sea1.fx", true, true, 0.0f, 0.0f, 0.0f},
      {1, 9, 0, true, true, "terNormal.fx", "terBack.fx", "sea0.fx", true, false, 0.6f, 0.7f, 0.6f},
      {1, 9, 1, true, false, "terNormal.fx", "terBack.fx", "sea1.fx", true, false, 0.6f, 0.7f, 0.6f},
      {0, 9, 1, false, true, "terNormal.fx", "terNormal.fx", "sea1.fx", false, true, 0.0f, 0.0f, 0.0f},
  };
  int row = 0;
  for (const auto& c : cases) {
    gfxRecordingGraphicsClass service;
    service.UseServices(&memory, &files);
    service.effectsWithMaterials = true;
    service.capabilityLevel = c.capability;
    if (!c.waterLoads) service.unloadableNames = {u"sea0.fx", u"sea1.fx", u"sea2.fx"};
    std::vector<std::string> lines = {
        "[NormalTextureMaterial]", "EffectShaderName=terNormal.fx", "BumpAmount=0.9", "[WaterTextureMaterial]",
        "EffectShaderName=sea.fx", "BumpAmount=0.5", "SpecularEnabled=TRUE", "SpecularPower=8",
        "[SolidObjectTextureMaterial]", "[AlphaObjectTextureMaterial]", "[Texture001]"};
    if (c.background) lines = Joined(lines, {"[BackgroundMaterial]", "EffectShaderName=terBack.fx", "BumpAmount=0.7"});
    Data(lines, false);
    settings = {c.level, c.bumpMapping, 3, 0.6f, 2.0f};
    SetUpSets({0}, service);
    const gfxMaterialRecord& normal = Set(0).texturedMaterial;
    const gfxMaterialRecord& back = Set(0).backgroundMaterial;
    const gfxMaterialRecord& water = Set(0).waterMaterial;
    EXPECT_EQ(terNarrow(normal.effectShaderName), c.normal) << row;
    EXPECT_EQ(terNarrow(back.effectShaderName), c.back) << row;
    EXPECT_EQ(terNarrow(water.effectShaderName), c.water) << row;
    EXPECT_EQ(normal.effectHandle != -1, c.normalHasEffect) << row;
    EXPECT_EQ(normal.effectHandle, Set(0).plainMaterial.effectHandle) << row;
    EXPECT_EQ((water.flags & gfxMaterialSpecularEnabled) != 0, c.waterSpecular) << row;
    EXPECT_EQ(water.specularPower, c.waterSpecular ? 8.0f : 0.0f) << row;
    EXPECT_EQ(normal.bumpAmount, c.normalBump) << row;
    EXPECT_EQ(back.bumpAmount, c.backBump) << row;
    EXPECT_EQ(water.bumpAmount, c.waterBump) << row;
    list.Release();
    ++row;
  }
}

TEST_F(terTextureSetUpTest, TheWaterMaterialDrawsTheTextureAsTheNormalOneDoes) {
  Data({"[NormalTextureMaterial]", "BlendOp=MODULATE", "NumTextureStages=2", "TextureStage[01].TileU=TRUE",
        "TextureStage[01].StageColorOp=TEXTURE_MODULATE_DIFFUSE", "TextureStage[01].StageAlphaOp=TEXTURE",
        "Color=0.1,0.2,0.3", "[WaterTextureMaterial]", "ZBufferOffset=-3", "BlendOp=ADD", "NumTextureStages=4",
        "TextureStage[01].MipMap=FALSE", "TextureStage[02].TextureName=waves.tga", "[SolidObjectTextureMaterial]",
        "[AlphaObjectTextureMaterial]", "[Texture001]", "Filename=lake.tga", "HasWater=2", "Color=0.5, 1.5,-1",
        "[Texture002]", "Filename=plain.tga", "Color=0.5 0.5 0.5"},
       false);
  SetUpSets({0, 1});
  const gfxMaterialRecord& water = Set(0).waterMaterial;
  EXPECT_EQ(water.zBufferOffset, 0);
  EXPECT_EQ(water.stageCount, 1);
  EXPECT_EQ(water.blendOp, 3);
  EXPECT_EQ(water.stages[0].stageFlags, static_cast<uint32_t>(gfxStageMipMap | gfxStageTileU));
  EXPECT_EQ(water.stages[0].colorOp, 8);
  EXPECT_EQ(water.stages[0].alphaOp, 1);
  EXPECT_EQ(water.stages[0].textureHandle, 1);
  EXPECT_EQ(terNarrow(water.stages[1].textureName), "waves.tga");
  // "HasWater" 2 gives the water material the texture and loads no water image.
  EXPECT_EQ(list.waterImages.Count(), 0);
  EXPECT_EQ(Set(0).waterImageIndex, terNoImage);
  // The plain material: no stages, the set's colour as ambient and diffuse; a colour that is not
  // three parts separated by commas is black.
  const gfxMaterialRecord& plain = Set(0).plainMaterial;
  EXPECT_EQ(plain.stageCount, 0);
  EXPECT_EQ(std::vector<float>(plain.ambientColor, plain.ambientColor + 3), (std::vector<float>{0.5f, 1.0f, 0.0f}));
  EXPECT_EQ(std::vector<float>(plain.diffuseColor, plain.diffuseColor + 3), (std::vector<float>{0.5f, 1.0f, 0.0f}));
  EXPECT_EQ(Set(1).plainMaterial.ambientColor[1], 0.0f);
  EXPECT_EQ(Set(1).plainMaterial.diffuseColor[2], 0.0f);
  EXPECT_EQ(Set(1).texturedMaterial.stageCount, 2);
}

TEST_F(terTextureSetUpTest, HasWaterOneLoadsTheWaterImageInSetOrder) {
  terWriteFile(root / "lake.tga", WaterTarga());
  const struct {
    std::string hasWater;
    int kept;             // the 8 bits kept
    bool waterTexture;    // the water material shows the set's texture
    bool image;           // a water image entry
  } cases[] = {
      {"0", 0, false, false}, {"1", 1, true, true}, {"2", 2, true, false}, {"257", 1, true, true},
      {"258", 2, true, false}, {"3", 3, true, false},
  };
  for (const auto& c : cases) {
    Data({"[Texture001]", "Filename=lake.tga", "HasWater=" + c.hasWater});
    SetUpSets({0});
    EXPECT_EQ(Set(0).hasWater, c.kept) << c.hasWater;
    EXPECT_EQ(Set(0).waterMaterial.stages[0].textureHandle != -1, c.waterTexture) << c.hasWater;
    ASSERT_EQ(list.waterImages.Count(), c.image ? 1 : 0) << c.hasWater;
    EXPECT_EQ(Set(0).waterImageIndex, c.image ? 0 : terNoImage) << c.hasWater;
    if (c.image) {
      imgTargaImageClass* image = list.waterImages.At(0);
      ASSERT_NE(image, nullptr);
      ASSERT_TRUE(image->IsLoaded());
      EXPECT_EQ(image->GetBitsPerPixel(), 32);
      EXPECT_EQ(image->GetBuffer()[3], 0x80);
    }
  }

  // Images keep their places in set order, also one that could not be read.
  Data({"[Texture001]", "Filename=lake.tga", "HasWater=1", "[Texture002]", "Filename=missing.tga", "HasWater=1",
        "[Texture003]", "Filename=lake.tga", "HasWater=1"});
  terLogCapture::Clear();
  SetUpSets({0, 1, 2});
  ASSERT_EQ(list.waterImages.Count(), 3);
  EXPECT_EQ(Set(2).waterImageIndex, 2);
  EXPECT_TRUE(list.waterImages.At(0)->IsLoaded());
  EXPECT_FALSE(list.waterImages.At(1)->IsLoaded());
  EXPECT_EQ(terLogCapture::Errors().size(), 1u);
}

TEST_F(terTextureSetUpTest, SetsNamingOneHeightMapInAnyCaseShareOneImage) {
  terWriteFile(root / "rock.bmp", HeightMapBitmap());
  Data({"[Texture001]", "HeightMap=Rock.bmp", "HeightMapScale=5", "[Texture002]", "HeightMap=sand.bmp",
        "[Texture003]", "HeightMap=ROCK.BMP", "[Texture004]", "HeightMap=snow.bmp", "[Texture005]"});
  SetUpSets({0, 1, 2, 4});
  EXPECT_EQ(Set(0).detailImageIndex, 0);
  EXPECT_EQ(Set(1).detailImageIndex, 1);
  EXPECT_EQ(Set(2).detailImageIndex, 0);
  EXPECT_EQ(Set(3).detailImageIndex, terNoImage);  // not used
  EXPECT_EQ(Set(4).detailImageIndex, terNoImage);
  EXPECT_EQ(Set(0).detailScale, 5.0f);
  EXPECT_EQ(Set(2).detailScale, 2.0f);  // the height field's detail scale
  // The missing one keeps its place, empty; the sets' files are opened once each.
  ASSERT_EQ(list.detailImages.Count(), 2);
  const terHotSpotImageClass* rock = list.detailImages.At(0);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->PixelAt(0, 0), 5);
  EXPECT_EQ(list.detailImages.At(1)->pixels, nullptr);
  EXPECT_EQ(files.opened, (std::vector<std::u16string>{u"Rock.bmp", u"sand.bmp"}));
}

// Object entries: two solid, one alpha with the extra part; probability 80 in the file.
TEST_F(terTextureSetUpTest, TileObjectsByDetailLevelSolidBeforeAlpha) {
  terWriteFile(root / "forest.TOD", ObjectFile());
  const struct {
    int detailLevel;
    int probability;  // -1: no objects, the file not opened
  } cases[] = {{0, -1}, {-1, -1}, {1, 40}, {2, 60}, {3, 80}, {7, 40}};
  for (const auto& c : cases) {
    Data({"[Texture001]", "Filename=forest.tga", "SolidObjectTexture=bark.tga", "AlphaObjectTexture=leaves.tga"});
    settings.detailLevel = c.detailLevel;
    gfxRecordingGraphicsClass service;
    service.UseServices(&memory, &files);
    SetUpSets({0}, service);
    const terTextureSet& set = Set(0);
    if (c.probability < 0) {
      EXPECT_FALSE(Opened("forest.TOD")) << c.detailLevel;
      EXPECT_EQ(list.hasObjects, 0);
      EXPECT_EQ(set.solidObjects.Count(), 0);
      EXPECT_EQ(Lines(31, service).size(), 1u);
      list.Release();
      continue;
    }
    EXPECT_TRUE(Opened("forest.TOD")) << c.detailLevel;
    EXPECT_EQ(list.hasObjects, 1);
    ASSERT_EQ(set.solidObjects.Count(), 2);
    ASSERT_EQ(set.alphaObjects.Count(), 1);
    EXPECT_EQ(set.solidObjects.elements[1].probability, c.probability) << c.detailLevel;
    EXPECT_EQ(set.alphaObjects.elements[0].probability, c.probability);
    EXPECT_EQ(set.solidObjects.elements[0].x, 1.5f);
    EXPECT_EQ(set.alphaObjects.elements[0].x, 3.5f);
    ASSERT_NE(set.alphaObjects.elements[0].extraBlock, nullptr);
    EXPECT_EQ(set.alphaObjects.elements[0].extraBlock[0], 0xAB);
    EXPECT_EQ(set.solidObjects.elements[0].extraBlock, nullptr);
    // The solid objects' texture first; mip levels 0 where the material asks for mip maps.
    EXPECT_EQ(Lines(31, service), (std::vector<std::string>{"GFX 31 \"forest.tga\" 1 0 1 -> 1",
                                                   "GFX 31 \"bark.tga\" 1 0 1 -> 2",
                                                   "GFX 31 \"leaves.tga\" 1 1 1 -> 3"}));
    EXPECT_EQ(set.solidObjectMaterial.stages[0].textureHandle, 2);
    EXPECT_EQ(set.alphaObjectMaterial.stages[0].textureHandle, 3);
    EXPECT_EQ(terNarrow(set.solidObjectMaterial.effectShaderName), "qzNormal1.fx");
    list.Release();
    EXPECT_TRUE(service.EveryTextureReleasedOnce());
  }
}

TEST_F(terTextureSetUpTest, ObjectsNeedATextureNameAndAFileWithEntries) {
  terWriteFile(root / "forest.TOD", ObjectFile());
  terWriteFile(root / "empty.TOD", hstTileObjectFileBytes({}, {}));
  const struct {
    std::string file;                  // the set's texture, and its tile object file
    std::string solid, alpha;          // the object texture names
    bool opened;
    int solidObjects, alphaObjects;
    std::vector<std::string> loaded;   // the object textures loaded
  } cases[] = {
      // Without either texture name the file is not opened.
      {"forest", "", "", false, 0, 0, {}},
      // A list whose texture name is empty has its objects but no texture.
      {"forest", "", "leaves.tga", true, 2, 1, {"leaves.tga"}},
      {"forest", "bark.tga", "", true, 2, 1, {"bark.tga"}},
      {"missing", "bark.tga", "", true, 0, 0, {}},
      // Counts 0 and 0: no objects, the materials as the skeleton left them.
      {"empty", "bark.tga", "leaves.tga", true, 0, 0, {}},
  };
  for (const auto& c : cases) {
    Data({"[Texture001]", "Filename=" + c.file + ".tga", "SolidObjectTexture=" + c.solid,
          "AlphaObjectTexture=" + c.alpha});
    SetUpSets({0});
    const std::string what = c.file + " " + c.solid + " " + c.alpha;
    EXPECT_EQ(Opened(c.file + ".TOD"), c.opened) << what;
    const terTextureSet& set = Set(0);
    EXPECT_EQ(set.solidObjects.Count(), c.solidObjects) << what;
    EXPECT_EQ(set.alphaObjects.Count(), c.alphaObjects) << what;
    EXPECT_EQ(list.hasObjects, c.solidObjects + c.alphaObjects > 0 ? 1 : 0) << what;
    std::vector<std::string> loaded;
    for (const gfxRecordedCall& call : graphics.CallsTo("GFX", 31))
      if (terNarrow(call.text) != c.file + ".tga") loaded.push_back(terNarrow(call.text));
    EXPECT_EQ(loaded, c.loaded) << what;
    EXPECT_EQ(set.solidObjectMaterial.stages[0].textureHandle != -1, c.solidObjects > 0 && !c.solid.empty()) << what;
    EXPECT_EQ(set.alphaObjectMaterial.stages[0].textureHandle != -1, c.alphaObjects > 0 && !c.alpha.empty()) << what;
    // A list without entries keeps the skeleton's material.
    if (c.solidObjects == 0) {
      EXPECT_EQ(set.solidObjectMaterial.effectShaderName[0], 0) << what;
    }
    list.Release();
    EXPECT_TRUE(graphics.EveryTextureReleasedOnce()) << what;
  }
}

TEST_F(terTextureSetUpTest, ASetWithoutAFileNameAsksForNoTexture) {
  Data({"[Texture001]", "HasWater=2", "[Texture002]", "Filename=", "HasWater=1"});
  SetUpSets({0, 1});
  EXPECT_TRUE(Lines(31).empty());
  for (int i : {0, 1}) {
    EXPECT_EQ(Set(i).texturedMaterial.stages[0].textureHandle, -1);
    EXPECT_EQ(Set(i).backgroundMaterial.stages[0].textureHandle, -1);
    EXPECT_EQ(Set(i).waterMaterial.stages[0].textureHandle, -1);
  }
  // The water image of the second set keeps its place, not loaded.
  ASSERT_EQ(list.waterImages.Count(), 1);
  EXPECT_FALSE(list.waterImages.At(0)->IsLoaded());
  graphics.ClearCalls();
  list.Release();
  EXPECT_TRUE(graphics.Calls().empty());
}

// A service whose handles do not fit 16 bits: the object materials keep the handle cut to 16 bits
// (sign-extended), the release gives back the handle as it was handed out.
class terWideHandleGraphics : public gfxRecordingGraphicsClass {
 public:
  static constexpr int offset = 40000;
  int LoadTexture(const char16_t* path, int flags, int mipLevels, int usage) override {
    const int handle = gfxRecordingGraphicsClass::LoadTexture(path, flags, mipLevels, usage);
    return handle == -1 ? -1 : handle + offset;
  }
  int ReleaseTexture(int texture) override { return gfxRecordingGraphicsClass::ReleaseTexture(texture - offset); }
};

TEST_F(terTextureSetUpTest, ObjectTexturesAreKeptIn16BitsAndReleasedAsHandedOut) {
  terWriteFile(root / "forest.TOD", ObjectFile());
  Data({"[Texture001]", "Filename=forest.tga", "SolidObjectTexture=bark.tga", "AlphaObjectTexture=leaves.tga"});
  terWideHandleGraphics service;
  service.UseServices(&memory, &files);
  SetUpSets({0}, service);
  EXPECT_EQ(Set(0).texturedMaterial.stages[0].textureHandle, 40001);
  EXPECT_EQ(Set(0).solidObjectMaterial.stages[0].textureHandle, static_cast<int16_t>(40002));
  EXPECT_EQ(Set(0).alphaObjectMaterial.stages[0].textureHandle, static_cast<int16_t>(40003));
  list.Release();
  EXPECT_TRUE(service.EveryTextureReleasedOnce());
  EXPECT_TRUE(service.ReleaseErrors().empty());
}

TEST_F(terTextureSetUpTest, ARunOutOfMemoryAnywhereLeavesNothingBehind) {
  terWriteFile(root / "lake.tga", WaterTarga());
  terWriteFile(root / "rock.bmp", HeightMapBitmap());
  terWriteFile(root / "lake.TOD", ObjectFile());
  Data({"[Texture001]", "Filename=lake.tga", "HasWater=1", "HeightMap=rock.bmp", "SolidObjectTexture=bark.tga",
        "AlphaObjectTexture=leaves.tga", "[Texture002]", "Filename=lake.tga", "HasWater=1", "HeightMap=ROCK.bmp"});
  const size_t baseline = Blocks();
  memory.ResetAllocationRequests();
  SetUpSets({0, 1});
  const size_t requests = memory.AllocationRequests();
  ASSERT_GT(requests, 10u);
  list.Release();
  ASSERT_EQ(Blocks(), baseline);
  for (size_t n = 1; n <= requests; ++n) {
    gfxRecordingGraphicsClass service;
    service.UseServices(&memory, &files);
    list.BuildSkeleton(*data);
    list.MarkUsed(0);
    list.MarkUsed(1);
    terLogCapture::Clear();
    memory.FailAllocation(n);
    list.SetUp(&service, *data, settings);
    memory.FailAllocation(0);
    EXPECT_EQ(list.setUp, 1);
    // An image lost for want of memory is reported: the water test and the detail depend on it.
    bool lost = list.waterImages.Count() < 2 || list.detailImages.Count() < 1;
    for (int i = 0; i < list.waterImages.Count(); ++i) lost = lost || !list.waterImages.At(i);
    for (int i = 0; i < list.detailImages.Count(); ++i) lost = lost || !list.detailImages.At(i);
    if (lost) {
      EXPECT_FALSE(terLogCapture::Errors().empty()) << n;
    }
    // Whatever could be had keeps its place: the indices never point past the arrays.
    for (int i = 0; i < 2; ++i) {
      if (Set(i).waterImageIndex != terNoImage) {
        EXPECT_LT(Set(i).waterImageIndex, list.waterImages.Count()) << n;
      }
    }
    list.Release();
    EXPECT_TRUE(service.EveryTextureReleasedOnce()) << n;
    EXPECT_EQ(Blocks(), baseline) << n;
  }
}

TEST_F(terTextureSetUpTest, TheReleaseSkipsMissingWaterImages) {
  terWriteFile(root / "lake.tga", WaterTarga());
  Data({"[Texture001]", "Filename=lake.tga", "HasWater=1"});
  SetUpSets({0});
  ASSERT_EQ(list.waterImages.Append(nullptr), 1);
  list.Release();
  EXPECT_EQ(list.waterImages.Count(), 0);
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());
}

// --- The set-up of a loaded terrain: directories and the season -----------------------------

class terTerrainSetUpTest : public terTextureSetUpTest {
 protected:
  terTerrainClass terrain;
  terTheaterInfo theater = {};
  terSeasonInfo season = {};
  std::u16string theaterDirectory;
  std::u16string seasonDirectory = u"winter";
  const terLoadSettings load = {6000.0f, 1, 3, 1, 0, 1, 3, 0};

  void SetUp() override {
    terTextureSetUpTest::SetUp();
    fs::create_directories(root / "Theater");
    fs::create_directories(root / "elsewhere");
    theaterDirectory = Path("Theater");
    theater.directory = theaterDirectory.data();
    season.directory = seasonDirectory.data();
    terWriteFile(root / "Theater" / "lake.tga", WaterTarga());
    terWriteFile(root / "data.ini", terAnsiText(Joined(materialSections, {"[Texture001]", "Filename=lake.tga",
                                                                          "HasWater=1", "[Texture002]"})));
  }
  void TearDown() override {
    terrain.textureList.Release();
    terrain.CloseDataFile();
    terTextureSetUpTest::TearDown();
  }
  void Open() {
    terrain.dataFile = utlNewObject<cfgConfigFileClass>(Path("data.ini").c_str());
    terrain.textureList.BuildSkeleton(*terrain.dataFile);
    terrain.textureList.MarkUsed(0);
  }
};

TEST_F(terTerrainSetUpTest, TexturesComeFromTheTheaterAndTheSeasonsDirectory) {
  Open();
  fs::current_path(root / "elsewhere");
  terrain.SetUpTextures(&graphics, &theater, &season, load);
  // The current directory is back, the data file closed, the water image read from the theater.
  EXPECT_EQ(fs::current_path(), root / "elsewhere");
  EXPECT_EQ(terrain.dataFile, nullptr);
  EXPECT_EQ(terrain.textureList.setUp, 1);
  ASSERT_EQ(terrain.textureList.waterImages.Count(), 1);
  EXPECT_TRUE(terrain.textureList.waterImages.At(0)->IsLoaded());
  const std::vector<std::string> lines = graphics.CallLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "GFX 5 \"" + terNarrow(theaterDirectory) + "\\winter\" -> 1");
  EXPECT_EQ(lines[1], "GFX 6 \"" + terNarrow(theaterDirectory) + "\" 1 -> 1");
  EXPECT_EQ(lines[2], "GFX 43 \"NormalTextureMaterial\" -> 1");
  EXPECT_EQ(lines[lines.size() - 3], "GFX 31 \"lake.tga\" 1 0 1 -> 1");
  EXPECT_EQ(lines[lines.size() - 2], "GFX 4 -> 1");
  EXPECT_EQ(lines.back(), "GFX 6 0 -> 1");
  EXPECT_EQ(graphics.TextureDirectory(), u"");
}

TEST_F(terTerrainSetUpTest, ASeasonWithoutADirectoryAddsNone) {
  season.directory = nullptr;
  const terSeasonInfo* seasons[] = {&season, nullptr};
  for (const terSeasonInfo* found : seasons) {
    Open();
    graphics.ClearCalls();
    terrain.SetUpTextures(&graphics, &theater, found, load);
    EXPECT_TRUE(graphics.CallsTo("GFX", 5).empty());
    EXPECT_EQ(graphics.CallLines()[0], "GFX 6 \"" + terNarrow(theaterDirectory) + "\" 1 -> 1");
    terrain.textureList.Release();
  }
}

TEST_F(terTerrainSetUpTest, WithoutAGraphicsServiceTheGroundIsSetUpAllTheSame) {
  Open();
  fs::current_path(root / "elsewhere");
  terrain.SetUpTextures(nullptr, &theater, &season, load);
  EXPECT_EQ(fs::current_path(), root / "elsewhere");
  EXPECT_EQ(terrain.dataFile, nullptr);
  EXPECT_EQ(terrain.textureList.setUp, 1);
  EXPECT_EQ(terrain.textureList.Count(), 2);
  // The water image is read from the theater as with the service; no texture is loaded.
  ASSERT_EQ(terrain.textureList.waterImages.Count(), 1);
  EXPECT_TRUE(terrain.textureList.waterImages.At(0)->IsLoaded());
  EXPECT_EQ(terrain.textureList.sets.elements[0].hasWater, 1);
  EXPECT_EQ(terrain.textureList.sets.elements[0].texturedMaterial.stages[0].textureHandle, -1);
  EXPECT_TRUE(graphics.CallLines().empty());
}

}  // namespace
