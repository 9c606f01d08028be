// The recording graphics service: materials read with the module's reader on the host's own
// memory, textures and effects handed out by name, checked releases, and the recorded calls.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "gfxMaterialRecord.h"
#include "gfxRecordingGraphicsClass.h"
#include "terServicesTest.h"
#include "terSlotCall.h"
#include "terTestFiles.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// These tests drive a recording graphics service the way the module does, mostly by slot number
// through its interface, and compare both the answers and the text line kept for each call.
// Handles, buffer ids and release tallies live in the service, so within a test the order of calls
// decides the numbers expected later. Failures are set up through public fields such as
// unloadableNames or failingMeshBufferCreations before the call they should affect. The mesh
// buffer tests call the service's methods directly but are checked through the same record.
class gfxRecordingGraphicsTest : public terServicesTest {
 protected:
  gfxRecordingGraphicsClass graphics;
  const gfxIGraphicsClass* service = &graphics;

  // The base fixture is set up first; the service is then given memory and files before a test
  // body can make it read a material.
  void SetUp() override {
    terServicesTest::SetUp();
    graphics.UseServices(&memory, &files);
  }

  // Slot 31 takes the name, a 1, the mip levels and another 1. The expected lines show these
  // arguments in that order, then the handle after the arrow.
  int Load(const char16_t* name, int mipLevels = 1) { return terCallSlot<int>(service, 31, name, 1, mipLevels, 1); }
  int Release(int handle) { return terCallSlot<int>(service, 34, handle); }
};

TEST_F(gfxRecordingGraphicsTest, ReadsAMaterialSectionWithTheModulesReaderOnItsOwnMemory) {
  terWriteFile(root / "data.ini", terAnsiText({"[NormalTextureMaterial]", "EffectShaderName=terNormal.fx",
                                               "BlendOp=MODULATE", "NumTextureStages=1",
                                               "TextureStage[01].TextureName=grass.tga"}));
  // With write defaults on, every key the reader misses is added to the file: the new records
  // come from the memory service under the graphics service's own owner.
  cfgConfigFileClass file(u"data.ini", 1);
  ASSERT_TRUE(file.IsLoaded());
  // Taken once the file is loaded, so that only the material read that follows can raise the count
  // compared below.
  const size_t before = memory.Account(u"GFX").allocations;
  gfxMaterialRecord material;
  EXPECT_EQ(terCallSlot<int>(service, 43, &material, &file, u"NormalTextureMaterial"), 1);
  EXPECT_GT(memory.Account(u"GFX").allocations, before);
  EXPECT_EQ(terNarrow(material.effectShaderName), "terNormal.fx");
  EXPECT_EQ(material.blendOp, 3);
  EXPECT_EQ(terNarrow(material.stages[0].textureName), "grass.tga");
  // The handles stay -1 although both names were read: reading a section loads no texture, and
  // loads no effect unless effectsWithMaterials is set.
  EXPECT_EQ(material.stages[0].textureHandle, -1);
  EXPECT_EQ(material.effectHandle, -1);
  // The binding the process had is back.
  EXPECT_EQ(std::u16string(utlModule.ownerTag), u"TST");
  EXPECT_EQ(utlMemory(), &memory);

  // A missing section: a cleared record, result 0, the reader's one message.
  std::memset(&material, 0x5A, sizeof(material));
  // The record is full of 0x5A bytes at this point, so flags of 0 and handles of -1 can only come
  // from the call itself, even though it fails.
  EXPECT_EQ(terCallSlot<int>(service, 43, &material, &file, u"WaterTextureMaterial"), 0);
  EXPECT_EQ(material.flags, 0u);
  EXPECT_EQ(material.stages[3].textureHandle, -1);
  EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Unable to find material section WaterTextureMaterial!"});
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{"GFX 43 \"NormalTextureMaterial\" -> 1",
                                                            "GFX 43 \"WaterTextureMaterial\" -> 0"}));
}

