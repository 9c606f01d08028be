// The terrain tool's image commands, run as a user runs them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "imgTestFiles.h"
#include "terToolRun.h"

namespace {

class ImageCommandsTest : public ::testing::Test {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "terrainImageXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string Path(const std::string& name) const { return (root / name).string(); }

  // A 3 × 2 image in file order p0 p1 p2 / p3 p4 p5, bottom row first, pixel i = (i, i, i).
  void WriteTarga(const std::string& name, int depth) const {
    imgTargaLayout layout;
    layout.width = 3;
    layout.depth = depth;
    for (int i = 0; i < 6; ++i) layout.pixels.insert(layout.pixels.end(), static_cast<size_t>(depth / 8), static_cast<uint8_t>(i));
    imgWriteFile(Path(name), imgMakeTarga(layout));
  }
};

bool OneErrorLine(const terToolResult& result, const std::string& start) {
  return result.exitCode != 0 && result.err.rfind("terrain: " + start, 0) == 0 &&
         std::count(result.err.begin(), result.err.end(), '\n') == 1;
}

TEST_F(ImageCommandsTest, InfoDescribesTheImage) {
  WriteTarga("water.tga", 32);
  const terToolResult text = terRunTool("image info " + Path("water.tga"));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  for (const char* line : {"class:         imgTargaImageClass", "size:          3 x 2", "depth:         32 bits per pixel",
                           "pixel format:  10 (", "row size:      12 bytes", "encoded:       no"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

  const terToolResult json = terRunTool("image info --json " + Path("water.tga"));
  EXPECT_EQ(json.exitCode, 0) << json.err;
  for (const char* field : {"\"class\": \"imgTargaImageClass\"", "\"width\": 3", "\"height\": 2", "\"depth\": 32",
                            "\"pixelFormat\": 10", "\"rowSize\": 12", "\"encoded\": false"})
    EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;

  imgWriteFile(Path("photo.jpg"), imgRandomBytes(100, 1));
  const terToolResult encoded = terRunTool("image info --json " + Path("photo.jpg"));
  EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
  EXPECT_NE(encoded.out.find("\"class\": \"imgJPGImageClass\""), std::string::npos);
  EXPECT_NE(encoded.out.find("\"encoded\": true"), std::string::npos);
  EXPECT_NE(encoded.out.find("\"imageSize\": 100"), std::string::npos);
}

TEST_F(ImageCommandsTest, ConvertsBetweenTargaAndBitmap) {
  WriteTarga("source.tga", 24);
  ASSERT_EQ(terRunTool("image convert " + Path("source.tga") + " " + Path("out.bmp")).exitCode, 0);
  // The bitmap: 54 header bytes, rows of 9 pixel bytes and 3 padding bytes, bottom row first.
  const imgBytes bitmap = imgReadFile(Path("out.bmp"));
  ASSERT_EQ(bitmap.size(), 54u + 24u);
  EXPECT_EQ(bitmap[0], 'B');
  EXPECT_EQ(bitmap[28], 24);
  EXPECT_EQ(imgBytes(bitmap.begin() + 54, bitmap.end()),
            (imgBytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0}));

  ASSERT_EQ(terRunTool("image convert " + Path("out.bmp") + " " + Path("back.tga")).exitCode, 0);
  const imgBytes targa = imgReadFile(Path("back.tga"));
  ASSERT_EQ(targa.size(), 18u + 18u);
  EXPECT_EQ(targa[16], 24);
  EXPECT_EQ(targa[17], 0x20);  // top row first
  EXPECT_EQ(imgBytes(targa.begin() + 18, targa.end()),
            (imgBytes{3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0, 1, 1, 1, 2, 2, 2}));

  const terToolResult expanded = terRunTool("image convert --expand32 " + Path("out.bmp") + " " + Path("alpha.tga"));
  ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
  EXPECT_NE(expanded.out.find("32 bits"), std::string::npos);
  const imgBytes alpha = imgReadFile(Path("alpha.tga"));
  ASSERT_EQ(alpha.size(), 18u + 24u);
  EXPECT_EQ(imgBytes(alpha.begin() + 18, alpha.begin() + 26), (imgBytes{3, 3, 3, 255, 4, 4, 4, 255}));
  EXPECT_EQ(imgBytes(alpha.begin() + 30, alpha.begin() + 34), (imgBytes{0, 0, 0, 0}));  // black is transparent
}

TEST_F(ImageCommandsTest, FailuresPrintOneLine) {
  WriteTarga("source.tga", 16);
  imgWriteFile(Path("photo.jpg"), imgRandomBytes(10, 1));
  imgWriteFile(Path("broken.tga"), imgBytes(5, 0));
  // The fuzzer's 55-byte bitmap, whose width x height overflows, alone and inside an icon.
  imgBitmapLayout overflowing;
  overflowing.width = 1431985773;
  overflowing.height = 2146989088;
  overflowing.rows = {0};
  imgWriteFile(Path("overflow.bmp"), imgMakeBitmap(overflowing));
  imgWriteFile(Path("overflow.ico"), imgMakeShortIcon(overflowing));
  const std::string tooLarge = "...unable to allocate enough memory for .BMP file (size -1)!";
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"image", "image needs an action"},
      {"image resize x", "unknown image action 'resize'"},
      {"image info", "usage: terrain image info FILE"},
      {"image info " + Path("missing.tga"), "cannot read " + Path("missing.tga") + ": ...unable to open .TGA file"},
      {"image info " + Path("broken.tga"), "cannot read " + Path("broken.tga") + ": ...error reading .TGA file header"},
      {"image info " + Path("picture.png"), "unsupported image file type"},
      {"image info " + Path("overflow.bmp"), "cannot read " + Path("overflow.bmp") + ": " + tooLarge},
      {"image info " + Path("overflow.ico"), "cannot read " + Path("overflow.ico") + ": " + tooLarge},
      {"image convert " + Path("source.tga"), "usage: terrain image convert IN OUT"},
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
  EXPECT_FALSE(std::filesystem::exists(root / "out.tga"));
  EXPECT_NE(terRunTool("image --help").out.find("--expand32"), std::string::npos);
}

}  // namespace
