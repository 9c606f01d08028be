// The render mesh batches: what Build asks of the graphics service, the appends with their
// index rebasing and offsets, the overflow at the budget, the budgets at the edge of the 16-bit
// counts, batches without a buffer, the flushes and the ordered release.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "terMeshVertex.h"
#include "terRenderFixture.h"
#include "terRenderMeshSetClass.h"

namespace {

// Drives one set of batches through build, append, flush and release, and checks both the headers
// in the recorded buffers and the log of graphics calls. A log line reads object, slot, arguments,
// result: on GFX slot 19 creates a mesh buffer and 20 releases one; on a mesh slot 0 locks it, 5
// hands it the offset and 15 draws it. Buffers are numbered in the order they are created, so the
// ids in the expected lines follow from the order of Build and Source calls. Tests clear the log
// after their setup, so that only the calls under test are compared.
class terRenderMeshSetTest : public terRenderFixture {
 protected:
  terRenderMeshSetClass set;
  int materialA = 0;  // stand-ins for material records: only their addresses are handed on
  int materialB = 0;
  const float noOffset[3] = {0.0f, 0.0f, 0.0f};

  // The set gives its buffers back while the graphics service is still bound; the base TearDown
  // unbinds the service and then checks the release errors.
  void TearDown() override {
    set.Clear();
    terRenderFixture::TearDown();
  }

  // Needs a material inside the set and a batch that was allocated: an entry whose allocation
  // failed is null and must be read through elements instead.
  terRenderMeshClass& Full(int m) { return *set.fullBatches.elements[m]; }
  terRenderMeshClass& Low(int m) { return *set.lowBatches.elements[m]; }
  // The cast holds because every buffer here comes from the recording service. A batch without a
  // buffer has no id, so check IsUsable first where a creation was made to fail.
  static int IdOf(const terRenderMeshClass& batch) {
    return static_cast<const gfxRecordingMeshBufferClass*>(batch.buffer)->Id();
  }
  const terMeshHeader& HeaderOf(const terRenderMeshClass& batch) const {
    return static_cast<const gfxRecordingMeshBufferClass*>(batch.buffer)->Header();
  }
  // The counts (vertices, indices, primitives) of every batch draw of the batch, in order.
  std::vector<std::vector<double>> DrawsOf(const terRenderMeshClass& batch) const {
    std::vector<std::vector<double>> draws;
    for (const gfxRecordedCall& call : graphics.CallsTo(Mesh(IdOf(batch)), 15)) draws.push_back(call.arguments);
    return draws;
  }
};

TEST_F(terRenderMeshSetTest, BuildMakesAFullAndALowBatchPerMaterialWithTheBudgetsAsGiven) {
  // Each material's pair is made in turn, so full batches get the odd ids and low ones the even
  // ids: material 1 has full 3 and low 4. Each buffer is locked once right after its creation.
  set.Build(2, 100, 200);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{
                                      "GFX 19 100 200 1 -> 1", "mesh 1 0 -> 1",  // full 0
                                      "GFX 19 100 200 1 -> 2", "mesh 2 0 -> 1",  // low 0
                                      "GFX 19 100 200 1 -> 3", "mesh 3 0 -> 1",  // full 1
                                      "GFX 19 100 200 1 -> 4", "mesh 4 0 -> 1",  // low 1
                                  }));
  ASSERT_EQ(set.MaterialCount(), 2);
  ASSERT_EQ(set.lowBatches.Count(), 2);
  // Kind and bounding sphere are in the header before anything is appended, while the batch itself
  // stays closed until its first append.
  for (terRenderMeshClass* batch : {&Full(0), &Low(0), &Full(1), &Low(1)}) {
    EXPECT_EQ(HeaderOf(*batch).kind, terBatchKind);
    EXPECT_EQ(HeaderOf(*batch).boundingSphere[3], 60000.0f);
    EXPECT_FALSE(batch->IsOpen());
    EXPECT_EQ(batch->vertexBudget, 100);
    EXPECT_EQ(batch->indexBudget, 200);
  }

  // A new build gives the old buffers back first.
  graphics.ClearCalls();
  // The release goes through all full batches (1, 3) before the low ones (2, 4), unlike the
  // creation, which alternates. Ids are not reused, so the new pair is 5 and 6.
  set.Build(1, 10, 20);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 20 1 -> 1", "GFX 20 3 -> 1", "GFX 20 2 -> 1",
                                                            "GFX 20 4 -> 1", "GFX 19 10 20 1 -> 5", "mesh 5 0 -> 1",
                                                            "GFX 19 10 20 1 -> 6", "mesh 6 0 -> 1"}));
  EXPECT_EQ(graphics.LiveMeshBuffers(), 2);
}

