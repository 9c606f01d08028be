// The texture list: the skeleton counted from the texture sections, the sets as the tile field
// sees them, the keys read for the used sets, and the release.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terHeightMapNamesClass.h"
#include "terServicesTest.h"
#include "terTextureListClass.h"
#include "terTextureSectionsClass.h"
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

TEST_F(terTextureListTest, SectionNamesAreTheNumbersOfTheirFormatInAnyCase) {
  const struct {
    std::vector<std::string> lines;
    int count;
  } cases[] = {
      {{"[TEXTURE001]", "[texture002]", "[TeXtUrE003]"}, 3},
      {{"[Texture001]", "[Texture02]", "[Texture0003]", "[Texture3]"}, 1},
      {{"[Texture002]", "[Texture003]"}, 0},
      {{"[Texture001x]", "[Texture]", "[Texture-01]", "[Texture 001]"}, 0},
      {{"[Texture003]", "[Other]", "[Texture002]", "[Texture001]"}, 3},
  };
  for (const auto& c : cases) {
    cfgConfigFileClass* data = DataFile(c.lines);
    terTextureListClass list;
    list.BuildSkeleton(*data);
    EXPECT_EQ(list.Count(), c.count) << c.lines[0];
    list.Release();
    utlDeleteObject(data);
  }
}

// Found by fuzzing: with the sections in reverse order every look-up walked the whole file, and
// every used set looked again at each earlier set's height map (1000 sections took seconds).
TEST_F(terTextureListTest, ThousandsOfSectionsInReverseOrderAreReadOnce) {
  constexpr int sections = 4000;
  std::vector<std::string> lines;
  for (int i = sections; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof(name), "[Texture%03d]", i);
    lines.push_back(name);
    // 1000 distinct height maps, named in upper case from the second thousand on.
    lines.push_back((i > 1000 ? "HeightMap=MAP" : "HeightMap=map") + std::to_string(i % 1000) + ".bmp");
    lines.push_back("HeightMapScale=" + std::to_string(i));
    lines.push_back("HasWater=" + std::to_string(i % 3));
  }
  cfgConfigFileClass* data = DataFile(lines);
  terTextureListClass list;
  list.BuildSkeleton(*data);
  ASSERT_EQ(list.Count(), sections);
  for (int i = 0; i < sections; ++i) list.MarkUsed(i);
  list.ReadTileMaterialKeys(*data, 0.0f);
  for (int set = 0; set < sections; ++set) {
    // Set k names map (k + 1) % 1000, first named by set k % 1000 (set 999 for map 0).
    const int map = (set + 1) % 1000;
    terTileMaterial material = {};
    ASSERT_EQ(list.Material(set, &material), 1);
    ASSERT_EQ(material.heightMap, map == 0 ? 999 : map - 1) << set;
    ASSERT_EQ(material.heightMapScale, static_cast<float>(set + 1)) << set;
    ASSERT_EQ(material.hasWater, (set + 1) % 3) << set;
  }
  list.Release();
  utlDeleteObject(data);
}

TEST_F(terTextureListTest, WithoutMemoryForItsTablesTheListIsStillRead) {
  cfgConfigFileClass* data = DataFile({"[Texture002]", "HeightMap=A.BMP", "HeightMapScale=3", "[Texture001]",
                                       "HeightMap=a.bmp", "HasWater=2"});
  terTextureListClass list;
  // The table of sections cannot be had: they are counted and looked up by name.
  memory.FailAllocation(1);
  list.BuildSkeleton(*data);
  memory.FailAllocation(0);
  ASSERT_EQ(list.Count(), 2);
  list.MarkUsed(0);
  list.MarkUsed(1);
  memory.FailAllocation(1);
  list.ReadTileMaterialKeys(*data, 1.0f);
  memory.FailAllocation(0);
  terTileMaterial first = {}, second = {};
  ASSERT_EQ(list.Material(0, &first), 1);
  ASSERT_EQ(list.Material(1, &second), 1);
  EXPECT_EQ(first.heightMap, 0);
  EXPECT_EQ(first.hasWater, 2);
  EXPECT_EQ(second.heightMap, 0);
  EXPECT_EQ(second.heightMapScale, 3.0f);
  EXPECT_TRUE(terLogCapture::Entries().empty());

  // The names of the height maps cannot be had: reported, and the sets go without height maps.
  memory.FailAllocation(2);
  list.ReadTileMaterialKeys(*data, 1.0f);
  memory.FailAllocation(0);
  ASSERT_EQ(list.Material(0, &first), 1);
  EXPECT_EQ(first.heightMap, -1);
  EXPECT_EQ(first.hasWater, 2);
  EXPECT_EQ(list.sets.elements[1].detailImageIndex, terNoImage);
  EXPECT_EQ(terLogCapture::Messages(), std::vector<std::u16string>{u"error: Unable to allocate memory for 2 height map names!"});
  list.Release();
  utlDeleteObject(data);
}

TEST_F(terTextureListTest, HeightMapNamesAreNumberedInTheOrderFirstMet) {
  const std::u16string longName(300, u'x');
  std::u16string otherEnd = longName;
  otherEnd[280] = u'y';  // beyond what a name buffer holds
  terHeightMapNamesClass names(5);
  EXPECT_EQ(names.Number(u"rock.bmp"), 0);
  EXPECT_EQ(names.Number(u"sand.bmp"), 1);
  EXPECT_EQ(names.Number(u"ROCK.BMP"), 0);
  EXPECT_EQ(names.Number(u""), -1);
  EXPECT_EQ(names.Number(nullptr), -1);
  EXPECT_EQ(names.Number(u"ro\u00C7k.bmp"), 2);
  EXPECT_EQ(names.Number(u"ro\u00E7k.bmp"), 3);  // only A-Z fold
  EXPECT_EQ(names.Number(longName.c_str()), 4);
  EXPECT_EQ(names.Number(otherEnd.c_str()), 4);
  EXPECT_EQ(names.Number(u"snow.bmp"), -1);  // no room left
  EXPECT_EQ(names.Count(), 5);
  EXPECT_EQ(std::u16string(names.Name(1)), u"sand.bmp");
  EXPECT_EQ(names.Name(5), nullptr);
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
