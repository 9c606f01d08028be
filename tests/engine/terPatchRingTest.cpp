// The patch ring in process, with the host's memory service and the recording graphics service:
// its figures (radii, patch counts, sector lists, view ranges), the buffers and grids its slots
// are made of, the recentre rules, release, the empty rings and running out of memory.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gfxRecordingGraphicsClass.h"
#include "terMeshVertex.h"
#include "terPatchRingClass.h"
#include "terServicesTest.h"
#include "terTextureRotation.h"
#include "utlGraphicsService.h"
#include "utlLog.h"

namespace {

class terPatchRingTest : public terServicesTest {
 protected:
  gfxRecordingGraphicsClass graphics;
  terPatchRingClass ring;
  float ranges[3] = {-1.0f, -1.0f, -1.0f};

  void SetUp() override {
    terServicesTest::SetUp();
    terGraphicsService = &graphics;
  }
  void TearDown() override {
    ring.Release();
    EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
    EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
    terGraphicsService = nullptr;
    terServicesTest::TearDown();
  }

  // A ring of view distance / tile size tiles, L = 1 unless given.
  static terRingLayout Layout(float viewDistance, int objectRadius, double tileSize = 200.0, int levels = 1,
                              float threshold = 0.5f) {
    return terRingLayout{viewDistance, objectRadius, levels, threshold, tileSize, 50.0, {100, 300, 60, 90}, 0};
  }
  int Build(const terRingLayout& layout) { return ring.Build(layout, &graphics.Camera(), ranges); }