TEST_F(terRenderMeshSetTest, AppendingRebasesTheIndicesAndMovesTheVerticesByTheirOffset) {
  set.Build(1, 1000, 1000);
  auto* nine = Source(9, 9, 3, &materialA, 0.0f);
  auto* three = Source(3, 3, 1, &materialB, 50.0f);
  terMeshHeader* threeHeader = nullptr;
  three->Lock(&threeHeader);
  // This vertex lands at 9 + 1 = 10 in the batch. A negative zero compares equal to zero, so only
  // its sign bit shows whether the normal was copied or went through arithmetic: adding 0 to it
  // would give a positive zero.
  static_cast<terMeshVertex*>(threeHeader->vertices)[1].normal[0] = -0.0f;
  graphics.ClearCalls();

  const float drawingOffset[3] = {1.5f, -2.0f, 3.0f};
  set.SetOffset(drawingOffset);
  const float first[3] = {10.0f, 20.0f, 30.0f};
  const float second[3] = {100.0f, 200.0f, -0.5f};
  set.AppendToBatch(0, nine, 0, first);
  set.SetOffset(noOffset);  // the buffer was handed the offset it had when the batch opened
  set.AppendToBatch(0, three, 0, second);
  // Build took ids 1 and 2, so the sources are 3 and 4. The batch gets its offset and its lock
  // only when the first append opens it; the second append locks nothing but its own source.
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh 1 5 1.5 -2 3 -> 1", "mesh 1 0 -> 1",
                                                            "mesh 3 0 -> 1", "mesh 4 0 -> 1"}));

  const terMeshHeader& header = HeaderOf(Full(0));
  EXPECT_EQ(header.vertexCount, 12);
  EXPECT_EQ(header.indexCount, 12);
  EXPECT_EQ(header.primitiveCount, 4);
  EXPECT_EQ(header.material, &materialB);  // the material of the mesh appended last
  const std::vector<uint16_t> indices(header.indices, header.indices + 12);
  // The indices 0 to 2 of the second mesh are raised by the 9 vertices already in the batch and
  // become 9 to 11.
  EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  const auto* vertex = static_cast<const terMeshVertex*>(header.vertices);
  for (int k = 0; k < 12; ++k) {
    const bool fromNine = k < 9;
    const int n = fromNine ? k : k - 9;
    const float* offset = fromNine ? first : second;
    const float seed = fromNine ? 0.0f : 50.0f;
    // The sums are exact in single precision, so equality is the right test. Vertex 10 is n = 1 of
    // the second mesh: 50 + 1 + 100 = 151, 2 + 200 = 202 and -1 - 0.5 = -1.5.
    EXPECT_EQ(vertex[k].position[0], seed + n + offset[0]) << k;
    EXPECT_EQ(vertex[k].position[1], 2.0f * n + offset[1]) << k;
    EXPECT_EQ(vertex[k].position[2], -1.0f * n + offset[2]) << k;
    EXPECT_EQ(vertex[k].normal[2], 1.0f) << k;
    EXPECT_EQ(vertex[k].u, static_cast<float>(n)) << k;
    EXPECT_EQ(vertex[k].v, seed) << k;
  }
  // Values other than the position keep their exact bits, the sign of a zero included.
  EXPECT_TRUE(std::signbit(vertex[10].normal[0]));
  EXPECT_FALSE(std::signbit(vertex[11].normal[0]));
}

