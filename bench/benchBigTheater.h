/*
 * Builds the contents of a generated theater in memory and keeps them on disk while the process
 * runs. Each builder returns one whole file as a byte string, mostly through Put; the Theater
 * constructor writes the strings out and records the paths, and its destructor removes the
 * directory. TheTheater is the way in and makes the files on its first call. Fixed seeds give the
 * same contents in every run, though the directory name differs. The files refer to each other by
 * set number and by name, so a change in one builder often needs another in its neighbours.
 */
#pragma once
// The large theater of the benchmarks that run the real module, made in a temporary directory
// the first time it is asked for: a 2048 x 2048 height field (spacing 30), 512 x 512 tiles of 120
// over 8 texture sets (one with a 256 x 256 water image of 32 bits, four with one of two
// 256 x 256 height-map images), 125 tile objects per set (100 solid, 25 alpha, boxes of 24
// vertices and 12 triangles): 1000 objects in all. The theater is named "BIG".

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "terRecords.h"
#include "utlPlatform.h"

namespace benchBigTheater {

namespace fs = std::filesystem;

// The two grids must cover the same square: 2048 * 30 = 512 * 120 = 61440. The ratio 120 / 30 = 4
// is repeated as TileToHeightGridRatio in DataFile.
constexpr int heightSize = 2048;
constexpr double cellSize = 30.0;
constexpr int tileCount = 512;
constexpr double tileSize = 120.0;
constexpr int setCount = 8;
constexpr int solidPerSet = 100;
constexpr int alphaPerSet = 25;
constexpr int imageSize = 256;

// Appends the value's bytes in the machine's own order. The argument's type sets the width in the
// file, which is why callers spell out int32_t or uint8_t.
template <class Value>
inline void Put(std::string& bytes, const Value& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof(Value));
}

inline void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines joined by CR LF.
inline std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// 16 bytes with no padding: two 4-byte ints, then an 8-byte double.
inline std::string FieldHeader(int columns, int rows, double spacing) {
  std::string bytes;
  Put(bytes, columns);
  Put(bytes, rows);
  Put(bytes, spacing);
  return bytes;
}

inline std::string HeightField() {
  std::string bytes = FieldHeader(heightSize, heightSize, cellSize);
  std::mt19937 generator(11);
  // Row by row, i fastest. Samples run from 2000 to 2000 + 499 + 63 = 2562, well inside 16 bits.
  for (int j = 0; j < heightSize; ++j)
    for (int i = 0; i < heightSize; ++i) Put(bytes, static_cast<uint16_t>(2000 + (i + j) % 500 + (generator() & 63)));
  return bytes;
}

// count x count tiles of the given size over the theater's texture sets, drawn from seed.
inline std::string TileField(int count, double size, unsigned seed) {
  std::string bytes = FieldHeader(count, count, size);
  std::mt19937 generator(seed);
  for (int k = 0; k < count * count; ++k) {
    // Each tile draws twice, material first; another draw or a new order changes every later tile.
    // Materials 2 to 5 get a 2 in the third field, the same sets to which DataFile gives a
    // HeightMap.
    const uint16_t material = static_cast<uint16_t>(generator() % setCount);
    const terTileRecord tile = {material, static_cast<uint16_t>(generator() & 3),
                                static_cast<uint16_t>(material >= 2 && material <= 5 ? 2 : 1), 0, 0};
    Put(bytes, tile);
  }
  return bytes;
}

inline std::string TileField() { return TileField(tileCount, tileSize, 12); }

