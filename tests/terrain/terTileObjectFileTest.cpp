// The tile object file: the probability scaling by detail level, the entry layout (the extra
// part, the 16-bit fields, solid entries before alpha ones), and hostile files, of which the
// reader keeps what is sound and nothing else.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "terObjectFiles.h"
#include "terServicesTest.h"
#include "terTestFiles.h"
#include "terTileObjectFile.h"
#include "utlBlockArrayClass.h"

namespace {

using terObjectList = utlBlockArrayClass<terTileObjectEntry>;

// Builds tile object files from hstTileObject descriptions, many with deliberate damage, writes
// each to disk and reads it back through terReadTileObjectFile into the solid and alpha lists. The
// tests then compare the lists, the log and the memory service's counts with what the bytes allow.
// ExpectSound holds the rules that a kept entry must meet whatever the file looked like. The lists
// own the blocks their entries point to, so tests that expect no blocks left release both lists
// first.
class terTileObjectFileTest : public terServicesTest {
 protected:
  terObjectList solid;
  terObjectList alpha;

  // Release comes before the base class tears down its part, because the entries still hold
  // blocks. Tests that have already released the lists do so again here, so releasing an empty
  // list must work.
  void TearDown() override {
    terReleaseTileObjects(solid);
    terReleaseTileObjects(alpha);
    terServicesTest::TearDown();
  }

  // Overwrites the same file on each call and hands back the reader's result. Detail level 3
  // leaves probabilities unscaled, so tests that don't care about scaling see the values they
  // wrote.
  int Read(const std::string& bytes, int detailLevel = 3) {
    terWriteFile(root / "set.TOD", bytes);
    return terReadTileObjectFile(Path("set.TOD").c_str(), detailLevel, solid, alpha);
  }

  static int WarningsAndErrors() {
    return static_cast<int>(terLogCapture::Texts(terLogWarning).size() + terLogCapture::Errors().size());
  }

  // Every entry a list holds can be drawn as it stands.
  static void ExpectSound(const terObjectList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      const terTileObjectEntry& entry = list.elements[i];
      // A primitive uses three indices; spare indices are allowed, missing ones are not.
      EXPECT_LE(entry.primitiveCount * 3, entry.indexCount);
      // A pointer is null exactly when its count or flag is zero, so code using an entry may test
      // either one.
      EXPECT_EQ(entry.vertices == nullptr, entry.vertexCount == 0);
      EXPECT_EQ(entry.indices == nullptr, entry.indexCount == 0);
      EXPECT_EQ(entry.extraBlock == nullptr, entry.extraFlag == 0);
      // With no vertices any index fails this check, so an entry that has indices must have
      // vertices too.
      for (int k = 0; k < entry.indexCount; ++k) EXPECT_LT(entry.indices[k], entry.vertexCount);
    }
  }
};