TEST_F(terRenderMeshSetTest, AGridKeptByTheModuleAppendsTheVerticesAndIndicesItsBufferWouldGive) {
  // The same 5 x 5 grid as a buffer and as samples with shared tables, appended at the same places
  // to two batches: after 3 vertices and 5 indices (so that the indices start off the 16-byte
  // boundary), then once more.
  set.Build(2, 1000, 1000);
  auto* lead = Source(3, 5, 1, &materialA, 0.0f);
  auto* buffer = Source(25, 96, 32, &materialB, 7.0f);
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  auto* vertices = static_cast<terMeshVertex*>(header->vertices);
  vertices[4].normal[1] = -0.0f;
  // With the first offset's z of 0 the sum is a positive zero, so a path that skipped adding a
  // zero offset would leave the sign bit set and differ in the byte comparison below.
  vertices[6].position[2] = -0.0f;
  std::vector<float> positions, texCoords;
  std::vector<terGridSample> samples;
  for (int v = 0; v < 25; ++v) {
    // The grid splits a vertex in three: x and y in one table, u and v in another, and the height
    // with the normal in the samples.
    positions.insert(positions.end(), {vertices[v].position[0], vertices[v].position[1]});
    texCoords.insert(texCoords.end(), {vertices[v].u, vertices[v].v});
    samples.push_back({vertices[v].position[2], {vertices[v].normal[0], vertices[v].normal[1], vertices[v].normal[2]}});
  }
  const std::vector<uint16_t> indices(header->indices, header->indices + 96);
  // The grid only points into the vectors, so they must be complete before this line and outlive
  // the appends; a later push_back could move their storage.
  const terModuleGrid grid = {25, 96, 32, &materialB, positions.data(), texCoords.data(), samples.data(), indices.data()};
  const float first[3] = {10.0f, -20.0f, 0.0f}, second[3] = {-0.0f, 3.5f, -2.25f};
  for (const float* offset : {first, second}) {
    // This compares addresses, not values: the lead mesh goes in on the first round only, to both
    // batches alike.
    if (offset == first) {
      set.AppendToBatch(0, lead, 0, noOffset);
      set.AppendToBatch(1, lead, 0, noOffset);
    }
    set.AppendToBatch(0, buffer, 0, offset);
    set.AppendGridToBatch(1, grid, 0, offset);
  }
  const terMeshHeader& fromBuffer = HeaderOf(Full(0));
  const terMeshHeader& fromGrid = HeaderOf(Full(1));
  ASSERT_EQ(fromGrid.vertexCount, 3 + 2 * 25);
  EXPECT_EQ(fromGrid.indexCount, 5 + 2 * 96);
  EXPECT_EQ(fromGrid.primitiveCount, 1 + 2 * 32);
  EXPECT_EQ(fromGrid.material, &materialB);
  EXPECT_EQ(fromGrid.vertexCount, fromBuffer.vertexCount);
  // Comparing bytes rather than floats also tells the two zeros apart, which an equality test
  // would not.
  EXPECT_EQ(std::memcmp(fromGrid.vertices, fromBuffer.vertices, fromGrid.vertexCount * sizeof(terMeshVertex)), 0);
  EXPECT_EQ(std::memcmp(fromGrid.indices, fromBuffer.indices, fromGrid.indexCount * sizeof(uint16_t)), 0);
  // Index 101 opens the second copy: 3 lead vertices and 25 of the first copy stand before it, so
  // it is 28 + 0.
  EXPECT_EQ(fromGrid.indices[5 + 96], 3 + 25 + indices[0]);  // the second copy rebased past the first
}

