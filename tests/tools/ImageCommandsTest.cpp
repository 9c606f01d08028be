// The terrain tool's image commands, run as a user runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imgTestFiles.h"
#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

// Runs the image info and image convert commands on small files built byte by byte, then checks
// the printed facts, the converted bytes and the error lines. The fixture gives each test an empty
// temporary directory; Path names files in it and WriteTarga fills one with a tiny known image.
// JPG files are assembled from JpgSegment and JpgFrame by MakeJpg, DDS headers by MakeDds, and the
// damaged variants are cut or patched from those. Their exact sizes matter, because several tests
// cut a fixed number of bytes from the end. OneErrorLine holds the common rule for failures.
class ImageCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    root = terMakeTemporaryDirectory("terrainImage");
    // Stops before any file is written, as an empty root would make every path relative to the
    // working directory.
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    // Taking an error_code keeps remove_all from throwing when something cannot be deleted.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  // make_preferred turns the slash in names such as "none/out.bmp" into the platform's separator,
  // so the text equals the path the tool prints in its messages.
  std::string Path(const std::string& name) const { return (root / std::filesystem::path(name).make_preferred()).string(); }

  // A 3 × 2 image in file order p0 p1 p2 / p3 p4 p5, bottom row first, pixel i = (i, i, i).
  void WriteTarga(const std::string& name, int depth) const {
    // The height is not set here, so it comes from the layout's default; the six pixels below fit
    // only a height of 2 at this width.
    imgTargaLayout layout;
    layout.width = 3;
    layout.depth = depth;
    // Each pixel is depth / 8 copies of its index, so a 32-bit image carries the index in its
    // alpha byte too. At 24 bits the data is 0 0 0 1 1 1 and so on, 18 bytes in all.
    for (int i = 0; i < 6; ++i) layout.pixels.insert(layout.pixels.end(), static_cast<size_t>(depth / 8), static_cast<uint8_t>(i));
    imgWriteFile(Path(name), imgMakeTarga(layout));
  }
};

// JPG segments: a marker, then (but for the markers without one) its length and its bytes.
imgBytes JpgSegment(uint8_t marker, const imgBytes& body) {
  imgBytes out = {0xFF, marker};
  // The length field counts its own two bytes but not the marker. A 65-byte body gives 67, stored
  // high byte first as 0x00 0x43, and the whole segment takes 69 bytes.
  const size_t length = body.size() + 2;
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  imgAppend(out, body);
  return out;
}

// A frame header: precision, height, width, then three bytes per component.
imgBytes JpgFrame(int precision, int height, int width, int components) {
  // Height comes before width, both high byte first: 480 is stored as 0x01 0xE0.
  imgBytes body = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                   static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), static_cast<uint8_t>(components)};
  // Three components make a body of 6 + 3 * 3 = 15 bytes, so the segment takes 19 with its marker
  // and length. With 0 components only the first six bytes remain, which the damaged-image test
  // uses.
  for (int c = 0; c < components; ++c) imgAppend(body, {static_cast<uint8_t>(c + 1), 0x11, 0});
  return body;
}

