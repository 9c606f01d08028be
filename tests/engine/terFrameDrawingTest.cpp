// Frame drawing in process, through the module's entry points and the reference host: a small
// theater (10 x 10 tiles of 200 over 41 x 41 samples 50 apart, three texture sets and a tile
// whose set does not exist) loaded by operation 12, then view updates, terrain passes and map
// passes with the recording graphics service, whose calls and buffers the tests read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hstHostClass.h"
#include "terFieldFiles.h"
#include "terFrameDrawingClass.h"
#include "terMeshVertex.h"
#include "terTerrainEngineClass.h"
#include "terTestFiles.h"
#include "terTextureRotation.h"
#include "utlModule.h"

extern "C" void InitDLL(int hostValue, appIApplicationShellClass* shell);
extern "C" int ExitDLL();

namespace {

namespace fs = std::filesystem;

constexpr int tiles = 10, samples = 41;
constexpr double tileSize = 200.0, cellSize = 50.0;

class terFrameDrawingTest : public ::testing::Test {
 protected:
  hstHostClass host;
  fs::path root;
  terTerrainEngineClass* engine = nullptr;
  gfxRecordingGraphicsClass& graphics = host.graphics;
  gfxRecordingCameraClass& camera = host.graphics.Camera();
  std::vector<terTileRecord> records;