// Two different limits are at work. Held plus new counts must stay below the budget, otherwise the
// batch is drawn and emptied first; the new mesh alone may equal the budget but not exceed it.
// With 60 held and a budget of 100, a mesh of 40 forces a draw, one of 100 does too and then fills
// the batch, and one of 101 is dropped without disturbing what is held.
TEST_F(terRenderMeshSetTest, ABatchThatWouldReachItsBudgetIsDrawnAndEmptiedFirst) {
  const struct {
    const char* name;
    int vertexBudget, indexBudget;
    int heldVertices, heldIndices;
    int sourceVertices, sourceIndices;
    bool drawnFirst;
    int vertexCountAfter, indexCountAfter;
  } cases[] = {
      {"60 + 40 vertices reach 100", 100, 1000, 60, 60, 40, 40, true, 40, 40},
      {"60 + 39 vertices stay below 100", 100, 1000, 60, 60, 39, 39, false, 99, 99},
      {"60 + 40 indices reach 100", 1000, 100, 60, 60, 40, 40, true, 40, 40},
      {"60 + 39 indices stay below 100", 1000, 100, 60, 60, 39, 39, false, 99, 99},
      {"a source of the whole budget fits once the batch is emptied", 100, 100, 60, 60, 100, 100, true, 100, 100},
      {"a source above the budget is skipped", 100, 1000, 60, 60, 101, 3, false, 60, 60},
      {"a source above the index budget is skipped", 1000, 100, 60, 60, 3, 101, false, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set.Build(1, c.vertexBudget, c.indexBudget);
    graphics.keepMeshSnapshots = true;
    auto* held = Source(c.heldVertices, c.heldIndices, c.heldIndices / 3, &materialA, 0.0f);
    auto* source = Source(c.sourceVertices, c.sourceIndices, 1, &materialB, 1000.0f);
    set.AppendToBatch(0, held, 0, noOffset);
    // Clears the log of the first append, so a draw found below can only come from the second.
    graphics.ClearCalls();
    set.AppendToBatch(0, source, 0, noOffset);

    if (c.drawnFirst) {
      ASSERT_EQ(DrawsOf(Full(0)), (std::vector<std::vector<double>>{{60.0, 60.0, 20.0}}));
      // What was drawn is what the batch held before the source came.
      ASSERT_EQ(graphics.MeshSnapshots().size(), 1u);
      const gfxMeshSnapshot& drawn = graphics.MeshSnapshots()[0];
      EXPECT_EQ(drawn.header.material, &materialA);
      // The snapshot is a flat float array with eight floats per vertex, so this is the x of
      // vertex 59, the last one held: seed 0 + 59.
      EXPECT_EQ(drawn.vertices[8 * 59], 59.0f);
      EXPECT_EQ(drawn.indices[59], 59);
    } else {
      EXPECT_TRUE(DrawsOf(Full(0)).empty());
    }
    const terMeshHeader& header = HeaderOf(Full(0));
    EXPECT_EQ(header.vertexCount, c.vertexCountAfter);
    EXPECT_EQ(header.indexCount, c.indexCountAfter);
    // Tells whether the source was taken at all: a skipped one leaves the 60 held, and no accepted
    // case ends at 60.
    if (c.vertexCountAfter != c.heldVertices) {
      // The source's first vertex and index stand right after what the batch kept.
      const int base = c.drawnFirst ? 0 : c.heldVertices;
      const int indexBase = c.drawnFirst ? 0 : c.heldIndices;
      // The seed of 1000 marks the source's first vertex; the held mesh has x values of 0 to 59
      // only.
      EXPECT_EQ(static_cast<const terMeshVertex*>(header.vertices)[base].position[0], 1000.0f);
      EXPECT_EQ(header.indices[indexBase], base);
      EXPECT_EQ(header.material, &materialB);
    }
    set.Clear();
    graphics.keepMeshSnapshots = false;
    graphics.ClearCalls();
  }
}

// The header counts are signed 16-bit numbers, so a batch may never hold more than 32767 of
// either, however large the buffer it asked for.
TEST_F(terRenderMeshSetTest, BudgetsBeyondTheSixteenBitCountsAreHeldTo32767ButAskedForAsGiven) {
  set.Build(1, 40000, 70000);
  EXPECT_EQ(graphics.CallLines()[0], "GFX 19 40000 70000 1 -> 1");
  auto* largest = Source(32767, 32767, 10922, &materialA);
  auto* one = Source(1, 1, 1, &materialB, 7.0f);
  graphics.ClearCalls();

  // 32767 vertices fit the held budget exactly; the counts do not wrap.
  set.AppendToBatch(0, largest, 0, noOffset);
  // An empty batch takes a mesh of exactly the held budget, and no draw is recorded although the
  // budget is reached, since there was nothing to draw.
  EXPECT_EQ(HeaderOf(Full(0)).vertexCount, 32767);
  EXPECT_EQ(HeaderOf(Full(0)).indexCount, 32767);
  EXPECT_TRUE(DrawsOf(Full(0)).empty());
  // One more reaches it: the batch is drawn with its 16-bit counts and starts again.
  set.AppendToBatch(0, one, 0, noOffset);
  EXPECT_EQ(DrawsOf(Full(0)), (std::vector<std::vector<double>>{{32767.0, 32767.0, 10922.0}}));
  EXPECT_EQ(HeaderOf(Full(0)).vertexCount, 1);
  EXPECT_EQ(HeaderOf(Full(0)).indices[0], 0);

  // Rebasing near the top of the 16-bit indices.
  set.Build(1, 32768, 32768);
  auto* many = Source(30000, 30000, 10000, &materialA);
  auto* more = Source(2000, 2000, 666, &materialB);
  set.AppendToBatch(0, many, 0, noOffset);
  set.AppendToBatch(0, more, 0, noOffset);
  const terMeshHeader& header = HeaderOf(Full(0));
  EXPECT_EQ(header.vertexCount, 32000);
  EXPECT_EQ(header.indices[30000], 30000);
  EXPECT_EQ(header.indices[31999], 31999);
}

TEST_F(terRenderMeshSetTest, ABudgetBelowOneTakesNoVerticesButIsStillAskedFor) {
  for (int budget : {0, -5}) {
    SCOPED_TRACE(budget);
    set.Build(1, budget, budget);
    // The last creation is the low batch's; it shows that the service sees the budget unchanged,
    // even when negative.
    EXPECT_EQ(graphics.CallsTo("GFX", 19).back().arguments, (std::vector<double>{1.0 * budget, 1.0 * budget, 1.0}));
    auto* one = Source(1, 1, 1, &materialA);
    // One vertex is already more than such a budget allows, so the mesh is skipped and the flush
    // finds nothing to draw.
    set.AppendToBatch(0, one, 0, noOffset);
    set.FlushAll();
    EXPECT_EQ(HeaderOf(Full(0)).vertexCount, 0);
    EXPECT_TRUE(DrawsOf(Full(0)).empty());
    set.Clear();
  }
}

// Only level 1 selects the low batch; 0, 2 and -1 all lead to the full one.
TEST_F(terRenderMeshSetTest, TheLevelChoosesTheBatchAndMaterialsOutsideTheSetAreIgnored) {
  set.Build(2, 100, 100);
  auto* source = Source(3, 3, 1, &materialA);
  const struct {
    int material, level;
    bool low;
  } cases[] = {{0, 1, true}, {1, 1, true}, {0, 0, false}, {1, 2, false}, {1, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.material << ", level " << c.level);
    terRenderMeshClass& batch = c.low ? Low(c.material) : Full(c.material);
    // The last case meets full batch 1 already opened by the case before it, so its count goes
    // from 3 to 6; the other cases start from 0.
    const int before = batch.IsOpen() ? HeaderOf(batch).vertexCount : 0;
    set.AppendToBatch(c.material, source, c.level, noOffset);
    EXPECT_EQ((c.low ? set.lowBatches : set.fullBatches).cursor, c.material);
    EXPECT_TRUE(batch.IsOpen());
    EXPECT_EQ(HeaderOf(batch).vertexCount, before + 3);
  }
  // An ignored append must not even lock the source, hence the empty log for materials just past
  // the end, negative and far outside, and for a null mesh or offset.
  graphics.ClearCalls();
  for (int outside : {2, -1, 1000}) set.AppendToBatch(outside, source, 0, noOffset);
  set.AppendToBatch(0, nullptr, 0, noOffset);
  set.AppendToBatch(0, source, 0, nullptr);
  EXPECT_TRUE(graphics.Calls().empty());
}

TEST_F(terRenderMeshSetTest, FlushAllDrawsFullBatchesThenLowOnesAndOnlyThoseWithPrimitivesAndAMaterial) {
  set.Build(3, 100, 100);
  auto* drawn = Source(3, 3, 1, &materialA);
  auto* withoutMaterial = Source(3, 3, 1, nullptr);
  auto* withoutPrimitives = Source(3, 3, 0, &materialB);
  // The appends come in a mixed order on purpose: the draws must follow the batch order, full 0,
  // full 2, low 1, not the order of appending.
  set.AppendToBatch(0, withoutMaterial, 1, noOffset);  // low 0: no material
  set.AppendToBatch(1, drawn, 1, noOffset);            // low 1
  set.AppendToBatch(2, drawn, 0, noOffset);            // full 2
  set.AppendToBatch(0, drawn, 0, noOffset);            // full 0
  set.AppendToBatch(1, withoutPrimitives, 0, noOffset);  // full 1: no primitives
  // Low 2 is never opened.
  graphics.ClearCalls();
  set.FlushAll();
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"mesh " + std::to_string(IdOf(Full(0))) + " 15 3 3 1 -> 1",
                                                            "mesh " + std::to_string(IdOf(Full(2))) + " 15 3 3 1 -> 1",
                                                            "mesh " + std::to_string(IdOf(Low(1))) + " 15 3 3 1 -> 1"}));
  // Batches that were passed over are closed and emptied as well: full 1 held 3 vertices without
  // primitives and drops them undrawn.
  for (int m = 0; m < 3; ++m) {
    EXPECT_FALSE(Full(m).IsOpen());
    EXPECT_FALSE(Low(m).IsOpen());
    EXPECT_EQ(HeaderOf(Full(m)).vertexCount, 0);
  }
  // Nothing is left to draw, and the next append opens the batch again.
  graphics.ClearCalls();
  set.FlushAll();
  EXPECT_TRUE(graphics.Calls().empty());
  set.AppendToBatch(0, drawn, 0, noOffset);
  // The flush closed the batch, so the next append opens it anew and hands the buffer its offset
  // again.
  EXPECT_EQ(CountOf(Mesh(IdOf(Full(0))), 5), 1u);
  EXPECT_EQ(HeaderOf(Full(0)).material, &materialA);
}