// Start of image, an application segment, a table, then the frame and the start of a scan.
imgBytes MakeJpg(uint8_t frameMarker, const imgBytes& frame) {
  imgBytes out = {0xFF, 0xD8};
  imgAppend(out, JpgSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
  imgAppend(out, JpgSegment(0xDB, imgBytes(65, 1)));
  // A reader that took every marker from 0xC0 to 0xCF for a frame header would read its sizes from
  // this table.
  imgAppend(out, JpgSegment(0xC4, imgBytes(20, 0)));  // a table (DHT) in the frame markers' range
  // JPG allows any number of 0xFF bytes before a marker, so a reader must skip them instead of
  // taking the second 0xFF for the marker code.
  imgAppend(out, {0xFF, 0xFF});                       // fill bytes before a marker
  imgAppend(out, JpgSegment(frameMarker, frame));
  // This segment takes 10 bytes and the line below adds 4, so exactly 14 bytes follow the frame
  // header. The cuts in the damaged-image test count on that.
  imgAppend(out, JpgSegment(0xDA, {1, 1, 0, 0, 63, 0}));
  imgAppend(out, {0x12, 0x34, 0xFF, 0xD9});
  return out;
}

// The 128 bytes of a DDS header with the given pixel format.
imgBytes MakeDds(uint32_t width, uint32_t height, uint32_t mips, uint32_t formatFlags, const char* fourCC,
                 uint32_t bits) {
  imgBytes out = {'D', 'D', 'S', ' '};
  // The size field leaves out the four magic bytes, hence 124 for a header of 128.
  imgPut32(out, 124);
  // The mip count flag is set only when there is more than one level, though the count itself is
  // always written further down.
  imgPut32(out, 0x1007 | (mips > 1 ? 0x20000 : 0));
  // As in the JPG frame, height goes before width; swapping them would show in the 256 x 128 case.
  imgPut32(out, height);
  imgPut32(out, width);
  imgPut32(out, 0);
  imgPut32(out, 0);
  imgPut32(out, mips);
  // These reserved bytes bring the header to byte 76, where the 32-byte pixel format starts with
  // its own size.
  out.insert(out.end(), 44, 0);
  imgPut32(out, 32);
  imgPut32(out, formatFlags);
  // A null fourCC leaves four zero bytes, for the uncompressed formats. Otherwise four characters
  // are read, so the string must hold at least that many.
  for (int i = 0; i < 4; ++i) out.push_back(fourCC ? static_cast<uint8_t>(fourCC[i]) : 0);
  imgPut32(out, bits);
  // Red, green, blue and alpha masks, in that order. They are written for block-compressed formats
  // as well, so the header's length never changes.
  for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) imgPut32(out, mask);
  imgPut32(out, 0x1000);
  // The fields so far make 112 bytes; these 16 complete the 128.
  out.insert(out.end(), 16, 0);
  return out;
}

bool OneErrorLine(const terToolResult& result, const std::string& start) {
  // Only the beginning of the message is compared, but there must be exactly one line break. A
  // start text that itself ends in a line break therefore fixes the whole message.
  return result.exitCode != 0 && result.err.rfind("terrain: " + start, 0) == 0 &&
         std::count(result.err.begin(), result.err.end(), '\n') == 1;
}

