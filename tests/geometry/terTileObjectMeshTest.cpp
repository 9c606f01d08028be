// Tile object meshes: the buffers Create asks for, the seeded draws of both passes against a
// computation written out from their description, probabilities, limits, quarter turns, the
// ground height, the calls of a fill and a draw, buffers that were not given, and the release.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "terRenderFixture.h"
#include "terTileObjectEntry.h"
#include "terTileObjectMeshClass.h"

namespace {

// The ground: a plane, and every point it was asked for.
class terTestGround : public terGroundHeightSourceClass {
 public:
  std::vector<std::pair<double, double>> asked;
  float GroundHeight(double x, double y) override {
    asked.emplace_back(x, y);
    return static_cast<float>(x * 0.001 + y * 0.01);
  }
};

// Which objects of each list a tile receives, written out from the description of the draws:
// both passes step state = state * 1103515235 + 12345 modulo 2^32; the solid pass keeps only its
// draw, bits 24 and up modulo 100, as the next state; the alpha pass keeps the whole state and
// draws bits 16 and up modulo 100. An object is placed when its probability, a signed value, is
// at least 100 or not below the draw.
struct terPlacedObjects {
  std::vector<int> solid;
  std::vector<int> alpha;
};
terPlacedObjects ReferencePlacement(int tileIndex, const std::vector<int32_t>& solid,
                                    const std::vector<int32_t>& alpha) {
  const uint64_t modulus = uint64_t{1} << 32;
  const auto placed = [](int32_t probability, uint64_t draw) {
    return probability >= 100 || static_cast<int64_t>(draw) <= probability;
  };
  terPlacedObjects result;
  uint64_t state = static_cast<uint32_t>(tileIndex);
  for (size_t i = 0; i < solid.size(); ++i) {
    state = ((state * 1103515235 + 12345) % modulus) / (uint64_t{1} << 24) % 100;
    if (placed(solid[i], state)) result.solid.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < alpha.size(); ++i) {
    state = (state * 1103515235 + 12345) % modulus;
    if (placed(alpha[i], state / 65536 % 100)) result.alpha.push_back(static_cast<int>(i));
  }
  return result;
}

class terTileObjectMeshTest : public terRenderFixture {
 protected:
  terTileObjectMeshClass mesh;
  utlBlockArrayClass<terTileObjectEntry> solidObjects;
  utlBlockArrayClass<terTileObjectEntry> alphaObjects;
  gfxMaterialRecord materials[2] = {};  // only their addresses are handed on
  gfxMaterialRecord* solidMaterial = &materials[0];
  gfxMaterialRecord* alphaMaterial = &materials[1];
  terTestGround ground;
  terObjectPlacement placement = {{10000, 10000, 10000, 10000}, &ground};
  const double origin[3] = {5000.0, 3000.0, 123.0};
  const float sphere[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  static constexpr float tileSize = 1000.0f;

  void TearDown() override {
    mesh.ReleaseBuffers();
    terReleaseTileObjects(solidObjects);
    terReleaseTileObjects(alphaObjects);
    terRenderFixture::TearDown();
  }

  // One object per entry of shapes (vertices, indices), with the probability given. Object n has
  // u = n on every vertex; vertex k stands at (10 + k, 20 + k, 5) with normal (0.6, 0.8, 0) and
  // v = k; index k is k modulo the vertices; the reference point is (100, 200).
  static void MakeObjects(utlBlockArrayClass<terTileObjectEntry>& list, const std::vector<int32_t>& probabilities,
                          const std::vector<std::pair<int, int>>& shapes = {}) {
    terReleaseTileObjects(list);
    if (probabilities.empty()) return;
    ASSERT_EQ(list.Resize(static_cast<int>(probabilities.size())), 1);
    for (size_t n = 0; n < probabilities.size(); ++n) {
      const auto [vertices, indices] = n < shapes.size() ? shapes[n] : std::pair<int, int>{3, 3};
      terTileObjectEntry& entry = list.elements[n];
      entry.probability = probabilities[n];
      entry.vertexCount = static_cast<uint16_t>(vertices);
      entry.indexCount = static_cast<uint16_t>(indices);
      entry.primitiveCount = static_cast<uint16_t>(indices / 3);
      entry.vertices = MemAlloc(static_cast<unsigned>(vertices) * 32u);
      entry.indices = static_cast<uint16_t*>(MemAlloc(static_cast<unsigned>(indices) * 2u));
      auto* vertex = static_cast<terMeshVertex*>(entry.vertices);
      for (int k = 0; k < vertices; ++k)
        vertex[k] = {{10.0f + k, 20.0f + k, 5.0f}, {0.6f, 0.8f, 0.0f}, static_cast<float>(n), static_cast<float>(k)};
      for (int k = 0; k < indices; ++k) entry.indices[k] = static_cast<uint16_t>(k % vertices);
      entry.x = 100.0f;
      entry.y = 200.0f;
    }
  }

  terTileObjectSource Objects() { return {&solidObjects, &alphaObjects, solidMaterial, alphaMaterial}; }
  void Create(const terObjectBudgets& budgets = {10000, 10000, 10000, 10000}, int objectLimit = 1) {
    mesh.Create(tileSize, budgets, objectLimit);
  }
  void Fill(int tileIndex, int orientation = 0) {
    mesh.Fill(Objects(), placement, origin, tileIndex, orientation, sphere);
  }

  const terMeshHeader& HeaderOf(const gfxIMeshBufferClass* buffer) const {
    return static_cast<const gfxRecordingMeshBufferClass*>(buffer)->Header();
  }
  // The objects a buffer holds, by the u of each object's first vertex (objects of 3 vertices).
  std::vector<int> ObjectsIn(const gfxIMeshBufferClass* buffer) const {
    std::vector<int> objects;
    if (!buffer) return objects;
    const terMeshHeader& header = HeaderOf(buffer);
    const auto* vertex = static_cast<const terMeshVertex*>(header.vertices);
    for (int k = 0; k < header.vertexCount; k += 3) objects.push_back(static_cast<int>(vertex[k].u));
    return objects;
  }
};

TEST_F(terTileObjectMeshTest, CreateAsksForBothBuffersWithTheBudgetsAsGivenAndMarksThemAsObjectMeshes) {
  Create({100, 200, 300, 400}, 1);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 19 100 200 1 -> 1", "GFX 19 300 400 1 -> 2",
                                                            "mesh 1 0 -> 1", "mesh 2 0 -> 1",
                                                            "mesh 1 3 100 1 1 -> 1"}));
  EXPECT_EQ(HeaderOf(mesh.solidBuffer).kind, terObjectMeshKind);
  EXPECT_EQ(HeaderOf(mesh.alphaBuffer).kind, terObjectMeshKind);
  EXPECT_EQ(mesh.tileSize, tileSize);

  // Without an object limit the solid buffer keeps its mode; a new Create gives the old
  // buffers back first. Budgets beyond the 16-bit counts are asked for as given.
  graphics.ClearCalls();
  Create({40000, -3, 0, 7}, 0);
  EXPECT_EQ(graphics.CallLines(),
            (std::vector<std::string>{"GFX 20 1 -> 1", "GFX 20 2 -> 1", "GFX 19 40000 -3 1 -> 3",
                                      "GFX 19 0 7 1 -> 4", "mesh 3 0 -> 1", "mesh 4 0 -> 1"}));
  EXPECT_EQ(mesh.capacity.solidVertices, 32767);
  EXPECT_EQ(mesh.capacity.solidIndices, 0);
}