TEST_F(gfxRecordingGraphicsTest, HandsOutOneTextureHandlePerLoadAndKeepsItsName) {
  graphics.unloadableNames = {u"missing.tga"};
  // Handles count up from 1 and only successful loads take one. The refused name is matched
  // without regard to case, while the names kept and recorded hold the spelling of the request.
  const int grass = Load(u"grass.tga", 4);
  const int again = Load(u"GRASS.TGA");
  EXPECT_EQ(grass, 1);
  EXPECT_EQ(again, 2);  // every load is a texture of its own, released on its own
  EXPECT_EQ(Load(u"Missing.TGA"), -1);
  EXPECT_EQ(Load(u""), -1);
  // A null name is answered like an empty one, with -1, and the three failures leave the number of
  // live textures at 2.
  EXPECT_EQ(terCallSlot<int>(service, 31, static_cast<const char16_t*>(nullptr), 1, 1, 1), -1);
  EXPECT_EQ(graphics.LiveTextures(), 2);
  EXPECT_EQ(graphics.LiveTextureNames(), (std::vector<std::u16string>{u"grass.tga", u"GRASS.TGA"}));
  ASSERT_EQ(graphics.Textures().size(), 2u);
  EXPECT_EQ(graphics.Textures()[0].mipLevels, 4);
  EXPECT_EQ(graphics.CallLines("GFX")[0], "GFX 31 \"grass.tga\" 1 4 1 -> 1");
  // Index 2 is the third load, the first one refused: failed loads are recorded as well, with -1
  // as their result.
  EXPECT_EQ(graphics.CallLines("GFX")[2], "GFX 31 \"Missing.TGA\" 1 1 1 -> -1");
}

TEST_F(gfxRecordingGraphicsTest, ChecksThatEveryTextureIsReleasedExactlyOnce) {
  const int first = Load(u"a.tga");
  const int second = Load(u"b.tga");
  // The check fails while a texture is still out, not only after a wrong release, so it turns true
  // only when the second handle has come back.
  EXPECT_FALSE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(Release(first), 1);
  EXPECT_FALSE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(Release(second), 1);
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(graphics.LiveTextures(), 0);

  // -1 is no texture: answered with 0 and counted, not an error.
  EXPECT_EQ(Release(-1), 0);
  EXPECT_EQ(graphics.ReleasesOfNoTexture(), 1);
  EXPECT_TRUE(graphics.EveryTextureReleasedOnce());

  // Three wrong releases: a handle already given back, one above those handed out, and 0, which is
  // below the first handle. Each is answered with 0 and leaves its own message, in call order.
  EXPECT_EQ(Release(first), 0);
  EXPECT_EQ(Release(99), 0);
  EXPECT_EQ(Release(0), 0);
  // No texture is live any more, yet the check stays false: a release too many counts against it
  // just as a missing one does.
  EXPECT_FALSE(graphics.EveryTextureReleasedOnce());
  EXPECT_EQ(graphics.ReleaseErrors(),
            (std::vector<std::string>{"texture 1 \"a.tga\" released 2 times", "texture 99 released, never handed out",
                                      "texture 0 released, never handed out"}));
}