TEST_F(ImageCommandsTest, InfoDescribesTheImage) {
  WriteTarga("water.tga", 32);
  const terToolResult text = terRunTool("image info " + Path("water.tga"));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // The row size is 3 pixels of 4 bytes. The pixel format is matched only up to the parenthesis,
  // so the text inside it is left open.
  for (const char* line : {"class:         imgTargaImageClass", "size:          3 x 2", "depth:         32 bits per pixel",
                           "pixel format:  10 (", "row size:      12 bytes", "encoded:       no"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

  const terToolResult json = terRunTool("image info --json " + Path("water.tga"));
  EXPECT_EQ(json.exitCode, 0) << json.err;
  for (const char* field : {"\"class\": \"imgTargaImageClass\"", "\"width\": 3", "\"height\": 2", "\"depth\": 32",
                            "\"pixelFormat\": 10", "\"rowSize\": 12", "\"encoded\": false"})
    EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;

  const imgBytes photo = MakeJpg(0xC0, JpgFrame(8, 480, 640, 3));
  imgWriteFile(Path("photo.jpg"), photo);
  const terToolResult encoded = terRunTool("image info --json " + Path("photo.jpg"));
  EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
  EXPECT_NE(encoded.out.find("\"class\": \"imgJPGImageClass\""), std::string::npos);
  EXPECT_NE(encoded.out.find("\"encoded\": true"), std::string::npos);
  // For an encoded image the size is that of the file, 148 bytes here, not the 640 * 480 * 3 =
  // 921600 bytes the decoded pixels would take.
  EXPECT_NE(encoded.out.find("\"imageSize\": " + std::to_string(photo.size())), std::string::npos);
}

// Several files in one call, each with its format and pixels as people name them; a file that
// cannot be read is reported and the others are still described (exit 1).
TEST_F(ImageCommandsTest, InfoTakesSeveralFilesAndNamesTheirFormats) {
  WriteTarga("water.tga", 32);
  WriteTarga("land.tga", 24);
  // The missing file stands in the middle, so the description of land.tga proves that the command
  // went on after the failure.
  const std::string files = " " + Path("water.tga") + " " + Path("missing.tga") + " " + Path("land.tga");
  const terToolResult text = terRunTool("image info" + files);
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, "terrain: cannot read " + Path("missing.tga") + ": No such file or directory\n");
  const size_t water = text.out.find("file:          " + Path("water.tga") + "\nformat:        Targa, 32-bit BGRA with alpha\n");
  // The two leading line breaks require an empty line between one description and the next.
  const size_t land = text.out.find("\n\nfile:          " + Path("land.tga") + "\nformat:        Targa, 24-bit BGR, no alpha\n");
  EXPECT_EQ(water, 0u) << text.out;
  EXPECT_NE(land, std::string::npos) << text.out;

  const terToolResult json = terRunTool("image info --json" + files);
  EXPECT_EQ(json.exitCode, 1);
  // terJsonText gives the path the form it has inside a JSON string, which matters for the
  // backslashes of Windows paths.
  const std::string first = "{\"file\": \"" + terJsonText(Path("water.tga")) +
                            "\", \"format\": \"Targa\", \"pixels\": \"32-bit BGRA with alpha\", \"alpha\": true, ";
  const std::string second = "\n{\"file\": \"" + terJsonText(Path("land.tga")) +
                             "\", \"format\": \"Targa\", \"pixels\": \"24-bit BGR, no alpha\", \"alpha\": false, ";
  EXPECT_EQ(json.out.find(first), 0u) << json.out;
  EXPECT_NE(json.out.find(second), std::string::npos) << json.out;
  // One object per line for each readable file; the missing one leaves no line in the output and
  // is named only on the error stream.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
  EXPECT_EQ(terRunTool("image info").exitCode, 2);
}

// An alpha channel the target cannot hold is dropped with a warning; one it can hold, silently kept.
TEST_F(ImageCommandsTest, ConvertWarnsWhenItDropsTheAlphaChannel) {
  WriteTarga("water.tga", 32);
  WriteTarga("land.tga", 24);
  // The three cases separate the two conditions for the warning: alpha with a target that cannot
  // hold it, alpha with one that can, and no alpha at all.
  const struct {
    std::string in, out, err;
  } cases[] = {
      {"water.tga", "water.bmp", "terrain: warning: the alpha channel of " + Path("water.tga") +
                                     " is dropped: BMP files hold no alpha (keep it in a 32-bit Targa file)\n"},
      {"water.tga", "copy.tga", ""},
      {"land.tga", "land.bmp", ""},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool("image convert " + Path(c.in) + " " + Path(c.out));
    EXPECT_EQ(result.exitCode, 0) << c.out << ": " << result.err;
    EXPECT_EQ(result.err, c.err) << c.out;
  }
}

TEST_F(ImageCommandsTest, EncodedImagesAreDescribedByTheirHeaders) {
  // A DX10 file has five more 32-bit fields after the usual header, 148 bytes in all. The format
  // number comes first among them and decides the coding that is reported.
  const imgBytes dx10 = [] {
    imgBytes out = MakeDds(512, 512, 1, 0x4, "DX10", 0);
    imgPut32(out, 98);  // BC7
    imgPut32(out, 3);
    imgPut32(out, 0);
    imgPut32(out, 1);
    imgPut32(out, 0);
    return out;
  }();
  // For JPG the depth is precision times components: 8 * 3 = 24, 12 * 1 = 12, 8 * 4 = 32. For
  // block formats it is an average: DXT1 stores 16 pixels in 8 bytes, so 4 bits each, and BC7 in
  // 16 bytes, so 8. Among the plain DDS formats, the lowest flag bit adds the alpha component.
  const struct {
    const char* name;
    imgBytes bytes;
    const char* facts;  // the lines of the text output from size to coding
  } cases[] = {
      {"baseline.jpg", MakeJpg(0xC0, JpgFrame(8, 480, 640, 3)),
       "size:          640 x 480\ndepth:         24 bits per pixel\ncomponents:    3\ncoding:        baseline\n"},
      {"grey.jpeg", MakeJpg(0xC2, JpgFrame(12, 17, 33, 1)),
       "size:          33 x 17\ndepth:         12 bits per pixel\ncomponents:    1\ncoding:        progressive\n"},
      {"cmyk.jpg", MakeJpg(0xC9, JpgFrame(8, 2, 2, 4)),
       "size:          2 x 2\ndepth:         32 bits per pixel\ncomponents:    4\ncoding:        extended sequential, arithmetic\n"},
      {"block.dds", MakeDds(256, 128, 9, 0x4, "DXT1", 0),
       "size:          256 x 128\ndepth:         4 bits per pixel\ncomponents:    4\ncoding:        DXT1\n"},
      {"rgb.dds", MakeDds(16, 8, 1, 0x40, nullptr, 24),
       "size:          16 x 8\ndepth:         24 bits per pixel\ncomponents:    3\ncoding:        RGB\n"},
      {"rgba.dds", MakeDds(16, 8, 1, 0x41, nullptr, 32),
       "size:          16 x 8\ndepth:         32 bits per pixel\ncomponents:    4\ncoding:        RGBA\n"},
      {"new.dds", dx10,
       "size:          512 x 512\ndepth:         8 bits per pixel\ncomponents:    4\ncoding:        BC7_UNORM\n"},
  };
  for (const auto& c : cases) {
    imgWriteFile(Path(c.name), c.bytes);
    const terToolResult text = terRunTool("image info " + Path(c.name));
    EXPECT_EQ(text.exitCode, 0) << c.name << ": " << text.err;
    // The four lines are searched as one text, so their order and the absence of lines between
    // them are checked too.
    EXPECT_NE(text.out.find(c.facts), std::string::npos) << c.name << "\n" << text.out;
    EXPECT_NE(text.out.find("encoded:       yes"), std::string::npos) << c.name;
  }
  const terToolResult json = terRunTool("image info --json " + Path("block.dds"));
  EXPECT_NE(json.out.find("\"width\": 256, \"height\": 128, \"depth\": 4, \"components\": 4, \"pixelFormat\": 10"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"coding\": \"DXT1\""), std::string::npos) << json.out;
}

TEST_F(ImageCommandsTest, DamagedEncodedImagesGiveOneClearError) {
  // The length 0x4000 is 16384, while the file ends three bytes after it.
  imgBytes shortSegment = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2, 3};
  imgBytes scanFirst = {0xFF, 0xD8};
  imgAppend(scanFirst, JpgSegment(0xDA, {1, 1, 0, 0, 63, 0}));
  // Cut inside the frame header's segment: after its length, and before it.
  imgBytes truncatedFrame = MakeJpg(0xC0, JpgFrame(8, 4, 4, 3));
  // Removes the 14 bytes after the frame segment and the segment's last byte. The length of 17 is
  // still readable but reaches one byte past the end.
  truncatedFrame.resize(truncatedFrame.size() - 15);
  imgBytes cutMarker = MakeJpg(0xC0, JpgFrame(8, 4, 4, 3));
  // Removes the 14 trailing bytes and 16 of the frame segment's 19. What remains is the marker and
  // half of the length, so no length can be read at all.
  cutMarker.resize(cutMarker.size() - 30);
  // A length of 1 is impossible, since the field counts its own two bytes. A reader that accepted
  // it would step to a position inside the length field.
  imgBytes tinyLength = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01};
  imgBytes shortDds = MakeDds(4, 4, 1, 0x4, "DXT5", 0);
  shortDds.resize(100);
  imgBytes wrongSize = MakeDds(4, 4, 1, 0x4, "DXT5", 0);
  // Byte 4 is the low byte of the little-endian size field, so the header now gives 100 instead of
  // 124 while the file keeps its full length.
  wrongSize[4] = 100;
  // In thin.jpg the frame names 3 components but brings the bytes of one, 9 where 15 are needed.
  // In dx10.dds the code announces the extra header and the file stops right before it.
  const struct {
    const char* name;
    imgBytes bytes;
    const char* problem;
  } cases[] = {
      {"random.jpg", imgRandomBytes(100, 1), "not a JPG file"},
      {"empty.jpg", {}, "the file is empty"},
      {"empty.dds", {}, "the file is empty"},
      {"short.jpg", shortSegment, "the segment at byte 2 claims 16384 bytes, more than the file holds"},
      {"scan.jpg", scanFirst, "the scan starts (SOS) before a frame header"},
      {"cut.jpg", truncatedFrame, "more than the file holds"},
      {"marker.jpg", cutMarker, "the file ends inside the segment at byte"},
      {"tiny.jpg", tinyLength, "the segment at byte 2 claims 1 bytes"},
      {"nocomponents.jpg", MakeJpg(0xC0, JpgFrame(8, 4, 4, 0)), "the frame header names no components"},
      {"thin.jpg", MakeJpg(0xC1, imgBytes{8, 0, 4, 0, 4, 3, 1, 0x11, 0}), "too short for its 3 components"},
      {"zero.jpg", MakeJpg(0xC0, JpgFrame(8, 4, 0, 1)), "a width of 0"},
      {"random.dds", imgRandomBytes(200, 2), "not a DDS file"},
      {"short.dds", shortDds, "the file ends inside its header (100 of 128 bytes)"},
      {"size.dds", wrongSize, "gives its size as 100 bytes, not 124"},
      {"code.dds", MakeDds(4, 4, 1, 0x4, "ABCD", 0), "the pixel format's code \"ABCD\" is not known here"},
      {"nosize.dds", MakeDds(0, 4, 1, 0x40, nullptr, 24), "a size of 0 x 4"},
      {"bits.dds", MakeDds(4, 4, 1, 0x40, nullptr, 7), "7 bits per pixel"},
      {"dx10.dds", MakeDds(4, 4, 1, 0x4, "DX10", 0), "the file ends inside its DX10 header"},
  };
  for (const auto& c : cases) {
    imgWriteFile(Path(c.name), c.bytes);
    const terToolResult result = terRunTool("image info " + Path(c.name));
    // The message must begin with the file's name; the specific problem is looked up separately,
    // as some texts include a byte position.
    EXPECT_TRUE(OneErrorLine(result, "cannot read " + Path(c.name) + ": ")) << c.name << ": " << result.err;
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(result.err.find(c.problem), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.name;
  }
}