  std::vector<terPatch*> Patches(int list) const {
    std::vector<terPatch*> patches;
    for (utlPtrListNode* node = ring.patchLists[list].head; node; node = node->next)
      patches.push_back(static_cast<terPatch*>(node->element));
    return patches;
  }
  std::vector<terPatch*> AllPatches() const {
    std::vector<terPatch*> all;
    for (int k = 0; k < terPatchListCount; ++k)
      for (terPatch* patch : Patches(k)) all.push_back(patch);
    return all;
  }
  int NearCount() const {
    int near = 0;
    for (terPatch* patch : AllPatches()) near += patch->near;
    return near;
  }
  // Marks every slot in use as built and every object slot in use as placed, as frames would.
  void MarkAllBuilt() {
    for (int k = 0; k < ring.slotCount; ++k)
      if (ring.patchSlots[k].flags & terSlotInUse) ring.patchSlots[k].flags |= terSlotFullBuilt | terSlotFullBackground;
    for (int k = 0; k < ring.objectSlotCount; ++k)
      if (ring.objectSlots[k].flags & terObjectSlotInUse) ring.objectSlots[k].flags |= terObjectsPlaced;
  }
  // The near grid lent to the slot, or -1.
  int LentGridOf(const terPatchSlot& slot) const {
    for (int k = 0; k < ring.nearPatchCount; ++k)
      if (ring.nearGrids[k].mesh == slot.fullMesh) return k;
    return -1;
  }
  // Every patch has a slot at its position, no slot serves two patches, and likewise for the near
  // patches and their object slots.
  void ExpectAttached() const {
    std::set<const void*> slots, objectSlots;
    for (const terPatch* patch : AllPatches()) {
      ASSERT_NE(patch->slot, nullptr);
      EXPECT_TRUE(slots.insert(patch->slot).second);
      EXPECT_EQ(patch->slot->column, patch->column);
      EXPECT_EQ(patch->slot->row, patch->row);
      EXPECT_TRUE(patch->slot->flags & terSlotInUse);
      // A far patch has a slot of the low-detail grid, every other one a slot of the full grid;
      // a near patch's slot has a near grid lent, no other slot has one.
      const terPatchSlot& slot = *patch->slot;
      EXPECT_EQ(ring.KindOf(slot), terKindOf(*patch)) << patch->column << "," << patch->row;
      EXPECT_EQ(slot.lowHeader != nullptr, patch->far != 0) << patch->column << "," << patch->row;
      EXPECT_EQ(slot.fullHeader != nullptr, patch->far == 0) << patch->column << "," << patch->row;
      EXPECT_NE(slot.samples, nullptr);
      EXPECT_EQ(slot.lowMesh, nullptr);
      EXPECT_EQ(slot.fullMesh != nullptr, patch->near != 0) << patch->column << "," << patch->row;
      if (slot.fullMesh) {
        const int lent = LentGridOf(slot);
        ASSERT_GE(lent, 0);
        EXPECT_EQ(ring.nearGrids[lent].holder, &slot);
        EXPECT_EQ(slot.fullHeader, ring.nearGrids[lent].header);
      } else {
        EXPECT_EQ(terDrawnHeader(slot, patch->far), &slot.ownHeader);
      }
      if (!patch->near) continue;
      ASSERT_NE(patch->objectSlot, nullptr);
      EXPECT_TRUE(objectSlots.insert(patch->objectSlot).second);
      EXPECT_EQ(patch->objectSlot->column, patch->column);
      EXPECT_EQ(patch->objectSlot->row, patch->row);
    }
  }
};

// --- Figures -----------------------------------------------------------------------------------

TEST_F(terPatchRingTest, TheRingFiguresFollowTheRadii) {
  // R = floor(view distance / tile size); the patches of the (2R + 1)^2 square within R + 1 of the
  // centre; list 8 takes the centre rows and columns and the near-diagonal positions.
  const struct {
    int R, patches, general;
  } rings[] = {{0, 1, 1},     {1, 9, 9},     {2, 25, 25},   {3, 45, 45},   {4, 77, 69},  {5, 109, 85},
               {6, 145, 105}, {7, 193, 129}, {8, 249, 145}, {9, 313, 169}, {10, 373, 189}};
  for (const auto& c : rings) {
    ASSERT_EQ(Build(Layout(200.0f * c.R + 199.0f, 3)), 1) << c.R;
    EXPECT_EQ(ring.ringRadius, c.R);
    EXPECT_EQ(ring.slotCount, c.patches) << c.R;
    EXPECT_EQ(static_cast<int>(Patches(terGeneralList).size()), c.general) << c.R;
    EXPECT_EQ(static_cast<int>(AllPatches().size()), c.patches) << c.R;
    EXPECT_EQ(ring.objectSlotCount, NearCount());
    // The camera is asked for the sector of every position outside list 8, and the patch goes to
    // the list of the sector it answers.
    EXPECT_EQ(static_cast<int>(graphics.CallsTo("camera", 11).size()), c.patches - c.general) << c.R;
    for (int k = 0; k < terGeneralList; ++k)
      for (const terPatch* patch : Patches(k)) EXPECT_EQ(gfxRecordingCameraClass::SectorOf(patch->column, patch->row), k);
    graphics.ClearCalls();
  }
}

TEST_F(terPatchRingTest, TheObjectAndLowDetailRadiiAreHeldAsTheRulesSay) {
  const struct {
    float viewDistance;
    int objectRadius;
    float threshold;
    int R, N, M;
  } cases[] = {
      {1000.0f, 10, 0.5f, 5, 4, 5},  // N below R
      {1000.0f, 0, 0.5f, 5, 2, 3},   // N at least 2, M above N
      {400.0f, 5, 0.5f, 2, 2, 3},    // with R = 2, N is 2, not 1
      {2000.0f, 3, 0.5f, 10, 3, 5},
      {2000.0f, 6, 0.5f, 10, 6, 7},
      {-1.0f, 3, 0.5f, -1, 2, 3},    // floor toward minus infinity
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Build(Layout(c.viewDistance, c.objectRadius, 200.0, 1, c.threshold)), 1);
    EXPECT_EQ(ring.ringRadius, c.R) << c.viewDistance;
    EXPECT_EQ(ring.objectRadius, c.N) << c.viewDistance << " " << c.objectRadius;
    EXPECT_EQ(ring.lowDetailRadius, c.M) << c.viewDistance << " " << c.objectRadius;
  }
  // The near and far marks follow N and M.
  ASSERT_EQ(Build(Layout(2000.0f, 3)), 1);
  for (const terPatch* patch : AllPatches()) {
    const int i = patch->column, j = patch->row, d = i * i + j * j;
    EXPECT_EQ(patch->near, std::abs(i) <= 3 && std::abs(j) <= 3 && d <= 16) << i << "," << j;
    EXPECT_EQ(patch->far, std::abs(i) > 5 || std::abs(j) > 5 || d > 36) << i << "," << j;
    EXPECT_EQ(patch->x, 200.0f * i);
    EXPECT_EQ(patch->y, 200.0f * j);
  }
  // A low-detail radius far beyond the ring, whose square passes 32 bits: no patch is far.
  ASSERT_EQ(Build(Layout(2000.0f, 3, 200.0, 1, 1.1e6f)), 1);
  EXPECT_EQ(ring.lowDetailRadius, 11000000);
  for (const terPatch* patch : AllPatches()) EXPECT_EQ(patch->far, 0) << patch->column << "," << patch->row;
}

TEST_F(terPatchRingTest, TheViewRangesAreTheObjectNearAndFarRanges) {
  ASSERT_EQ(Build(Layout(1000.0f, 10)), 1);
  EXPECT_EQ(ranges[0], 1160.0f);
  EXPECT_EQ(ranges[1], 600.0f);
  EXPECT_FLOAT_EQ(ranges[2], 1216.5525f);
  EXPECT_EQ(ranges[2], std::sqrt(37.0f) * 200.0f);
}

// --- Slots and their grids ---------------------------------------------------------------------