TEST_F(terTileObjectMeshTest, TheSeededDrawsPlaceWhatTheDescriptionGives) {
  // Tile 1 draws 65, 79, 76, 34 for its solid objects and then 14, 54, 75, 55 for its alpha ones.
  Create();
  MakeObjects(solidObjects, {65, 78, 76, 33});
  MakeObjects(alphaObjects, {14, 53, 100, 54});
  Fill(1);
  EXPECT_EQ(ObjectsIn(mesh.solidBuffer), (std::vector<int>{0, 2}));
  EXPECT_EQ(ObjectsIn(mesh.alphaBuffer), (std::vector<int>{0, 2}));

  // Tile 0 draws 0 for every solid object: even probability 0 places them all.
  MakeObjects(solidObjects, {0, 0, 0});
  MakeObjects(alphaObjects, {});
  Fill(0);
  EXPECT_EQ(ObjectsIn(mesh.solidBuffer), (std::vector<int>{0, 1, 2}));
  // A negative probability is below every draw, even tile 0's.
  MakeObjects(solidObjects, {0, -1, INT_MIN});
  Fill(0);
  EXPECT_EQ(ObjectsIn(mesh.solidBuffer), (std::vector<int>{0}));

  // Many tiles and probabilities against the computation written out above, including
  // probabilities of 100 and more (always) and negative ones (never).
  const std::vector<int32_t> solid = {0, 10, 34, 50, 65, 66, 79, 99, 100, 250, -5, 1, 98};
  const std::vector<int32_t> alpha = {0, 14, 54, 55, 75, 100, -1, 30, 60, 90, 2};
  MakeObjects(solidObjects, solid);
  MakeObjects(alphaObjects, alpha);
  for (int tile : {0, 1, 2, 7, 99, 12345, 65535, 1000003, INT_MAX, -1, INT_MIN}) {
    SCOPED_TRACE(tile);
    Fill(tile);
    const terPlacedObjects expected = ReferencePlacement(tile, solid, alpha);
    EXPECT_EQ(ObjectsIn(mesh.solidBuffer), expected.solid);
    EXPECT_EQ(ObjectsIn(mesh.alphaBuffer), expected.alpha);
    // The same tile always receives the same objects.
    Fill(tile);
    EXPECT_EQ(ObjectsIn(mesh.solidBuffer), expected.solid);
  }
}