  void SetUp() override {
    root = terMakeTemporaryDirectory("terFrameDrawingTest");
    ASSERT_FALSE(root.empty());
    // Set 0 plain, set 1 noise detail, set 2 water; the tile at (9, 9) names set 5.
    for (int r = 0; r < tiles; ++r)
      for (int c = 0; c < tiles; ++c)
        records.push_back({static_cast<uint16_t>((c + r) % 3), static_cast<uint16_t>(c % 4),
                           static_cast<uint16_t>((c + r) % 3 == 1 ? 1 : 0), 0, 0});
    records.back().material = 5;
    std::vector<uint16_t> heights;
    for (int j = 0; j < samples; ++j)
      for (int i = 0; i < samples; ++i) heights.push_back(static_cast<uint16_t>(100 + 3 * i + 2 * j));
    const fs::path theater = root / "theaters" / "Flat";
    fs::create_directories(theater);
    fs::create_directories(root / "catalogue");
    terWriteFile(theater / "Flat.INI", terAnsiText({"[Terrain]", "TerrainFullName=Flat Land", "DataFile=FlatData.ini"}));
    terWriteFile(theater / "FlatData.ini",
                 terAnsiText({"[TerrainMesh]", "RenderMeshVertexCount=4000", "RenderMeshIndexCount=12000",
                              "TileToHeightGridRatio=4", "[HeightField]", "DetailScale=4", "[Texture001]",
                              "Filename=a.tga", "[Texture002]", "Filename=b.tga", "[Texture003]", "Filename=w.tga",
                              "HasWater=2", "[NormalTextureMaterial]", "[WaterTextureMaterial]",
                              "[SolidObjectTextureMaterial]", "[AlphaObjectTextureMaterial]", "[BackgroundMaterial]"}));
    terWriteFile(theater / "Flat.HFD", terHeightFieldBytes(samples, samples, cellSize, heights));
    terWriteFile(theater / "Flat.TFD", terTileFieldBytes(tiles, tiles, tileSize, records));
    InitDLL(0, &host.shell);
    engine = terCurrentEngine;
    ASSERT_NE(engine, nullptr);
    const std::u16string catalogue = terModulePath(root / "catalogue"), theaters = terModulePath(root / "theaters");
    engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine->LoadCatalogue();
    ASSERT_EQ(engine->SelectTheaterByName(u"Flat"), 1);
  }
  void TearDown() override {
    engine->CloseTerrain();
    EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
    EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
    ExitDLL();
    EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // View distance 1000 (R = 5), object radius 3, L = 4 (mesh level 0), detail level 3.
  void Load(float viewDistance = 1000.0f, int objectRadius = 3, int meshLevel = 0) {
    const terLoadSettings settings = {viewDistance, meshLevel, objectRadius, 1, 0, 0, 3, 0};
    const terDate date = {2026, 6, 21};
    ASSERT_EQ(engine->LoadTerrain(&settings, &date), 1);
    graphics.ClearCalls();
  }
  void Frame(double x, double y, double z, float f = 1000.0f) {
    camera.position[0] = x;
    camera.position[1] = y;
    camera.position[2] = z;
    engine->UpdateView(f);
    engine->DrawTerrain();
  }
  size_t CountOf(const std::string& object, int slot) const { return graphics.CallsTo(object, slot).size(); }
  // The patches of every list.
  std::vector<terPatch*> Patches() const {
    std::vector<terPatch*> all;
    for (const utlPtrListClass& list : engine->ring.patchLists)
      for (utlPtrListNode* node = list.head; node; node = node->next) all.push_back(static_cast<terPatch*>(node->element));
    return all;
  }
  // The mesh buffer's kind (5 patch grid, 69 batch, 71 object mesh); -1 for none.
  int KindOf(const gfxRecordedCall& call) const {
    if (call.object.rfind("mesh ", 0) != 0) return -1;
    const gfxRecordingMeshBufferClass* buffer = graphics.MeshBuffer(std::stoi(call.object.substr(5)));
    return buffer ? buffer->Header().kind : -1;
  }
  int Draws(int kind, int slot = 8) const {
    int count = 0;
    for (const gfxRecordedCall& call : graphics.Calls()) count += call.slot == slot && KindOf(call) == kind;
    return count;
  }
  // The vertices the batches drew since the calls were cleared: each draw empties its batch, so
  // every appended vertex counts once.
  int BatchVertices() const {
    int count = 0;
    for (const gfxRecordedCall& call : graphics.Calls())
      if (call.slot == 15 && KindOf(call) == 69) count += static_cast<int>(call.arguments[0]);
    return count;
  }
  // Vertex v of the grid that the patch's slot holds, as the batches copy it (put together from
  // the slot's samples and the ring's tables).
  terMeshVertex GridVertex(const terPatch& patch, int v) const {
    const terPatchSlot& slot = *patch.slot;
    const terModuleGrid grid = engine->ring.GridOf(slot, patch.far);
    const terGridSample& sample = grid.samples[v];
    return {{grid.positions[2 * v], grid.positions[2 * v + 1], sample.z},
            {sample.normal[0], sample.normal[1], sample.normal[2]},
            grid.texCoords[2 * v],
            grid.texCoords[2 * v + 1]};
  }
};

TEST_F(terFrameDrawingTest, TheNearRangeAndTheViewerFlagsFollowTheVisibilityDistance) {
  Load(1000.0f, 3);
  ASSERT_EQ(engine->ring.objectRadius, 3);
  // Operation 14: object range N x 1.45 x 200, near range (N - 1) x 200, far range sqrt(37) x 200.
  float ranges[3] = {};
  engine->GetViewRanges(ranges);
  EXPECT_EQ(ranges[0], static_cast<float>(3 * 1.45) * 200.0f);
  EXPECT_EQ(ranges[1], 400.0f);
  EXPECT_EQ(ranges[2], std::sqrt(37.0f) * 200.0f);
  const struct {
    float f;
    double z;
    float nearRange;
    int above, below;
  } cases[] = {
      {1000.0f, 100.0, 400.0f, 0, 1},     // D = 4 x 200 x 1.41 = 1128 > f
      {3000.0f, 100.0, 2600.0f, 0, 1},    // sqrt(3000^2 - 1128^2) = 2779.9; f - 2t = 2600
      {5000.0f, 10000.0, 4600.0f, 1, 0},  // high above: no near pass, the terrain pass draws all
      {1128.0f, 100.0, 400.0f, 0, 1},     // s = 0 is not above 2t
  };
  for (const auto& c : cases) {
    Frame(500.0, 500.0, c.z, c.f);
    EXPECT_FLOAT_EQ(engine->nearRange, c.nearRange) << c.f;
    EXPECT_EQ(engine->viewerAboveNearRange, c.above) << c.f;
    EXPECT_EQ(engine->viewerBelowVisibility, c.below) << c.f;
  }
}

TEST_F(terFrameDrawingTest, AHighViewerGetsNoNearPassAndTheTerrainPassDrawsTheNearPatchesToo) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  EXPECT_GT(Draws(5), 0);  // the near pass drew near patches
  graphics.ClearCalls();
  Frame(1000.0, 1000.0, 10000.0, 5000.0f);
  EXPECT_EQ(Draws(5), 0);
  EXPECT_EQ(Draws(71), 0);
  // Every patch of the ring over a tile is appended (25 vertices each, L = 4), the near ones too,
  // from the slots' samples: no grid buffer is locked.
  int inside = 0;
  for (const terPatch* patch : Patches()) {
    const int c = 5 + patch->column, r = 5 + patch->row;
    inside += c >= 0 && c < tiles && r >= 0 && r < tiles;
  }
  EXPECT_EQ(BatchVertices(), 25 * inside);
  EXPECT_EQ(Draws(5, 0), 0);
}

TEST_F(terFrameDrawingTest, TheSectorFilterSkipsTheListsTheCameraDoesNotSeeUnlessTheGroundBelowIsInView) {
  Load();
  for (int& flag : camera.sectorVisibility) flag = 0;
  Frame(1000.0, 1000.0, 100.0);
  // Only list 8 was walked: every sphere tested lies at a patch of list 8.
  std::set<std::pair<int, int>> general;
  for (utlPtrListNode* node = engine->ring.patchLists[terGeneralList].head; node; node = node->next) {
    const terPatch& patch = *static_cast<terPatch*>(node->element);
    general.insert({patch.column, patch.row});
  }
  const std::vector<gfxRecordedCall> tests = graphics.CallsTo("camera", 24);
  ASSERT_FALSE(tests.empty());
  for (const gfxRecordedCall& test : tests) {
    const int i = static_cast<int>(std::lround((test.arguments[4] - engine->ringOffset[0]) / tileSize));
    const int j = static_cast<int>(std::lround((test.arguments[5] - engine->ringOffset[1]) / tileSize));
    EXPECT_TRUE(general.count({i, j})) << i << "," << j;
  }
  // High above (more than three tiles) with the ground below in view: every list again.
  graphics.ClearCalls();
  Frame(1000.0, 1000.0, 700.0);
  EXPECT_EQ(engine->drawAllSectors, 1);
  EXPECT_EQ(CountOf("camera", 16), 1u);
  EXPECT_GT(CountOf("camera", 24), tests.size());
  camera.inView = 0;
  Frame(1000.0, 1000.0, 700.0);
  EXPECT_EQ(engine->drawAllSectors, 0);
}

TEST_F(terFrameDrawingTest, AMoveWithinTheTileRecentresNothingAndRebuildsNothing) {
  Load();
  Frame(1010.0, 1010.0, 100.0);
  terPatchSlot* centre = nullptr;
  for (terPatch* patch : Patches())
    if (patch->column == 0 && patch->row == 0) centre = patch->slot;
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(centre->flags & terSlotFullBuilt);
  terGridSample* samples = centre->samples;
  samples[3].z = -77.0f;  // a rebuild would overwrite it
  void* material = centre->fullHeader->material;
  const uint32_t flags = centre->flags & ~terSlotSeen;
  Frame(1190.0, 1150.0, 120.0);
  EXPECT_EQ(samples[3].z, -77.0f);
  EXPECT_EQ(centre->fullHeader->material, material);
  EXPECT_EQ(centre->flags & ~terSlotSeen, flags);
  EXPECT_EQ(engine->ring.centreColumn, 5);
  // One tile on: the slot keeps its tile and its vertices.
  Frame(1210.0, 1150.0, 120.0);
  EXPECT_EQ(samples[3].z, -77.0f);
  EXPECT_EQ(centre->column, -1);
  EXPECT_EQ(engine->currentTile, 5 * tiles + 6);
}

TEST_F(terFrameDrawingTest, MaterialsAreSetOnlyWhenTheWantedBitIsMissing) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  // Near patches carry the textured material (water on the water set), batches the background.
  for (const terPatch* patch : Patches()) {
    const terPatchSlot* slot = patch->slot;
    if (!slot || !(slot->flags & terSlotSeen)) continue;
    terTextureSet& set = *slot->textureSet;
    const bool water = set.hasWater != 0;
    if (patch->near) {
      EXPECT_EQ(slot->flags & terSlotMaterialBits, water ? terSlotFullWater : terSlotFullTextured);
      EXPECT_EQ(slot->fullHeader->material, water ? &set.waterMaterial : &set.texturedMaterial);
    } else if (patch->far) {
      EXPECT_EQ(slot->flags & terSlotMaterialBits, water ? terSlotLowWater : terSlotLowBackground);
      EXPECT_EQ(slot->lowHeader->material, water ? &set.waterMaterial : &set.backgroundMaterial);
      // Visible and far: only the low-detail grid, the one drawn, is held and built.
      EXPECT_EQ(slot->fullMesh, nullptr);
      EXPECT_FALSE(slot->flags & terSlotFullBuilt);
      EXPECT_TRUE(slot->flags & terSlotLowBuilt);
    } else {
      EXPECT_EQ(slot->flags & terSlotMaterialBits, water ? terSlotFullWater : terSlotFullBackground);
    }
  }
  // The far patches were appended with the low mesh and the low-detail height offset.
  bool lowAppended = false;
  for (const terPatch* patch : Patches())
    if (patch->far && patch->slot && (patch->slot->flags & terSlotSeen)) {
      EXPECT_EQ(patch->heightBias, engine->terrain.mesh.lowDetailHeightOffset);
      lowAppended = true;
    }
  EXPECT_TRUE(lowAppended);
}