// Unlike textures, effects are shared: a name that differs only in case gets the handle of the
// first load and raises its load count. Six requests, two of them refused, therefore leave two
// effects.
TEST_F(gfxRecordingGraphicsTest, LoadsEffectsByNameWithoutRegardToCase) {
  graphics.unloadableNames = {u"broken.fx"};
  const struct {
    const char16_t* name;
    int result;
    int handle;
  } cases[] = {
      {u"terWaterEffect0.fx", 1, 1}, {u"qzNormal1.fx", 1, 2}, {u"QZNORMAL1.FX", 1, 2},
      {u"", 0, -1},                  {u"Broken.fx", 0, -1},   {u"terWaterEffect0.fx", 1, 1},
  };
  for (const auto& c : cases) {
    gfxMaterialRecord material;
    std::memset(&material, 0, sizeof(material));
    // The 55 is neither a handle expected here nor -1, so the cases that fail prove that the call
    // writes -1 instead of leaving the field alone.
    material.effectHandle = 55;
    std::u16string name = c.name;
    // The extra character copies the terminator, which ends the name inside the fixed array.
    std::memcpy(material.effectShaderName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(terCallSlot<int>(service, 47, &material), c.result) << terNarrow(c.name);
    EXPECT_EQ(material.effectHandle, c.handle) << terNarrow(c.name);
  }
  ASSERT_EQ(graphics.Effects().size(), 2u);
  EXPECT_EQ(graphics.Effects()[1].name, u"qzNormal1.fx");
  EXPECT_EQ(graphics.Effects()[1].loads, 2);
  EXPECT_EQ(graphics.CallLines()[0], "GFX 47 \"terWaterEffect0.fx\" 1 -> 1");
  // Index 3 is the empty name: its line carries neither a name nor a handle, only the result.
  EXPECT_EQ(graphics.CallLines()[3], "GFX 47 -> 0");

  // A name that fills its buffer without a terminator is taken as its 260 characters.
  gfxMaterialRecord full;
  std::memset(&full, 0, sizeof(full));
  for (char16_t& c : full.effectShaderName) c = u'x';
  EXPECT_EQ(terCallSlot<int>(service, 47, &full), 1);
  EXPECT_EQ(graphics.Effects().back().name, std::u16string(260, u'x'));
}

TEST_F(gfxRecordingGraphicsTest, CanLoadTheEffectOfAMaterialWithTheMaterial) {
  terWriteFile(root / "data.ini",
               terAnsiText({"[NormalTextureMaterial]", "EffectShaderName=terNormal.fx", "[WaterTextureMaterial]",
                            "[BackgroundMaterial]", "EffectShaderName=broken.fx", "[Other]",
                            "EffectShaderName=TERNORMAL.FX"}));
  cfgConfigFileClass file(u"data.ini");
  graphics.unloadableNames = {u"broken.fx"};
  graphics.effectsWithMaterials = true;
  const struct {
    const char16_t* section;
    int handle;
  } cases[] = {{u"NormalTextureMaterial", 1}, {u"WaterTextureMaterial", -1}, {u"BackgroundMaterial", -1},
               {u"Other", 1}};
  for (const auto& c : cases) {
    gfxMaterialRecord material;
    // The result tells whether the section was read, not whether its effect loaded: the section
    // naming broken.fx still gives 1, with an effect handle of -1.
    EXPECT_EQ(terCallSlot<int>(service, 43, &material, &file, c.section), 1);
    EXPECT_EQ(material.effectHandle, c.handle) << terNarrow(c.section);
  }
  ASSERT_EQ(graphics.Effects().size(), 1u);
  // The first and last sections name the same effect in different case, so they share handle 1 and
  // count as two loads.
  EXPECT_EQ(graphics.Effects()[0].loads, 2);
  // A section without an effect name asks for none; the handle follows the name in the line.
  EXPECT_EQ(graphics.CallLines(),
            (std::vector<std::string>{"GFX 43 \"NormalTextureMaterial\" 1 -> 1", "GFX 43 \"WaterTextureMaterial\" -> 1",
                                      "GFX 43 \"BackgroundMaterial\" -1 -> 1", "GFX 43 \"Other\" 1 -> 1"}));
}

TEST_F(gfxRecordingGraphicsTest, RecordsTheTextureSetUpCallsInOrderWithTheirResults) {
  // Slot 130 answers with capabilityLevel, which is 10 until a test changes it; the next call
  // already sees the 9.
  EXPECT_EQ(terCallSlot<int>(service, 130), 10);
  graphics.capabilityLevel = 9;
  EXPECT_EQ(terCallSlot<int>(service, 130), 9);
  terCallSlot<int>(service, 5, u"C:\\theaters\\Korea\\summer");
  terCallSlot<int>(service, 6, u"C:\\theaters\\Korea");
  EXPECT_EQ(graphics.TextureDirectory(), u"C:\\theaters\\Korea");
  Load(u"t1.tga", 0);
  terCallSlot<int>(service, 4);
  // A null directory clears the one held. Its line shows a plain 0 where a call with a directory
  // shows the name and a 1.
  terCallSlot<int>(service, 6, static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(graphics.TextureDirectory(), u"");
  Release(1);
  EXPECT_EQ(graphics.CallLines(), (std::vector<std::string>{
                                      "GFX 130 -> 10",
                                      "GFX 130 -> 9",
                                      "GFX 5 \"C:\\theaters\\Korea\\summer\" -> 1",
                                      "GFX 6 \"C:\\theaters\\Korea\" 1 -> 1",
                                      "GFX 31 \"t1.tga\" 1 0 1 -> 1",
                                      "GFX 4 -> 1",
                                      "GFX 6 0 -> 1",
                                      "GFX 34 1 -> 1",
                                  }));
  // Only slot 5 adds to this list. The directory given to slot 6 is held apart from it, and the
  // path is still listed after the calls to slots 4 and 6.
  EXPECT_EQ(graphics.TexturePaths(), std::vector<std::u16string>{u"C:\\theaters\\Korea\\summer"});
}

TEST_F(gfxRecordingGraphicsTest, MeshBuffersCanBeRefusedAreCheckedOnReleaseAndKeepWhatTheyHeldAtEachDraw) {
  // The numbers count attempts, not buffers made: the second request is refused, and the third
  // becomes the buffer with id 2. Its vertex capacity of -1 is taken as 0.
  graphics.failingMeshBufferCreations = {2};
  gfxIMeshBufferClass* first = graphics.CreateMeshBuffer(4, 6, 1);
  gfxIMeshBufferClass* refused = graphics.CreateMeshBuffer(4, 6, 1);
  gfxIMeshBufferClass* second = graphics.CreateMeshBuffer(-1, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(refused, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(graphics.MeshBuffersCreated(), 2);
  EXPECT_EQ(static_cast<gfxRecordingMeshBufferClass*>(second)->VertexCapacity(), 0);
  EXPECT_EQ(graphics.MeshBuffer(2), second);
  // Beyond what the device addresses: refused before any storage is sought.
  graphics.largestMeshBuffer = 100;
  EXPECT_EQ(graphics.CreateMeshBuffer(101, 6, 1), nullptr);
  EXPECT_EQ(graphics.CreateMeshBuffer(4, INT_MAX, 1), nullptr);
  gfxIMeshBufferClass* largest = graphics.CreateMeshBuffer(100, 100, 1);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(graphics.MeshBuffersCreated(), 3);
  EXPECT_EQ(graphics.ReleaseMeshBuffer(&largest), 1);
  graphics.largestMeshBuffer = 1 << 24;

  // Snapshots keep the header and the contents its counts cover at the time of the call.
  graphics.keepMeshSnapshots = true;
  terMeshHeader* header = nullptr;
  first->Lock(&header);
  auto* vertices = static_cast<float*>(header->vertices);
  // Thirty-two floats fill all four vertices, at eight floats each; the snapshot sizes below
  // follow from this.
  for (int i = 0; i < 32; ++i) vertices[i] = static_cast<float>(i);
  for (int i = 0; i < 6; ++i) header->indices[i] = static_cast<uint16_t>(5 - i);
  header->vertexCount = 2;
  header->indexCount = 3;
  header->primitiveCount = 1;
  first->DrawBatch();
  // Only the count is raised, not the storage. The second snapshot therefore holds 4 vertices, or
  // 32 floats, where the first held 2, or 16 floats.
  header->vertexCount = 99;  // beyond the storage: the snapshot stops at the capacity
  const float at[3] = {1.0f, 2.0f, 3.0f};
  first->DrawAt(at);
  // The lock was made with snapshots on as well, but only the two draws leave one.
  ASSERT_EQ(graphics.MeshSnapshots().size(), 2u);
  const gfxMeshSnapshot& drawn = graphics.MeshSnapshots()[0];
  EXPECT_EQ(drawn.buffer, 1);
  EXPECT_EQ(drawn.slot, 15);
  EXPECT_EQ(drawn.vertices, std::vector<float>(vertices, vertices + 16));
  EXPECT_EQ(drawn.indices, (std::vector<uint16_t>{5, 4, 3}));
  EXPECT_EQ(graphics.MeshSnapshots()[1].vertices.size(), 32u);
  EXPECT_EQ(graphics.CallLines("mesh 1"), (std::vector<std::string>{"mesh 1 0 -> 1", "mesh 1 15 2 3 1 -> 1",
                                                                    "mesh 1 8 1 2 3 -> 1"}));
  // A snapshot refers to its call by index into Calls(), so the index is valid only as long as the
  // calls are kept; ClearCalls drops both together.
  EXPECT_EQ(graphics.Calls()[drawn.call].slot, 15);

  // Releases: each live buffer once; a second release, a null buffer and a null address are errors.
  gfxIMeshBufferClass* kept = first;
  // A successful release sets the caller's pointer to null. The copy in kept still has the old
  // address, which is what lets the next line try a second release.
  EXPECT_EQ(graphics.ReleaseMeshBuffer(&first), 1);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(graphics.ReleaseMeshBuffer(&kept), 0);
  EXPECT_EQ(graphics.ReleaseMeshBuffer(&refused), 0);
  EXPECT_EQ(graphics.ReleaseMeshBuffer(nullptr), 0);
  EXPECT_EQ(graphics.ReleaseMeshBuffer(&second), 1);
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_EQ(graphics.MeshReleaseErrors(),
            (std::vector<std::string>{"mesh buffer released that is not live", "null mesh buffer released",
                                      "mesh buffer released from a null address"}));
  graphics.ClearCalls();
  EXPECT_TRUE(graphics.MeshSnapshots().empty());
}

// A flight's log written frame by frame: what is written is forgotten, so the calls kept never
// grow beyond one frame's however long the flight.
TEST_F(gfxRecordingGraphicsTest, WrittenCallsAreForgotten) {
  // Opened in binary mode so that line ends are written unchanged, and closed before it is read
  // back so that buffered text has reached the file.
  const std::filesystem::path log = root / "calls.txt";
  std::FILE* file = std::fopen(log.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (int frame = 1; frame <= 3; ++frame) {
    gfxIMeshBufferClass* buffer = graphics.CreateMeshBuffer(4, 6, 1);
    graphics.GetCamera();
    graphics.ReleaseMeshBuffer(&buffer);
    graphics.keepMeshSnapshots = true;
    // Writes the title as a line starting with "# ", then one line per call. Forgetting the calls
    // does not reset the ids: the buffer made in frame 2 is number 2.
    ASSERT_TRUE(graphics.WriteCalls(file, "frame " + std::to_string(frame)));
    EXPECT_TRUE(graphics.Calls().empty());
    EXPECT_TRUE(graphics.MeshSnapshots().empty());
  }
  std::fclose(file);
  EXPECT_EQ(terReadFile(log), "# frame 1\nGFX 19 4 6 1 -> 1\nGFX 26 -> 1\nGFX 20 1 -> 1\n"
                              "# frame 2\nGFX 19 4 6 1 -> 2\nGFX 26 -> 1\nGFX 20 2 -> 1\n"
                              "# frame 3\nGFX 19 4 6 1 -> 3\nGFX 26 -> 1\nGFX 20 3 -> 1\n");
}

// A ring of a long view distance holds some 10^5 buffers, given back in the order they were made:
// each release takes the same time however many are live (bench_host measures it).
TEST_F(gfxRecordingGraphicsTest, AHundredThousandBuffersAreFoundAndReleasedByAddressAndId) {
  constexpr int count = 100000;
  std::vector<gfxIMeshBufferClass*> buffers;
  // Capacities of 0 keep the storage small, so the test is about finding buffers among many.
  for (int k = 0; k < count; ++k) buffers.push_back(graphics.CreateMeshBuffer(0, 0, 1));
  ASSERT_EQ(graphics.LiveMeshBuffers(), count);
  // Ids start at 1, so the element at index k has id k + 1: index 50000 is buffer 50001.
  EXPECT_EQ(graphics.MeshBuffer(count / 2 + 1), buffers[count / 2]);
  // Even indexes are the odd ids, so buffer 1 is gone afterwards and buffer 2, at index 1, is
  // still live. The loop asserts, so it stops at the first failure.
  for (int k = 0; k < count; k += 2) ASSERT_EQ(graphics.ReleaseMeshBuffer(&buffers[k]), 1) << k;
  EXPECT_EQ(graphics.MeshBuffer(1), nullptr);
  EXPECT_EQ(graphics.MeshBuffer(2), buffers[1]);
  // The remaining half goes backwards, from index 99999 down to 1. The last one released is
  // therefore buffer 2, the number expected in the final line.
  for (int k = count - 1; k > 0; k -= 2) ASSERT_EQ(graphics.ReleaseMeshBuffer(&buffers[k]), 1) << k;
  EXPECT_EQ(graphics.LiveMeshBuffers(), 0);
  EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
  // The release's line names the buffer it gave back.
  EXPECT_EQ(gfxDescribeCall(graphics.Calls().back()), "GFX 20 2 -> 1");
}

}  // namespace