TEST_F(terPatchRingTest, SlotsHoldTheGridOfTheirKindAndEveryNearPatchAnObjectMesh) {
  // R = 5, N = 2, M = 3: 45 patches within the low-detail radius, 25 of them near, 64 beyond it.
  ASSERT_EQ(Build(Layout(1000.0f, 2, 200.0, 8)), 1);
  ASSERT_EQ(ring.lowDetailRadius, 3);
  ASSERT_EQ(ring.fullSlotCount, 45);
  ASSERT_EQ(ring.nearPatchCount, 25);
  // The near grids of L = 8 cells (81 vertices, 384 indices); one full and one 4 x 4 grid whose
  // headers the slots take; then the object meshes (solid, alpha) with the budgets as given.
  const std::vector<gfxRecordedCall> creations = graphics.CallsTo("GFX", 19);
  ASSERT_EQ(static_cast<int>(creations.size()), 25 + 2 + 2 * 25);
  for (int k = 0; k < 26; ++k) EXPECT_EQ(creations[k].arguments, (std::vector<double>{81, 384, 1})) << k;
  EXPECT_EQ(creations[26].arguments, (std::vector<double>{25, 96, 1}));
  for (int k = 27; k < static_cast<int>(creations.size()); k += 2) {
    EXPECT_EQ(creations[k].arguments, (std::vector<double>{100, 300, 1}));
    EXPECT_EQ(creations[k + 1].arguments, (std::vector<double>{60, 90, 1}));
  }
  EXPECT_EQ(graphics.LiveMeshBuffers(), 25 + 2 * 25);
  for (int k = 0; k < ring.slotCount; ++k) {
    const terPatchSlot& slot = ring.patchSlots[k];
    EXPECT_EQ(slot.fullMesh, nullptr) << k;  // none lent before the first recentre
    EXPECT_EQ(slot.lowMesh, nullptr) << k;
    EXPECT_EQ(terDrawnHeader(slot, k >= 45), &slot.ownHeader) << k;
  }
  // The grids do not overlap: each holds its vertices' samples in its kind's block.
  EXPECT_EQ(ring.patchSlots[1].samples - ring.patchSlots[0].samples, 81);
  EXPECT_EQ(ring.patchSlots[46].samples - ring.patchSlots[45].samples, 25);
  // Each near grid: created, locked, committed, locked again for its header; the two whose
  // headers the slots take are given back at once.
  std::vector<std::string> lines;
  for (const std::string& line : graphics.CallLines())
    if (line.rfind("camera", 0) != 0) lines.push_back(line);
  EXPECT_EQ(lines[0], "GFX 19 81 384 1 -> 1");
  EXPECT_EQ(lines[1], "mesh 1 0 -> 1");
  EXPECT_EQ(lines[2], "mesh 1 2 -> 1");
  EXPECT_EQ(lines[3], "mesh 1 0 -> 1");
  EXPECT_EQ(lines[4], "GFX 19 81 384 1 -> 2");
  EXPECT_EQ(lines[4 * 25 + 4], "GFX 20 26 -> 1");
  EXPECT_EQ(lines[4 * 25 + 9], "GFX 20 27 -> 1");
  ring.Recentre(0, 0);
  ExpectAttached();
}