TEST_F(terFrameDrawingTest, PatchVerticesComeFromTheTilePatchAndLowVerticesFromTheSamples) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  terTerrainClass& terrain = engine->terrain;
  for (const terPatch* patch : Patches()) {
    const terPatchSlot* slot = patch->slot;
    if (!slot || !(slot->flags & terSlotSeen)) continue;
    const terTileRecord& tile = *terrain.tileField.RecordAt(slot->tileIndex);
    const double X = engine->ringOrigin[0] + patch->x, Y = engine->ringOrigin[1] + patch->y;
    EXPECT_EQ(slot->tileIndex, static_cast<int>(std::lround(Y / tileSize)) * tiles + static_cast<int>(std::lround(X / tileSize)));
    // Texture coordinates turn with the tile: rotation 3 puts texture (0, 0) at the tile's
    // (0, 0) corner and (0, 1) at its (1, 0) corner.
    float u, w;
    terRotateTextureCoordinates(tile.orientation, 1.0f, 0.0f, &u, &w);
    if (!patch->far) {
      ASSERT_TRUE(slot->flags & terSlotFullBuilt);
      if (tile.detailMode == 0 && Y >= tileSize && Y + tileSize < samples * cellSize - tileSize) {
        // Without detail the patch holds the base heights at the detail samples: on this plane
        // 100 + 3 x / 50 + 2 y / 50 at every vertex.
        for (int v = 0; v < 25; ++v) {
          const terMeshVertex vertex = GridVertex(*patch, v);
          EXPECT_NEAR(vertex.position[2], 100.0 + 3.0 * (X + vertex.position[0]) / 50.0 + 2.0 * (Y + vertex.position[1]) / 50.0,
                      1e-3)
              << v;
        }
      }
      EXPECT_EQ(GridVertex(*patch, 20).u, u);
      EXPECT_EQ(GridVertex(*patch, 20).v, w);
      // A near patch's buffer, which the near pass draws, holds the same vertices.
      if (patch->near) {
        ASSERT_NE(slot->fullMesh, nullptr);
        const auto* drawn = static_cast<const terMeshVertex*>(slot->fullHeader->vertices);
        for (int v = 0; v < 25; ++v) {
          const terMeshVertex put = GridVertex(*patch, v);
          EXPECT_EQ(std::memcmp(&drawn[v], &put, sizeof(put)), 0) << v;
        }
      }
      continue;
    }
    ASSERT_TRUE(slot->flags & terSlotLowBuilt);
    EXPECT_EQ(GridVertex(*patch, 20).u, u);
    EXPECT_EQ(GridVertex(*patch, 20).v, w);
    for (int a = 0; a <= 4; ++a)
      for (int b = 0; b <= 4; ++b) {
        const int i = static_cast<int>(std::lround(X / cellSize)) + a, j = static_cast<int>(std::lround(Y / cellSize)) + b;
        const float expected = i < samples && j > 0 && j < samples - 1 ? 100.0f + 3 * i + 2 * j : 0.0f;
        EXPECT_EQ(GridVertex(*patch, a * 5 + b).position[2], expected) << i << "," << j;
      }
  }
  float u, v;
  terRotateTextureCoordinates(3, 0.0f, 0.0f, &u, &v);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  terRotateTextureCoordinates(3, 1.0f, 0.0f, &u, &v);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 1.0f);
  const struct {
    unsigned r;
    float u, v;
  } turns[] = {{0, 0.25f, 0.5f}, {1, 0.5f, 0.75f}, {2, 0.75f, 0.5f}, {3, 0.5f, 0.25f}, {9, 0.25f, 0.5f}};
  for (const auto& t : turns) {
    terRotateTextureCoordinates(t.r, 0.25f, 0.5f, &u, &v);
    EXPECT_EQ(u, t.u) << t.r;
    EXPECT_EQ(v, t.v) << t.r;
  }
}

