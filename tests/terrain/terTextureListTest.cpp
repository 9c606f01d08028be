// The texture list: the skeleton counted from the texture sections, the sets as the tile field
// sees them, the keys read for the used sets, and the release.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terServicesTest.h"
#include "terTextureListClass.h"
#include "terTestFiles.h"
#include "utlModule.h"

namespace {

namespace fs = std::filesystem;

class terTextureListTest : public terServicesTest {
 protected:
  // A terrain data file with the lines, loaded.
  cfgConfigFileClass* DataFile(const std::vector<std::string>& lines) {
    terWriteFile(root / "data.ini", terAnsiText(lines));
    cfgConfigFileClass* file = utlNewObject<cfgConfigFileClass>(terModulePath(root / "data.ini").c_str());
    EXPECT_TRUE(file && file->IsLoaded());
    return file;
  }
};

TEST_F(terTextureListTest, TheSkeletonHasOneEmptySetPerSectionUpToTheFirstGap) {
  cfgConfigFileClass* data = DataFile({"[Texture001]", "HasWater=1", "[Texture002]", "[Texture004]"});
  terTextureListClass list;
  list.hasObjects = 1;
  EXPECT_EQ(list.BuildSkeleton(*data), 1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.MaterialCount(), 2);
  EXPECT_EQ(list.hasObjects, 0);
  EXPECT_EQ(list.setUp, 0);
  for (int i = 0; i < 2; ++i) {
    const terTextureSet& set = list.sets.elements[i];
    EXPECT_EQ(set.index, i);
    EXPECT_EQ(set.used, 0);
    EXPECT_EQ(set.hasWater, 0);
    EXPECT_EQ(set.detailImageIndex, terNoImage);
    EXPECT_EQ(set.waterImageIndex, terNoImage);
    for (const gfxMaterialRecord* record : {&set.texturedMaterial, &set.plainMaterial, &set.waterMaterial,
                                            &set.backgroundMaterial, &set.solidObjectMaterial, &set.alphaObjectMaterial})
      EXPECT_EQ(record->stages[0].textureHandle, -1);
    EXPECT_EQ(set.solidObjects.Count(), 0);
  }
  // A data file without texture sections gives an empty list; the result is 1 all the same.
  cfgConfigFileClass* empty = DataFile({"[TerrainMesh]"});
  EXPECT_EQ(list.BuildSkeleton(*empty), 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.sets.elements, nullptr);
  utlDeleteObject(data);
  utlDeleteObject(empty);
}

TEST_F(terTextureListTest, TheUsedSetsTellTheTileFieldTheirHeightMapsScalesAndWater) {
  cfgConfigFileClass* data = DataFile({
      "[Texture001]", "HeightMap=rock.bmp", "HeightMapScale=3.5", "HasWater=258",
      "[Texture002]", "HeightMap=sand.bmp",  // not used: takes no number
      "[Texture003]", "HeightMap=ROCK.BMP",
      "[Texture004]", "HasWater=1",
      "[Texture005]", "HeightMap=Snow.bmp", "HeightMapScale=-2",
      "[Texture006]", "HeightMapScale=9",
  });
  terTextureListClass list;
  list.BuildSkeleton(*data);
  ASSERT_EQ(list.Count(), 6);
  for (int used : {0, 2, 3, 4, 5, 17, -1}) list.MarkUsed(used);
  list.ReadTileMaterialKeys(*data, 1.25f);

  const struct {
    int used, heightMap;
    float scale;
    int hasWater;
  } expected[] = {{1, 0, 3.5f, 2}, {0, -1, 0.0f, 0}, {1, 0, 1.25f, 0}, {1, -1, 0.0f, 1}, {1, 1, -2.0f, 0}, {1, -1, 0.0f, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list.sets.elements[i].used, expected[i].used) << i;
    terTileMaterial material = {7, 7.0f, 7};
    ASSERT_EQ(list.Material(i, &material), 1);
    EXPECT_EQ(material.heightMap, expected[i].heightMap) << i;
    EXPECT_EQ(material.heightMapScale, expected[i].scale) << i;
    EXPECT_EQ(material.hasWater, expected[i].hasWater) << i;
  }
  // An index without a set answers 0 and leaves the material as it was.
  terTileMaterial untouched = {7, 7.0f, 7};
  EXPECT_EQ(list.Material(6, &untouched), 0);
  EXPECT_EQ(list.Material(-1, &untouched), 0);
  EXPECT_EQ(untouched.heightMap, 7);
  utlDeleteObject(data);
}

TEST_F(terTextureListTest, TheReleaseLeavesAnEmptyList) {
  cfgConfigFileClass* data = DataFile({"[Texture001]", "[Texture002]"});
  terTextureListClass list;
  const size_t before = memory.BlocksOutstanding(u"TST");
  list.BuildSkeleton(*data);
  ASSERT_EQ(list.sets.elements[1].solidObjects.Resize(2), 1);
  list.sets.elements[1].solidObjects.elements[0].vertices = MemAlloc(64);
  list.sets.elements[1].solidObjects.elements[1].indices = static_cast<uint16_t*>(MemAlloc(12));
  list.hasObjects = 1;
  list.setUp = 1;
  EXPECT_GT(memory.BlocksOutstanding(u"TST"), before);

  list.Release();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.sets.cursor, -1);
  EXPECT_EQ(list.hasObjects, 0);
  EXPECT_EQ(list.setUp, 0);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), before);
  list.Release();
  utlDeleteObject(data);
}

TEST_F(terTextureListTest, TheSectionNamesCountFromOne) {
  char16_t name[32];
  terTextureSectionName(name, 32, 0);
  EXPECT_EQ(std::u16string(name), u"Texture001");
  terTextureSectionName(name, 32, 1233);
  EXPECT_EQ(std::u16string(name), u"Texture1234");
}

}  // namespace