TEST_F(terRenderMeshSetTest, ClearReleasesTheFullBatchesInOrderThenTheLowOnes) {
  set.Build(3, 100, 100);
  auto* source = Source(3, 3, 1, &materialA);
  set.AppendToBatch(1, source, 0, noOffset);  // an open batch is released without being drawn
  graphics.ClearCalls();
  set.Clear();
  // Three materials give full ids 1, 3, 5 and low ids 2, 4, 6; the source is 7 and belongs to the
  // test, so it stays alive.
  EXPECT_EQ(graphics.CallLines(),
            (std::vector<std::string>{"GFX 20 1 -> 1", "GFX 20 3 -> 1", "GFX 20 5 -> 1", "GFX 20 2 -> 1",
                                      "GFX 20 4 -> 1", "GFX 20 6 -> 1"}));
  EXPECT_EQ(graphics.LiveMeshBuffers(), 1);  // the source
  for (const auto* batches : {&set.fullBatches, &set.lowBatches}) {
    EXPECT_EQ(batches->Count(), 0);
    EXPECT_EQ(batches->cursor, -1);
    EXPECT_EQ(batches->elements, nullptr);
  }
  // An already cleared set accepts every operation without a call, so a second Clear cannot
  // release a buffer twice.
  graphics.ClearCalls();
  set.Clear();
  set.FlushAll();
  set.AppendToBatch(0, source, 0, noOffset);
  EXPECT_TRUE(graphics.Calls().empty());
}