TEST_F(terFrameDrawingTest, FirstSightsBeyondTheObjectRadiusShareABudgetOfVerticesAFrame) {
  Load(2000.0f, 2, 3);  // R = 10 over the whole terrain; L = 32: 1089 vertices a full grid
  const int fullVertices = 33 * 33;
  // The vertices built for the patches over the terrain (near ones, and the others), and the
  // patches over the terrain beyond the object radius.
  auto count = [&](int* nearBuilt, int* othersBuilt, int* others) {
    *nearBuilt = *othersBuilt = *others = 0;
    for (const terPatch* patch : Patches()) {
      const int c = 5 + patch->column, r = 5 + patch->row;
      if (c < 0 || c >= tiles || r < 0 || r >= tiles) continue;
      const uint32_t flags = patch->slot->flags;
      const int vertices = flags & terSlotFullBuilt ? fullVertices : flags & terSlotLowBuilt ? 25 : 0;
      if (patch->near) {
        EXPECT_GT(vertices, 0) << "near patches are always built";
        *nearBuilt += vertices;
      } else {
        *othersBuilt += vertices;
        ++*others;
      }
    }
  };
  int nearBuilt, othersBuilt, others;
  Frame(1000.0, 1000.0, 100.0);
  count(&nearBuilt, &othersBuilt, &others);
  // The near pass spends first; the terrain pass builds while some budget is left.
  EXPECT_GT(othersBuilt, 0);
  EXPECT_LT(nearBuilt + othersBuilt, terFirstSightVertexBudget + fullVertices);
  const size_t drawnFirst = CountOf("camera", 24);
  auto othersUnbuilt = [&] {
    int unbuilt = 0;
    for (const terPatch* patch : Patches())
      unbuilt += !patch->near && !(patch->slot->flags & (terSlotFullBuilt | terSlotLowBuilt));
    return unbuilt;
  };
  // The ring reaches past the terrain: of its patches beyond the object radius, those outside
  // stay unbuilt.
  const int outside = static_cast<int>(Patches().size()) - others - 25;
  EXPECT_GT(othersUnbuilt(), outside);
  int frames = 1;
  while (frames < 10 && othersUnbuilt() > outside) {
    graphics.ClearCalls();
    Frame(1000.0, 1000.0, 100.0);
    ++frames;
  }
  // A few frames on every patch over the terrain is built, and every one is appended.
  EXPECT_GT(frames, 1);
  EXPECT_LT(frames, 10);
  count(&nearBuilt, &othersBuilt, &others);
  EXPECT_EQ(BatchVertices(), othersBuilt);
  EXPECT_EQ(CountOf("camera", 24), drawnFirst);
}

