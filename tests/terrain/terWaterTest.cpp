// The water test of a point (engine operation 35) over a loaded terrain's texture sets: no water,
// water everywhere, the alpha of a 32-bit water image turned with the tile, and the height-map
// rule where there is no image to read.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "gfxRecordingGraphicsClass.h"
#include "imgTestFiles.h"
#include "terNoiseClass.h"
#include "terServicesTest.h"
#include "terTerrainClass.h"
#include "terTestFiles.h"
#include "utlModule.h"

namespace {

std::string Bytes(const imgBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 2 x 2 Targa, top row first, of 32 bits whose alpha is 0x80 in its first pixel, or of 24.
std::string Targa(int depth) {
  imgTargaLayout layout;
  layout.depth = depth;
  layout.descriptor = 0x20;
  layout.pixels = depth == 32 ? imgBytes{10, 20, 30, 0x80, 10, 20, 30, 0, 10, 20, 30, 0, 10, 20, 30, 0}
                              : imgBytes{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
  return Bytes(imgMakeTarga(layout));
}

// A 2 x 2 height-map image of 8 bits, every pixel the value.
std::string HeightMap(uint8_t value) {
  imgBitmapLayout layout;
  layout.bitCount = 8;
  layout.rows = {value, value, 0, 0, value, value, 0, 0};
  return Bytes(imgMakeBitmap(layout));
}

const std::vector<std::string> materialSections = {
    "[NormalTextureMaterial]", "NumTextureStages=1", "[WaterTextureMaterial]",
    "[SolidObjectTextureMaterial]", "[AlphaObjectTextureMaterial]",
};

class terWaterTest : public terServicesTest {
 protected:
  gfxRecordingGraphicsClass graphics;
  terNoiseClass noise;
  terTerrainClass terrain;

  void SetUp() override {
    terServicesTest::SetUp();
    graphics.UseServices(&memory, &files);
    noise.Seed(0);
    terWriteFile(root / "lake.tga", Targa(32));
    terWriteFile(root / "flat.tga", Targa(24));
    terWriteFile(root / "low.bmp", HeightMap(0));
    terWriteFile(root / "high.bmp", HeightMap(200));
    std::vector<std::string> lines = materialSections;
    const char* const sets[][3] = {
        {"Filename=grass.tga", "HasWater=0", ""},                    // 0: none
        {"Filename=sea.tga", "HasWater=2", ""},                      // 1: everywhere
        {"Filename=lake.tga", "HasWater=1", ""},                     // 2: the mask
        {"Filename=flat.tga", "HasWater=1", "HeightMap=low.bmp"},    // 3: a mask of 24 bits
        {"Filename=missing.tga", "HasWater=1", "HeightMap=low.bmp"}, // 4: a mask without pixels
        {"HasWater=1", "HeightMap=high.bmp", ""},                    // 5: detail above the base
        {"HasWater=1", "", ""},                                      // 6: nothing to decide by
        {"Filename=lake.tga", "HasWater=0", "HeightMap=low.bmp"},    // 7: none
        {"HasWater=1", "HeightMap=absent.bmp", ""},                  // 8: a height map that did not load
    };
    for (int set = 0; set < 9; ++set) {
      lines.push_back("[Texture00" + std::to_string(set + 1) + "]");
      for (const char* line : sets[set])
        if (*line) lines.push_back(line);
      lines.push_back("HeightMapScale=8");
    }
    terWriteFile(root / "data.ini", terAnsiText(lines));

    // 8 x 8 samples of 10 under 2 x 2 tiles of 40.
    const std::vector<uint16_t> samples(64, 100);
    ASSERT_EQ(terrain.heightField.CreateFromSamples(8, 8, 10.0f, 2.0f, samples.data()), 1);
    const std::vector<terTileRecord> records(4, terTileRecord{0, 0, 0, 0, 0});
    ASSERT_EQ(terrain.tileField.CreateFromRecords(2, 2, 40.0f, records.data()), 1);
    terrain.UpdateExtents();
    terrain.dataFile = utlNewObject<cfgConfigFileClass>(Path("data.ini").c_str());
    ASSERT_NE(terrain.dataFile, nullptr);
    terrain.textureList.BuildSkeleton(*terrain.dataFile);
    for (int set = 0; set < 9; ++set) terrain.textureList.MarkUsed(set);
    terrain.textureList.SetUp(&graphics, *terrain.dataFile, {0, 0, 0, 0.0f, 2.0f});
    terrain.CloseDataFile();
    ASSERT_EQ(terrain.BuildDetail(4, noise), 1);
  }
  void TearDown() override {
    terrain.textureList.Release();
    terrain.heightField.Reset();
    terrain.tileField.Reset();
    terServicesTest::TearDown();
  }
  // The water test at tile-local (a, b) of tile 0 with the material and rotation.
  int WaterAt(uint16_t material, uint16_t rotation, double a, double b) {
    terrain.tileField.records[0].material = material;
    terrain.tileField.records[0].orientation = rotation;
    return terrain.WaterAt(a * 40.0, b * 40.0);
  }
};

TEST_F(terWaterTest, TheTextureSetDecidesByItsMaskOrItsHeightMap) {
  // The image that did not load keeps its place without pixels: its grid stays zero.
  ASSERT_EQ(terrain.textureList.detailImages.Count(), 3);
  EXPECT_EQ(terrain.textureList.DetailImageLoaded(2), 0);
  EXPECT_EQ(terrain.textureList.DetailImageSample(2, 0.5f, 0.5f), -1);
  EXPECT_EQ(terrain.textureList.DetailImageSample(0, 0.5f, 0.5f), 0);
  EXPECT_EQ(terrain.textureList.DetailImageSample(1, 0.5f, 0.5f), 200);
  const int masked = static_cast<int>(0x80000000u);
  const struct {
    uint16_t material, rotation;
    double a, b;
    int water;
  } cases[] = {
      {0, 0, 0.25, 0.75, 0},  {1, 0, 0.25, 0.75, 1}, {1, 3, 0.9, 0.1, 1},
      // The mask's first pixel (alpha 0x80) lies under (a, 1 - b) < 0.5 turned by the rotation.
      {2, 0, 0.25, 0.75, masked}, {2, 0, 0.75, 0.75, 0}, {2, 0, 0.25, 0.25, 0},
      {2, 1, 0.75, 0.75, masked}, {2, 1, 0.25, 0.75, 0},
      {2, 2, 0.75, 0.25, masked}, {2, 2, 0.25, 0.25, 0},
      {2, 3, 0.25, 0.25, masked}, {2, 3, 0.75, 0.25, 0},
      {2, 7, 0.25, 0.75, masked},  // a rotation above 3 reads as 0
      {2, 0, 0.0, 0.999, masked}, {2, 0, 0.999, 0.0, 0},
      // Without 32-bit pixels (24 bits, or an image that did not load) the height map decides:
      // pixels of 0 lie 2 below the base; 200 lie above it; no height map gives no water.
      {3, 0, 0.5, 0.5, 1}, {3, 2, 0.1, 0.9, 1}, {4, 0, 0.5, 0.5, 1}, {5, 1, 0.5, 0.5, 0}, {6, 0, 0.5, 0.5, 0},
      {7, 0, 0.25, 0.75, 0}, {8, 0, 0.5, 0.5, 0},
      // A material with no texture set.
      {9, 0, 0.5, 0.5, 0}, {0xFFFF, 0, 0.5, 0.5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WaterAt(c.material, c.rotation, c.a, c.b), c.water)
        << "material " << c.material << " rotation " << c.rotation << " at " << c.a << ", " << c.b;
}

TEST_F(terWaterTest, PointsOutsideAreNoWater) {
  terrain.tileField.records[0].material = 1;
  const double nan = std::nan("");
  const double outside[][2] = {{-0.001, 5.0}, {5.0, -0.001}, {80.0, 5.0}, {5.0, 80.0}, {nan, 5.0}, {5.0, nan},
                               {-HUGE_VAL, 5.0}, {HUGE_VAL, HUGE_VAL}};
  for (const auto& p : outside) EXPECT_EQ(terrain.WaterAt(p[0], p[1]), 0) << p[0] << ", " << p[1];
  EXPECT_EQ(terrain.WaterAt(0.0, 0.0), 1);
  // A height-map index from 0x8000 on names no image.
  terrain.tileField.records[0].material = 4;
  terrain.textureList.sets.elements[4].detailImageIndex = 0x8000;
  EXPECT_EQ(terrain.WaterAt(20.0, 20.0), 0);
}

}  // namespace
