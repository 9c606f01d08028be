// terrain check: a table of theaters made here, each with one planted fault, must give the
// findings of that fault and nothing else; the clean theater and the demo theater give none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imgTestFiles.h"
#include "terFieldFiles.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

namespace fs = std::filesystem;

struct Finding {
  std::string severity;
  std::string file;  // relative to the test's root
  int line;
  std::string message;  // a part of the message
};

// Gives failure messages the same shape as the tool's own lines, file, line, severity, message, so
// that found and expected findings can be compared by eye.
std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings)
    text += "  " + f.file + ":" + std::to_string(f.line) + ": " + f.severity + ": " + f.message + "\n";
  return text;
}

// The members are public because the edits of the fault table reach them through a plain
// CheckCommandTest reference, which protected access would not allow from the test's derived
// class.
class CheckCommandTest : public ::testing::Test {
 public:
  fs::path root;
  fs::path bay;  // the theater's directory
  // The clean theater: its settings file and its terrain data file, line by line.
  std::vector<std::string> settings = {
      "[Terrain]",     "TerrainFullName=Bay", "DataFile=BayData.ini", "[Season001]",    "Directory=summer",
      "StartDate=3/1", "EndDate=10/31",       "[Season002]",          "Directory=winter", "StartDate=11/1",
      "EndDate=2",
  };
  std::vector<std::string> data = {
      "[TerrainMesh]",
      "RenderMeshVertexCount=16384",
      "RenderMeshIndexCount=49152",
      "SolidObjectVertexCount=4096",
      "SolidObjectIndexCount=12288",
      "TileToHeightGridRatio=4",
      "[NormalTextureMaterial]",
      "EffectShaderName=terTerrain.fx",
      "[WaterTextureMaterial]",
      "EffectShaderName=terWater.fx",
      "[SolidObjectTextureMaterial]",
      "EffectShaderName=terObject.fx",
      "[AlphaObjectTextureMaterial]",
      "EffectShaderName=terObject.fx",
      "[Texture001]",
      "Filename=sea.tga",
      "HasWater=1",
      "MipMapLevels=4",
      "[Texture002]",
      "Filename=land.tga",
      "HeightMap=hills.bmp",
      "SolidObjectTexture=tree.tga",
      "MipMapLevels=4",
  };