TEST_F(ImageCommandsTest, WriteFailuresNameTheFileAndTheSystemsReason) {
  WriteTarga("source.tga", 24);
  // A directory that bears the output file's name, so opening it for writing fails.
  std::filesystem::create_directory(root / "folder.bmp");
  struct Case {
    std::string out;
    std::string message;
  };
  // A vector rather than a fixed array, because one more case is added on some platforms only.
  std::vector<Case> cases = {
      {Path("folder.bmp"), "cannot write " + Path("folder.bmp") + ": Is a directory\n"},
      {Path("none/out.bmp"), "cannot write " + Path("none/out.bmp") + ": No such file or directory\n"},
  };
#if !defined(_WIN32)  // Windows has no device that refuses every write
  // Writes to /dev/full fail with "no space left", although opening it succeeds. The link gives it
  // a name ending in .bmp, which the command needs to choose the format.
  std::filesystem::create_symlink("/dev/full", root / "full.bmp");
  cases.push_back({Path("full.bmp"), "cannot write " + Path("full.bmp") + ": No space left on device\n"});
#endif
  for (const auto& c : cases) {
    const terToolResult result = terRunTool("image convert " + Path("source.tga") + " " + c.out);
    EXPECT_EQ(result.exitCode, 1) << c.out;
    EXPECT_EQ(result.err, "terrain: " + c.message) << c.out;
  }
  // The expected refusal depends on permission bits being enforced, which is not so for root, for
  // example.
  if (terPermissionBitsHold()) {
    std::filesystem::create_directory(root / "locked");
    // Without the owner's write permission no file can be created in the directory, though it can
    // still be entered and listed.
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const terToolResult locked = terRunTool("image convert " + Path("source.tga") + " " + Path("locked/out.bmp"));
    EXPECT_EQ(locked.err, "terrain: cannot write " + Path("locked/out.bmp") + ": Permission denied\n");
    // Gives the permission back so that TearDown can remove the directory whatever it holds.
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);
  }

  // A name that matches an existing file of another case writes that file, and says so.
  std::ofstream(root / "Picture.BMP") << "old";
  const terToolResult matched = terRunTool("image convert " + Path("source.tga") + " " + Path("picture.bmp"));
  EXPECT_EQ(matched.exitCode, 0) << matched.err;
  EXPECT_NE(matched.out.find("(the name matched the existing " + Path("Picture.BMP") + ", which was written)"),
            std::string::npos)
      << matched.out;
  // The old name stays and no second file appears (exists() cannot tell where names ignore case).
  std::vector<std::string> names;
  // The listing returns names as they are stored, so the two spellings can be told apart on every
  // file system.
  for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename().string());
  EXPECT_NE(std::find(names.begin(), names.end(), "Picture.BMP"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "picture.bmp"), names.end());
  // Two rows of 9 pixel bytes padded to 12 after a 54-byte header make 78 bytes, so the old
  // three-byte content was replaced.
  EXPECT_EQ(std::filesystem::file_size(root / "Picture.BMP"), 54u + 2u * 12u);
}