// Level 3 keeps the value, level 2 takes three quarters and other levels, even -1 and 4, take
// half. 81 at level 2 is 60.75 and gives 60; -81 at level 1 is -40.5 and gives -40, where an
// arithmetic right shift would give -41.
TEST(terTileObjectProbability, IsScaledByTheDetailLevelRoundingTowardZero) {
  const struct {
    int32_t probability;
    int level;
    int32_t scaled;
  } cases[] = {
      {80, 2, 60},   {80, 3, 80},    {80, 1, 40},    {101, 0, 50},  {81, 1, 40},  {81, 2, 60},
      {-81, 1, -40}, {-81, 2, -60},  {7, 4, 3},      {7, -1, 3},    {0, 2, 0},
      // Three quarters of the largest values: the product needs more than 32 bits.
      {INT32_MAX, 2, 1610612735},    {INT32_MIN, 2, -1610612736},   {INT32_MAX, 0, 1073741823},
      {INT32_MIN, 1, -1073741824},   {INT32_MAX, 3, INT32_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(terScaleObjectProbability(c.probability, c.level), c.scaled) << c.probability << " at level " << c.level;
}

TEST_F(terTileObjectFileTest, EntriesKeepTheirFieldsAndSolidEntriesComeFirst) {
  // The second argument sets values[0], and x and y follow from it: 1.0 gives x 1.5 and y 1.25. A
  // different number for each object lets x tell which one was read.
  hstTileObject first = terTriangleObject(80, 1.0f);
  first.tag1 = 0x12345;  // kept as 16 bits
  first.tag2 = -1;
  first.values[4] = 4.5f;
  hstTileObject second = terTriangleObject(101, 2.0f);
  hstTileObject third = terTriangleObject(30, 3.0f);
  // Level 2 makes the scaling visible: 80 becomes 60, and 101 becomes 75 (75.75 cut).
  ASSERT_EQ(Read(hstTileObjectFileBytes({first, second}, {third}), 2), 1);
  ASSERT_EQ(solid.Count(), 2);
  ASSERT_EQ(alpha.Count(), 1);
  ExpectSound(solid);
  ExpectSound(alpha);

  const terTileObjectEntry& entry = solid.elements[0];
  EXPECT_EQ(entry.probability, 60);
  EXPECT_EQ(entry.vertexCount, 3);
  EXPECT_EQ(entry.indexCount, 3);
  EXPECT_EQ(entry.primitiveCount, 1);
  // The 96 bytes are the three vertices at 32 bytes each.
  EXPECT_EQ(std::memcmp(entry.vertices, first.vertices.data(), 96), 0);
  EXPECT_EQ(entry.indices[2], 2);
  EXPECT_EQ(entry.extraFlag, 0);
  EXPECT_EQ(entry.extraBlock, nullptr);
  EXPECT_EQ(entry.values[0], 1.0f);
  EXPECT_EQ(entry.values[4], 4.5f);
  EXPECT_EQ(entry.x, 1.5f);
  EXPECT_EQ(entry.y, 1.25f);
  EXPECT_EQ(entry.tag1, 0x2345);
  // The field has to be unsigned: a signed 16-bit -1 would compare as -1, not 65535.
  EXPECT_EQ(entry.tag2, 0xFFFF);
  EXPECT_EQ(solid.elements[1].probability, 75);
  EXPECT_EQ(alpha.elements[0].x, 3.5f);  // the third entry is the alpha object
  EXPECT_EQ(WarningsAndErrors(), 0);
}

TEST_F(terTileObjectFileTest, TheExtraPartFollowsOnlyWhenTheLow16BitsOfItsFlagAreSet) {
  hstTileObject plain = terTriangleObject(50, 1.0f);
  hstTileObject extra = terTriangleObject(50, 2.0f);
  extra.extraFlag = 1;
  extra.extraValue = 99;
  // The values wrap after 255, but neighbouring bytes still differ, so a block read a few bytes
  // off its place would not compare equal.
  for (size_t i = 0; i < extra.extraBlock.size(); ++i) extra.extraBlock[i] = static_cast<uint8_t>(i);
  hstTileObject highBitOnly = terTriangleObject(50, 3.0f);
  highBitOnly.extraFlag = 65536;  // its low 16 bits are 0: no extra part is written or read
  const std::string bytes = hstTileObjectFileBytes({plain, extra, highBitOnly}, {});
  // An 8-byte header, three entries of 158 bytes and 292 more for the one extra part, 288 of them
  // the block compared below: 774 in total.
  ASSERT_EQ(bytes.size(), 8u + 3 * 158 + 292);
  ASSERT_EQ(Read(bytes), 1);
  ASSERT_EQ(solid.Count(), 3);
  EXPECT_EQ(solid.elements[0].extraBlock, nullptr);
  ASSERT_NE(solid.elements[1].extraBlock, nullptr);
  EXPECT_EQ(solid.elements[1].extraFlag, 1);
  EXPECT_EQ(std::memcmp(solid.elements[1].extraBlock, extra.extraBlock.data(), 288), 0);
  EXPECT_EQ(solid.elements[1].x, 2.5f);
  EXPECT_EQ(solid.elements[2].extraFlag, 0);
  EXPECT_EQ(solid.elements[2].extraBlock, nullptr);
  // The third entry reads correctly only if the extra part before it was consumed to its exact
  // length and none was expected here.
  EXPECT_EQ(solid.elements[2].x, 3.5f);
}

TEST_F(terTileObjectFileTest, EmptyListsAndMissingFilesGiveNoObjects) {
  ASSERT_EQ(Read(hstTileObjectFileBytes({terTriangleObject(10)}, {terTriangleObject(20)})), 1);
  ASSERT_EQ(solid.Count(), 1);
  // A new read replaces what the lists held.
  EXPECT_EQ(Read(hstTileObjectFileBytes({}, {})), 1);
  EXPECT_EQ(solid.Count(), 0);
  // The array itself must be gone, not just the count set to zero.
  EXPECT_EQ(solid.elements, nullptr);
  EXPECT_EQ(alpha.Count(), 0);

  // Fills the list again so that the failed open has something to clear: the result is 0, yet the
  // old objects must not remain.
  ASSERT_EQ(Read(hstTileObjectFileBytes({terTriangleObject(10)}, {})), 1);
  EXPECT_EQ(terReadTileObjectFile(Path("absent.TOD").c_str(), 3, solid, alpha), 0);
  EXPECT_EQ(solid.Count(), 0);
  EXPECT_EQ(WarningsAndErrors(), 0);  // a missing file is not an error
}

// Hostile files: each keeps the sound entries before the damage and nothing after it.
TEST_F(terTileObjectFileTest, HostileFilesLoadWhatIsSoundAndNothingElse) {
  const hstTileObject good = terTriangleObject(100, 1.0f);
  hstTileObject indexPastVertices = terTriangleObject(100, 2.0f);
  // Three vertices allow indices 0 to 2, so 3 is the first one outside.
  indexPastVertices.indices[1] = 3;
  hstTileObject tooManyPrimitives = terTriangleObject(100, 3.0f);
  // Two primitives need six indices and the object has three.
  tooManyPrimitives.primitiveCount = 2;
  hstTileObject negativePrimitives = terTriangleObject(100, 4.0f);
  // -1 times 3 is below the index count, so an upper limit alone would let this through; the
  // reader must also reject negative counts.
  negativePrimitives.primitiveCount = -1;
  hstTileObject negativeVertices = terTriangleObject(100, 5.0f);
  negativeVertices.vertexCount = -5;
  hstTileObject wideVertices = terTriangleObject(100, 6.0f);
  wideVertices.vertexCount = 70000;
  hstTileObject claimsManyVertices = terTriangleObject(100, 7.0f);
  // 65535 still fits 16 bits, but at 32 bytes a vertex it claims 2097120 bytes, far beyond the
  // file.
  claimsManyVertices.vertexCount = 65535;
  hstTileObject claimsManyIndices = terTriangleObject(100, 8.0f);
  claimsManyIndices.indexCount = 40000;
  hstTileObject noMesh = terTriangleObject(100, 9.0f);
  noMesh.vertexCount = noMesh.indexCount = noMesh.primitiveCount = 0;
  noMesh.vertices.clear();
  noMesh.indices.clear();
  hstTileObject withExtra = terTriangleObject(100, 10.0f);
  withExtra.extraFlag = 7;

  const std::string goodBytes = hstTileObjectEntryBytes(good);
  const std::string extraBytes = hstTileObjectEntryBytes(withExtra);
  // Two kinds of damage differ in reach. An entry that can be read to its end but refers outside
  // its mesh is dropped alone: good, bad, good keeps 2, and the alpha object after them. An entry
  // with an unusable size hides where the next one starts, so reading stops there: the same layout
  // with a negative vertex count keeps 1 and no alpha object.
  const struct {
    const char* name;
    std::string bytes;
    // A negative solid count is taken as none, and the alpha objects are read right after the
    // header. A count of 1000 over two entries is refused before either is read, so 0 are kept,
    // whereas a count of 3 with the third entry cut short keeps 2.
    int solidKept;
    int alphaKept;
  } cases[] = {
      {"empty file", "", 0, 0},
      {"half a header", std::string(4, '\0'), 0, 0},
      {"negative solid count, alpha follows the header", hstTileObjectFileBytes(-1, 1, {}, {good}), 0, 1},
      {"negative alpha count", hstTileObjectFileBytes(1, INT_MIN, {good}, {}), 1, 0},
      {"solid count above 65535", hstTileObjectFileBytes(65536, 1, {good}, {good}), 0, 0},
      {"solid count beyond the file", hstTileObjectFileBytes(1000, 0, {good, good}, {}), 0, 0},
      {"alpha count beyond the file", hstTileObjectFileBytes(1, 500, {good}, {good}), 1, 0},
      {"third entry cut short", hstTileObjectFileBytes(3, 1, {good, good}, {}) + goodBytes.substr(0, 100), 2, 0},
      {"last single missing", (hstTileObjectFileBytes({good}, {good})).substr(0, 8 + 158 + 150), 1, 0},
      {"extra block cut short", hstTileObjectFileBytes(2, 0, {good}, {}) + extraBytes.substr(0, 200), 1, 0},
      {"index past the vertices", hstTileObjectFileBytes({good, indexPastVertices, good}, {good}), 2, 1},
      {"primitives need more indices", hstTileObjectFileBytes({tooManyPrimitives, good}, {}), 1, 0},
      {"negative primitive count", hstTileObjectFileBytes({good}, {negativePrimitives, good}), 1, 1},
      {"negative vertex count", hstTileObjectFileBytes({good, negativeVertices, good}, {good}), 1, 0},
      {"vertex count beyond 16 bits", hstTileObjectFileBytes({good, wideVertices}, {good}), 1, 0},
      {"more vertices than the file holds", hstTileObjectFileBytes({good, claimsManyVertices}, {}), 1, 0},
      {"more indices than the file holds", hstTileObjectFileBytes({}, {good, claimsManyIndices}), 0, 1},
      {"an object without a mesh is sound", hstTileObjectFileBytes({noMesh}, {noMesh}), 1, 1},
      {"trailing bytes are ignored", hstTileObjectFileBytes({good}, {good}) + "garbage", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Recording spans just the read, so the size limit below applies to the reader's own requests.
    // The 8 KiB allowance covers requests that don't depend on the file's length.
    memory.RecordRequests(true);
    // Damage does not change the result: 1 means the file was opened, even when nothing in it
    // could be kept.
    EXPECT_EQ(Read(c.bytes), 1);
    memory.RecordRequests(false);
    EXPECT_EQ(solid.Count(), c.solidKept);
    EXPECT_EQ(alpha.Count(), c.alphaKept);
    ExpectSound(solid);
    ExpectSound(alpha);
    // Nothing larger than what the file can fill was asked for.
    for (const auto& request : memory.Requests()) EXPECT_LE(request.size, c.bytes.size() + 8 * 1024);
    terReleaseTileObjects(solid);
    terReleaseTileObjects(alpha);
    EXPECT_EQ(Blocks(), 0u);
  }
}

TEST_F(terTileObjectFileTest, EachProblemIsLoggedOnce) {
  hstTileObject bad = terTriangleObject(100);
  bad.indices[0] = 9;
  // Objects are numbered from 1 in the messages, so elements[1] is reported as object 2. Six zero
  // bytes are fewer than the 8 the two counts take.
  const struct {
    std::string bytes;
    const char16_t* message;
  } cases[] = {
      {hstTileObjectFileBytes(70000, 0, {}, {}), u" has an invalid solid object count 70000!"},
      {hstTileObjectFileBytes(0, -2, {}, {}), u" has an invalid alpha object count -2!"},
      {hstTileObjectFileBytes({terTriangleObject(1), bad}, {}), u": solid object 2 refers outside its mesh, dropped!"},
      {hstTileObjectFileBytes(1, 0, {}, {}) + hstTileObjectEntryBytes(terTriangleObject(1)).substr(0, 60),
       u" is damaged in solid object 1, the objects before it are kept!"},
      {std::string(6, '\0'), u" is too short to hold its object counts!"},
  };
  const std::u16string path = Path("set.TOD");
  for (const auto& c : cases) {
    terLogCapture::Clear();
    Read(c.bytes);
    EXPECT_EQ(terLogCapture::Count(terLogWarning, u"Tile object file " + path + c.message), 1) << terNarrow(c.message);
    // Together with the match above, this rules out a second message of another kind or level.
    EXPECT_EQ(terLogCapture::Entries().size(), 1u);
  }
}

TEST_F(terTileObjectFileTest, AFailedAllocationKeepsTheEntriesCompletedBeforeIt) {
  hstTileObject extra = terTriangleObject(100, 2.0f);
  extra.extraFlag = 1;
  const std::string bytes =
      hstTileObjectFileBytes({terTriangleObject(100, 1.0f), extra}, {terTriangleObject(100, 3.0f)});
  ASSERT_EQ(Read(bytes), 1);
  const int full = solid.Count() + alpha.Count();
  ASSERT_EQ(full, 3);
  // Taken after a complete read, this bounds the sweep below.
  const size_t needed = memory.AllocationRequests();
  int previous = 0;
  // Each round makes the next allocation request fail, starting with the first. The loop has no
  // end condition of its own: it stops when a read keeps all three entries, which happens once the
  // failing request lies beyond those a read makes.
  for (size_t failing = 1;; ++failing) {
    SCOPED_TRACE(failing);
    terReleaseTileObjects(solid);
    terReleaseTileObjects(alpha);
    memory.FailAllocation(failing);
    EXPECT_EQ(Read(bytes), 1);
    // Disarmed at once, so that a request not reached in this read cannot fail somewhere else.
    memory.FailAllocation(0);
    ExpectSound(solid);
    ExpectSound(alpha);
    // What is kept is the part of the file before the failure: a later failure keeps as much or more.
    const int kept = solid.Count() + alpha.Count();
    EXPECT_GE(kept, previous);
    previous = kept;
    // Alpha entries come after the solid ones in the file, so having one proves both solid entries
    // were completed.
    if (alpha.Count() > 0) {
      EXPECT_EQ(solid.Count(), 2);
    }
    if (solid.Count() > 0) {
      EXPECT_EQ(solid.elements[0].x, 1.5f);
    }
    if (kept == full) break;
    ASSERT_LT(failing, needed + 2) << "the sweep did not reach a full read";
  }
}

// Random damage to a sound file never gives an unsound entry or a lost block.
TEST_F(terTileObjectFileTest, RandomlyDamagedFilesGiveOnlySoundEntries) {
  hstTileObject extra = terTriangleObject(60, 2.0f);
  extra.extraFlag = 3;
  const std::string sound =
      hstTileObjectFileBytes({terTriangleObject(100, 1.0f), extra}, {terTriangleObject(40, 3.0f), extra});
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 generator(20240611);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = sound;
    const int damage = 1 + static_cast<int>(generator() % 4);
    for (int d = 0; d < damage; ++d) {
      const size_t at = generator() % bytes.size();
      switch (generator() % 3) {
        case 0: bytes[at] = static_cast<char>(generator()); break;
        // 0xFF in the top byte of a 32-bit count makes it negative, a case that random bytes reach
        // less often.
        case 1: bytes[at] = static_cast<char>(0xFF); break;
        default: bytes.resize(at); break;
      }
      // Truncating at 0 leaves nothing, and the next position would then be taken modulo zero.
      // This leaves the damage loop, not only the switch.
      if (bytes.empty()) break;
    }
    Read(bytes);
    ExpectSound(solid);
    ExpectSound(alpha);
    // Each kept entry must be backed by at least its minimum size in the file, so entries cannot
    // be invented from a damaged count.
    EXPECT_LE(static_cast<size_t>(solid.Count() + alpha.Count()) * terObjectEntryMinimumSize, bytes.size());
    terReleaseTileObjects(solid);
    terReleaseTileObjects(alpha);
    ASSERT_EQ(Blocks(), 0u) << "round " << round;
  }
}

}  // namespace
