// Definitions read from binary files as fixed blocks, hostile material records among them, and
// the comparison of material records.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "gfxBinaryReaders.h"
#include "gfxMaterialReader.h"
#include "gfxMaterialTestSupport.h"
#include "utlLog.h"

namespace {

// Feeds byte strings to the binary readers through a real file and checks the result, the output
// buffer and the log. Open writes the bytes to d.bin, closes the handle of the previous call and
// remembers the new one, so one handle is live at a time and an earlier one must not be used
// again. Bytes and SoundRecord supply the file contents: a test takes a sound record, cuts or
// damages it, and reads it back. Output buffers are filled with a marker beforehand wherever a
// failed read must leave them alone.
class gfxBinaryReadersTest : public gfxMaterialTest {
 protected:
  // Writes the bytes and opens them; the fixture closes the handle.
  int Open(const std::string& bytes) {
    Close();
    terWriteFile(root / "d.bin", bytes);
    handle_ = files.Open(Path("d.bin").c_str(), 0);
    EXPECT_NE(handle_, -1);
    return handle_;
  }
  void Close() {
    if (handle_ != -1) files.Close(handle_);
    handle_ = -1;
  }
  void TearDown() override {
    // The handle belongs to the base fixture's file manager, so it is closed before that fixture
    // is torn down.
    Close();
    gfxMaterialTest::TearDown();
  }

  // Copies the object's memory as it stands, so it suits only plain structures without pointers or
  // owned storage.
  template <class Value>
  static std::string Bytes(const Value& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
  }

  // A record as a file would hold it: names, counts and handles set.
  static gfxMaterialRecord SoundRecord() {
    gfxMaterialRecord record;
    gfxClearMaterial(&record);
    record.flags = 0xFFFFFFFF;  // kept as read, whatever it says
    record.diffuseColor[1] = 0.5f;
    record.zBufferOffset = -3;
    record.cullMode = 2;
    record.blendOp = 14;
    record.stageCount = 2;
    // The sizes are in bytes and include the terminator: 8 characters and a zero make 9 units of 2
    // bytes, or 18; the texture name below has 7 and a zero, or 16.
    std::memcpy(record.effectShaderName, u"water.fx", 18);
    std::memcpy(record.stages[0].textureName, u"sea.tga", 16);
    record.stages[0].colorOp = 13;
    record.stages[0].alphaOp = 1;
    // Handles mean nothing once they come from a file; the distinct values 77, 78 and 79 let the
    // tests see that the reader replaces them.
    record.reservedHandle = 77;
    record.effectHandle = 78;
    for (gfxTextureStage& stage : record.stages) stage.textureHandle = 79;
    return record;
  }

  int handle_ = -1;
};

TEST_F(gfxBinaryReadersTest, FixedBlocksAreReadWholeOrNotAtAll) {
  const float values[4] = {0.25f, 0.5f, 0.75f, 2.0f};
  const std::string bytes(reinterpret_cast<const char*>(values), sizeof(values));
  const struct {
    const char* name;
    int size;
    int (*read)(float*, int);
    const char16_t* message;
  } readers[] = {
      {"colour", 12, &gfxReadBinaryColor, u"Error while reading color data!"},
      {"colour with alpha", 16, &gfxReadBinaryColorWithAlpha, u"Error while reading color data!"},
      {"texture coordinates", 8, &gfxReadBinaryTextureCoordinates, u"Error while reading texture coordinates!"},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    float out[5] = {9, 9, 9, 9, 9};
    // The extra text after the block shows that the reader stops at its own size and does not need
    // the file to end there.
    EXPECT_EQ(reader.read(out, Open(bytes.substr(0, reader.size) + "tail")), 1);
    EXPECT_EQ(std::memcmp(out, values, reader.size), 0);
    // For the 12-byte colour this is out[3], and for the 16-byte one out[4], which is why the
    // array has five elements.
    EXPECT_EQ(out[reader.size / 4], 9.0f);  // nothing past the block

    terLogCapture::Clear();
    float untouched[5] = {9, 9, 9, 9, 9};
    // One byte less than the block must fail without copying the part that was there.
    EXPECT_EQ(reader.read(untouched, Open(bytes.substr(0, reader.size - 1))), 0);
    for (float value : untouched) EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{reader.message});
    EXPECT_EQ(reader.read(untouched, -1), 0);
  }
}