TEST_F(terPatchRingTest, ASlotCrossingTheObjectRadiusKeepsItsGridAndTakesOrGivesBackANearGrid) {
  // R = 5, N = 2, M = 3.
  ASSERT_EQ(Build(Layout(1000.0f, 2, 200.0, 8)), 1);
  ring.Recentre(20, 20);
  // Every slot built, with heights of its own in its samples and a material in its description.
  gfxMaterialRecord material = {};
  for (int k = 0; k < ring.fullSlotCount; ++k) {
    terPatchSlot& slot = ring.patchSlots[k];
    slot.flags |= terSlotLocated | terSlotFullBuilt | terSlotFullBackground;
    slot.texCoords = ring.RotatedTexCoords(terFullSlot, 1);
    for (int v = 0; v < 81; ++v) slot.samples[v] = {static_cast<float>(1000 * k + v), {0.0f, 0.6f, 0.8f}};
    slot.fullHeader->boundingSphere[2] = static_cast<float>(k);
    slot.fullHeader->material = &material;
  }
  // The slot at (-2, 2) is near; one tile east it lies at (-3, 2), beyond the object radius. The
  // slot at (3, 0) is not near; one tile east it lies at (2, 0), within it.
  terPatchSlot* leaving = nullptr;
  terPatchSlot* entering = nullptr;
  for (terPatch* patch : AllPatches()) {
    if (patch->column == -2 && patch->row == 2) leaving = patch->slot;
    if (patch->column == 3 && patch->row == 0) entering = patch->slot;
  }
  ASSERT_NE(leaving, nullptr);
  ASSERT_NE(entering, nullptr);
  ASSERT_NE(leaving->fullMesh, nullptr);
  ASSERT_EQ(entering->fullMesh, nullptr);
  const terMeshHeader* lentHeader = leaving->fullHeader;
  const int leavingSlot = static_cast<int>(leaving - ring.patchSlots), enteringSlot = static_cast<int>(entering - ring.patchSlots);
  ring.Recentre(21, 20);
  ExpectAttached();
  // The slot that left the object radius ((-2, 2) to (-3, 2)) kept its geometry and gave its
  // buffer back, with the header's sphere and material in its own.
  EXPECT_EQ(leaving->column, -3);
  EXPECT_TRUE(leaving->flags & terSlotFullBuilt);
  EXPECT_EQ(leaving->fullMesh, nullptr);
  EXPECT_EQ(leaving->fullHeader, &leaving->ownHeader);
  EXPECT_EQ(leaving->ownHeader.boundingSphere[2], static_cast<float>(leavingSlot));
  EXPECT_EQ(leaving->ownHeader.material, &material);
  EXPECT_NE(lentHeader, nullptr);
  // The slot that came in ((3, 0) to (2, 0)) kept its geometry and borrowed a buffer, filled with
  // its vertices, its sphere and its material.
  EXPECT_EQ(entering->column, 2);
  EXPECT_TRUE(entering->flags & terSlotFullBuilt);
  ASSERT_NE(entering->fullMesh, nullptr);
  const terMeshHeader& header = *entering->fullHeader;
  EXPECT_EQ(header.boundingSphere[2], static_cast<float>(enteringSlot));
  EXPECT_EQ(header.material, &material);
  const terModuleGrid grid = ring.GridOf(*entering, 0);
  const auto* vertices = static_cast<const terMeshVertex*>(header.vertices);
  for (int v = 0; v < 81; ++v) {
    EXPECT_EQ(vertices[v].position[0], grid.positions[2 * v]) << v;
    EXPECT_EQ(vertices[v].position[1], grid.positions[2 * v + 1]) << v;
    EXPECT_EQ(vertices[v].position[2], static_cast<float>(1000 * enteringSlot + v)) << v;
    EXPECT_EQ(vertices[v].normal[2], 0.8f) << v;
    EXPECT_EQ(vertices[v].u, grid.texCoords[2 * v]) << v;
    EXPECT_EQ(vertices[v].v, grid.texCoords[2 * v + 1]) << v;
  }
  // No buffer is made or given back by a recentre.
  EXPECT_EQ(graphics.LiveMeshBuffers(), 25 + 2 * 25);
}

