// The height field and tile field files: reading with the fallback path, the 16-bit sizes, short,
// broken and lying files, the save of both files or neither with the previous files kept on
// failure, the check of tiles against the terrain materials, and the bare load of both fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terFieldFile.h"
#include "terServicesTest.h"
#include "terHeightFieldClass.h"
#include "terHeightFieldFile.h"
#include "terTerrainClass.h"
#include "terTerrainFields.h"
#include "terTileFieldClass.h"
#include "terTileFieldFile.h"
#include "terTileMaterialSource.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPlatform.h"

namespace {

namespace fs = std::filesystem;

// The host's file manager, with writes and creates that can be made to fail from the n-th on,
// and a close that can answer anything.
class terFailingFileManager : public fmgFileManagerClass {
 public:
  // With a limit of n, calls 1 to n-1 go through and the n-th and all later ones fail. The
  // counters run on from test step to test step, so a test sets them back to 0 before it arms a
  // failure.
  int failWritesFrom = 0;  // 0: never
  int writes = 0;
  int failCreatesFrom = 0;  // 0: never
  int creates = 0;
  bool closeAnswers = false;
  int closeResult = 0;
  bool sizeAnswers = false;
  int sizeResult = 0;
  // A failing write passes nothing on and answers half the count, as a full disk might: 4 bytes
  // asked gives 2, 8 gives 4. The caller has to compare the answer with the count, because the
  // result is not negative.
  int Write(int handle, const void* buffer, int count) override {
    ++writes;
    if (failWritesFrom > 0 && writes >= failWritesFrom) return count / 2;
    return fmgFileManagerClass::Write(handle, buffer, count);
  }
  // A failing create is not passed on, so no file comes into being and -1 stands for the missing
  // handle.
  int Create(const char16_t* path) override {
    ++creates;
    if (failCreatesFrom > 0 && creates >= failCreatesFrom) return -1;
    return fmgFileManagerClass::Create(path);
  }
  // The real close runs first in either case. Just the answer is replaced, so the handle is
  // released and the tests' counts of open handles stay meaningful.
  int Close(int handle) override {
    const int closed = fmgFileManagerClass::Close(handle);
    return closeAnswers ? closeResult : closed;
  }
  // Replaces the answer about the size while the file keeps its real contents, which separates
  // what a reader concludes from the size from what its reads deliver.
  int Size(const char16_t* path, int source) override {
    return sizeAnswers ? sizeResult : fmgFileManagerClass::Size(path, source);
  }
};

class terFieldFileTest : public terServicesTestOf<terFailingFileManager> {
 protected:
  // Builds the 16 bytes that both file kinds start with: columns at offset 0, rows at 4, both as
  // 32-bit integers, and the spacing as a double at 8. Sizes are taken as full ints so that tests
  // can write values that do not fit 16 bits.
  static std::string Header(int columns, int rows, double spacing) {
    std::string bytes(16, '\0');
    std::memcpy(&bytes[0], &columns, 4);
    std::memcpy(&bytes[4], &rows, 4);
    std::memcpy(&bytes[8], &spacing, 8);
    return bytes;
  }
  // Two bytes a sample in the machine's own byte order, without padding. Six samples give 12
  // bytes, so a 3 x 2 file is 16 + 12 = 28 bytes long.
  static std::string Samples(const std::vector<uint16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  }
  // Binary mode keeps bytes of value 10 from being expanded on Windows. The stream is a temporary
  // that closes at the end of the statement, so the file is complete before a reader opens it; a
  // file already there is overwritten.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so whether a file exists has to be
  // checked through Entries or fs::exists.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The messages logged, every one of them an error.
  std::vector<std::u16string> Errors() const {
    // Equal counts mean that nothing but errors was logged. The check does not stop the test; the
    // errors are returned for comparison even when it fails.
    EXPECT_EQ(terLogCapture::Errors().size(), terLogCapture::Entries().size()) << "a message that is no error";
    return terLogCapture::Errors();
  }
  // The names in the temporary directory, sorted.
  std::vector<std::string> Entries() const {
    // The iterator's order is unspecified, hence the sort before comparing. Subdirectories are
    // listed by name too but not entered, so a directory that stands in a file's place shows up
    // here.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A 2 x 2 height field and a 1 x 1 tile field, and their files.
class terFieldPairTest : public terFieldFileTest {
 protected:
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  const uint16_t samples[4] = {10, 20, 30, 40};
  // The last value, 77, is the spare word. It has no effect on the layout, which makes it a good
  // witness that a record came through a save and load whole.
  const terTileRecord records[1] = {{0, 3, 1, 0, 77}};

  // The base set-up runs before the fields are filled, and the tear-down releases them before the
  // base tears down. The fields are members and are destroyed later than that, so they must hold
  // nothing by then.
  void SetUp() override {
    terFieldFileTest::SetUp();
    ASSERT_EQ(heights.CreateFromSamples(2, 2, 10.0f, 0.0f, samples), 1);
    ASSERT_EQ(tiles.CreateFromRecords(1, 1, 20.0f, records), 1);
  }
  void TearDown() override {
    heights.Reset();
    tiles.Reset();
    terFieldFileTest::TearDown();
  }
  // What a save must produce, built independently of the writer: 16 + 4 * 2 = 24 bytes for the
  // heights and, below, 16 + 12 = 28 for the single tile. The float sizes given in SetUp are exact
  // as doubles, so the headers can be compared byte for byte.
  static std::string HeightBytes() { return Header(2, 2, 10.0) + Samples({10, 20, 30, 40}); }
  std::string TileBytes() const {
    return Header(1, 1, 20.0) + std::string(reinterpret_cast<const char*>(records), sizeof(records));
  }
};

// --- Height field file ---------------------------------------------------------------------

TEST_F(terFieldFileTest, AHeightFieldFileLoadsRowAfterRow) {
  WriteFile("small.HFD", Header(3, 2, 50.0) + Samples({1, 2, 3, 4, 5, 6}));
  terHeightFieldClass field;
  terTileFieldClass tiles;
  // The path is given without an extension; the reader adds it. The two null arguments mean no
  // fallback path and no data file.
  ASSERT_EQ(terReadHeightField(field, Path("small").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(field.width, 3);
  EXPECT_EQ(field.depth, 2);
  EXPECT_EQ(field.cellSize, 50.0);
  EXPECT_EQ(field.inverseCellSize, 1.0 / 50.0);
  EXPECT_EQ(field.sampleCount, 6);
  // A sample's index is row * width + column, here 1 * 3 + 2 = 5. A reader that stored column
  // after column would put another value there.
  EXPECT_EQ(field.samples[1 * 3 + 2], 6);  // sample (2, 1) is the sixth
  // The extents are size times spacing: 3 * 50 = 150 and 2 * 50 = 100. The empty tile field takes
  // part because the function needs both.
  const terFieldExtents extents = terComputeFieldExtents(field, tiles);
  EXPECT_EQ(extents.heightWidth, 150.0f);
  EXPECT_EQ(extents.heightDepth, 100.0f);
  EXPECT_TRUE(Errors().empty());
}

// The low 16 bits of each size count, read as a signed number: 65537 is 0x10001 and gives 1, 65538
// gives 2, and -65535 is 0xFFFF0001 and gives 1 again. A negative size in the file can therefore
// become a valid one.
TEST_F(terFieldFileTest, SizesAreTruncatedToSixteenBits) {
  const struct {
    int columns, rows;
    int width, depth;
  } cases[] = {{65537, 2, 1, 2}, {3, 65538, 3, 2}, {-65535, 1, 1, 1}};
  for (const auto& c : cases) {
    // More bytes than the truncated sizes need: the rest is ignored.
    WriteFile("wide.HFD", Header(c.columns, c.rows, 10.0) + Samples({7, 8, 9, 10, 11, 12, 13, 14}));
    terHeightFieldClass field;
    ASSERT_EQ(terReadHeightField(field, Path("wide").c_str(), nullptr, nullptr), 1) << c.columns << " x " << c.rows;
    EXPECT_EQ(field.width, c.width);
    EXPECT_EQ(field.depth, c.depth);
    EXPECT_EQ(field.sampleCount, c.width * c.depth);
    EXPECT_EQ(field.samples[0], 7);
  }
}

// The check follows the cut to 16 bits, so 65536 is reported as 0 and 32768 as -32768. Both sizes
// must be checked on their own: -1 x -1 has the product 1 and -2 x -3 has 6, which would pass a
// test of the product alone.
TEST_F(terFieldFileTest, SizesOfZeroOrBelowFailWithTheAllocationMessage) {
  const struct {
    int columns, rows;
    const char16_t* message;
  } cases[] = {
      {0, 2, u"Unable to allocate memory for height field (size 0 x 2!)"},
      {-3, 2, u"Unable to allocate memory for height field (size -3 x 2!)"},
      {65536, 2, u"Unable to allocate memory for height field (size 0 x 2!)"},
      {2, 32768, u"Unable to allocate memory for height field (size 2 x -32768!)"},
      {-1, -1, u"Unable to allocate memory for height field (size -1 x -1!)"},
      {-2, -3, u"Unable to allocate memory for height field (size -2 x -3!)"},
  };
  for (const auto& c : cases) {
    terLogCapture::Clear();
    WriteFile("zero.HFD", Header(c.columns, c.rows, 10.0) + Samples({1, 2, 3, 4}));
    terHeightFieldClass field;
    EXPECT_EQ(terReadHeightField(field, Path("zero").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
    EXPECT_EQ(field.samples, nullptr);
    EXPECT_EQ(field.sampleCount, 0);
  }
}

TEST_F(terFieldFileTest, ShortFilesFailWithTheReadMessage) {
  const std::string full = Header(3, 2, 50.0) + Samples({1, 2, 3, 4, 5, 6});
  // Lengths 0 to 15 break off inside the header, at or between its values. 16 is a whole header
  // without samples, and full.size() - 1 = 27 lacks half of the last sample. All of them give the
  // same message and leave an empty field.
  for (size_t length : {size_t(0), size_t(4), size_t(10), size_t(15), size_t(16), full.size() - 1}) {
    terLogCapture::Clear();
    WriteFile("short.HFD", full.substr(0, length));
    terHeightFieldClass field;
    EXPECT_EQ(terReadHeightField(field, Path("short").c_str(), nullptr, nullptr), 0) << length;
    EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Error while reading height field!"}) << length;
    EXPECT_EQ(field.samples, nullptr);
    EXPECT_EQ(field.sampleCount, 0);
    // The point lies inside the 150 x 100 area that the file describes, so the 0 comes from the
    // missing samples and not from a position off the field.
    EXPECT_EQ(field.HeightAt(60.0, 60.0), 0.0f);
  }
}

TEST_F(terFieldFileTest, AMissingFileIsLookedForUnderTheFallbackPath) {
  fs::create_directories(root / "catalogue");
  WriteFile("catalogue/terrain.HFD", Header(1, 1, 5.0) + Samples({42}));
  terHeightFieldClass field;
  // The fallback is a base path as well and gets its extension in the same way. Finding the file
  // there counts as full success, so no error is logged for the first path.
  ASSERT_EQ(terReadHeightField(field, Path("missing").c_str(), Path("catalogue/terrain").c_str(), nullptr), 1);
  EXPECT_EQ(field.samples[0], 42);
  EXPECT_TRUE(Errors().empty());

  // The base path comes first.
  WriteFile("first.HFD", Header(1, 1, 5.0) + Samples({7}));
  // The same object is read into again, so a read must also replace what the field held: 42 gives
  // way to 7.
  ASSERT_EQ(terReadHeightField(field, Path("first").c_str(), Path("catalogue/terrain").c_str(), nullptr), 1);
  EXPECT_EQ(field.samples[0], 7);

  // The message names the last path tried: the fallback when one was given, otherwise the base
  // path. A failed read also empties the field, which still held the sample 7 before this call.
  EXPECT_EQ(terReadHeightField(field, Path("missing").c_str(), Path("nowhere").c_str(), nullptr), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to open file " + Path("nowhere.HFD") + u"!"});
  terLogCapture::Clear();
  EXPECT_EQ(terReadHeightField(field, Path("missing").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to open file " + Path("missing.HFD") + u"!"});
  EXPECT_EQ(field.samples, nullptr);
}

// The given .ini is swapped for the height field's extension and not kept in front of it. The file
// is written with a lower-case extension, so it must be found whatever the case of the name asked
// for.
TEST_F(terFieldFileTest, TheExtensionIsReplacedAndCaseDoesNotMatter) {
  WriteFile("korea.hfd", Header(1, 1, 5.0) + Samples({3}));
  terHeightFieldClass field;
  EXPECT_EQ(terReadHeightField(field, Path("korea.ini").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(field.samples[0], 3);
  // A base path so long that the extension would be cut names no file.
  const std::u16string longName = Path(std::string(250, 'k'));
  // The 250 letters come on top of the temporary directory's own path. The read has to fail and
  // drop the sample loaded just before, and must not open a file under a shortened name.
  EXPECT_EQ(terReadHeightField(field, longName.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(field.samples, nullptr);
}

// The cases catch the usual slips in a search for the range: a 0 that is a real minimum, a single
// sample that is both ends, equal samples, and 65535, which would turn into -1 if samples were
// taken as signed.
TEST_F(terFieldFileTest, TheSampleRangeIsFoundOnReading) {
  const struct {
    std::vector<uint16_t> samples;
    float highest, lowest;
  } cases[] = {{{0, 5, 3}, 5, 0}, {{7}, 7, 7}, {{9, 9, 9, 9}, 9, 9}, {{65535, 1, 40000}, 65535, 1}};
  for (const auto& c : cases) {
    WriteFile("range.HFD", Header(static_cast<int>(c.samples.size()), 1, 1.0) + Samples(c.samples));
    terHeightFieldClass field;
    ASSERT_EQ(terReadHeightField(field, Path("range").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(field.maxHeight, c.highest);
    EXPECT_EQ(field.minHeight, c.lowest);
  }
}

TEST_F(terFieldFileTest, WithoutADataFileTheDetailIsZero) {
  WriteFile("plain.HFD", Header(2, 2, 5.0) + Samples({1, 2, 3, 4}));
  terHeightFieldClass field;
  // The values start out different from 0, so the zeros below prove that the read sets them and
  // does not merely leave them alone. The module's copy of the scale has to follow the field's.
  field.detailScale = 9.0f;
  field.detailFrequency = 3.0f;
  terModuleDetailScale = 9.0f;
  ASSERT_EQ(terReadHeightField(field, Path("plain").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(field.detailScale, 0.0f);
  EXPECT_EQ(field.detailFrequency, 0.0f);
  EXPECT_EQ(terModuleDetailScale, 0.0f);
}

TEST_F(terFieldFileTest, TheDetailKeysComeFromTheTerrainDataFile) {
  WriteFile("detail.HFD", Header(2, 2, 5.0) + Samples({1, 2, 3, 4}));
  // The keys stand in the second section, after one that belongs to something else, so they must
  // be looked up under [HeightField].
  WriteFile("detail.INI", "[TerrainMesh]\r\nLowDetailMeshThreshold=0.25\r\n[HeightField]\r\nDetailScale=20\r\n"
                          "DetailFrequency=0.5\r\n");
  WriteFile("other.INI", "[HeightOffset]\r\nBumpAmount=1\r\n");
  terHeightFieldClass field;
  {
    // The data file object lives only in this block. The values are checked after it is gone, so
    // the field must hold them itself.
    cfgConfigFileClass data(Path("detail.INI").c_str());
    ASSERT_TRUE(data.IsLoaded());
    ASSERT_EQ(terReadHeightField(field, Path("detail").c_str(), nullptr, &data), 1);
  }
  EXPECT_EQ(field.detailScale, 20.0f);
  EXPECT_EQ(field.detailFrequency, 0.5f);
  EXPECT_EQ(terModuleDetailScale, 20.0f);
  {
    cfgConfigFileClass data(Path("other.INI").c_str());
    ASSERT_TRUE(data.IsLoaded());
    // This data file loads but has no [HeightField] section. The 20 and 0.5 of the read before
    // must fall back to 0 and not linger.
    ASSERT_EQ(terReadHeightField(field, Path("detail").c_str(), nullptr, &data), 1);
  }
  EXPECT_EQ(field.detailScale, 0.0f);
  EXPECT_EQ(field.detailFrequency, 0.0f);
  EXPECT_EQ(terModuleDetailScale, 0.0f);
}

TEST_F(terFieldFileTest, AWrittenHeightFieldHasTheExactSizeAndReadsBackTheSame) {
  std::vector<uint16_t> samples(1024 * 1024);
  // The factor is odd, so the products modulo 65536 run through every 16-bit value, 16 times over
  // in the 1048576 samples. Lost, swapped or shifted samples would therefore show.
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>(k * 7919);
  terHeightFieldClass field;
  terTileFieldClass noTiles;
  ASSERT_EQ(field.CreateFromSamples(1024, 1024, 30.5f, 0.0f, samples.data()), 1);
  ASSERT_EQ(terSaveFields(field, noTiles, Path("big").c_str()), 1);
  // 16 bytes of header and 1024 * 1024 * 2 = 2097152 bytes of samples. The listing below also
  // shows that neither a temporary file nor a file for the empty tile field is left.
  EXPECT_EQ(fs::file_size(root / "big.HFD"), 2097168u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.HFD"});

  terHeightFieldClass again;
  ASSERT_EQ(terReadHeightField(again, Path("big").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(again.width, 1024);
  EXPECT_EQ(again.depth, 1024);
  EXPECT_EQ(again.cellSize, 30.5);
  EXPECT_EQ(std::memcmp(again.samples, samples.data(), samples.size() * 2), 0);

  // Byte for byte: a file read and saved again is the same file.
  const std::string original = Header(3, 2, 12.345678901234) + Samples({9, 8, 7, 6, 5, 65535});
  WriteFile("original.HFD", original);
  ASSERT_EQ(terReadHeightField(again, Path("original").c_str(), nullptr, nullptr), 1);
  ASSERT_EQ(terSaveFields(again, noTiles, Path("copy").c_str()), 1);
  EXPECT_EQ(ReadFile("copy.HFD"), original);
}

TEST_F(terFieldFileTest, AFailedSaveLeavesThePreviousFileAsItWas) {
  terHeightFieldClass field;
  terTileFieldClass noTiles;
  const uint16_t samples[4] = {1, 2, 3, 4};
  ASSERT_EQ(field.CreateFromSamples(2, 2, 10.0f, 0.0f, samples), 1);
  // Saving a height field takes four writes: columns, rows, spacing and the sample block. Failing
  // from each in turn covers a break at every point of the file.
  for (int failFrom : {1, 2, 3, 4}) {
    terLogCapture::Clear();
    WriteFile("kept.HFD", "the previous file");
    files.writes = 0;
    files.failWritesFrom = failFrom;
    EXPECT_EQ(terSaveFields(field, noTiles, Path("kept").c_str()), 0) << failFrom;
    files.failWritesFrom = 0;
    EXPECT_EQ(ReadFile("kept.HFD"), "the previous file");
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.HFD"});
    // The message names the file the caller asked for, whatever name the data was being written
    // under.
    EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to write file " + Path("kept.HFD") + u"!"});
  }

  terLogCapture::Clear();
  // The save does not create missing directories; the create fails and is reported differently
  // from a failed write.
  EXPECT_EQ(terSaveFields(field, noTiles, Path("no/such/directory/field").c_str()), 0);
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to create file " + Path("no/such/directory/field.HFD") + u"!"});

  // A field without samples writes nothing.
  terHeightFieldClass empty;
  // Nothing to save counts as success, so the result is 1 although no file appears.
  EXPECT_EQ(terSaveFields(empty, noTiles, Path("empty").c_str()), 1);
  EXPECT_FALSE(fs::exists(root / "empty.HFD"));
}

TEST_F(terFieldFileTest, ASpacingThatIsNotAPositiveFiniteNumberFailsTheRead) {
  const double infinity = std::numeric_limits<double>::infinity();
  // A check such as spacing <= 0 is not enough: it is false for NaN and for positive infinity.
  // Negative zero compares equal to zero and is refused with it.
  for (double spacing : {std::numeric_limits<double>::quiet_NaN(), infinity, -infinity, 0.0, -0.0, -10.0}) {
    terLogCapture::Clear();
    WriteFile("spacing.HFD", Header(2, 1, spacing) + Samples({1, 2}));
    // Sizes and data are right in both files, 2 samples for 2 x 1 and 12 bytes for one tile, so
    // the spacing is the one thing a reader can object to.
    WriteFile("spacing.TFD", Header(1, 1, spacing) + std::string(12, '\0'));
    memory.ResetAllocationRequests();
    terHeightFieldClass heights;
    terTileFieldClass tiles;
    EXPECT_EQ(terReadHeightField(heights, Path("spacing").c_str(), nullptr, nullptr), 0) << spacing;
    EXPECT_EQ(terReadTileField(tiles, Path("spacing").c_str(), nullptr), 0) << spacing;
    EXPECT_EQ(Errors(), (std::vector<std::u16string>{u"Error while reading height field: invalid cell size!",
                                                     u"Error while reading tile field: invalid tile size!"}))
        << spacing;
    EXPECT_EQ(heights.samples, nullptr);
    EXPECT_EQ(tiles.records, nullptr);
    // No request at all means that the spacing is checked before memory is asked for, so there is
    // nothing to give back on this path.
    EXPECT_EQ(memory.AllocationRequests(), 0u) << spacing;
  }
}

// Found by fuzzing: a header alone made the reader ask for gigabytes before it found the file short.
TEST_F(terFieldFileTest, AHeaderThatClaimsMoreThanTheFileHoldsAllocatesNothing) {
  // 32767 x 32767 samples would take 2147352578 bytes. 18918 x 18918 tiles of 12 bytes would take
  // 4294688688, which is beyond a signed 32-bit int and would wrap to a negative number. The short
  // cases miss by one byte: 11 of 12 for the samples, 23 of 24 for the tiles.
  const struct {
    const char* name;
    std::string bytes;
    const char16_t* message;
  } cases[] = {
      {"claim.HFD", Header(32767, 32767, 10.0), u"Error while reading height field!"},
      {"claim.HFD", Header(32767, 32767, 10.0) + Samples({1, 2, 3}), u"Error while reading height field!"},
      {"claim.HFD", Header(3, 2, 10.0) + Samples({1, 2, 3, 4, 5}) + "x", u"Error while reading height field!"},
      {"claim.TFD", Header(18918, 18918, 10.0), u"Error while reading tile field!"},
      {"claim.TFD", Header(2, 1, 10.0) + std::string(23, '\0'), u"Error while reading tile field!"},
  };
  for (const auto& c : cases) {
    terLogCapture::Clear();
    // Both names go, so that a file left by the case before cannot be read in place of this one.
    fs::remove(root / "claim.HFD");
    fs::remove(root / "claim.TFD");
    WriteFile(c.name, c.bytes);
    memory.ResetAllocationRequests();
    terHeightFieldClass heights;
    terTileFieldClass tiles;
    const int read = std::string(c.name).ends_with("HFD") ? terReadHeightField(heights, Path("claim").c_str(), nullptr, nullptr)
                                                          : terReadTileField(tiles, Path("claim").c_str(), nullptr);
    EXPECT_EQ(read, 0) << c.bytes.size();
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message}) << c.bytes.size();
    EXPECT_EQ(memory.AllocationRequests(), 0u) << c.bytes.size();
    // The early refusal happens with the file already opened or not, but it must not leave a
    // handle behind.
    EXPECT_EQ(files.OpenHandles(), 0);
  }
  // The file manager's size decides, except one that cannot tell (2 GB or more, or negative):
  // then the reads do.
  WriteFile("sized.HFD", Header(3, 2, 10.0) + Samples({1, 2, 3, 4, 5, 6}));
  files.sizeAnswers = true;
  // The file really is 28 bytes long, so the result depends on the answer alone: 28 is just
  // enough, 27 is one short, and 0 is believed and refused. INT_MAX and -1 say nothing about the
  // size; the reads go ahead and find all the data.
  for (const auto& [size, read] : std::vector<std::pair<int, int>>{{28, 1}, {27, 0}, {0, 0}, {INT_MAX, 1}, {-1, 1}}) {
    files.sizeResult = size;
    terHeightFieldClass heights;
    EXPECT_EQ(terReadHeightField(heights, Path("sized").c_str(), nullptr, nullptr), read) << size;
  }
}

// --- Saving both fields --------------------------------------------------------------------

TEST_F(terFieldPairTest, TheSaveDoesNotDependOnWhatTheCloseAnswers) {
  // From the second round on the files already exist, so replacing an old pair is covered as well
  // as creating a new one. Any answer, even -1, must leave complete files and no error.
  files.closeAnswers = true;
  for (int answer : {0, -1, 1, 12345}) {
    terLogCapture::Clear();
    files.closeResult = answer;
    EXPECT_EQ(terSaveFields(heights, tiles, Path("closed").c_str()), 1) << answer;
    EXPECT_EQ(ReadFile("closed.HFD"), HeightBytes()) << answer;
    EXPECT_EQ(ReadFile("closed.TFD"), TileBytes()) << answer;
    EXPECT_TRUE(Errors().empty()) << answer;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"closed.HFD", "closed.TFD"}));
  }
}

TEST_F(terFieldPairTest, PathsOfUpTo259CharactersSaveAndLoad) {
  // The length of the directory with its separator, found by taking the one letter off again. The
  // name then fills up what is left: with 40 characters of directory, a length of 250 needs 250 -
  // 4 - 40 = 206 letters. The directory must be short enough to leave at least one.
  const int rootLength = static_cast<int>(Path("x").size()) - 1;
  for (int length = 250; length <= 259; ++length) {
    terLogCapture::Clear();
    const std::string name(static_cast<size_t>(length - 4 - rootLength), 'p');
    const std::u16string base = Path(name);
    ASSERT_EQ(static_cast<int>(base.size()) + 4, length);
    EXPECT_EQ(terSaveFields(heights, tiles, base.c_str()), 1) << length;
    EXPECT_EQ(Entries(), (std::vector<std::string>{name + ".HFD", name + ".TFD"})) << length;
    terTerrainClass terrain;
    ASSERT_EQ(terrain.LoadFields(base.c_str()), 1) << length;
    EXPECT_EQ(terrain.heightField.samples[3], 40) << length;
    EXPECT_EQ(terrain.tileField.records[0].spare, 77u) << length;
    // The terrain is emptied before it goes out of scope, and the directory is cleared below so
    // that the next length's listing holds its own two files and no others.
    terrain.Unload();
    EXPECT_TRUE(Errors().empty()) << length;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove(entry.path());
  }
  // One more character does not fit a path: nothing is written.
  const std::u16string tooLong = Path(std::string(static_cast<size_t>(260 - 4 - rootLength), 'p'));
  // The height field's path is already too long, so the save stops there. A single error shows
  // that the tile field is not tried after it.
  EXPECT_EQ(terSaveFields(heights, tiles, tooLong.c_str()), 0);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(terFieldPairTest, AFailedSaveLeavesTheOldPairByteForByteAndNoTemporaryFile) {
  const auto writeOldPair = [&] {
    // remove_all also takes directories. The log is cleared last, so that a later check sees the
    // messages of the save alone.
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    WriteFile("pair.HFD", "the old heights");
    WriteFile("pair.TFD", "the old tiles");
    terLogCapture::Clear();
  };
  const auto expectOldPair = [&](const std::string& what) {
    EXPECT_EQ(ReadFile("pair.HFD"), "the old heights") << what;
    EXPECT_EQ(ReadFile("pair.TFD"), "the old tiles") << what;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"pair.HFD", "pair.TFD"})) << what;
    EXPECT_EQ(files.OpenHandles(), 0) << what;
  };
  // Each of the eight writes (three header values and the block, height field first) failing.
  for (int failFrom = 1; failFrom <= 8; ++failFrom) {
    writeOldPair();
    files.writes = 0;
    files.failWritesFrom = failFrom;
    EXPECT_EQ(terSaveFields(heights, tiles, Path("pair").c_str()), 0) << failFrom;
    files.failWritesFrom = 0;
    expectOldPair("write " + std::to_string(failFrom));
    const std::u16string failed = Path(failFrom <= 4 ? "pair.HFD" : "pair.TFD");
    EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to write file " + failed + u"!"}) << failFrom;
  }
  // The tile field's file cannot be created.
  writeOldPair();
  files.creates = 0;
  // The first create is for the height field and succeeds. The second, for the tile field, fails,
  // so the finished height data has to be thrown away.
  files.failCreatesFrom = 2;
  EXPECT_EQ(terSaveFields(heights, tiles, Path("pair").c_str()), 0);
  files.failCreatesFrom = 0;
  expectOldPair("create");
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to create file " + Path("pair.TFD") + u"!"});

  // The tile field cannot take the place of what stands there: the height field goes back.
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  WriteFile("pair.HFD", "the old heights");
  // A file cannot replace a directory, so this failure comes after all writes have succeeded, when
  // the new files are moved into place. By then undoing means bringing back the old heights, not
  // just deleting a temporary file.
  fs::create_directory(root / "pair.TFD");
  terLogCapture::Clear();
  EXPECT_EQ(terSaveFields(heights, tiles, Path("pair").c_str()), 0);
  EXPECT_EQ(ReadFile("pair.HFD"), "the old heights");
  EXPECT_TRUE(fs::is_directory(root / "pair.TFD"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"pair.HFD", "pair.TFD"}));
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to write file " + Path("pair.TFD") + u"!"});
  // Without an old height field there is none afterwards either.
  fs::remove(root / "pair.HFD");
  // Here undoing means removing the new height field, since there is no old one to restore. The
  // directory is the one entry left.
  EXPECT_EQ(terSaveFields(heights, tiles, Path("pair").c_str()), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"pair.TFD"});

  // Once nothing is in the way, both files are replaced.
  fs::remove(root / "pair.TFD");
  writeOldPair();
  EXPECT_EQ(terSaveFields(heights, tiles, Path("pair").c_str()), 1);
  EXPECT_EQ(ReadFile("pair.HFD"), HeightBytes());
  EXPECT_EQ(ReadFile("pair.TFD"), TileBytes());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"pair.HFD", "pair.TFD"}));
}

// An empty field neither writes nor deletes: the old tiles stay beside the new heights, so files
// under one base path can come from different saves. With both fields empty the save still answers
// 1 and the number of files stays at 3.
TEST_F(terFieldPairTest, AFieldWithoutDataIsLeftOutOfTheSave) {
  WriteFile("one.TFD", "the old tiles");
  terTileFieldClass noTiles;
  EXPECT_EQ(terSaveFields(heights, noTiles, Path("one").c_str()), 1);
  EXPECT_EQ(ReadFile("one.HFD"), HeightBytes());
  EXPECT_EQ(ReadFile("one.TFD"), "the old tiles");
  terHeightFieldClass noHeights;
  EXPECT_EQ(terSaveFields(noHeights, tiles, Path("other").c_str()), 1);
  EXPECT_EQ(ReadFile("other.TFD"), TileBytes());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"one.HFD", "one.TFD", "other.TFD"}));
  EXPECT_EQ(terSaveFields(noHeights, noTiles, Path("none").c_str()), 1);
  EXPECT_EQ(Entries().size(), 3u);
}

// --- Tile field file -----------------------------------------------------------------------

std::string Records(const std::vector<terTileRecord>& records) {
  // Copies the records as they lie in memory, 12 bytes each: four 16-bit values and the 32-bit
  // spare word. This matches the file only because the record has no padding.
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(terTileRecord));
}

TEST_F(terFieldFileTest, ATileFieldFileLoadsRowAfterRow) {
  const std::vector<terTileRecord> records = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 0xCAFEF00D}, {9, 0, 0, 0, 0}, {1, 1, 1, 1, 1}};
  WriteFile("tiles.TFD", Header(2, 2, 1000.0) + Records(records));
  terHeightFieldClass heights;
  terTileFieldClass field;
  ASSERT_EQ(terReadTileField(field, Path("tiles").c_str(), nullptr), 1);
  EXPECT_EQ(field.width, 2);
  EXPECT_EQ(field.depth, 2);
  EXPECT_EQ(field.tileSize, 1000.0);
  EXPECT_EQ(field.inverseTileSize, 0.001);
  // The spare value has its top bit set, so it also shows that the full 32 bits are kept.
  EXPECT_EQ(field.records[1].spare, 0xCAFEF00Du);  // tile (1, 0) is the second record
  EXPECT_EQ(field.records[1].material, 5);
  const terFieldExtents extents = terComputeFieldExtents(heights, field);
  EXPECT_EQ(extents.tileWidth, 2000.0f);
  EXPECT_EQ(extents.tileDepth, 2000.0f);
}

TEST_F(terFieldFileTest, BrokenTileFieldFilesFailCleanly) {
  const std::string full = Header(2, 1, 10.0) + Records({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  const struct {
    std::string bytes;
    const char16_t* message;
  } cases[] = {
      {full.substr(0, 12), u"Error while reading tile field!"},
      {full.substr(0, full.size() - 1), u"Error while reading tile field!"},
      {Header(0, 1, 10.0), u"Unable to allocate memory for tile field!  w = 0, h = 1"},
      {Header(2, 65536, 10.0), u"Unable to allocate memory for tile field!  w = 2, h = 0"},
      {Header(-1, -1, 10.0), u"Unable to allocate memory for tile field!  w = -1, h = -1"},
  };
  for (const auto& c : cases) {
    terLogCapture::Clear();
    WriteFile("broken.TFD", c.bytes);
    terTileFieldClass field;
    // The field is given a block to own before the read. A failed read must release it and clear
    // the pointer, not just leave the records empty.
    field.ranges = static_cast<float*>(MemAlloc(8));
    EXPECT_EQ(terReadTileField(field, Path("broken").c_str(), nullptr), 0);
    EXPECT_EQ(Errors(), std::vector<std::u16string>{c.message});
    EXPECT_EQ(field.records, nullptr);
    EXPECT_EQ(field.ranges, nullptr);
  }
  EXPECT_EQ(terReadTileField(*std::make_unique<terTileFieldClass>(), Path("none").c_str(), Path("neither").c_str()), 0);
  // The log still holds the message of the last case, hence back(). The path named is the
  // fallback, the last one tried.
  EXPECT_EQ(Errors().back(), u"Unable to open file " + Path("neither.TFD") + u"!");
}

TEST_F(terFieldFileTest, TileRecordsAndTheirSpareWordsComeBackUnchanged) {
  std::vector<terTileRecord> records(256 * 256);
  // The first three values stay in small ranges while the fourth wraps at 16 bits. The spare
  // word's factor is odd, so no two of the 65536 records share a spare word and a misplaced record
  // would be noticed.
  for (size_t k = 0; k < records.size(); ++k)
    records[k] = {static_cast<uint16_t>(k % 5), static_cast<uint16_t>(k % 4), static_cast<uint16_t>(k % 3),
                  static_cast<uint16_t>(k * 31), static_cast<uint32_t>(k * 2654435761u)};
  const std::string original = Header(256, 256, 200.0) + Records(records);
  WriteFile("map.TFD", original);
  terTileFieldClass field;
  terHeightFieldClass noHeights;
  ASSERT_EQ(terReadTileField(field, Path("map").c_str(), nullptr), 1);
  ASSERT_EQ(terSaveFields(noHeights, field, Path("saved").c_str()), 1);
  // 16 + 65536 * 12 = 786448 bytes.
  EXPECT_EQ(fs::file_size(root / "saved.TFD"), 786448u);
  EXPECT_EQ(ReadFile("saved.TFD"), original);
}

// Stands in for the terrain's materials with a settable count and a log of the marks. The log
// keeps order and repeats, so marking a material twice would make the comparison fail.
class terTestMaterials : public terTileMaterialSourceClass {
 public:
  int count = 0;
  std::vector<int> used;
  int MaterialCount() const override { return count; }
  int Material(int index, terTileMaterial* material) const override {
    // Indices from 0 to count - 1 are valid. Outside that range the answer is 0 and the caller's
    // material is left untouched.
    if (index < 0 || index >= count) return 0;
    *material = {-1, 0.0f, 0};
    return 1;
  }
  void MarkUsed(int index) override { used.push_back(index); }
};

TEST_F(terFieldFileTest, TilesAreCheckedAgainstTheTextureList) {
  // With 3 textures the valid indices are 0 to 2, so 7 and 3 become 0. In the second case the
  // marks are {1, 0}: the order of first use, with 0 marked for the redirected tile. 65535 is a
  // large index and not -1. Without textures every tile becomes 0 and nothing is marked.
  const struct {
    int textures;
    std::vector<uint16_t> materials, checked;
    std::vector<int> used;
  } cases[] = {
      // A tile redirected to set 0 uses set 0, so that set 0 is set up and draws it. Each set
      // used is marked once.
      {3, {0, 2, 7}, {0, 2, 0}, {0, 2}},
      {3, {1, 7}, {1, 0}, {1, 0}},
      {0, {0, 2, 7}, {0, 0, 0}, {}},
      {3, {65535, 1, 3}, {0, 1, 0}, {0, 1}},
      {1, {0, 0}, {0, 0}, {0}},
  };
  for (const auto& c : cases) {
    std::vector<terTileRecord> records;
    for (uint16_t material : c.materials) records.push_back({material, 1, 2, 3, 4});
    terTileFieldClass field;
    ASSERT_EQ(field.CreateFromRecords(static_cast<int>(records.size()), 1, 10.0f, records.data()), 1);
    terTestMaterials materials;
    materials.count = c.textures;
    terValidateTileMaterials(field, materials);
    for (size_t k = 0; k < records.size(); ++k) EXPECT_EQ(field.records[k].material, c.checked[k]) << k;
    EXPECT_EQ(materials.used, c.used);
    // The check may change the material but not the rest of the record; the spare word stands for
    // that.
    EXPECT_EQ(field.records[0].spare, 4u);
  }
}

// --- Memory and the bare load --------------------------------------------------------------

TEST_F(terFieldFileTest, EveryAllocationFailureOfTheReadersIsClean) {
  WriteFile("oom.HFD", Header(3, 2, 50.0) + Samples({1, 2, 3, 4, 5, 6}));
  WriteFile("oom.TFD", Header(1, 2, 150.0) + Records({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}));
  // Fails the n-th allocation and moves on by one until a run gets through without meeting the
  // failure. That covers every allocation of both readers without the test having to know how many
  // there are.
  for (size_t n = 1;; ++n) {
    terLogCapture::Clear();
    terHeightFieldClass heights;
    terTileFieldClass tiles;
    memory.FailAllocation(n);
    // The && skips the tile field when the heights have failed, so a failed run logs exactly one
    // error.
    const int read = terReadHeightField(heights, Path("oom").c_str(), nullptr, nullptr) &&
                     terReadTileField(tiles, Path("oom").c_str(), nullptr);
    memory.FailAllocation(0);
    if (read) {
      // Succeeding at n = 1 or 2 would mean that a failure went unnoticed or that the readers
      // allocate less than once each.
      EXPECT_GE(n, 3u);
      break;
    }
    ASSERT_EQ(Errors().size(), 1u) << n;
    EXPECT_NE(Errors()[0].find(u"Unable to allocate memory"), std::u16string::npos) << n;
    // When the failure hits the tile field, the heights read before it stay loaded, so just one of
    // the two has to be empty.
    EXPECT_TRUE(heights.samples == nullptr || tiles.records == nullptr);
    // Ends the test if the readers never succeed, since the loop has no other limit.
    ASSERT_LT(n, 10u);
  }
}

class terBareLoadTest : public terFieldFileTest {
 protected:
  terTerrainClass terrain;

  void TearDown() override {
    // A load that fails at the tile field leaves samples behind with the flag at 0. Setting the
    // flag makes the terrain count as loaded, so that Unload releases them before the base tears
    // down.
    terrain.loaded = 1;
    terrain.Unload();
    terFieldFileTest::TearDown();
  }
};

TEST_F(terBareLoadTest, BothFieldsLoadAndSetTheExtents) {
  // Every byte is 1, so each sample is 0x0101 = 257. The tile file below holds 256 zeroed records
  // of 12 bytes.
  WriteFile("land.HFD", Header(512, 2, 100.0) + std::string(512 * 2 * 2, '\1'));
  WriteFile("land.TFD", Header(256, 1, 200.0) + std::string(256 * 12, '\0'));
  ASSERT_EQ(terrain.LoadFields(Path("land").c_str()), 1);
  EXPECT_EQ(terrain.loaded, 1);
  // Both fields describe the same area: 512 * 100 and 256 * 200 are 51200, and 2 * 100 and 1 * 200
  // are 200.
  EXPECT_EQ(terrain.terrainWidth, 51200.0f);
  EXPECT_EQ(terrain.terrainDepth, 200.0f);
  EXPECT_EQ(terrain.heightField.detailScale, 0.0f);
  EXPECT_EQ(files.OpenHandles(), 0);
}

TEST_F(terBareLoadTest, AMissingTileFieldLeavesTheHeightsButNotTheLoadedFlag) {
  WriteFile("half.HFD", Header(2, 2, 10.0) + Samples({1, 2, 3, 4}));
  WriteFile("full.HFD", Header(2, 2, 10.0) + Samples({1, 2, 3, 4}));
  WriteFile("full.TFD", Header(1, 1, 20.0) + Records({{0, 0, 0, 0, 0}}));
  // A full load comes first, so that records, width and flag are set. The checks after the failed
  // load then show that they were cleared and not simply never filled.
  ASSERT_EQ(terrain.LoadFields(Path("full").c_str()), 1);

  EXPECT_EQ(terrain.LoadFields(Path("half").c_str()), 0);
  EXPECT_EQ(terrain.loaded, 0);
  // These are the heights of the half file. The two fields are not loaded as all or nothing,
  // unlike the save, so a caller must go by the result or the flag and not by the samples.
  EXPECT_NE(terrain.heightField.samples, nullptr);
  EXPECT_EQ(terrain.tileField.records, nullptr);
  EXPECT_EQ(terrain.terrainWidth, 0.0f);
  EXPECT_EQ(Errors().back(), u"Unable to open file " + Path("half.TFD") + u"!");

  // The height field failing stops the load before the tile field is read.
  terLogCapture::Clear();
  EXPECT_EQ(terrain.LoadFields(Path("nothing").c_str()), 0);
  // Exactly one message, about the .HFD file, proves that the tile file was not looked for.
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Unable to open file " + Path("nothing.HFD") + u"!"});
}

TEST_F(terBareLoadTest, SavingWritesBothFieldsBesideTheBasePath) {
  const uint16_t samples[4] = {10, 20, 30, 40};
  // The fields are filled directly, without LoadFields, so saving depends on their data and not on
  // a load having come first.
  ASSERT_EQ(terrain.heightField.CreateFromSamples(2, 2, 10.0f, 0.0f, samples), 1);
  const terTileRecord records[1] = {{0, 3, 1, 0, 77}};
  ASSERT_EQ(terrain.tileField.CreateFromRecords(1, 1, 20.0f, records), 1);
  ASSERT_EQ(terrain.SaveFields(Path("both").c_str()), 1);
  EXPECT_EQ(ReadFile("both.HFD"), Header(2, 2, 10.0) + Samples({10, 20, 30, 40}));
  EXPECT_EQ(ReadFile("both.TFD"), Header(1, 1, 20.0) + Records({{0, 3, 1, 0, 77}}));
}

}  // namespace