TEST_F(terRenderMeshSetTest, ABatchWhoseBufferWasNotGivenIsNeverUsed) {
  // The second creation is the low batch of material 0. A failed creation uses up no id, so full 1
  // becomes mesh 2, low 1 mesh 3 and the source mesh 4.
  graphics.failingMeshBufferCreations = {2};  // low 0
  set.Build(2, 100, 100);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 19 100 100 1 -> 1", "mesh 1 0 -> 1",
                                                            "GFX 19 100 100 1 -> 0", "GFX 19 100 100 1 -> 2",
                                                            "mesh 2 0 -> 1", "GFX 19 100 100 1 -> 3",
                                                            "mesh 3 0 -> 1"}));
  // The batch object exists without its buffer, so the entry is not null; IsUsable is what tells
  // the two states apart.
  ASSERT_NE(set.lowBatches.elements[0], nullptr);
  EXPECT_FALSE(Low(0).IsUsable());
  auto* source = Source(3, 3, 1, &materialA);
  graphics.ClearCalls();
  set.AppendToBatch(0, source, 1, noOffset);
  EXPECT_TRUE(graphics.Calls().empty());
  set.AppendToBatch(0, source, 0, noOffset);
  set.FlushAll();
  set.Clear();
  // The unused low batch leaves no trace: no lock, no draw and no release. The offset is 0 0 0
  // because SetOffset was never called here.
  EXPECT_EQ(graphics.CallLines(),
            (std::vector<std::string>{"mesh 1 5 0 0 0 -> 1", "mesh 1 0 -> 1", "mesh 4 0 -> 1", "mesh 1 15 3 3 1 -> 1",
                                      "GFX 20 1 -> 1", "GFX 20 2 -> 1", "GFX 20 3 -> 1"}));
}