TEST_F(terTileObjectMeshTest, AnObjectThatWouldReachALimitIsSkipped) {
  const struct {
    const char* name;
    terObjectBudgets created;
    terObjectBudgets limits;
    std::vector<std::pair<int, int>> shapes;  // (vertices, indices) of the objects, all placed
    std::vector<int> solidPlaced;
    std::vector<int> alphaPlaced;
  } cases[] = {
      {"60 + 40 vertices reach 100", {10000, 10000, 10000, 10000}, {100, 1000, 1000, 1000}, {{60, 6}, {40, 6}},
       {0}, {0, 1}},
      {"60 + 39 vertices stay below 100", {10000, 10000, 10000, 10000}, {100, 1000, 1000, 1000}, {{60, 6}, {39, 6}},
       {0, 1}, {0, 1}},
      {"60 + 40 indices reach 100", {10000, 10000, 10000, 10000}, {1000, 100, 1000, 1000}, {{6, 60}, {6, 40}},
       {0}, {0, 1}},
      {"the alpha limits hold the alpha objects", {10000, 10000, 10000, 10000}, {1000, 1000, 100, 1000},
       {{60, 6}, {40, 6}}, {0, 1}, {0}},
      {"the alpha index limit", {10000, 10000, 10000, 10000}, {1000, 1000, 1000, 100}, {{6, 60}, {6, 40}},
       {0, 1}, {0}},
      {"the limits, not the budgets of the buffers, decide", {10000, 10000, 10000, 10000}, {100, 100, 100, 100},
       {{60, 6}, {40, 6}}, {0}, {0}},
      {"never beyond what the buffer was made for", {100, 100, 100, 100}, {10000, 10000, 10000, 10000},
       {{60, 6}, {40, 6}}, {0}, {0}},
      {"a limit of 0 takes nothing", {10000, 10000, 10000, 10000}, {0, 1000, -5, 1000}, {{6, 6}, {6, 6}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Create(c.created);
    placement.limits = c.limits;
    MakeObjects(solidObjects, {100, 100}, c.shapes);
    MakeObjects(alphaObjects, {100, 100}, c.shapes);
    Fill(5);
    // The objects placed, told apart by the u of their first vertex.
    for (const auto& [buffer, placed] : {std::pair{mesh.solidBuffer, c.solidPlaced}, std::pair{mesh.alphaBuffer, c.alphaPlaced}}) {
      const terMeshHeader& header = HeaderOf(buffer);
      const auto* vertex = static_cast<const terMeshVertex*>(header.vertices);
      std::vector<int> objects;
      for (int k = 0, n = 0; k < header.vertexCount; k += c.shapes[static_cast<size_t>(n)].first, ++n)
        objects.push_back(static_cast<int>(vertex[k].u));
      EXPECT_EQ(objects, placed);
    }
    EXPECT_EQ(mesh.filledFlags, (c.solidPlaced.empty() ? 0u : 1u) | (c.alphaPlaced.empty() ? 0u : 2u));
  }
}

TEST_F(terTileObjectMeshTest, ObjectsAreTurnedWithTheTileAndSetOnTheGroundUnderTheirTurnedPoint) {
  const struct {
    int orientation;
    double localX, localY;          // where the reference point (100, 200) turns to
    float x, y, normalX, normalY;   // where vertex (10, 20) with normal (0.6, 0.8) turns to
  } cases[] = {
      {0, 100, 200, 10, 20, 0.6f, 0.8f},     {1, 200, 900, 20, 990, 0.8f, -0.6f},
      {2, 900, 800, 990, 980, -0.6f, -0.8f}, {3, 800, 100, 980, 10, -0.8f, 0.6f},
      {4, 100, 200, 10, 20, 0.6f, 0.8f},     {65535, 100, 200, 10, 20, 0.6f, 0.8f},
  };
  Create();
  MakeObjects(solidObjects, {100});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    ground.asked.clear();
    Fill(3, c.orientation);
    ASSERT_EQ(ground.asked.size(), 1u);
    EXPECT_EQ(ground.asked[0], std::make_pair(origin[0] + c.localX, origin[1] + c.localY));
    const float z = static_cast<float>((origin[0] + c.localX) * 0.001 + (origin[1] + c.localY) * 0.01);
    const terMeshVertex& vertex = static_cast<const terMeshVertex*>(HeaderOf(mesh.solidBuffer).vertices)[0];
    EXPECT_EQ(vertex.position[0], c.x);
    EXPECT_EQ(vertex.position[1], c.y);
    EXPECT_EQ(vertex.position[2], 5.0f + z);  // the ground height added; the turn keeps z
    EXPECT_EQ(vertex.normal[0], c.normalX);
    EXPECT_EQ(vertex.normal[1], c.normalY);
    EXPECT_EQ(vertex.normal[2], 0.0f);
    EXPECT_EQ(vertex.v, 0.0f);  // texture coordinates are not turned
    EXPECT_EQ(mesh.turnPoint, terPointTurnerFor(c.orientation));
    EXPECT_EQ(mesh.turnVertex, terVertexTurnerFor(c.orientation));
  }
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(mesh.origin[axis], origin[axis]);

  // Without a ground the objects stand at their own heights.
  placement.ground = nullptr;
  Fill(3, 0);
  EXPECT_EQ(static_cast<const terMeshVertex*>(HeaderOf(mesh.solidBuffer).vertices)[0].position[2], 5.0f);
}

TEST_F(terTileObjectMeshTest, AFillLocksRebasesCommitsAndSwitchesEachKindAndDrawDrawsBoth) {
  Create();
  MakeObjects(solidObjects, {100, 100});
  MakeObjects(alphaObjects, {100});
  graphics.ClearCalls();
  graphics.keepMeshSnapshots = true;
  Fill(9);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 0 -> 1", "mesh 1 16 1 2 3 4 -> 1",
                                                            "mesh 1 4 -> 1", "mesh 2 0 -> 1",
                                                            "mesh 2 16 1 2 3 4 -> 1"}));
  EXPECT_EQ(mesh.filledFlags, terSolidObjectsFilled | terAlphaObjectsFilled);

  const terMeshHeader& solid = HeaderOf(mesh.solidBuffer);
  EXPECT_EQ(solid.vertexCount, 6);
  EXPECT_EQ(solid.indexCount, 6);
  EXPECT_EQ(solid.primitiveCount, 2);
  EXPECT_EQ(solid.material, solidMaterial);
  EXPECT_EQ(std::vector<uint16_t>(solid.indices, solid.indices + 6), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(solid.firstSwitch, 1);
  EXPECT_EQ(solid.secondSwitch, 1);
  const terMeshHeader& alpha = HeaderOf(mesh.alphaBuffer);
  EXPECT_EQ(alpha.vertexCount, 3);
  EXPECT_EQ(alpha.material, alphaMaterial);
  EXPECT_EQ(alpha.firstSwitch, 0);
  EXPECT_EQ(alpha.secondSwitch, 0);
  // The commit saw the filled counts, before the switches were set.
  ASSERT_EQ(graphics.MeshSnapshots().size(), 2u);
  EXPECT_EQ(graphics.MeshSnapshots()[0].header.vertexCount, 6);
  EXPECT_EQ(graphics.MeshSnapshots()[0].header.firstSwitch, 0);

  graphics.ClearCalls();
  const float at[3] = {-1.0f, 2.5f, -300.0f};
  mesh.Draw(at);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 8 -1 2.5 -300 -> 1", "mesh 2 8 -1 2.5 -300 -> 1"}));
}