TEST_F(gfxBinaryReadersTest, AVertexListIsCountTimes88Bytes) {
  // A vertex is 22 floats: 3 for the position, 3 for the normal and 8 coordinate pairs, or 88
  // bytes. The values set here lie in the first float of one vertex and the last of the other, so
  // a wrong stride or length shows up.
  gfxDefinitionVertex written[2] = {};
  written[0].position[0] = 1.0f;
  written[1].coordinates[7][1] = 0.5f;
  const std::string bytes = Bytes(written);
  ASSERT_EQ(bytes.size(), 176u);

  gfxDefinitionVertex read[2] = {};
  EXPECT_EQ(gfxReadBinaryVertexList(read, 2, Open(bytes)), 1);
  EXPECT_EQ(std::memcmp(read, written, sizeof(read)), 0);

  // INT_MAX / 88 + 1 is 24403224, and 88 times that is 2147483712, just over what an int can hold;
  // such a count must be refused before the size is used. A count of zero succeeds even on an
  // empty file.
  const struct {
    const char* name;
    std::string bytes;
    int count;
    int result;
  } cases[] = {
      {"one byte short", bytes.substr(0, 175), 2, 0},
      {"negative count", bytes, -1, 0},
      {"count beyond a single read", bytes, INT_MAX / 88 + 1, 0},
      {"no vertices", "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terLogCapture::Clear();
    gfxDefinitionVertex untouched[2];
    std::memset(untouched, 0x5A, sizeof(untouched));
    memory.RecordRequests(true);
    EXPECT_EQ(gfxReadBinaryVertexList(untouched, c.count, Open(c.bytes)), c.result);
    memory.RecordRequests(false);
    // No request may exceed the two vertices' 176 bytes, so a bad count must not reach the
    // allocator as a size.
    for (const auto& request : memory.Requests()) EXPECT_LE(request.size, 176u);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(untouched);
    for (size_t i = 0; i < sizeof(untouched); ++i) ASSERT_EQ(raw[i], 0x5A);
    EXPECT_EQ(terLogCapture::Errors().size(), c.result ? 0u : 1u);
    if (!c.result) {
      EXPECT_EQ(terLogCapture::Errors()[0], u"Error while reading vertex list!");
    }
  }
}

TEST_F(gfxBinaryReadersTest, AMaterialRecordReadIsMadeSafeToUse) {
  const gfxMaterialRecord written = SoundRecord();
  gfxMaterialRecord read;
  ASSERT_EQ(gfxReadBinaryMaterial(&read, Open(Bytes(written))), 1);
  EXPECT_EQ(read.flags, 0xFFFFFFFFu);
  EXPECT_EQ(read.diffuseColor[1], 0.5f);
  EXPECT_EQ(read.zBufferOffset, -3);
  EXPECT_EQ(read.cullMode, 2);
  EXPECT_EQ(read.blendOp, 14);
  EXPECT_EQ(read.stageCount, 2);
  EXPECT_EQ(terNarrow(read.effectShaderName), "water.fx");
  EXPECT_EQ(terNarrow(read.stages[0].textureName), "sea.tga");
  EXPECT_EQ(read.stages[0].colorOp, 13);
  // The file held 77, 78 and 79 here. A reader that kept them would hand later code handles that
  // were never acquired.
  EXPECT_EQ(read.reservedHandle, -1);
  EXPECT_EQ(read.effectHandle, -1);
  for (const gfxTextureStage& stage : read.stages) EXPECT_EQ(stage.textureHandle, -1);
  EXPECT_TRUE(terLogCapture::Entries().empty());
}

// Hostile records: what lies outside its range is read as the text reader reads it.
TEST_F(gfxBinaryReadersTest, HostileMaterialRecordsAreClampedAsTheTextReaderWould) {
  // Each case damages a sound record and names what the reader must make of it. An invalid value
  // falls back to 0, not to the nearest valid one: a stage count of 12 becomes 0 while 8 is kept.
  // The sound record itself holds the highest accepted cull mode 2, blend operation 14 and colour
  // operation 13, so 3, 15 and 14 are the first values past each range.
  const struct {
    const char* name;
    void (*damage)(gfxMaterialRecord&);
    void (*check)(const gfxMaterialRecord&);
    const char16_t* warning;
  } cases[] = {
      {"stage count 12", [](gfxMaterialRecord& r) { r.stageCount = 12; },
       [](const gfxMaterialRecord& r) { EXPECT_EQ(r.stageCount, 0); },
       u"Error while rading material data, it has invalid element count 12!"},
      {"stage count 65535", [](gfxMaterialRecord& r) { r.stageCount = 65535; },
       [](const gfxMaterialRecord& r) { EXPECT_EQ(r.stageCount, 0); },
       u"Error while rading material data, it has invalid element count 65535!"},
      {"stage count 8", [](gfxMaterialRecord& r) { r.stageCount = 8; },
       [](const gfxMaterialRecord& r) { EXPECT_EQ(r.stageCount, 8); }, nullptr},
      {"cull mode 3", [](gfxMaterialRecord& r) { r.cullMode = 3; },
       [](const gfxMaterialRecord& r) { EXPECT_EQ(r.cullMode, 0); }, nullptr},
      {"blend operation 15", [](gfxMaterialRecord& r) { r.blendOp = 15; },
       [](const gfxMaterialRecord& r) { EXPECT_EQ(r.blendOp, 0); }, nullptr},
      {"stage operations 14 and 0xFFFF",
       [](gfxMaterialRecord& r) {
         r.stages[0].colorOp = 14;
         // Stage 7 lies past the record's stage count of 2 and is corrected all the same; the
         // valid alpha operation of stage 0 stays 1.
         r.stages[7].alphaOp = 0xFFFF;
       },
       [](const gfxMaterialRecord& r) {
         EXPECT_EQ(r.stages[0].colorOp, 0);
         EXPECT_EQ(r.stages[0].alphaOp, 1);
         EXPECT_EQ(r.stages[7].alphaOp, 0);
       },
       nullptr},
      {"names without terminators",
       [](gfxMaterialRecord& r) {
         // Every one of the 260 characters is set, so no terminator is left. The reader gives up
         // the last character for one, which leaves 259.
         for (char16_t& c : r.effectShaderName) c = u'e';
         for (gfxTextureStage& stage : r.stages)
           for (char16_t& c : stage.textureName) c = u't';
       },
       [](const gfxMaterialRecord& r) {
         EXPECT_EQ(terNarrow(r.effectShaderName), std::string(259, 'e'));
         for (const gfxTextureStage& stage : r.stages) EXPECT_EQ(terNarrow(stage.textureName), std::string(259, 't'));
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terLogCapture::Clear();
    gfxMaterialRecord record = SoundRecord();
    c.damage(record);
    gfxMaterialRecord read;
    // Damage inside a complete record is repaired, not reported as a failure: the result stays 1.
    ASSERT_EQ(gfxReadBinaryMaterial(&read, Open(Bytes(record))), 1);
    c.check(read);
    EXPECT_EQ(read.effectHandle, -1);
    EXPECT_EQ(read.stages[5].textureHandle, -1);
    if (c.warning) {
      // Only an invalid stage count is logged; the other corrections are made silently.
      EXPECT_EQ(terLogCapture::Texts(terLogWarning), std::vector<std::u16string>{c.warning});
    } else {
      EXPECT_TRUE(terLogCapture::Entries().empty());
    }
  }
}

TEST_F(gfxBinaryReadersTest, ATruncatedMaterialRecordChangesNothing) {
  const std::string bytes = Bytes(SoundRecord());
  for (size_t size : {size_t{0}, size_t{1}, size_t{68}, size_t{4851}}) {
    SCOPED_TRACE(size);
    terLogCapture::Clear();
    gfxMaterialRecord untouched;
    std::memset(&untouched, 0x5A, sizeof(untouched));
    EXPECT_EQ(gfxReadBinaryMaterial(&untouched, Open(bytes.substr(0, size))), 0);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&untouched);
    // The whole record is checked, since a reader that filled it directly from a short file would
    // leave its first bytes changed.
    for (size_t i = 0; i < sizeof(untouched); ++i) ASSERT_EQ(raw[i], 0x5A);
    EXPECT_EQ(terLogCapture::Errors(), std::vector<std::u16string>{u"Error while reading material data!"});
  }
  // Two records in one file are read one after the other.
  gfxMaterialRecord second = SoundRecord();
  second.blendOp = 3;
  // The file is opened once for all three reads, because another call of Open would start again at
  // the first record. The third read finds the end of the file and fails.
  const int file = Open(bytes + Bytes(second));
  gfxMaterialRecord read;
  ASSERT_EQ(gfxReadBinaryMaterial(&read, file), 1);
  EXPECT_EQ(read.blendOp, 14);
  ASSERT_EQ(gfxReadBinaryMaterial(&read, file), 1);
  EXPECT_EQ(read.blendOp, 3);
  EXPECT_EQ(gfxReadBinaryMaterial(&read, file), 0);
}

TEST_F(gfxBinaryReadersTest, RecordsCompareByAllTheirBytesButTheReservedHandle) {
  const gfxMaterialRecord first = SoundRecord();
  // Equality is by bytes, not by meaning: characters behind a name's terminator count, and so does
  // negative zero, which compares equal to zero as a float but has another bit pattern.
  const struct {
    const char* name;
    void (*change)(gfxMaterialRecord&);
    int equal;
  } cases[] = {
      {"the same record", [](gfxMaterialRecord&) {}, 1},
      {"another reserved handle", [](gfxMaterialRecord& r) { r.reservedHandle = -1; }, 1},
      {"another effect handle", [](gfxMaterialRecord& r) { r.effectHandle = 5; }, 0},
      {"another flag", [](gfxMaterialRecord& r) { r.flags ^= 0x10000; }, 0},
      {"a byte past a name's end", [](gfxMaterialRecord& r) { r.stages[7].textureName[200] = u'x'; }, 0},
      {"the last name character", [](gfxMaterialRecord& r) { r.effectShaderName[259] = u'x'; }, 0},
      {"negative zero", [](gfxMaterialRecord& r) { r.specularPower = -0.0f; }, 0},
  };
  for (const auto& c : cases) {
    gfxMaterialRecord second = first;
    c.change(second);
    // The comparison has to ignore this handle without altering it, so its value is kept and
    // checked after both calls.
    const int32_t reserved = second.reservedHandle;
    EXPECT_EQ(gfxMaterialsEqual(&first, &second), c.equal) << c.name;
    EXPECT_EQ(gfxMaterialsEqual(&second, &first), c.equal) << c.name;
    EXPECT_EQ(second.reservedHandle, reserved) << c.name;
  }

  // Two readings of one section are equal, stages past the count included.
  cfgConfigFileClass& file = Section({"NumTextureStages=1", "TextureStage[01].TextureName=a.tga", "BlendOp=ONE"});
  gfxMaterialRecord a, b;
  // The two records start from different bytes, so they can compare equal only if the text reader
  // sets everything that the comparison looks at, including the seven stages the section does not
  // name.
  std::memset(&a, 1, sizeof(a));
  std::memset(&b, 2, sizeof(b));
  gfxReadMaterial(&a, &file, u"M");
  gfxReadMaterial(&b, &file, u"M");
  EXPECT_EQ(gfxMaterialsEqual(&a, &b), 1);
}

}  // namespace