TEST_F(terFrameDrawingTest, WithoutAGridRatioTheLowDetailSamplesFollowTheTileAndCellSizes) {
  // No "TileToHeightGridRatio": 200 / 50 = 4 height cells per tile, as with the ratio given.
  terWriteFile(root / "theaters" / "Flat" / "FlatData.ini",
               terAnsiText({"[TerrainMesh]", "RenderMeshVertexCount=4000", "RenderMeshIndexCount=12000",
                            "[Texture001]", "Filename=a.tga"}));
  Load();
  ASSERT_EQ(engine->terrain.TileToHeightRatio(), 4);
  Frame(1000.0, 1000.0, 10000.0, 5000.0f);
  int checked = 0;
  for (const terPatch* patch : Patches()) {
    const terPatchSlot* slot = patch->slot;
    if (!slot || !(slot->flags & terSlotLowBuilt)) continue;
    const int i = 4 * (5 + patch->column) + 2, j = 4 * (5 + patch->row) + 2;
    if (j <= 0 || j >= samples - 1) continue;
    EXPECT_EQ(GridVertex(*patch, 2 * 5 + 2).position[2], 100.0f + 3 * i + 2 * j);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(terFrameDrawingTest, TilesOutsideTheFieldAreNeverLocatedAndARedirectedTileDrawsWithSetZero) {
  Load();
  Frame(1950.0, 1950.0, 100.0);  // over the corner tile (9, 9), whose set 5 does not exist
  for (const terPatch* patch : Patches()) {
    const terPatchSlot* slot = patch->slot;
    const int c = 9 + patch->column, r = 9 + patch->row;
    const bool inside = c >= 0 && c < tiles && r >= 0 && r < tiles;
    if (!inside) {
      EXPECT_EQ(slot->flags & (terSlotSeen | terSlotLocated), 0u) << c << "," << r;
    } else if (c == 9 && r == 9) {
      EXPECT_TRUE(slot->flags & terSlotSeen);
      EXPECT_EQ(slot->textureSet, engine->terrain.textureList.sets.At(0));
    }
  }
  EXPECT_TRUE(engine->terrain.textureList.sets.At(0)->used);
}

TEST_F(terFrameDrawingTest, AViewerOutsideTheTerrainDrawsThePatchesInside) {
  Load();
  Frame(-500.0, 1000.0, 100.0);  // two and a half tiles west of the terrain
  int drawn = 0;
  for (const terPatch* patch : Patches()) {
    const terPatchSlot* slot = patch->slot;
    const int c = engine->ring.centreColumn + patch->column;
    if (slot->flags & terSlotSeen) {
      EXPECT_GE(c, 0);
      ++drawn;
    }
  }
  EXPECT_GT(drawn, 0);
  // Far out: nothing.
  graphics.ClearCalls();
  Frame(-50000.0, 1.0e12, 100.0);
  EXPECT_EQ(CountOf("camera", 24), 0u);
  Frame(NAN, 0.0, 100.0);
  EXPECT_EQ(CountOf("camera", 24), 0u);
}

TEST_F(terFrameDrawingTest, AViewerThatIsNotFiniteDrawsNothingUntilAFiniteViewUpdate) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  ASSERT_GT(CountOf("camera", 24), 0u);
  ASSERT_GT(Draws(69, 15), 0u);
  const double nowhere[][3] = {{NAN, 1000.0, 100.0}, {1000.0, INFINITY, 100.0}, {1000.0, 1000.0, -INFINITY}};
  for (const auto& viewer : nowhere) {
    graphics.ClearCalls();
    Frame(viewer[0], viewer[1], viewer[2]);
    // The terrain pass does not redraw the last frame's ring, and the last viewer stays.
    EXPECT_EQ(CountOf("camera", 24), 0u) << viewer[0] << ", " << viewer[1] << ", " << viewer[2];
    EXPECT_EQ(Draws(69, 15), 0u);
    EXPECT_EQ(Draws(5), 0);
    EXPECT_EQ(engine->viewerPosition[0], 1000.0);
    EXPECT_EQ(engine->viewerPosition[2], 100.0);
  }
  graphics.ClearCalls();
  Frame(1000.0, 1000.0, 100.0);
  EXPECT_GT(CountOf("camera", 24), 0u);
  EXPECT_GT(Draws(69, 15), 0u);
}

TEST_F(terFrameDrawingTest, NothingIsDrawnWithoutTheGraphicsServiceOrBeforeTheFirstViewUpdate) {
  Load();
  engine->DrawTerrain();
  EXPECT_EQ(graphics.CallLines(), std::vector<std::string>{"GFX 26 -> 1"});
  engine->CloseTerrain();
  graphics.ClearCalls();
  engine->UpdateView(1000.0f);
  engine->DrawTerrain();
  engine->DrawMap();
  EXPECT_TRUE(graphics.Calls().empty());
}

TEST_F(terFrameDrawingTest, ReplacedFieldsRebuildEverySlotAndNothingIsBuiltWithoutTileRanges) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  std::vector<uint16_t> heights(samples * samples, 500);
  ASSERT_EQ(engine->SetHeightField(samples, samples, 50.0f, 4.0f, heights.data()), 1);
  graphics.ClearCalls();
  Frame(1000.0, 1000.0, 600.0);
  // The new height field has no tile patch blocks: nothing is located or built, and no slot
  // kept anything from before.
  EXPECT_EQ(CountOf("camera", 24), 0u);
  for (int k = 0; k < engine->ring.slotCount; ++k) EXPECT_EQ(engine->ring.patchSlots[k].flags, terSlotInUse);
  ASSERT_EQ(engine->SetTileField(tiles, tiles, 200.0f, records.data()), 1);
  Frame(1000.0, 1000.0, 600.0);
  EXPECT_EQ(CountOf("camera", 24), 0u);
}