TEST_F(terTileObjectMeshTest, AKindWithoutObjectsOrWithNonePlacedIsNeitherCommittedNorDrawn) {
  Create();
  MakeObjects(solidObjects, {100});
  graphics.ClearCalls();
  // No alpha objects: the alpha buffer is not touched.
  Fill(4);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 0 -> 1", "mesh 1 16 1 2 3 4 -> 1", "mesh 1 4 -> 1"}));
  EXPECT_EQ(mesh.filledFlags, terSolidObjectsFilled);

  // Objects that are all skipped: the buffer is locked and emptied, nothing more.
  placement.limits = {0, 0, 0, 0};
  MakeObjects(alphaObjects, {100});
  graphics.ClearCalls();
  Fill(4);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 0 -> 1", "mesh 2 0 -> 1"}));
  EXPECT_EQ(mesh.filledFlags, 0u);
  EXPECT_EQ(HeaderOf(mesh.solidBuffer).vertexCount, 0);
  graphics.ClearCalls();
  mesh.Draw(nullptr);
  // Null lists hold no objects either.
  mesh.Fill({nullptr, nullptr, solidMaterial, alphaMaterial}, placement, origin, 4, 0, sphere);
  EXPECT_TRUE(graphics.Calls().empty());
}

TEST_F(terTileObjectMeshTest, ABufferThatWasNotGivenIsNeverUsedAndTheDrawsGoOnWithoutIt) {
  const std::vector<int32_t> solid = {50, 50, 50, 50};
  const std::vector<int32_t> alpha = {50, 50, 50, 50, 50, 50};
  MakeObjects(solidObjects, solid);
  MakeObjects(alphaObjects, alpha);
  graphics.failingMeshBufferCreations = {1};
  Create({1000, 1000, 1000, 1000}, 1);
  EXPECT_EQ(graphics.CallLines(),
            (std::vector<std::string>{"GFX 19 1000 1000 1 -> 0", "GFX 19 1000 1000 1 -> 1", "mesh 1 0 -> 1"}));
  EXPECT_EQ(mesh.solidBuffer, nullptr);

  graphics.ClearCalls();
  Fill(77);
  // The alpha objects are those the tile receives when both buffers exist.
  EXPECT_EQ(ObjectsIn(mesh.alphaBuffer), ReferencePlacement(77, solid, alpha).alpha);
  ASSERT_FALSE(ReferencePlacement(77, solid, alpha).alpha.empty());
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 0 -> 1", "mesh 1 16 1 2 3 4 -> 1"}));
  graphics.ClearCalls();
  mesh.Draw(nullptr);
  mesh.ReleaseBuffers();
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 8 -> 1", "GFX 20 1 -> 1"}));
}

TEST_F(terTileObjectMeshTest, ReleaseGivesEachBufferBackOnceAndForgetsWhatWasFilled) {
  Create();
  MakeObjects(solidObjects, {100});
  Fill(2);
  graphics.ClearCalls();
  mesh.ReleaseBuffers();
  mesh.ReleaseBuffers();
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 20 1 -> 1", "GFX 20 2 -> 1"}));
  EXPECT_EQ(mesh.solidBuffer, nullptr);
  EXPECT_EQ(mesh.alphaBuffer, nullptr);
  EXPECT_EQ(mesh.filledFlags, 0u);
  graphics.ClearCalls();
  mesh.Draw(nullptr);
  EXPECT_TRUE(graphics.Calls().empty());

  // Without a graphics service nothing is asked for and nothing is given back.
  Create();
  terGraphicsService = nullptr;
  mesh.ReleaseBuffers();
  Create();
  EXPECT_EQ(mesh.solidBuffer, nullptr);
  terGraphicsService = &graphics;
  EXPECT_EQ(graphics.CallsTo("GFX", 20).size(), 0u);
  EXPECT_EQ(graphics.LiveMeshBuffers(), 2);  // dropped with the service gone
}

}  // namespace