// A box of 24 vertices (four per face) and 12 triangles.
inline void PutBox(std::string& bytes, int32_t probability, int32_t extraFlag, float seed) {
  Put(bytes, probability);
  Put(bytes, int32_t{24});
  Put(bytes, int32_t{36});
  Put(bytes, int32_t{12});
  // The bits of v choose the corner and the face: v = 13 is corner 1 of face 3, so its position is
  // (seed + 1, 0, 3) and its last two floats are 1, 0.
  for (int v = 0; v < 24; ++v) {
    const float vertex[8] = {seed + (v & 1), static_cast<float>((v >> 1) & 1), static_cast<float>(v >> 2), 0, 0, 1,
                             static_cast<float>(v & 1), static_cast<float>((v >> 1) & 1)};
    for (float value : vertex) Put(bytes, value);
  }
  // Two triangles a face, sharing an edge and wound the same way: face 2 starts at vertex 8 and
  // gives 8, 9, 10 and 10, 9, 11. Together they make the 36 indices announced above.
  for (int face = 0; face < 6; ++face) {
    const uint16_t first = static_cast<uint16_t>(face * 4);
    const uint16_t indices[6] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                 static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 1),
                                 static_cast<uint16_t>(first + 3)};
    for (uint16_t index : indices) Put(bytes, index);
  }
  // The flag decides the record's length: a box takes 896 bytes without the extra block and 292
  // more with it.
  Put(bytes, extraFlag);
  if (extraFlag) {
    Put(bytes, int32_t{0});
    bytes.append(288, '\x5A');
  }
  for (int i = 0; i < 7; ++i) Put(bytes, seed * 0.5f + static_cast<float>(i));
  Put(bytes, int32_t{1});
  Put(bytes, int32_t{2});
}

// The two counts come first and the solid boxes precede the alpha ones; nothing in a box tells its
// group. Box 75 of set 3 gets probability 30 + 5 = 35 and seed 3.75. Every tenth box carries the
// extra block, 13 in all.
inline std::string ObjectFile(int set) {
  std::string bytes;
  Put(bytes, int32_t{solidPerSet});
  Put(bytes, int32_t{alphaPerSet});
  for (int i = 0; i < solidPerSet + alphaPerSet; ++i) PutBox(bytes, 30 + i % 70, i % 10 == 0 ? 1 : 0, set + i * 0.01f);
  return bytes;
}