TEST_F(terPatchRingTest, TheGridFillWritesPositionsTextureCoordinatesIndicesCountsAndSphere) {
  // R = 5, N = 2, M = 3: a near grid, the first slot's full grid and the last slot's low one.
  ASSERT_EQ(Build(Layout(800.0f, 0, 160.0, 8)), 1);
  ASSERT_GT(ring.nearPatchCount, 0);
  const terNearGrid& near = ring.nearGrids[0];
  const terPatchSlot& full = ring.patchSlots[0];
  const terPatchSlot& low = ring.patchSlots[ring.slotCount - 1];
  EXPECT_EQ(full.lowHeader, nullptr);
  EXPECT_EQ(low.fullHeader, nullptr);
  // A near grid's positions and texture coordinates are its buffer's; the slots' grids read them
  // from the tables of their kind.
  ASSERT_NE(near.header, nullptr);
  const auto* nearVertices = static_cast<const terMeshVertex*>(near.header->vertices);
  ASSERT_NE(nearVertices, nullptr);
  const struct {
    const terMeshHeader* header;
    int n;
    std::function<void(int, float*)> vertex;  // x, y, u, v of vertex k
    const uint16_t* indices;
  } grids[] = {
      {near.header, 8,
       [&](int k, float* to) {
         const terMeshVertex& v = nearVertices[k];
         to[0] = v.position[0], to[1] = v.position[1], to[2] = v.u, to[3] = v.v;
       },
       near.header->indices},
      {full.fullHeader, 8,
       [&](int k, float* to) {
         to[0] = ring.fullPositions[2 * k], to[1] = ring.fullPositions[2 * k + 1];
         to[2] = ring.fullTexCoords[2 * k], to[3] = ring.fullTexCoords[2 * k + 1];
       },
       ring.fullIndices},
      {low.lowHeader, 4,
       [&](int k, float* to) {
         to[0] = ring.lowPositions[2 * k], to[1] = ring.lowPositions[2 * k + 1];
         to[2] = ring.lowTexCoords[2 * k], to[3] = ring.lowTexCoords[2 * k + 1];
       },
       ring.lowIndices},
  };
  for (const auto& grid : grids) {
    const terMeshHeader* header = grid.header;
    const int n = grid.n;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->vertexCount, (n + 1) * (n + 1));
    EXPECT_EQ(header->indexCount, 6 * n * n);
    EXPECT_EQ(header->primitiveCount, 2 * n * n);
    EXPECT_EQ(header->kind, 5);
    EXPECT_EQ(header->boundingSphere[0], 80.0f);
    EXPECT_EQ(header->boundingSphere[1], 80.0f);
    EXPECT_EQ(header->boundingSphere[2], 0.0f);
    EXPECT_EQ(header->boundingSphere[3], std::sqrt(160.0f * 160.0f * 0.5f) * 1.1f);
    for (int a = 0; a <= n; ++a) {
      for (int b = 0; b <= n; ++b) {
        float v[4];
        grid.vertex(a * (n + 1) + b, v);
        EXPECT_EQ(v[0], a * 160.0f / n);
        EXPECT_EQ(v[1], b * 160.0f / n);
        EXPECT_EQ(v[2], static_cast<float>(a) / n);
        EXPECT_EQ(v[3], static_cast<float>(b) / n);
      }
    }
    // Cell (a, b) with k = a (n + 1) + b: (k, k + n + 1, k + 1), (k + 1, k + n + 1, k + n + 2).
    const int a = 1, b = 2, k = a * (n + 1) + b, first = 6 * (a * n + b);
    const std::vector<uint16_t> cell(grid.indices + first, grid.indices + first + 6);
    EXPECT_EQ(cell, (std::vector<uint16_t>{static_cast<uint16_t>(k), static_cast<uint16_t>(k + n + 1),
                                            static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 1),
                                            static_cast<uint16_t>(k + n + 1), static_cast<uint16_t>(k + n + 2)}));
  }
  // The vertex tables: texture coordinates of both grids, and the border of the full grid.
  for (int a = 0; a <= 8; ++a) {
    for (int b = 0; b <= 8; ++b) {
      const int k = a * 9 + b;
      EXPECT_EQ(ring.fullTexCoords[2 * k], a / 8.0f);
      EXPECT_EQ(ring.fullTexCoords[2 * k + 1], b / 8.0f);
      EXPECT_EQ(ring.edgeVertices[k], a == 0 || b == 0 || a == 8 || b == 8) << a << "," << b;
    }
  }
  EXPECT_EQ(ring.lowTexCoords[2 * 24], 1.0f);
  EXPECT_EQ(ring.lowTexCoords[2 * 7 + 1], 0.5f);
  // The rotated tables turn each vertex's (u, v) as the tile's rotation does; rotations above 3
  // as 0.
  for (unsigned rotation : {0u, 1u, 2u, 3u, 7u}) {
    const float* rotated = ring.RotatedTexCoords(terLowSlot, rotation);
    float u, v;
    terRotateTextureCoordinates(rotation, ring.lowTexCoords[2 * 7], ring.lowTexCoords[2 * 7 + 1], &u, &v);
    EXPECT_EQ(rotated[2 * 7], u) << rotation;
    EXPECT_EQ(rotated[2 * 7 + 1], v) << rotation;
    rotated = ring.RotatedTexCoords(terFullSlot, rotation);
    terRotateTextureCoordinates(rotation, ring.fullTexCoords[2 * 11], ring.fullTexCoords[2 * 11 + 1], &u, &v);
    EXPECT_EQ(rotated[2 * 11], u) << rotation;
    EXPECT_EQ(rotated[2 * 11 + 1], v) << rotation;
  }
}

TEST_F(terPatchRingTest, SampleOffsetsCountColumnsAndRowsFromTheCentreTilesCorner) {
  // Tiles of 160, height cells of 50: a low vertex at 40 x a of patch (i, j) lies over sample
  // column truncate((40 a + 160 i) / 50), row likewise.
  ASSERT_EQ(Build(Layout(400.0f, 0, 160.0)), 1);
  for (const terPatch* patch : AllPatches()) {
    for (int a = 0; a <= 4; ++a) {
      for (int b = 0; b <= 4; ++b) {
        EXPECT_EQ(patch->sampleColumns[a], static_cast<int>((40.0f * a + 160.0f * patch->column) * 0.02f));
        EXPECT_EQ(patch->sampleRows[b], static_cast<int>((40.0f * b + 160.0f * patch->row) * 0.02f));
      }
    }
  }
}

TEST_F(terPatchRingTest, ATileSizeThatIsNotWholePlacesPatchesAtItsSinglePrecisionMultiples) {
  ASSERT_EQ(Build(Layout(500.0f, 0, 160.3)), 1);
  ASSERT_EQ(ring.ringRadius, 3);
  for (const terPatch* patch : AllPatches()) {
    EXPECT_EQ(patch->x, static_cast<float>(patch->column) * 160.3f);
    EXPECT_EQ(patch->y, static_cast<float>(patch->row) * 160.3f);
  }
  EXPECT_EQ(ring.patchSlots[0].fullHeader->boundingSphere[0], 160.3f * 0.5f);
}

TEST_F(terPatchRingTest, ATileSideTooFineForTheMeshHeadersIsDrawnWithTheLargestThatFits) {
  ASSERT_EQ(Build(Layout(0.0f, 0, 160.0, 128)), 1);
  EXPECT_EQ(ring.gridCells, 64);
  EXPECT_EQ(graphics.CallsTo("GFX", 19)[0].arguments, (std::vector<double>{65 * 65, 6 * 64 * 64, 1}));
  EXPECT_EQ(terLogCapture::Texts(terLogWarning).size(), 1u);
}