TEST_F(terRenderMeshSetTest, WithoutAGraphicsServiceTheBatchesHaveNoBuffersAndNothingIsCalled) {
  terGraphicsService = nullptr;
  set.Build(2, 100, 100);
  // Source needs the service back to make its mesh. The batches do not catch up: built without a
  // service, they stay without buffers.
  terGraphicsService = &graphics;
  auto* source = Source(3, 3, 1, &materialA);
  graphics.ClearCalls();
  ASSERT_EQ(set.MaterialCount(), 2);
  EXPECT_FALSE(Full(0).IsUsable());
  set.AppendToBatch(0, source, 0, noOffset);
  set.FlushAll();
  set.Clear();
  EXPECT_TRUE(graphics.Calls().empty());
}

TEST_F(terRenderMeshSetTest, FailedAllocationsLeaveANullBatchOrAnEmptySet) {
  // The first allocation is the room for the full-detail batches: the set stays empty.
  memory.FailAllocation(1);
  // When the room for the batches cannot be had, Build stops before asking for any buffer and logs
  // one error with the number of materials.
  set.Build(2, 100, 100);
  EXPECT_EQ(set.MaterialCount(), 0);
  EXPECT_EQ(set.lowBatches.Count(), 0);
  EXPECT_TRUE(graphics.Calls().empty());
  EXPECT_EQ(terLogCapture::Errors(),
            std::vector<std::u16string>{u"Unable to allocate the render mesh batches of 2 materials!"});

  // The third is the first batch: its entry stays null, the rest are built.
  memory.FailAllocation(3);
  set.Build(2, 100, 100);
  ASSERT_EQ(set.MaterialCount(), 2);
  EXPECT_EQ(set.fullBatches.elements[0], nullptr);
  // Three buffers instead of four: the null batch asks for none, and the earlier failed Build
  // asked for none either.
  EXPECT_EQ(CountOf("GFX", 19), 3u);
  auto* source = Source(3, 3, 1, &materialA);
  graphics.ClearCalls();
  // An append to a null entry is ignored like one to a material outside the set, while the low
  // batch of the same material goes on working.
  set.AppendToBatch(0, source, 0, noOffset);
  EXPECT_TRUE(graphics.Calls().empty());
  set.AppendToBatch(0, source, 1, noOffset);
  set.FlushAll();
  EXPECT_EQ(CountOf(Mesh(IdOf(Low(0))), 15), 1u);
}

TEST_F(terRenderMeshSetTest, TheSetsDestructorFreesItsBlocksWithoutCallingTheGraphicsService) {
  {
    // The inner scope ends with a batch still open, so the destructor runs on a set that was
    // neither flushed nor cleared. It frees memory only; giving the mesh buffers back is left to
    // Clear.
    terRenderMeshSetClass unloaded;
    unloaded.Build(2, 100, 100);
    auto* source = Source(3, 3, 1, &materialA);
    unloaded.AppendToBatch(0, source, 0, noOffset);
    graphics.ClearCalls();
  }
  EXPECT_TRUE(graphics.Calls().empty());
  EXPECT_EQ(Blocks(), 0u);

  // At module unload the host has taken every block back and holds no memory service for the
  // module: the set leaves its blocks alone (the sanitizers see any read of them).
  auto* unloaded = new terRenderMeshSetClass;
  unloaded->Build(2, 100, 100);
  // The order matters: the blocks are gone and the services unbound before the delete, so the
  // destructor can neither read its batches nor free them.
  memory.FreeAll(u"TST");
  utlUnbindServices();
  delete unloaded;
  // The fixture's TearDown still works with the memory service, so it is bound again before the
  // test ends.
  BindServices();
  EXPECT_EQ(Blocks(), 0u);
}

}  // namespace