  // Leaves Bay.INI and BayData.ini unwritten and does not refill settings and data, so a caller
  // that runs it again must restore the two vectors itself.
  void SetUp() override {
    root = terMakeTemporaryDirectory("CheckCommandTest");
    // With an empty root the paths below would be relative, and the files would land in the
    // working directory.
    ASSERT_FALSE(root.empty());
    bay = root / "theaters" / "Bay";
    fs::create_directories(root / "catalogue");
    // The image has 32 bits because [Texture001] sets HasWater=1 and a water image of 24 bits
    // gives a warning.
    terWriteFile(bay / "sea.tga", Targa(32));
    // This texture lies in the two season directories and not in the theater's own, so it is found
    // on every day only while the seasons cover the whole year. That is why a case that opens a
    // gap between the seasons also expects an error for land.tga.
    terWriteFile(bay / "summer" / "land.tga", Targa(24));
    terWriteFile(bay / "winter" / "land.tga", Targa(24));
    terWriteFile(bay / "tree.tga", Targa(32));
    imgBitmapLayout bitmap;
    bitmap.bitCount = 8;
    // Two rows of two 8-bit pixels, each row filled up to 4 bytes as the bitmap format requires.
    bitmap.rows = imgBytes(2 * 4, 7);
    const imgBytes bitmapBytes = imgMakeBitmap(bitmap);
    terWriteFile(bay / "hills.bmp", std::string(bitmapBytes.begin(), bitmapBytes.end()));
    // The set that names a SolidObjectTexture needs this file, which takes its name from the set's
    // texture, land.tga. The sea set names no objects, so it needs no such file.
    terWriteFile(bay / "land.TOD", std::string(8, '\0'));
    // 8 samples 10 apart cover 80, the same ground as the 2 tiles of 40 written next; a difference
    // between the two is a finding of its own.
    terWriteFile(bay / "Bay.HFD", terHeightFieldBytes(8, 8, 10.0, 100));
    // Materials count texture sets from 0, so 0 is [Texture001] and 1 is [Texture002]; with two
    // sets, 2 and above name none.
    WriteTiles(40.0, {0, 1, 1, 0});
  }
  void TearDown() override {
    // The overload with an error code does not throw when something cannot be removed, so cleaning
    // up cannot break a test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Static, so that the edits, which capture nothing, can call it without an object.
  static std::string Targa(int depth) {
    imgTargaLayout layout;
    layout.depth = depth;
    // Four pixels of depth / 8 bytes: 16 bytes at 32 bits, 12 at 24.
    layout.pixels = imgBytes(static_cast<size_t>(4 * depth / 8), 0x40);
    const imgBytes bytes = imgMakeTarga(layout);
    return std::string(bytes.begin(), bytes.end());
  }
  // Replaces Bay.TFD with 2 x 2 tiles, so materials must hold four values, row by row: in {0, 1,
  // 5, 7} the 5 is column 0, row 1. The field then covers twice tileSize each way, 100 for a size
  // of 50.
  void WriteTiles(double tileSize, const std::vector<uint16_t>& materials) const {
    std::vector<terTileRecord> tiles;
    for (uint16_t material : materials) tiles.push_back({material, 0, 1, 0, 0});
    terWriteFile(bay / "Bay.TFD", terTileFieldBytes(2, 2, tileSize, tiles));
  }
  // Writes both files from the vectors as they are now, over anything already there; a later
  // change to a vector needs another write to reach the tool.
  void WriteSettings() const {
    terWriteFile(bay / "Bay.INI", terAnsiText(settings));
    terWriteFile(bay / "BayData.ini", terAnsiText(data));
  }
  // The leading space lets the options be appended straight to a command.
  std::string Directories() const {
    return " " + terInstallationOptions(root);
  }

  // The findings of the text output, with the files relative to root.
  static std::vector<Finding> Findings(const std::string& out, const fs::path& root) {
    std::vector<Finding> findings;
    std::istringstream in(out);
    // Generic form, with slashes on each platform, and a closing slash so that what remains after
    // the prefix is cut starts with "theaters/" or the like.
    const std::string prefix = root.generic_string() + "/";
    for (std::string line; std::getline(in, line);) {
#if defined(_WIN32)
      std::replace(line.begin(), line.end(), '\\', '/');  // the expectations write the paths with slashes
#endif
      // The colons on both sides keep the closing count out: "BAY: 1 error, 0 warnings" holds
      // neither pattern and is passed over.
      for (const char* severity : {": error: ", ": warning: "}) {
        const size_t at = line.find(severity);
        if (at == std::string::npos) continue;
        std::string where = line.substr(0, at);
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the path begins with the root.
        if (where.rfind(prefix, 0) == 0) where.erase(0, prefix.size());
        const size_t colon = where.rfind(':');
        int number = 0;
        if (colon != std::string::npos && colon + 1 < where.size() &&
            where.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
          number = std::stoi(where.substr(colon + 1));
          where.erase(colon);
        }
        std::string message = line.substr(at + std::strlen(severity));
        // Messages name paths too, some of them more than once, and the root differs from run to
        // run; cutting it everywhere lets the table write "theaters/Bay". Each pass shortens the
        // message, so the loop ends.
        for (size_t p = message.find(prefix); p != std::string::npos; p = message.find(prefix)) message.erase(p, prefix.size());
        // Drops the two characters at each end of the pattern: ": error: " has 9, and the 5 from
        // position 2 are "error".
        findings.push_back({std::string(severity).substr(2, std::strlen(severity) - 4), where, number, message});
        break;
      }
    }
    return findings;
  }
};

// Each row is a name for failure messages, an edit, and the findings in the order the tool prints
// them. An edit may change the vectors, which are written out afterwards, or write and remove
// files itself.
TEST_F(CheckCommandTest, EachPlantedFaultIsFoundAndNothingElse) {
  using Edit = std::function<void(CheckCommandTest&)>;
  const std::string dataFile = "theaters/Bay/BayData.ini";
  const std::string ini = "theaters/Bay/Bay.INI";
  const struct {
    const char* fault;
    Edit edit;
    std::vector<Finding> expected;
  } cases[] = {
      {"none", [](CheckCommandTest&) {}, {}},
      {"misspelt keys",
       [](CheckCommandTest& t) {
         t.data.insert(t.data.end(), {"[HeightField]", "DetialScale=3", "detailfrequency=0.05", "MyOwnKey=1"});
         // A correctly spelt stage key, which must stay without a finding next to the misspelt
         // one.
         t.data[7] = "TextureStage[01].TileV=1";
         t.data.insert(t.data.begin() + 7, "TextureStage[01].TilleU=1");
       },
       {{"warning", dataFile, 8, "TextureStage[01].TilleU: did you mean TextureStage[01].TileU? The engine does not read "
                                 "TextureStage[01].TilleU in [NormalTextureMaterial]"},
        {"warning", dataFile, 26, "DetialScale: did you mean DetailScale? The engine does not read DetialScale in [HeightField]"}}},
      {"a start date that is not a date",
       [](CheckCommandTest& t) { t.settings[9] = "StartDate=13/45"; },
       {{"warning", ini, 10, "StartDate '13/45' of [Season002] is not a date: there is no month 13"},
        {"warning", ini, 4, "no season covers 01/01-02/13, 11/01-12/31"},
        {"error", dataFile, 20, "the texture 'land.tga' is not found: not in the theater's directory (theaters/Bay); on the "
                                "days without a season directory the engine finds it nowhere"}}},
      {"an end date that is not a date",
       [](CheckCommandTest& t) { t.settings[6] = "EndDate=June 1"; },
       {{"warning", ini, 7, "EndDate 'June 1' of [Season001] is not a date: the engine reads a month and a day as MM/DD"},
        {"warning", ini, 8, "[Season002] (11/01-02/28) overlaps [Season001] (03/01-12/31) on 11/01-12/31"}}},
      {"a day that is not in its month",
       [](CheckCommandTest& t) { t.settings[6] = "EndDate=0/0"; },
       {{"warning", ini, 7, "EndDate '0/0' of [Season001] is not a date: there is no month 0"},
        {"warning", ini, 8, "[Season002] (11/01-02/28) overlaps [Season001] (03/01-11/30) on 11/01-11/30"}}},
      {"a render budget of 0",
       [](CheckCommandTest& t) { t.data[1] = "RenderMeshVertexCount=0"; },
       {{"warning", dataFile, 2, "the budget RenderMeshVertexCount is 0: the engine draws no terrain"}}},
      {"no object budgets for the objects a set has",
       [](CheckCommandTest& t) { t.data.erase(t.data.begin() + 3, t.data.begin() + 5); },
       {{"warning", dataFile, 1, "[TerrainMesh] gives no SolidObjectVertexCount (0): the engine draws no solid tile objects"},
        {"warning", dataFile, 1, "[TerrainMesh] gives no SolidObjectIndexCount (0): the engine draws no solid tile objects"}}},
      {"no material for objects no set has",
       [](CheckCommandTest& t) { t.data.erase(t.data.begin() + 12, t.data.begin() + 14); },
       {}},
      {"heights a wrong conversion left",
       [](CheckCommandTest& t) {
         // With 8 samples to a row, entry 9 is column 1, row 1, the first one reported, and entry
         // 20 is column 4, row 2. The lower of the two bad values is 32768, which is 32668 above
         // the 100 of the others.
         std::vector<uint16_t> samples(64, 100);
         samples[9] = 65535;   // -1 read as unsigned
         samples[20] = 32768;  // a void of -32768
         terWriteFile(t.bay / "Bay.HFD", terHeightFieldBytes(8, 8, 10.0, samples));
       },
       {{"warning", "theaters/Bay/Bay.HFD", 0, "2 of 64 samples are 32768 to 65535, at least 32668 above all the others "
                                               "(which reach 100; the first is column 1, row 1)"}}},
      {"one line of the data file ends with LF alone",
       [](CheckCommandTest& t) {
         std::string bytes = terAnsiText(t.data);
         // Replaces just the first line end. The section header and the key after it then read as
         // one line, so [TerrainMesh] is lost as well and a second finding follows.
         bytes.replace(bytes.find("\r\n"), 2, "\n");
         terWriteFile(t.bay / "BayData.ini", bytes);
       },
       {{"error", dataFile, 1, "1 line ends with LF alone (the first here): the engine ends lines only at CR LF"},
        {"warning", dataFile, 0, "the data file has no section [TerrainMesh]: every mesh budget is 0 and the engine draws no terrain"}}},
      {"the settings file's lines end with LF alone",
       [](CheckCommandTest& t) {
         std::string text;
         for (const std::string& line : t.settings) text += line + "\n";
         terWriteFile(t.bay / "Bay.INI", text);
       },
       {{"error", ini, 0, "the lines end with LF alone: the engine ends lines only at CR LF and reads the whole file as one line"},
        {"error", ini, 0, "the file has no section [Terrain] with a TerrainFullName: the engine does not list the theater"}}},
      {"a UTF-8 byte-order mark",
       [](CheckCommandTest& t) { terWriteFile(t.bay / "BayData.ini", "\xEF\xBB\xBF" + terAnsiText(t.data)); },
       {{"error", dataFile, 1, "UTF-8 byte-order mark: the engine reads Windows-1252 text, where the first line does not "
                           "begin with '[', so the section [TerrainMesh] and its keys are lost"},
        {"warning", dataFile, 0, "the data file has no section [TerrainMesh]"}}},
      {"UTF-8 text in a Windows-1252 file",
       [](CheckCommandTest& t) { t.settings[1] = "TerrainFullName=Baie des Anges \xC3\xA9t\xC3\xA9"; },
       {{"warning", ini, 2, "UTF-8 text in a Windows-1252 file: the engine reads 'TerrainFullName=Baie des Anges "
                            "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9'"}}},
      {"UTF-16 text without its byte-order mark",
       [](CheckCommandTest& t) {
         const std::string wide = terUtf16Text(t.settings);
         // Skips the two bytes of the byte-order mark, leaving text in which each character takes
         // two bytes, so a zero byte comes right at the start.
         terWriteFile(t.bay / "Bay.INI", wide.substr(2));
       },
       {{"error", ini, 1, "byte 1 is zero: the engine reads text without a byte-order mark as Windows-1252 and stops there"},
        {"error", ini, 0, "the file has no section [Terrain] with a TerrainFullName"}}},
      {"a comment line that ends a section's keys",
       [](CheckCommandTest& t) { t.data.insert(t.data.begin() + 22, "# the detail of the land"); },
       {{"warning", dataFile, 23, "this line starts with '#' and ends the keys of [Texture002]: the 1 key on line 24 "
                              "belong to no section and are not read"}}},
      {"a duplicate section",
       [](CheckCommandTest& t) {
         t.data.push_back("[texture001]");
         t.data.push_back("Filename=other.tga");
       },
       {{"warning", dataFile, 24, "section [texture001] is dropped with all its keys: [Texture001] comes first at " + dataFile + ":15"}}},
      {"a duplicate key",
       [](CheckCommandTest& t) { t.data.insert(t.data.begin() + 17, "HASWATER=0"); },
       {{"warning", dataFile, 18, "key HASWATER of [Texture001] is dropped: line 17 sets it first"}}},
      {"a missing include",
       [](CheckCommandTest& t) { t.data.push_back("#include \"extra.ini\""); },
       {{"error", dataFile, 24, "include 'extra.ini' is not found (theaters/Bay/extra.ini)"}}},
      {"an include that does not fit",
       [](CheckCommandTest& t) {
         std::vector<std::string> big = {"[Big]"};
         // 2000 lines of about 50 characters make over 100000 bytes, well above the 61439 that are
         // read. The expected message stops before the file's full size, so that number need not
         // be kept in step with this text.
         for (int i = 0; i < 2000; ++i) big.push_back("; a comment line that takes up some of the room, " + std::to_string(i));
         terWriteFile(t.bay / "big.ini", terAnsiText(big));
         t.data.push_back("#include big.ini");
       },
       {{"error", dataFile, 24, "include 'big.ini' does not fit: the engine reads 61439 of its "}}},
      {"an include of the file itself",
       [](CheckCommandTest& t) { t.data.push_back("#INCLUDE BayData.ini"); },
       {{"warning", dataFile, 24, "include 'BayData.ini' reads a file that is being read already"}}},
      {"a gap in the texture sections",
       [](CheckCommandTest& t) {
         t.data.push_back("[Texture004]");
         t.data.push_back("Filename=sea.tga");
       },
       {{"warning", dataFile, 24, "[Texture004] is not read: the numbers stop at Texture002 (Texture003 is missing)"}}},
      {"a texture missing from one season's directory",
       [](CheckCommandTest& t) { fs::remove(t.bay / "winter" / "land.tga"); },
       {{"error", dataFile, 20, "the texture 'land.tga' is not found: not in the theater's directory (theaters/Bay), nor in "
                            "the season directory of Season002 (theaters/Bay/winter)"}}},
      {"a missing texture that is also the water image",
       [](CheckCommandTest& t) { fs::remove(t.bay / "sea.tga"); },
       {{"error", dataFile, 16, "the texture 'sea.tga' is not found: not in the theater's directory (theaters/Bay), nor in "
                            "the season directory of Season001 (theaters/Bay/summer), Season002 (theaters/Bay/winter)"},
        {"error", dataFile, 17, "the water image (HasWater=1) 'sea.tga' is not found in the theater's directory"}}},
      {"a water image without alpha",
       [](CheckCommandTest& t) { terWriteFile(t.bay / "sea.tga", Targa(24)); },
       {{"warning", dataFile, 17, "the water image 'sea.tga' (HasWater=1) has 24 bits per pixel"}}},
      {"a missing height map",
       [](CheckCommandTest& t) { fs::remove(t.bay / "hills.bmp"); },
       {{"error", dataFile, 21, "the height map 'hills.bmp' is not found in the theater's directory (theaters/Bay)"}}},
      {"a missing tile object file",
       [](CheckCommandTest& t) { fs::remove(t.bay / "land.TOD"); },
       {{"error", dataFile, 22, "the tile object file 'land.TOD' is not found in the theater's directory (theaters/Bay): "
                            "the set shows no objects"}}},
      {"a missing object texture",
       [](CheckCommandTest& t) { fs::remove(t.bay / "tree.tga"); },
       {{"error", dataFile, 22, "the object texture 'tree.tga' is not found"}}},
      {"a missing height field",
       [](CheckCommandTest& t) { fs::remove(t.bay / "Bay.HFD"); },
       {{"error", "theaters/Bay/BAY.HFD", 0, "the height field file is not found (nor catalogue/Bay.HFD): the terrain does not load"}}},
      {"a height field shorter than its samples",
       [](CheckCommandTest& t) { terWriteFile(t.bay / "Bay.HFD", terHeightFieldBytes(8, 8, 10.0, 100).substr(0, 100)); },
       {{"error", "theaters/Bay/Bay.HFD", 0, "the file holds 100 bytes, but its 8 x 8 elements need 144"}}},
      {"fields that cover other ground",
       [](CheckCommandTest& t) { t.WriteTiles(50.0, {0, 1, 1, 0}); },
       {{"warning", "theaters/Bay/Bay.TFD", 0, "the tile field covers 100 x 100, the height field"}}},
      {"tiles naming texture sets that do not exist",
       [](CheckCommandTest& t) { t.WriteTiles(40.0, {0, 1, 5, 7}); },
       {{"warning", "theaters/Bay/Bay.TFD", 0, "2 of 4 tiles name texture sets that do not exist (the data file has 2, "
                                               "the highest named is 8; the first such tile is column 0, row 1)"}}},
      {"seasons that overlap",
       [](CheckCommandTest& t) { t.settings[9] = "StartDate=10/1"; },
       {{"warning", ini, 8, "[Season002] (10/01-02/28) overlaps [Season001] (03/01-10/31) on 10/01-10/31"}}},
      {"seasons that leave days uncovered",
       [](CheckCommandTest& t) { t.settings[9] = "StartDate=12/1"; },
       // A texture found only in season directories is found nowhere on those days.
       {{"warning", ini, 4, "no season covers 11/01-11/30: on those days the engine loads the textures without a season directory"},
        {"error", dataFile, 20, "the texture 'land.tga' is not found: not in the theater's directory (theaters/Bay); on the "
                                "days without a season directory the engine finds it nowhere"}}},
      {"a gap in the season sections",
       [](CheckCommandTest& t) {
         t.settings.push_back("[Season004]");
         t.settings.push_back("StartDate=1/1");
       },
       {{"warning", ini, 12, "[Season004] is not read: the numbers stop at Season002 (Season003 is missing)"}}},
      {"no DataFile",
       [](CheckCommandTest& t) { t.settings.erase(t.settings.begin() + 2); },
       {{"error", ini, 1, "[Terrain] names no DataFile"}}},
      {"a DataFile that is not there",
       [](CheckCommandTest& t) { t.settings[2] = "DataFile=nothere.ini"; },
       {{"error", ini, 3, "the terrain data file 'nothere.ini' is not found (theaters/Bay/nothere.ini)"}}},
      {"no TerrainFullName",
       [](CheckCommandTest& t) { t.settings.erase(t.settings.begin() + 1); },
       {{"error", ini, 1, "[Terrain] names no TerrainFullName: the engine does not list the theater"}}},
  };
  // Taken before the first edit, as SetUp does not restore the vectors and one fault would
  // otherwise carry over into the next case.
  const std::vector<std::string> cleanSettings = settings, cleanData = data;
  for (const auto& c : cases) {
    // The framework has already run SetUp once, so the loop clears that installation first; its
    // own TearDown removes the last one.
    TearDown();  // a fresh installation for each case
    SetUp();
    settings = cleanSettings;
    data = cleanData;
    CheckCommandTest& self = *this;
    c.edit(self);
    // SetUp writes neither text file, so one that exists here was written by the edit, with wrong
    // line ends or a wrong encoding perhaps, and writing it again from the vector would undo the
    // fault.
    if (!fs::exists(bay / "Bay.INI")) terWriteFile(bay / "Bay.INI", terAnsiText(settings));
    if (!fs::exists(bay / "BayData.ini")) terWriteFile(bay / "BayData.ini", terAnsiText(data));
    const terToolResult result = terRunTool("check Bay" + Directories());
    const std::vector<Finding> found = Findings(result.out, root);
    // The counts are compared first, which keeps the index below within both lists. Order matters;
    // severity, file and line must be equal, while the message has to contain the expected text.
    bool same = found.size() == c.expected.size();
    for (size_t i = 0; same && i < found.size(); ++i)
      same = found[i].severity == c.expected[i].severity && found[i].file == c.expected[i].file &&
             found[i].line == c.expected[i].line && found[i].message.find(c.expected[i].message) != std::string::npos;
    EXPECT_TRUE(same) << c.fault << ": found\n" << Describe(found) << "expected\n" << Describe(c.expected) << result.out;
    // Warnings alone leave the exit code at 0; a single error makes it 1.
    const bool errors = std::any_of(c.expected.begin(), c.expected.end(), [](const Finding& f) { return f.severity == "error"; });
    EXPECT_EQ(result.exitCode, errors ? 1 : 0) << c.fault << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.fault;
    if (c.expected.empty()) {
      EXPECT_EQ(result.out, "BAY: no problems found\n") << c.fault;
    }
  }
}

// The archive holds just the settings file, so the one finding is the missing data file, and its
// place is written as the archive with the entry in brackets. The name is given in lower case and
// still finds Hills.CAT.
TEST_F(CheckCommandTest, ATheaterInACatalogueFileIsReadThroughTheArchive) {
  ASSERT_TRUE(terWriteZip(root / "catalogue" / "Hills.CAT",
                          {{"Hills.INI", terAnsiText({"[Terrain]", "TerrainFullName=Hills", "DataFile=HillsData.ini"})}}));
  const terToolResult result = terRunTool("check hills" + Directories());
  EXPECT_EQ(result.exitCode, 1);
  const std::vector<Finding> found = Findings(result.out, root);
  // A fatal check, because the lines below read the first finding.
  ASSERT_EQ(found.size(), 1u) << result.out;
  EXPECT_EQ(found[0].file, "catalogue/Hills.CAT(Hills.INI)");
  EXPECT_EQ(found[0].line, 3);
  EXPECT_NE(found[0].message.find("the terrain data file 'HillsData.ini' is not found"), std::string::npos) << result.out;
}

TEST_F(CheckCommandTest, JsonForToolsAndOneFileAlone) {
  WriteSettings();
  data.push_back("[texture001]");
  terWriteFile(bay / "BayData.ini", terAnsiText(data));
  const terToolResult json = terRunTool("check BAY --json" + Directories());
  EXPECT_EQ(json.exitCode, 0) << json.err;
  // Paths in the JSON output are full ones, not relative to the root, and are compared in the form
  // terJsonText gives them.
  const std::string file = terJsonText((bay / "BayData.ini").string());
  // Found at position 0, so the output must start with this text. The file is null because the
  // theater was asked for by name.
  EXPECT_EQ(json.out.rfind("{\"theater\": \"BAY\", \"file\": null, \"files\": [\"" + terJsonText((bay / "Bay.INI").string()) + "\", \"" +
                               file + "\", ",
                           0),
            0u)
      << json.out;
  EXPECT_NE(json.out.find("\"errors\": 0, \"warnings\": 1, \"findings\": [{\"severity\": \"warning\", \"file\": \"" + file +
                          "\", \"line\": 24, \"message\": \"section [texture001] is dropped"),
            std::string::npos)
      << json.out;

  // One file alone, from where the user stands; its includes are read from its directory.
  terWriteFile(root / "alone" / "main.ini", terAnsiText({"[A]", "x=1", "#include more.ini", "y=2"}));
  // The line ends are LF alone on purpose: this gives the included file an error, and the exit
  // code 1, while main.ini itself has just a warning.
  terWriteFile(root / "alone" / "more.ini", "[B]\nz=3\n");
  const terToolResult alone = terRunTool("check " + (root / "alone" / "main.ini").string());
  EXPECT_EQ(alone.exitCode, 1);
  const std::vector<Finding> found = Findings(alone.out, root);
  ASSERT_EQ(found.size(), 2u) << alone.out;
  EXPECT_EQ(found[0].file, "alone/main.ini");
  EXPECT_EQ(found[0].line, 3);
  EXPECT_NE(found[0].message.find("the #include line ends the keys of [A]: the 1 key on line 4"), std::string::npos);
  EXPECT_EQ(found[1].file, "alone/more.ini");
  EXPECT_EQ(found[1].severity, "error");
  // The closing count stands under the file that was asked for and takes in its includes: the
  // error is from more.ini, the warning from main.ini.
  EXPECT_NE(alone.out.find("main.ini: 1 error, 1 warning\n"), std::string::npos) << alone.out;

  // The settings file of a theater, given by its path, is checked as the theater.
  const terToolResult byPath = terRunTool("check " + (bay / "Bay.INI").string() + " --catalogue " + (root / "catalogue").string());
  // The one warning is the repeated [texture001] still in BayData.ini, so the exit code stays 0.
  EXPECT_EQ(byPath.exitCode, 0) << byPath.out << byPath.err;
  EXPECT_NE(byPath.out.find("BAY: 0 errors, 1 warning\n"), std::string::npos) << byPath.out;
}

TEST_F(CheckCommandTest, ATheatersDirectoryAndItsDataFileAreCheckedAsTheTheater) {
  WriteSettings();
  fs::remove(bay / "hills.bmp");
  const std::string catalogue = " --catalogue " + (root / "catalogue").string();
  // No theaters directory is passed, so the tool has to work out the theater from the path alone.
  // Both targets must give the same finding and a count under the theater's name.
  for (const fs::path& target : {bay, bay / "BayData.ini"}) {
    const terToolResult result = terRunTool("check " + target.string() + catalogue);
    EXPECT_EQ(result.exitCode, 1) << target;
    const std::vector<Finding> found = Findings(result.out, root);
    ASSERT_EQ(found.size(), 1u) << result.out;
    EXPECT_EQ(found[0].file, "theaters/Bay/BayData.ini");
    EXPECT_NE(found[0].message.find("the height map 'hills.bmp' is not found"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("BAY: 1 error, 0 warnings\n"), std::string::npos) << result.out;
  }

  // A data file that no theater names: its budgets and the files its texture sets name.
  std::vector<std::string> lone = data;
  lone[1] = "RenderMeshVertexCount=0";
  terWriteFile(root / "alone" / "Data.ini", terAnsiText(lone));
  // Of the files the texture sets name, only the water image is put next to the data file; each of
  // the others is missing and must be reported.
  terWriteFile(root / "alone" / "sea.tga", Targa(32));
  const terToolResult alone = terRunTool("check " + (root / "alone" / "Data.ini").string());
  const std::vector<Finding> found = Findings(alone.out, root);
  const std::vector<std::string> expected = {"the budget RenderMeshVertexCount is 0", "the texture 'land.tga' is not found",
                                             "the height map 'hills.bmp' is not found", "the tile object file 'land.TOD'",
                                             "the object texture 'tree.tga' is not found"};
  ASSERT_EQ(found.size(), expected.size()) << alone.out;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NE(found[i].message.find(expected[i]), std::string::npos) << alone.out;
  EXPECT_EQ(alone.exitCode, 1);
}

TEST_F(CheckCommandTest, WhatCannotBeCheckedIsOneLine) {
  // Exit code 2 marks an argument that is unusable in itself, the empty name; 1 marks names and
  // paths that lead to nothing that can be checked. The error text is compared whole, with its
  // line end.
  const struct {
    std::string arguments;
    int exitCode;
    std::string err;
  } cases[] = {
      {"check Nowhere" + Directories(), 1,
       "terrain: no theater named 'Nowhere' in " + (root / "theaters").string() + " (catalogue files in " +
           (root / "catalogue").string() + ")\n"},
      {"check " + (root / "missing.ini").string(), 1,
       "terrain: cannot read " + (root / "missing.ini").string() + ": No such file or directory\n"},
      {"check Bay --theaters " + (root / "none").string(), 1,
       "terrain: cannot use the theaters directory " + (root / "none").string() + " (--theaters): No such file or directory\n"},
      {"check " + (root / "theaters").string(), 1,
       "terrain: cannot check " + (root / "theaters").string() + ": it is no theater's directory (a theater's "
       "directory holds its settings file, the directory's name with .INI)\n"},
      {"check ''", 2, "terrain: THEATER is empty: give a theater's name or a settings file (see 'terrain check --help')\n"},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
    // The reason goes to the error output alone, so a reader of the normal output does not take it
    // for a finding.
    EXPECT_EQ(result.out, "") << c.arguments;
  }
}

TEST_F(CheckCommandTest, TheDemoTheaterHasNoProblems) {
  ASSERT_EQ(terMakeDemo(root / "demo").exitCode, 0);
  // The space after the name is needed here because terInstallationOptions brings none of its own.
  const terToolResult result = terRunTool("check demo " + terInstallationOptions(root / "demo"));
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "DEMO: no problems found\n");
  EXPECT_EQ(result.err, "");
  // By its full name too.
  const terToolResult byFullName = terRunTool("check 'demo ISLAND' " + terInstallationOptions(root / "demo"));
  // The quotes keep the two words one argument. The case differs within the name, and the output
  // still shows the short name DEMO.
  EXPECT_EQ(byFullName.out, "DEMO: no problems found\n") << byFullName.err;
}

}  // namespace