// --- Recentring --------------------------------------------------------------------------------

TEST_F(terPatchRingTest, TheFirstRecentreGivesTheSlotsInListOrder) {
  ASSERT_EQ(Build(Layout(1000.0f, 10)), 1);
  ring.Recentre(7, 9);
  EXPECT_EQ(ring.centreColumn, 7);
  EXPECT_EQ(ring.centreRow, 9);
  // The k-th patch of a kind takes the k-th slot of that kind.
  int next[2] = {0, ring.fullSlotCount}, nearK = 0;
  for (const terPatch* patch : AllPatches()) {
    EXPECT_EQ(patch->slot, &ring.patchSlots[next[terKindOf(*patch)]++]);
    EXPECT_EQ(patch->slot->flags, terSlotInUse);
    if (patch->near) {
      EXPECT_EQ(patch->objectSlot, &ring.objectSlots[nearK++]);
    }
  }
  ExpectAttached();
}

TEST_F(terPatchRingTest, AOneTileMoveKeepsTheSlotsWhoseTilesStayInTheRing) {
  ASSERT_EQ(Build(Layout(1000.0f, 10)), 1);
  ring.Recentre(20, 20);
  MarkAllBuilt();
  // Each slot's tile, absolute: the centre plus its position.
  std::vector<std::pair<int, int>> tiles;
  for (int k = 0; k < ring.slotCount; ++k)
    tiles.emplace_back(20 + ring.patchSlots[k].column, 20 + ring.patchSlots[k].row);
  ring.Recentre(21, 20);
  ExpectAttached();
  int kept = 0, keptObjects = 0;
  for (int k = 0; k < ring.slotCount; ++k) {
    const terPatchSlot& slot = ring.patchSlots[k];
    if (!(slot.flags & terSlotFullBuilt)) continue;
    ++kept;
    // A kept slot shows the same tile from its new position.
    EXPECT_EQ(21 + slot.column, tiles[k].first);
    EXPECT_EQ(20 + slot.row, tiles[k].second);
  }
  for (int k = 0; k < ring.objectSlotCount; ++k) keptObjects += (ring.objectSlots[k].flags & terObjectsPlaced) != 0;
  EXPECT_EQ(kept, 98);
  EXPECT_EQ(keptObjects, 68);
  EXPECT_EQ(ring.objectSlotCount, 77);
}

TEST_F(terPatchRingTest, AMoveKeepsASlotOnlyWhereItsTileLiesAtAPlaceOfTheSlotsKind) {
  // R = 5, M = 3: a tile that crosses the low-detail radius changes grids, so its slot is freed.
  ASSERT_EQ(Build(Layout(1000.0f, 2)), 1);
  auto kind = [](int i, int j) { return std::abs(i) > 3 || std::abs(j) > 3 || i * i + j * j > 16; };
  auto inRing = [](int i, int j) { return std::abs(i) <= 5 && std::abs(j) <= 5 && i * i + j * j <= 36; };
  ring.Recentre(20, 20);
  for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{-2, 3}}) {
    MarkAllBuilt();
    int expected = 0;
    for (const terPatch* patch : AllPatches()) {
      const int c = patch->column - dc, r = patch->row - dr;
      expected += inRing(c, r) && kind(c, r) == kind(patch->column, patch->row);
    }
    ring.Recentre(ring.centreColumn + dc, ring.centreRow + dr);
    ExpectAttached();
    int kept = 0;
    for (int k = 0; k < ring.slotCount; ++k) kept += (ring.patchSlots[k].flags & terSlotFullBuilt) != 0;
    EXPECT_EQ(kept, expected) << dc << "," << dr;
  }
}

TEST_F(terPatchRingTest, AJumpBeyondTheRadiusReassignsEverySlotInListOrder) {
  ASSERT_EQ(Build(Layout(1000.0f, 10)), 1);
  ring.Recentre(20, 20);
  MarkAllBuilt();
  for (const auto& [c, r] : {std::pair{26, 20}, std::pair{26, 14}, std::pair{-100, 3}}) {
    ring.Recentre(c, r);
    int next[2] = {0, ring.fullSlotCount};
    for (const terPatch* patch : AllPatches()) {
      EXPECT_EQ(patch->slot, &ring.patchSlots[next[terKindOf(*patch)]++]);
      EXPECT_EQ(patch->slot->flags, terSlotInUse);
    }
    ExpectAttached();
    MarkAllBuilt();
  }
  // A move of exactly R along both axes is still incremental: the slots of the overlap stay.
  ring.Recentre(-95, 8);
  int kept = 0;
  for (int k = 0; k < ring.slotCount; ++k) kept += (ring.patchSlots[k].flags & terSlotFullBuilt) != 0;
  EXPECT_GT(kept, 0);
  ExpectAttached();
}