TEST_F(terFrameDrawingTest, TheMapPassDrawsOneQuadPerTileInViewWithOneMaterialChangePerSet) {
  Load();
  camera.position[0] = 1000.0;
  camera.position[1] = 1000.0;
  camera.position[2] = 3000.0;
  camera.view = {90.0f, 2.0f, 400.0f};  // hx = 400, hy = 200: columns 3 to 7, rows 4 to 6
  engine->DrawMap();
  const std::vector<std::string> service = graphics.CallLines("GFX");
  ASSERT_GE(service.size(), 4u);
  EXPECT_EQ(service[0], "GFX 26 -> 1");
  EXPECT_EQ(service[1], "GFX 54 0 -> 1");
  EXPECT_EQ(service[2], "GFX 55 1 -> 1");
  EXPECT_EQ(service.back(), "GFX 55 0 -> 1");
  EXPECT_EQ(CountOf("GFX", 50), 3u);
  EXPECT_EQ(CountOf("GFX", 51), 3u);
  const std::vector<gfxRecordedCall> quads = graphics.CallsTo("GFX", 61);
  EXPECT_EQ(quads.size(), 15u);
  // The first quad: set 0's first tile in view, column 3 and row 6 ((3 + 6) % 3 == 0), whose
  // corner the flat camera projects to (600, 1200); one tile on screen is (200, 200).
  const std::vector<double>& q = quads[0].arguments;
  EXPECT_EQ(q[0], 1);
  const double expected[4][2] = {{600, 1200}, {800, 1200}, {800, 1400}, {600, 1400}};
  for (int corner = 0; corner < 4; ++corner) {
    EXPECT_EQ(q[1 + 9 * corner], expected[corner][0]);
    EXPECT_EQ(q[1 + 9 * corner + 1], 1.0);
    EXPECT_EQ(q[1 + 9 * corner + 2], expected[corner][1]);
    for (int field : {3, 4, 5, 6}) EXPECT_EQ(q[1 + 9 * corner + field], 1.0);
  }
}