TEST_F(ImageCommandsTest, ConvertsBetweenTargaAndBitmap) {
  WriteTarga("source.tga", 24);
  ASSERT_EQ(terRunTool("image convert " + Path("source.tga") + " " + Path("out.bmp")).exitCode, 0);
  // The bitmap: 54 header bytes, rows of 9 pixel bytes and 3 padding bytes, bottom row first.
  const imgBytes bitmap = imgReadFile(Path("out.bmp"));
  ASSERT_EQ(bitmap.size(), 54u + 24u);
  EXPECT_EQ(bitmap[0], 'B');
  EXPECT_EQ(bitmap[28], 24);
  // Source and bitmap both keep the bottom row first, so the pixels stay in the order 0 to 5 and
  // only the padding is new.
  EXPECT_EQ(imgBytes(bitmap.begin() + 54, bitmap.end()),
            (imgBytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0}));

  ASSERT_EQ(terRunTool("image convert " + Path("out.bmp") + " " + Path("back.tga")).exitCode, 0);
  const imgBytes targa = imgReadFile(Path("back.tga"));
  // An 18-byte header and 6 pixels of 3 bytes; Targa rows have no padding, so the bitmap's must
  // have been removed.
  ASSERT_EQ(targa.size(), 18u + 18u);
  EXPECT_EQ(targa[16], 24);
  EXPECT_EQ(targa[17], 0x20);  // top row first
  // The rows have changed places compared with the bitmap, matching the top-first flag checked
  // above. Without the swap the picture would appear upside down.
  EXPECT_EQ(imgBytes(targa.begin() + 18, targa.end()),
            (imgBytes{3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0, 1, 1, 1, 2, 2, 2}));

  const terToolResult expanded = terRunTool("image convert --expand32 " + Path("out.bmp") + " " + Path("alpha.tga"));
  ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
  EXPECT_NE(expanded.out.find("32 bits"), std::string::npos);
  const imgBytes alpha = imgReadFile(Path("alpha.tga"));
  ASSERT_EQ(alpha.size(), 18u + 24u);
  // The first two pixels of the top row, 3 and 4, are not black and become opaque.
  EXPECT_EQ(imgBytes(alpha.begin() + 18, alpha.begin() + 26), (imgBytes{3, 3, 3, 255, 4, 4, 4, 255}));
  // Pixel 0 opens the second row, so it is the fourth in the file and starts at 18 + 3 * 4 = 30.
  EXPECT_EQ(imgBytes(alpha.begin() + 30, alpha.begin() + 34), (imgBytes{0, 0, 0, 0}));  // black is transparent
}