TEST_F(terPatchRingTest, ASlotAttachedButNeverBuiltIsFreedByTheNextRecentre) {
  ASSERT_EQ(Build(Layout(1000.0f, 10)), 1);
  ring.Recentre(0, 0);
  MarkAllBuilt();
  terPatch* centre = nullptr;
  for (terPatch* patch : Patches(terGeneralList))
    if (patch->column == 0 && patch->row == 0) centre = patch;
  ASSERT_NE(centre, nullptr);
  terPatchSlot* unbuilt = centre->slot;
  unbuilt->flags = terSlotInUse | terSlotLocated;  // located, neither vertex set built
  ring.Recentre(1, 0);
  ExpectAttached();
  // Its tile (0, 0) is now at (-1, 0), in range, but it was freed and given anew.
  EXPECT_EQ(unbuilt->flags, terSlotInUse);
}

TEST_F(terPatchRingTest, WithRadiusOneObjectSlotsStayOnRingPositions) {
  // R = 1 and N = 2: the near positions outside the ring have no patch, so no object slot may
  // move there, and every near patch still finds one.
  ASSERT_EQ(Build(Layout(200.0f, 3)), 1);
  ASSERT_EQ(ring.ringRadius, 1);
  ASSERT_EQ(ring.objectRadius, 2);
  EXPECT_EQ(ring.objectSlotCount, 9);
  ring.Recentre(5, 5);
  for (const auto& [c, r] : {std::pair{6, 5}, std::pair{6, 6}, std::pair{5, 6}, std::pair{4, 4}, std::pair{5, 5}}) {
    MarkAllBuilt();
    ring.Recentre(c, r);
    ExpectAttached();
    for (int k = 0; k < ring.objectSlotCount; ++k) {
      EXPECT_LE(std::abs(ring.objectSlots[k].column), 1);
      EXPECT_LE(std::abs(ring.objectSlots[k].row), 1);
    }
  }
}

// --- Empty rings, release, memory ------------------------------------------------------------

TEST_F(terPatchRingTest, RingsWithoutPatchesAreEmptyAndBuildNothing) {
  const double nan = std::nan("");
  const struct {
    float viewDistance;
    double tileSize;
  } cases[] = {{-1.0f, 200.0}, {1000.0f, 0.0}, {1000.0f, -200.0}, {1000.0f, nan}, {1000.0f, INFINITY},
               {1.0e30f, 200.0}, {1000.0f, 1.0e-300}};
  for (const auto& c : cases) {
    ASSERT_EQ(Build(Layout(c.viewDistance, 3, c.tileSize)), 1) << c.viewDistance << " " << c.tileSize;
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_TRUE(AllPatches().empty());
    ring.Recentre(3, 4);
    ring.Recentre(-1, -1);
  }
  // A radius of 5500 tiles: 95 million patches, more than a 32-bit host can hold: refused, with
  // nothing held.
  EXPECT_EQ(Build(Layout(1100000.0f, 3, 200.0)), 1);
  EXPECT_TRUE(ring.IsEmpty());
  ring.Recentre(3, 4);
  ring.Recentre(4, 4);
  EXPECT_EQ(graphics.MeshBuffersCreated(), 0);
  EXPECT_EQ(Blocks(), 0u);
}

TEST_F(terPatchRingTest, RingsBeyondWhatA32BitHostCanHoldAreRefusedWithOneMessage) {
  // The service gives no buffer, so that only the ring's own blocks are made where it is built.
  graphics.meshBufferLimit = 0;
  terRingLayout hugeObjects = Layout(2000.0f, 9, 200.0, 4);
  hugeObjects.budgets = {1 << 24, 1 << 24, 1 << 24, 1 << 24};
  const struct {
    const char* what;
    terRingLayout layout;
    int refusedRadius;  // -1: built
  } cases[] = {
      // Full-detail grids (68 kB of samples each, beyond the object radius) only within the
      // low-detail radius, R / 2.
      {"R 40 of 64-cell grids, 0.26 GB of buffers", Layout(8000.0f, 3, 200.0, 64), -1},
      {"R 70 of 64-cell grids, 0.76 GB of buffers", Layout(14000.0f, 3, 200.0, 64), -1},
      {"R 220 of 64-cell grids, 2.6 GB of samples", Layout(44000.0f, 3, 200.0, 64), 220},
      {"R 3125 of 16-cell grids", Layout(500000.0f, 3, 160.0, 16), 3125},
      {"object meshes of 2^24 vertices", hugeObjects, 10},
      {"R beyond every grid", Layout(1.0e30f, 3, 200.0), 2147483647},
  };
  for (const auto& c : cases) {
    terLogCapture::Clear();
    graphics.ClearCalls();
    ASSERT_EQ(Build(c.layout), 1) << c.what;
    const std::vector<std::u16string> errors = terLogCapture::Errors();
    if (c.refusedRadius < 0) {
      EXPECT_FALSE(ring.IsEmpty()) << c.what;
      EXPECT_TRUE(errors.empty()) << c.what;
    } else {
      EXPECT_TRUE(ring.IsEmpty()) << c.what;
      EXPECT_TRUE(graphics.CallsTo("GFX", 19).empty()) << c.what;
      EXPECT_EQ(Blocks(), 0u) << c.what;
      const std::u16string message = u"A ring of radius " + terWide(std::to_string(c.refusedRadius)) +
                                     u" tiles is too large to be held; nothing will be drawn.";
      EXPECT_EQ(errors, std::vector<std::u16string>{message}) << c.what;
    }
    ring.Release();
  }
}