TEST_F(terFrameDrawingTest, TheMapPassTruncatesTheTilesInViewTowardZero) {
  Load();
  // The view reaches from x = -350 to -50 and y = 850 to 950: -0.25 truncates to column 0, so
  // column 0 of row 4 is in view; a view entirely beyond -1 shows nothing.
  camera.position[0] = -200.0;
  camera.position[1] = 900.0;
  camera.view = {90.0f, 3.0f, 150.0f};  // hx = 150, hy = 50
  engine->DrawMap();
  const std::vector<gfxRecordedCall> quads = graphics.CallsTo("GFX", 61);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].arguments[1], 0.0);
  EXPECT_EQ(quads[0].arguments[3], 800.0);
  graphics.ClearCalls();
  camera.position[0] = -400.0;
  engine->DrawMap();
  EXPECT_EQ(CountOf("GFX", 61), 0u);
}

TEST_F(terFrameDrawingTest, TheMapPassOfAnEmptyTextureListCallsOnlyItsFrame) {
  // A theater without texture sections: every tile names a set that does not exist.
  terWriteFile(root / "theaters" / "Flat" / "FlatData.ini", terAnsiText({"[TerrainMesh]", "[HeightField]"}));
  Load();
  Frame(1000.0, 1000.0, 100.0);
  EXPECT_EQ(Draws(5), 0);
  EXPECT_EQ(CountOf("mesh", 15), 0u);
  graphics.ClearCalls();
  engine->DrawMap();
  EXPECT_EQ(graphics.CallLines("GFX"), (std::vector<std::string>{"GFX 26 -> 1", "GFX 54 0 -> 1", "GFX 55 1 -> 1",
                                                                 "GFX 55 0 -> 1"}));
}

TEST_F(terFrameDrawingTest, ShutdownWithATerrainLoadedLeavesNothingForASecondStart) {
  Load();
  Frame(1000.0, 1000.0, 100.0);
  // Exit without closing, then start again in the same loaded library and load once more. The
  // exit gave back what the terrain held of the graphics service, and the service.
  ExitDLL();
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(host.shell.HoldCount(u"GFX"), 0);
  EXPECT_EQ(host.memory.BlocksOutstanding(u"TER"), 0u);
  EXPECT_TRUE(engine->ring.IsEmpty());
  EXPECT_EQ(engine->renderMeshes.MaterialCount(), 0);
  EXPECT_EQ(engine->terrain.heightField.samples, nullptr);
  InitDLL(0, &host.shell);
  const std::u16string catalogue = terModulePath(root / "catalogue"), theaters = terModulePath(root / "theaters");
  engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
  engine->LoadCatalogue();
  ASSERT_EQ(engine->SelectTheaterByName(u"Flat"), 1);
  Load();
  Frame(1000.0, 1000.0, 100.0);
  engine->CloseTerrain();
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
}

}  // namespace