TEST_F(ImageCommandsTest, FailuresPrintOneLine) {
  // 16 bits on purpose: --expand32 accepts only 8-bit and 24-bit images, so this file triggers its
  // refusal, while the plain conversion to a missing directory gets as far as writing.
  WriteTarga("source.tga", 16);
  imgWriteFile(Path("photo.jpg"), imgRandomBytes(10, 1));
  // Five bytes are fewer than the 18 of a Targa header.
  imgWriteFile(Path("broken.tga"), imgBytes(5, 0));
  // The fuzzer's 55-byte bitmap, whose width x height overflows, alone and inside an icon.
  imgBitmapLayout overflowing;
  // The product with the height below is about 3.07e18, far beyond the 4.29e9 that 32 bits can
  // count.
  overflowing.width = 1431985773;
  overflowing.height = 2146989088;
  overflowing.rows = {0};
  imgWriteFile(Path("overflow.bmp"), imgMakeBitmap(overflowing));
  imgWriteFile(Path("overflow.ico"), imgMakeShortIcon(overflowing));
  // The same text is expected for the bitmap and for the icon that wraps it, so both ways of
  // reading must refuse the size.
  const std::string tooLarge = "...unable to allocate enough memory for .BMP file (size -1)!";
  const struct {
    std::string arguments;
    // The start of the message after "terrain: ". The entry for missing.tga ends in a line break
    // and so fixes its message completely.
    std::string message;
  } cases[] = {
      {"image", "image needs a subcommand: convert or info"},
      {"image resize x", "unknown image subcommand 'resize'"},
      {"image info", "image info needs FILE"},
      {"image info " + Path("missing.tga"), "cannot read " + Path("missing.tga") + ": No such file or directory\n"},
      {"image info " + Path("broken.tga"), "cannot read " + Path("broken.tga") + ": ...error reading .TGA file header"},
      {"image info " + Path("picture.png"), "unsupported image file type"},
      {"image info " + Path("overflow.bmp"), "cannot read " + Path("overflow.bmp") + ": " + tooLarge},
      {"image info " + Path("overflow.ico"), "cannot read " + Path("overflow.ico") + ": " + tooLarge},
      {"image convert " + Path("source.tga"), "image convert needs OUT"},
      {"image convert " + Path("source.tga") + " " + Path("out.png"), "cannot write " + Path("out.png")},
      {"image convert " + Path("photo.jpg") + " " + Path("out.tga"), "cannot convert " + Path("photo.jpg")},
      {"image convert --expand32 " + Path("source.tga") + " " + Path("out.tga"), "--expand32 needs an 8-bit or 24-bit image"},
      {"image convert --expand32 " + Path("source.tga") + " " + Path("out.bmp"), "--expand32 writes a 32-bit Targa file"},
      {"image convert " + Path("source.tga") + " " + Path("nowhere/out.bmp"), "cannot write " + Path("nowhere/out.bmp")},
  };
  for (const auto& c : cases) {
    const terToolResult result = terRunTool(c.arguments);
    EXPECT_TRUE(OneErrorLine(result, c.message)) << c.arguments << "\n" << result.err;
  }
  // Two of the refused conversions name out.tga as their target; neither may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(root / "out.tga"));
  EXPECT_NE(terRunTool("image --help").out.find("--expand32"), std::string::npos);
}

}  // namespace