TEST_F(terPatchRingTest, ReleaseGivesEveryBufferBackOnceAndFreesEveryBlock) {
  ASSERT_EQ(Build(Layout(1000.0f, 10, 200.0, 4)), 1);
  ring.Recentre(1, 1);
  const int created = graphics.MeshBuffersCreated();
  ring.Release();
  EXPECT_EQ(static_cast<int>(graphics.CallsTo("GFX", 20).size()), created);
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_EQ(Blocks(), 0u);
  EXPECT_TRUE(ring.IsEmpty());
}

TEST_F(terPatchRingTest, BuffersTheServiceDoesNotGiveLeaveTheirSlotsWithout) {
  // R = 4, N = 2, M = 3: 25 near grids, 45 full slots, then 32 low ones. Buffers 26 and 27 give
  // their headers to the full and the low slots (counted from the buffers asked for before).
  for (const int failing : {26, 27}) {
    const int before = static_cast<int>(graphics.CallsTo("GFX", 19).size());
    graphics.failingMeshBufferCreations = {before + 1, before + failing};
    ASSERT_EQ(Build(Layout(800.0f, 0)), 1);
    ASSERT_EQ(ring.nearPatchCount, 25);
    EXPECT_EQ(ring.nearGrids[0].mesh, nullptr);
    EXPECT_EQ(ring.nearGrids[0].header, nullptr);
    EXPECT_NE(ring.nearGrids[1].mesh, nullptr);
    EXPECT_EQ(ring.patchSlots[0].fullHeader != nullptr, failing != 26);
    EXPECT_EQ(ring.patchSlots[44].fullHeader != nullptr, failing != 26);
    EXPECT_EQ(ring.patchSlots[45].lowHeader != nullptr, failing != 27);
    EXPECT_EQ(ring.patchSlots[76].lowHeader != nullptr, failing != 27);
    // One near patch goes without a buffer; the others borrow the 24 there are.
    ring.Recentre(0, 0);
    int lent = 0;
    for (int k = 0; k < ring.fullSlotCount; ++k) lent += ring.patchSlots[k].fullMesh != nullptr;
    EXPECT_EQ(lent, failing == 26 ? 0 : 24);
    ring.Release();
    EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
    EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  }
}

// What the ring still held when its failure was logged.
struct terHeldAtTheMessage {
  static inline memMemoryManagerClass* memory = nullptr;
  static inline gfxRecordingGraphicsClass* graphics = nullptr;
  static inline std::vector<std::pair<size_t, int>> held;  // blocks, live buffers
  static void Receive(int severity, const char16_t*) {
    if (severity == terLogError) held.emplace_back(memory->BlocksOutstanding(u"TST"), graphics->LiveMeshBuffers());
  }
};

TEST_F(terPatchRingTest, AFailedBuildGivesEverythingBackBeforeItLogs) {
  terHeldAtTheMessage::memory = &memory;
  terHeldAtTheMessage::graphics = &graphics;
  terHeldAtTheMessage::held.clear();
  utlSetLogHandler(&terHeldAtTheMessage::Receive);
  for (size_t n = 1; n < 400; ++n) {
    memory.FailAllocation(n);
    const int built = Build(Layout(600.0f, 1, 200.0, 2));
    memory.FailAllocation(0);
    if (built) break;
  }
  terLogCapture::InstallInProcess();
  ring.Release();
  ASSERT_GT(terHeldAtTheMessage::held.size(), 40u);
  for (const auto& [blocks, buffers] : terHeldAtTheMessage::held) {
    EXPECT_EQ(blocks, 0u);
    EXPECT_EQ(buffers, 0);
  }
}

TEST_F(terPatchRingTest, RunningOutOfMemoryReleasesWhatWasBuilt) {
  // Every allocation of the build fails in turn: 0, nothing held, every buffer given back.
  int failures = 0;
  for (size_t n = 1; n < 400; ++n) {
    memory.FailAllocation(n);
    const int built = Build(Layout(600.0f, 1, 200.0, 2));
    memory.FailAllocation(0);
    if (built) {
      ring.Release();
      break;
    }
    ++failures;
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(Blocks(), 0u) << n;
    EXPECT_EQ(graphics.LiveMeshBuffers(), 0) << n;
  }
  EXPECT_GT(failures, 40);
  EXPECT_EQ(terLogCapture::Texts(terLogError).size(), static_cast<size_t>(failures));
}

}  // namespace