// An uncompressed true-colour Targa: an 18-byte header with sizes low byte first (256 is 0, 1),
// then pixels as blue, green, red, alpha. Every seventh pixel has alpha 0.
inline std::string WaterTarga() {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(imageSize & 0xFF);
  bytes[13] = static_cast<char>(imageSize >> 8);
  bytes[14] = static_cast<char>(imageSize & 0xFF);
  bytes[15] = static_cast<char>(imageSize >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;
  for (int p = 0; p < imageSize * imageSize; ++p) {
    Put(bytes, uint8_t{120});
    Put(bytes, uint8_t{80});
    Put(bytes, uint8_t{30});
    Put(bytes, static_cast<uint8_t>(p % 7 == 0 ? 0 : 255));
  }
  return bytes;
}

inline std::string HeightMapBitmap(int seed) {
  // The pixels follow the 14-byte file header, the 40-byte info header and 256 palette entries of
  // 4 bytes, at 1078.
  const uint32_t pixelStart = 14 + 40 + 1024;
  std::string bytes;
  Put(bytes, uint16_t{0x4D42});
  Put(bytes, static_cast<uint32_t>(pixelStart + imageSize * imageSize));
  Put(bytes, uint32_t{0});
  Put(bytes, pixelStart);
  // The fourth value packs two 16-bit fields, 1 plane and 8 bits a pixel. Rows of 256 bytes are
  // already a multiple of 4, so they need no padding.
  const uint32_t info[10] = {40, imageSize, imageSize, 1 | (8u << 16), 0, imageSize * imageSize, 2835, 2835, 0, 0};
  for (uint32_t value : info) Put(bytes, value);
  for (int i = 0; i < 256; ++i) Put(bytes, static_cast<uint32_t>(i * 0x010101));
  for (int p = 0; p < imageSize * imageSize; ++p) Put(bytes, static_cast<uint8_t>((p * 7 + seed) & 0xFF));
  return bytes;
}

inline std::vector<std::string> DataFile() {
  std::vector<std::string> lines = {
      "[TerrainMesh]", "LowDetailMeshThreshold=0.5", "TileToHeightGridRatio=4", "RenderMeshVertexCount=16000",
      "RenderMeshIndexCount=24000", "SolidObjectVertexCount=8000", "SolidObjectIndexCount=12000",
      "AlphaObjectVertexCount=4000", "AlphaObjectIndexCount=6000", "[HeightOffset]", "LowDetailMesh=-2",
      "BumpAmount=0.4", "[HeightField]", "DetailScale=6", "DetailFrequency=0.3",
      "[NormalTextureMaterial]", "EffectShaderName=terNormal.fx", "NumTextureStages=1", "LightEnabled=TRUE",
      "[WaterTextureMaterial]", "EffectShaderName=terWater.fx", "SpecularEnabled=TRUE", "SpecularPower=12",
      "[SolidObjectTextureMaterial]", "NumTextureStages=1", "[AlphaObjectTextureMaterial]", "NumTextureStages=1",
      "BlendOp=BLEND_SRC_ALPHA", "[BackgroundMaterial]", "NumTextureStages=1"};
  for (int set = 0; set < setCount; ++set) {
    char section[32];
    // Sections count from 1 but file names from 0: set 3 is [Texture004] with set3.tga and
    // detail1.bmp.
    std::snprintf(section, sizeof(section), "[Texture%03d]", set + 1);
    lines.push_back(section);
    lines.push_back("Filename=set" + std::to_string(set) + ".tga");
    lines.push_back("MipMapLevels=6");
    lines.push_back("Color=0.3,0.4,0.2");
    if (set == 0) lines.push_back("HasWater=1");
    if (set >= 2 && set <= 5) {
      lines.push_back("HeightMap=detail" + std::to_string(set % 2) + ".bmp");
      lines.push_back("HeightMapScale=8");
    }
    lines.push_back("SolidObjectTexture=solid" + std::to_string(set) + ".tga");
    lines.push_back("AlphaObjectTexture=alpha" + std::to_string(set) + ".tga");
  }
  return lines;
}

struct Theater {
  fs::path root;
  std::vector<fs::path> files;  // every file the load reads

  Theater() {
    // A directory of this run's own: runs of other builds on the machine make and remove theirs.
    root = fs::temp_directory_path() / ("bench_big_theater." + std::to_string(std::random_device()()));
    fs::remove_all(root);
    const fs::path directory = root / "theaters" / "Big";
    fs::create_directories(directory / "summer");
    fs::create_directories(root / "catalogue");
    // Every file goes through here, which keeps the list in step with the disk. The directory must
    // already exist.
    auto add = [&](const std::string& name, const std::string& bytes) {
      Write(directory / name, bytes);
      files.push_back(directory / name);
    };
    add("Big.INI", Text({"[Terrain]", "TerrainFullName=Big Benchmark Theater", "DataFile=BigData.ini",
                         "[Season001]", "Directory=summer", "StartDate=1", "EndDate=12"}));
    add("BigData.ini", Text(DataFile()));
    add("Big.HFD", HeightField());
    add("Big.TFD", TileField());
    add("set0.tga", WaterTarga());
    add("detail0.bmp", HeightMapBitmap(0));
    add("detail1.bmp", HeightMapBitmap(1));
    for (int set = 0; set < setCount; ++set) add("set" + std::to_string(set) + ".TOD", ObjectFile(set));
  }
  ~Theater() {
    // With an error code remove_all reports failure instead of throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::u16string ModulePath(const fs::path& path) const {
    char16_t buffer[4096];
    utlModulePath(path.string().c_str(), buffer, 4096);
    return buffer;
  }
};

// Built on the first call and destroyed at normal exit. If the constructor throws, the next call
// tries again.
inline Theater& TheTheater() {
  static Theater theater;
  return theater;
}

}  // namespace benchBigTheater
