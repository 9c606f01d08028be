// Writes the seed corpora of the fuzz targets with the module's own code: images saved by the
// image classes, settings files saved by the configuration library, fields generated and saved
// by the engine, catalogue files made with libzip. A few seeds are put together byte by byte
// where the module writes no such file (an image ID and colour map, a short palette, an icon
// directory, the holders' contents).
//
//   fuzz_make_corpus OUT [DEMO]
//
// OUT is the corpus directory (fuzz/corpus); DEMO, when given, is a directory that
// `terrain make-demo` wrote, whose settings files become seeds as well. The same module always
// writes the same seeds, but for the times stored in the archives.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "gfxMaterialReader.h"
#include "hstTileObjectFiles.h"
#include "fuzzFields.h"
#include "fuzzSupport.h"
#include "imgBMPImageClass.h"
#include "imgTargaImageClass.h"
#include "terFieldFiles.h"
#include "terTerrainEngine.h"
#include "terTestFiles.h"
#include "utlModule.h"

namespace {

namespace fs = std::filesystem;

fs::path outputDirectory;
int written = 0;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path path = outputDirectory / target / name;
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(file.good(), "cannot write %s", path.c_str());
  ++written;
}

std::string ReadSystemFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

template <class Value>
void Put(std::string& bytes, size_t at, Value value) {
  std::memcpy(&bytes[at], &value, sizeof(value));
}

template <class Value>
void Append(std::string& bytes, Value value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// --- Images ------------------------------------------------------------------------------------

uint8_t Pattern(int x, int y, int channel) { return static_cast<uint8_t>(x * 40 + y * 70 + channel * 25); }

std::string TargaFile(int width, int height, int depth, uint8_t order) {
  imgTargaImageClass* image = utlNewObject<imgTargaImageClass>(width, height, depth);
  FUZZ_CHECK(image && image->IsLoaded(), "cannot make a Targa image");
  const int bytesPerPixel = depth / 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < bytesPerPixel; ++c)
        image->buffer[y * image->rowSize + x * bytesPerPixel + c] = Pattern(x, y, c);
  image->header.descriptor = static_cast<uint8_t>((image->header.descriptor & ~0x30) | order);
  if (depth == 32) image->header.descriptor |= 8;  // eight bits of alpha
  FUZZ_CHECK(image->Save(u"seed.tga") == 1, "cannot save a Targa image");
  image->Release();
  return fuzzReadFile("seed.tga");
}

std::string BitmapFile(int width, int height, int bitCount) {
  imgBMPImageClass* image = utlNewObject<imgBMPImageClass>(width, height, bitCount);
  FUZZ_CHECK(image && image->IsLoaded(), "cannot make a BMP image");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < image->rowSize; ++x) image->buffer[y * image->rowSize + x] = Pattern(x, y, 0);
  FUZZ_CHECK(image->Save(u"seed.bmp") == 1, "cannot save a BMP image");
  image->Release();
  return fuzzReadFile("seed.bmp");
}

void WriteImageSeeds() {
  const char* orders[] = {"bottom-left", "bottom-right", "top-left", "top-right"};
  for (int depth : {16, 24, 32})
    for (int order = 0; order < 4; ++order)
      Seed("tga", std::to_string(depth) + "-bit-" + orders[order] + ".tga",
           TargaFile(order == 1 ? 6 : 3, 2, depth, static_cast<uint8_t>(order << 4)));
  // Rows longer than the reader's chunk for pixels that run right to left.
  Seed("tga", "24-bit-top-right-wide.tga", TargaFile(10923, 1, 24, 0x30));
  // An image ID and a colour map before the pixels, which the reader steps over.
  std::string withId = TargaFile(2, 2, 24, 0x20);
  withId[0] = 3;                // ID length
  withId[1] = 1;                // a colour map follows
  Put<uint16_t>(withId, 5, 2);  // two entries
  withId[7] = 24;               // of 24 bits
  withId.insert(18, std::string("ID!") + std::string(6, '\x7F'));
  Seed("tga", "24-bit-id-and-colour-map.tga", withId);

  const std::string palette8 = BitmapFile(5, 2, 8);
  Seed("bmp", "8-bit-5x2.bmp", palette8);
  Seed("bmp", "24-bit-5x3.bmp", BitmapFile(5, 3, 24));
  Seed("bmp", "24-bit-1x1.bmp", BitmapFile(1, 1, 24));
  // Sixteen palette entries, then the pixels where the offset says.
  std::string shortPalette = palette8.substr(0, 54 + 16 * 4) + palette8.substr(54 + 1024);
  Put<uint32_t>(shortPalette, 10, 54 + 16 * 4);
  Put<uint32_t>(shortPalette, 46, 16);
  Seed("bmp", "8-bit-16-colours.bmp", shortPalette);
  // A later information header (108 bytes) and a gap before the pixels.
  std::string later = BitmapFile(3, 2, 24);
  later.insert(54, std::string(68 + 6, '\0'));
  Put<uint32_t>(later, 14, 108);
  Put<uint32_t>(later, 10, 54 + 68 + 6);
  Seed("bmp", "24-bit-header-108-gap.bmp", later);

  // Icons: a bitmap file right after the directory header (its pixel offset counts from the
  // icon file's start), and a standard directory entry pointing to an image with its mask.
  std::string legacy = std::string("\0\0\1\0\1\0", 6) + BitmapFile(4, 2, 24);
  Put<uint32_t>(legacy, 6 + 10, 6 + 54);
  Seed("ico", "legacy-24-bit.ico", legacy);
  std::string legacy8 = std::string("\0\0\1\0\1\0", 6) + BitmapFile(4, 4, 8);
  Put<uint32_t>(legacy8, 6 + 10, 6 + 54 + 1024);
  Seed("ico", "legacy-8-bit.ico", legacy8);
  const std::string bitmap = BitmapFile(4, 2, 24);
  std::string standard("\0\0\1\0\1\0", 6);
  const std::string image = bitmap.substr(14, 40) + bitmap.substr(54) + std::string(2 * 4, '\0');  // mask rows
  standard += std::string("\4\2\0\0\1\0\x18\0", 8);
  Append<uint32_t>(standard, static_cast<uint32_t>(image.size()));
  Append<uint32_t>(standard, 6 + 16);
  std::string entryImage = image;
  Put<int32_t>(entryImage, 8, 4);  // the height counts the mask rows too
  standard += entryImage;
  Seed("ico", "standard-24-bit.ico", standard);

  Seed("hotspot", "8-bit-5x2.bmp", palette8);
  Seed("hotspot", "8-bit-4x4.bmp", BitmapFile(4, 4, 8));
  Seed("hotspot", "8-bit-16-colours.bmp", shortPalette);

  Seed("encoded", "jfif.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\1\0\0\1\0\1\0\0\xFF\xD9", 22));
  std::string dds = "DDS " + std::string(124, '\0');
  Put<uint32_t>(dds, 4, 124);
  Put<uint32_t>(dds, 12, 4);
  Put<uint32_t>(dds, 16, 4);
  Seed("encoded", "header.dds", dds);
  Seed("encoded", "one-byte.jpg", "x");
}

// --- Fields ------------------------------------------------------------------------------------

// One seed of each field target for each situation its last byte picks (fuzzFieldSituation),
// with the number that makes the first write (the later ones meet the failed file) or the
// block's read the one that fails; the byte past the elements is not read as part of the field.
void WriteFieldSituationSeeds() {
  const std::string heights = terHeightFieldBytes(2, 2, 25.0, std::vector<uint16_t>{1, 900, 30, 4});
  const std::string tiles = terTileFieldBytes(
      2, 1, 50.0, std::vector<terTileRecord>{{3, 1, 0, 0x0101, 7}, {70, 2, 1, 0, 0xFFFFFFFF}});
  // A load reads three header values and the block of each file, the height field first.
  const auto choice = [](int situation, int blockRead) {
    const int number = situation == fuzzFieldWriteFails ? 0 : situation == fuzzFieldReadFails ? blockRead - 1 : 5;
    return static_cast<char>(situation + fuzzFieldSituations * number);
  };
  for (int situation = 0; situation < fuzzFieldSituations; ++situation) {
    const std::string name = "situation-" + std::to_string(situation);
    Seed("height_field", name + ".HFD", heights + choice(situation, 4));
    Seed("tile_field", name + ".TFD", tiles + choice(situation, 8));
  }
}

void WriteFieldSeeds(terITerrainEngineClass& engine) {
  // 8 x 8 samples of 40, 2 x 2 tiles of 160, from the engine's generator.
  FUZZ_CHECK(engine.GenerateTerrain(320.0f, 320.0f, 40.0f, 0.5f, 0.2f) == 1, "the generator made no terrain");
  engine.SaveTerrainFields(u"generated");
  Seed("height_field", "generated-8x8.HFD", fuzzReadFile("generated.HFD"));
  Seed("tile_field", "generated-2x2.TFD", fuzzReadFile("generated.TFD"));
  const std::vector<uint16_t> samples = {0, 5, 3, 9, 65535, 7};
  Seed("height_field", "3x2.HFD", terHeightFieldBytes(3, 2, 50.0, samples));
  // 65537 columns are read as one.
  Seed("height_field", "65537-columns.HFD",
       terHeightFieldBytes(65537, 2, 10.0, std::vector<uint16_t>{1, 2}).substr(0, 20));
  Seed("height_field", "1x1.HFD", terHeightFieldBytes(1, 1, 1.0, uint16_t{42}));
  Seed("tile_field", "1x1.TFD", terTileFieldBytes(1, 1, 1000.0, terTileRecord{7, 3, 2, 0x0808, 0xDEADBEEF}));
  Seed("tile_field", "3x1.TFD",
       terTileFieldBytes(3, 1, 64.0,
                         std::vector<terTileRecord>{{0, 0, 0, 0, 0}, {65535, 1, 1, 0, 1}, {2, 2, 2, 0xFF, 2}}));
  engine.UnloadTerrain();
  WriteFieldSituationSeeds();
}

// The queries target's input: the fields, then queries of a mode byte and two doubles.
std::string QueryInput(int columns, int rows, float cellSize, int tileColumns, int tileRows, float tileSize,
                       const std::function<uint16_t(int, int)>& sample,
                       const std::vector<std::pair<double, double>>& points, bool asTheyAre) {
  std::string bytes;
  Append<uint16_t>(bytes, static_cast<uint16_t>(columns - 1));
  Append<uint16_t>(bytes, static_cast<uint16_t>(rows - 1));
  Append<float>(bytes, cellSize);
  Append<float>(bytes, 2.0f);
  Append<uint8_t>(bytes, static_cast<uint8_t>(tileColumns - 1));
  Append<uint8_t>(bytes, static_cast<uint8_t>(tileRows - 1));
  Append<float>(bytes, tileSize);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) Append<uint16_t>(bytes, sample(i, j));
  for (int t = 0; t < tileColumns * tileRows; ++t)
    Append<terTileRecord>(bytes, terTileRecord{static_cast<uint16_t>(t % 3), static_cast<uint16_t>(t % 4),
                                               static_cast<uint16_t>(t % 3), 0, 0});
  for (const auto& [x, y] : points) {
    Append<uint8_t>(bytes, asTheyAre ? 1 : 0);
    Append<double>(bytes, x);
    Append<double>(bytes, y);
  }
  return bytes;
}

// A double whose bits map to a fraction of the extent in the queries target.
double Fraction(double f) {
  const uint64_t bits = static_cast<uint64_t>((f + 0.1) / 1.2 * 9007199254740992.0) << 11;
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void WriteQuerySeeds() {
  std::vector<std::pair<double, double>> grid;
  for (double f : {-0.05, 0.0, 0.13, 0.37, 0.5, 0.74, 0.99, 1.0, 1.05})
    for (double g : {0.0, 0.26, 0.5, 0.81, 0.999}) grid.push_back({Fraction(f), Fraction(g)});
  const std::string slope = QueryInput(
      8, 8, 40.0f, 2, 2, 160.0f, [](int i, int j) { return static_cast<uint16_t>(10 * j + i); }, grid, false);
  Seed("queries", "8x8-slope.bin", slope);
  // The same fields loaded as the theater's files: ranges, slopes and detail built.
  std::string loaded = slope;
  loaded[1] = static_cast<char>(loaded[1] | 0x80);
  Seed("queries", "8x8-slope-loaded.bin", loaded);
  Seed("queries", "16x8-hills-loaded.bin",
       QueryInput(
           16, 8, 20.0f, 8, 4, 40.0f,
           [](int i, int j) { return static_cast<uint16_t>(300 + 41 * ((i * 5 + j * 3) % 7)); }, grid,
           false).replace(0, 2, std::string("\x0f\x80", 2)));
  Seed("queries", "4x4-peaks.bin",
       QueryInput(
           4, 4, 10.0f, 1, 1, 40.0f, [](int i, int j) { return static_cast<uint16_t>((i ^ j) & 1 ? 65535 : 0); }, grid,
           false));
  const double nan = std::nan("");
  Seed("queries", "3x3-edges.bin",
       QueryInput(
           3, 3, 1.0f, 3, 3, 1.0f, [](int i, int j) { return static_cast<uint16_t>(i * j); },
           {{0.0, 0.0},
            {1.5, 1.5},
            {2.999, 1.0},
            {3.0, 1.0},
            {1.0, 3.0},
            {-0.0, 2.0},
            {nan, 1.0},
            {1.0, 1e300},
            {-1e-300, 1.0}},
           true));
}

// The frames target's input: the theater and load settings, the fields, then the steps.
struct FrameStep {
  uint8_t mode;
  double x, y, z;  // as they are with mode bit 2, else fractions through Fraction
  uint8_t heading, sectors, fieldOfView;
  float distance;
};

std::string FramesInput(uint8_t theater, uint8_t viewEighths, int8_t objectRadius, uint8_t meshLevel,
                        uint8_t levels, int columns, int rows, float cellSize, int tileColumns, int tileRows,
                        float tileSize, const std::vector<FrameStep>& steps) {
  std::string bytes;
  for (uint8_t b : {theater, viewEighths, static_cast<uint8_t>(objectRadius), meshLevel, levels, uint8_t{16}})
    Append<uint8_t>(bytes, b);
  Append<uint8_t>(bytes, static_cast<uint8_t>(columns - 1));
  Append<uint8_t>(bytes, static_cast<uint8_t>(rows - 1));
  Append<float>(bytes, cellSize);
  Append<uint8_t>(bytes, static_cast<uint8_t>(tileColumns - 1));
  Append<uint8_t>(bytes, static_cast<uint8_t>(tileRows - 1));
  Append<float>(bytes, tileSize);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) Append<uint16_t>(bytes, static_cast<uint16_t>(200 + 37 * ((i * 7 + j * 3) % 11)));
  for (int t = 0; t < tileColumns * tileRows; ++t)
    Append<terTileRecord>(bytes, terTileRecord{static_cast<uint16_t>(t % 6), static_cast<uint16_t>(t % 5),
                                               static_cast<uint16_t>(t % 3 == 2 ? 1 : 0), static_cast<uint16_t>(t % 16),
                                               0});
  for (const FrameStep& step : steps) {
    Append<uint8_t>(bytes, step.mode);
    const bool asTheyAre = step.mode & 4;
    for (double v : {step.x, step.y, step.z}) Append<double>(bytes, asTheyAre ? v : Fraction(v));
    Append<uint8_t>(bytes, step.heading);
    Append<uint8_t>(bytes, step.sectors);
    Append<uint8_t>(bytes, step.fieldOfView);
    Append<float>(bytes, step.distance);
  }
  return bytes;
}

void WriteFrameSeeds() {
  // A walk across the terrain, one tile a step and back, with every pass; the camera follows its
  // heading part of the way.
  std::vector<FrameStep> walk;
  for (int k = 0; k <= 12; ++k) {
    const double f = k <= 6 ? k / 6.0 : (12 - k) / 6.0;
    walk.push_back({static_cast<uint8_t>((k % 4) | (k % 3 ? 0x38 : 0x30)), f, 0.3 + f * 0.4, 0.05,
                    static_cast<uint8_t>(k * 21), static_cast<uint8_t>(0x5A >> (k % 4)), 90, 400.0f});
  }
  walk.push_back({0x34, 160.0, 160.0, 100.0, 0, 0xFF, 60, 300.0f});
  walk.push_back({0x34, 160.0, 160.0, 5000.0, 0, 0x0F, 60, 300.0f});
  walk.push_back({0x33, 0.5, 0.5, 0.5, 0, 0xFF, 60, 320.0f});
  Seed("frames", "walk-tiny.bin", FramesInput(0, 32, 2, 3, 2 | 4, 8, 8, 40.0f, 4, 4, 80.0f, walk));

  // Positions inside, at the edges, far outside, not numbers, and jumps that recentre in full.
  const double nan = std::nan(""), inf = HUGE_VAL;
  const std::vector<FrameStep> edges = {
      {0x34, 20.0, 20.0, 30.0, 0, 0xFF, 60, 200.0f},       {0x34, 160.0, 0.0, 30.0, 64, 0xFF, 60, 200.0f},
      {0x34, 159.999, 159.999, 30.0, 128, 0x81, 60, 200.0f}, {0x34, -0.001, 80.0, 30.0, 0, 0xFF, 60, 200.0f},
      {0x3C, 1.0e9, 1.0e9, 30.0, 0, 0xFF, 60, 200.0f},      {0x34, 40.0, 40.0, 30.0, 0, 0xFF, 60, 200.0f},
      {0x34, -1.0e12, 40.0, 30.0, 0, 0xFF, 60, 200.0f},     {0x34, nan, 40.0, 30.0, 0, 0xFF, 60, 200.0f},
      {0x34, 40.0, inf, 30.0, 0, 0xFF, 60, 200.0f},         {0x34, 40.0, 40.0, -inf, 0, 0xFF, 60, 200.0f},
      {0x34, 40.0, 40.0, 30.0, 0, 0xFF, 60, std::nanf("")}, {0x37, 40.0, 40.0, 30.0, 0, 0xFF, 179, 1.0e30f},
      {0x37, nan, 40.0, 30.0, 0, 0xFF, 60, 200.0f},         {0x36, 80.0, 80.0, 30.0, 0, 0x00, 60, 200.0f},
      {0x35, 80.0, 120.0, 30.0, 32, 0x00, 60, -5.0f},       {0x34, 80.0, 120.0, 30.0, 32, 0x00, 60, 0.0f}};
  Seed("frames", "edges-small.bin", FramesInput(1, 48, 7, 5, 3 | 8 | 0x80, 16, 16, 10.0f, 4, 4, 40.0f, edges));

  // A viewer high above with a far view: no near pass, the near patches in the terrain pass.
  const std::vector<FrameStep> above = {{0x34, 80.0, 80.0, 10000.0, 0, 0xFF, 60, 5000.0f},
                                        {0x24, 80.0, 80.0, 10000.0, 0, 0xFF, 60, 5000.0f},
                                        {0x37, 80.0, 80.0, 10000.0, 0, 0xFF, 60, 5000.0f}};
  Seed("frames", "above.bin", FramesInput(0, 40, 0, 2, 1, 8, 8, 20.0f, 4, 4, 40.0f, above));
  // An empty ring (a negative view distance) and a mesh level below the lowest.
  Seed("frames", "empty-ring.bin", FramesInput(0, 0, -3, 0, 0, 4, 4, 10.0f, 2, 2, 20.0f, above));
}

// --- Settings files ----------------------------------------------------------------------------

// A settings file saved by the configuration library (UTF-16 with a byte-order mark).
std::string SavedSettings(const std::function<void(cfgConfigFileClass&)>& fill) {
  cfgConfigFileClass file;
  fill(file);
  FUZZ_CHECK(file.Save(u"seed.ini") == 1, "cannot save a settings file");
  return fuzzReadFile("seed.ini");
}

std::string TheaterSettings(const char16_t* fullName, int seasons) {
  return SavedSettings([&](cfgConfigFileClass& f) {
    f.SetString(u"Terrain", u"TerrainFullName", fullName);
    f.SetString(u"Terrain", u"DataFile", u"Data.ini");
    f.SetString(u"Terrain", u"CatFile", u"Alpha.CAT");
    f.SetBoolean(u"Terrain", u"DogfightOnly", 1);
    f.SetReal(u"Terrain", u"Longitude", 8.25f);
    f.SetString(u"Terrain", u"LimitedNations", u"TRUE");
    f.SetString(u"Map", u"GridType", u"NONE");
    f.SetInteger(u"Map", u"NumZoomLevels", 70000);
    f.SetInteger(u"WeatherChance", u"ScatteredChance", 35);
    f.SetReal(u"WeatherData", u"InversionFogHeight", 400.0f);
    const char16_t* starts[] = {u"12/01", u"3", u"6/21", u"9/23"};
    const char16_t* ends[] = {u"02/30", u"6/20", u"9", u"13/40"};
    for (int i = 0; i < seasons; ++i) {
      char16_t section[16] = u"Season00";
      section[8] = static_cast<char16_t>(u'1' + i);
      f.SetString(section, u"Directory", u"season");
      f.SetString(section, u"StartDate", starts[i % 4]);
      f.SetString(section, u"EndDate", ends[i % 4]);
    }
    f.SetString(u"AllowedDates", u"From", u"1/1");
  });
}

std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries, bool stored) {
  const std::string path = fuzzWorkDirectory() + "/seed.zip";
  FUZZ_CHECK(terWriteZip(path, entries, stored), "cannot write a catalogue file");
  return ReadSystemFile(path);
}

void WriteSettingsSeeds(const fs::path& demo) {
  Seed("config", "includes.ini",
       fuzzJoinParts({terAnsiText({"[A]", "x=1", "  key name  =  some value  ", "#include \"b.ini\"", "[B]", "w=1.75",
                                   "e=", "u=0x0000FF00", "f=TRUE", "#INCLUDE c.ini", "; note"}),
                      terAnsiText({"[A]", "x=9", "z=5", "[C]", "q=2", "#include d.ini"}),
                      terUtf16Text({"[D]", "v=-1", "Season%03d=1", "[Season001]", "[Season002]"}),
                      terAnsiText({"[E]", "e=1e3", "[a]", "y=3", "#include a.ini"})}));
  Seed("config", "saved-kinds.ini", SavedSettings([](cfgConfigFileClass& f) {
         f.SetInteger(u"Numbers", u"Integer", -42);
         f.SetReal(u"Numbers", u"Real", 2.5f);
         f.SetHexadecimal(u"Numbers", u"Word", 255);
         f.SetBoolean(u"Flags", u"On", 1);
         f.SetString(u"Flags", u"Empty", u"");
         f.SetString(u"Text", u"Windows-1252", u"caf\u00e9 \u20ac");
       }));
  Seed("config", "lf-only.ini", "[A]\nx=1\ny=2\n");
  Seed("config", "duplicates.ini",
       terAnsiText(
           {"[A]", "x=1", "[a]", "x=2", "y=3", "[A]", "[ Map ]", "[Map", "x=1", "x=2", "# directive", "after=1"}));

  const std::string alpha = TheaterSettings(u"Alpha Range", 4);
  const std::string bravo = terAnsiText({"[Terrain]", "TerrainFullName=Bravo Coast", "[Season001]", "StartDate=3/21",
                                         "EndDate=2", "[Season002]", "EndDate=12"});
  const std::string charlie = terAnsiText(
      {"[Terrain]", "TerrainFullName=Charlie", "DogfightOnly=yes", "[Map]", "GridType=utm", "[AllowedMissionTypes]"});
  Seed("theater_scan", "three-theaters.bin",
       fuzzJoinParts({alpha, Archive({{"Bravo/Bravo.INI", bravo}, {"Bravo/BravoData.ini", "[Mesh]\r\nx=4"}}, true),
                      charlie, Archive({{"Alpha.INI", alpha}}, true)}));
  Seed("theater_scan", "compressed-catalogue.bin",
       fuzzJoinParts({terAnsiText({"[Terrain]", "TerrainFullName="}), Archive({{"BRAVO.ini", bravo}}, false)}));
  Seed("theater_scan", "disk-theater.bin", TheaterSettings(u"Alone", 1));

  // The demo installation's settings files.
  if (demo.empty()) return;
  const std::string demoSettings = ReadSystemFile(demo / "theaters" / "Demo" / "Demo.INI");
  const std::string demoData = ReadSystemFile(demo / "theaters" / "Demo" / "DemoData.ini");
  FUZZ_CHECK(!demoSettings.empty() && !demoData.empty(), "no demo installation in %s", demo.c_str());
  Seed("config", "demo-data.ini", demoData);
  Seed("config", "demo-settings.ini", demoSettings);
  Seed("theater_scan", "demo.bin", fuzzJoinParts({demoSettings, Archive({{"Bravo.INI", demoSettings}}, true)}));
}

// --- Material definitions -----------------------------------------------------------------------

// The records of a settings file's material sections, as a binary definition file holds them.
std::string BinaryMaterials(const std::string& settings, const std::vector<const char16_t*>& sections) {
  fuzzWriteFile("materials.ini", settings);
  cfgConfigFileClass file(u"materials.ini");
  std::string bytes;
  for (const char16_t* section : sections) {
    gfxMaterialRecord record;
    gfxReadMaterial(&record, &file, section);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof(record));
  }
  return bytes;
}

void WriteMaterialSeeds(const fs::path& demo) {
  const std::string definitions = terAnsiText(
      {"[NormalTextureMaterial]", "EffectShaderName=terNormal.fx", "LightEnabled=TRUE", "DepthBufferCheck=1",
       "PriorityLevel=7", "AmbientColor=0.2, 0.2, 0.2", "DiffuseColor=1.5, 0.5,-1", "SpecularColor=1 1 1",
       "SpecularPower=8", "ZBufferOffset=-2.7", "CullMode=counterclockwise", "BlendOp=blend_src_alpha",
       "NumTextureStages=12", "TextureStage[01].TextureName=grass.tga", "TextureStage[01].MipMap=FALSE",
       "TextureStage[01].TileU=TRUE", "TextureStage[01].StageColorOp=TEXTURE_MODULATE_DIFFUSE",
       "TextureStage[02].StageAlphaOp=clockwise", "[WaterTextureMaterial]", "PriorityLevel=-3", "NumTextureStages=0",
       "[Label]", "TextFontName=Arial", "TextSize=12", "TextBold=TRUE", "TextShadow=TRUE", "TextOutline=TRUE",
       "ShadowColor=0,0,0", "ShadowOffset=2", "HorizontalAlignment=right", "VerticalAlignment=Bottom",
       "[Quad]", "Vertex1.Position=0,0,0", "Vertex1.Normal=0,0,1", "Vertex1.NumCoordinates=1",
       "Vertex1.UV[1]=0.5,0.25", "Vertex2.NumCoordinates=9", "Tint=0.5,0.5,0.5,2", "Pair=1.5,-2"});
  std::string binary = BinaryMaterials(definitions, {u"NormalTextureMaterial", u"WaterTextureMaterial"});
  Seed("material", "definitions.bin", fuzzJoinParts({definitions, binary}));
  // Stage count 12 in a binary record, then a colour.
  Put<uint16_t>(binary, offsetof(gfxMaterialRecord, stageCount), 12);
  binary.resize(sizeof(gfxMaterialRecord));
  Append<float>(binary, 0.25f);
  Seed("material", "twelve-stages.bin", fuzzJoinParts({"[Empty]", binary}));
  if (demo.empty()) return;
  const std::string demoData = ReadSystemFile(demo / "theaters" / "Demo" / "DemoData.ini");
  FUZZ_CHECK(!demoData.empty(), "no demo installation in %s", demo.c_str());
  Seed("material", "demo-data.bin",
       fuzzJoinParts({demoData, BinaryMaterials(demoData, {u"NormalTextureMaterial", u"WaterTextureMaterial",
                                                           u"SolidObjectTextureMaterial"})}));
}

// --- Segments over detailed ground ----------------------------------------------------------------

struct SegmentGround {
  int columns, rows;
  float cellSize, detailScale, detailFrequency;
  int tileColumns, tileRows;
  float tileSize;
  int levelsCode;  // L = 1 << code
  std::vector<std::pair<uint8_t, float>> materials;  // height-map image (0xFF none) and its scale
  std::vector<std::pair<int, int>> images;            // width and height; pixels a pattern
};

// The segments target's input: the ground, then queries of a mode byte and two points.
std::string SegmentInput(const SegmentGround& g, const std::function<uint16_t(int, int)>& sample,
                         const std::function<terTileRecord(int, int)>& tile,
                         const std::vector<std::array<double, 6>>& segments, bool asTheyAre) {
  std::string bytes;
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.columns - 1));
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.rows - 1));
  Append<float>(bytes, g.cellSize);
  Append<float>(bytes, g.detailScale);
  Append<float>(bytes, g.detailFrequency);
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.tileColumns - 1));
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.tileRows - 1));
  Append<float>(bytes, g.tileSize);
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.levelsCode));
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.materials.size()));
  for (const auto& [image, scale] : g.materials) {
    Append<uint8_t>(bytes, image);
    Append<float>(bytes, scale);
    Append<uint8_t>(bytes, 0);
  }
  Append<uint8_t>(bytes, static_cast<uint8_t>(g.images.size()));
  for (const auto& [width, height] : g.images) {
    Append<uint8_t>(bytes, static_cast<uint8_t>(width - 1));
    Append<uint8_t>(bytes, static_cast<uint8_t>(height - 1));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Append<uint8_t>(bytes, static_cast<uint8_t>((x * 53 + y * 97) % 256));
  }
  for (int j = 0; j < g.rows; ++j)
    for (int i = 0; i < g.columns; ++i) Append<uint16_t>(bytes, sample(i, j));
  for (int r = 0; r < g.tileRows; ++r)
    for (int c = 0; c < g.tileColumns; ++c) Append<terTileRecord>(bytes, tile(c, r));
  for (const std::array<double, 6>& segment : segments) {
    Append<uint8_t>(bytes, asTheyAre ? 1 : 0);
    for (double value : segment) Append<double>(bytes, value);
  }
  return bytes;
}

void WriteSegmentSeeds() {
  // Segments whose ends map across the terrain and through its height range.
  std::vector<std::array<double, 6>> mapped;
  const double fractions[] = {-0.05, 0.02, 0.3, 0.5, 0.77, 0.98, 1.04};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j)
      mapped.push_back({Fraction(fractions[i]), Fraction(fractions[j]), Fraction(fractions[(i + j) % 7]),
                        Fraction(fractions[6 - i]), Fraction(fractions[(j + 3) % 7]), Fraction(fractions[(i * j) % 7])});
  const SegmentGround hills = {16, 16, 40.0f, 3.0f, 0.05f, 4, 4, 160.0f, 2, {{0xFF, 0.0f}, {0, 12.0f}, {0, 6.0f}},
                               {{8, 8}}};
  Seed("segments", "hills-height-maps.bin",
       SegmentInput(
           hills, [](int i, int j) { return static_cast<uint16_t>(100 + 13 * ((i * 7 + j * 3) % 11)); },
           [](int c, int r) {
             return terTileRecord{static_cast<uint16_t>((c + r) % 3), static_cast<uint16_t>((c * 3 + r) % 4),
                                  static_cast<uint16_t>((c + 2 * r) % 3), 0, 0};
           },
           mapped, false));
  const SegmentGround noise = {8, 8, 10.0f, 20.0f, 0.5f, 2, 2, 40.0f, 3, {{0xFF, 0.0f}}, {}};
  Seed("segments", "noise-steep.bin",
       SegmentInput(
           noise, [](int i, int j) { return static_cast<uint16_t>((i ^ j) & 1 ? 400 : 0); },
           [](int, int) { return terTileRecord{0, 0, 1, 0, 0}; }, mapped, false));
  // Ends given as they are: on the edges, at the extremes, along a row and a column, not numbers.
  const double nan = std::nan("");
  Seed("segments", "edges-as-given.bin",
       SegmentInput(
           {4, 4, 1.0f, 0.0f, 0.0f, 2, 2, 2.0f, 0, {}, {}}, [](int i, int j) { return static_cast<uint16_t>(i * j); },
           [](int, int) { return terTileRecord{0, 0, 0, 0, 0}; },
           {{0.0, 0.0, 10.0, 3.999, 3.999, -1.0},
            {0.5, 1.5, 9.0, 3.5, 1.5, 9.0},
            {1.5, 0.5, 0.0, 1.5, 3.5, 9.0},
            {4.0, 1.0, 1.0, 1.0, 1.0, 1.0},
            {nan, 1.0, 1.0, 1.0, 1.0, 1.0},
            {1.0, 1.0, 1e300, 2.0, 2.0, -1e300},
            {2.0, 2.0, 4.0, 2.0, 2.0, 4.0}},
           true));
}

// --- Tile objects and whole theaters ---------------------------------------------------------------

// A small object: a triangle or a square of two, standing at (x, y) on the tile.
hstTileObject SmallObject(int32_t probability, bool square, float x, float y) {
  std::vector<float> vertices;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int v = 0; v < (square ? 4 : 3); ++v)
    vertices.insert(vertices.end(), {corners[v][0], corners[v][1], 0.5f, 0, 0, 1, corners[v][0], corners[v][1]});
  std::vector<uint16_t> indices = {0, 1, 2};
  if (square) indices.insert(indices.end(), {0, 2, 3});
  return hstMeshObject(probability, vertices, indices, x, y);
}

void WriteTileObjectSeeds(const fs::path& demo) {
  Seed("tile_objects", "two-solid-one-alpha.TOD",
       hstTileObjectFileBytes({SmallObject(100, false, 0.25f, 0.25f), SmallObject(80, true, 0.5f, 0.75f)},
                              {SmallObject(101, true, 0.9f, 0.1f)}));
  hstTileObject extra = SmallObject(50, false, 0.5f, 0.5f);
  extra.extraFlag = 1;
  extra.extraValue = 7;
  for (size_t i = 0; i < extra.extraBlock.size(); ++i) extra.extraBlock[i] = static_cast<uint8_t>(i);
  hstTileObject notExtra = SmallObject(-20, false, 0.1f, 0.2f);
  notExtra.extraFlag = 65536;  // low 16 bits clear: no extra part
  Seed("tile_objects", "extra-block.TOD", hstTileObjectFileBytes({extra, notExtra}, {}));
  Seed("tile_objects", "no-objects.TOD", hstTileObjectFileBytes({}, {}));
  hstTileObject outside = SmallObject(100, false, 0.5f, 0.5f);
  outside.indices[2] = 9;  // refers past its vertices: dropped, the next entry follows
  Seed("tile_objects", "one-dropped.TOD",
       hstTileObjectFileBytes({outside, SmallObject(60, true, 0.3f, 0.3f)}, {SmallObject(40, false, 0.7f, 0.7f)}));
  if (demo.empty()) return;
  for (const char* name : {"lowland.TOD", "rock.TOD"}) {
    const std::string bytes = ReadSystemFile(demo / "theaters" / "Demo" / name);
    FUZZ_CHECK(!bytes.empty(), "no %s in the demo installation", name);
    Seed("tile_objects", std::string("demo-") + name, bytes);
  }
}

// A whole theater from the demo installation with small fields: its settings, its data file
// with the texture sets pointed at the parts the target writes (a.tga with a.TOD, h.bmp), the
// fields, the lowland objects, the water texture and the height-map image.
void WriteTheaterSeeds(const fs::path& demo) {
  if (demo.empty()) return;
  const fs::path directory = demo / "theaters" / "Demo";
  const std::string settings = ReadSystemFile(directory / "Demo.INI");
  fuzzWriteFile("DemoData.ini", ReadSystemFile(directory / "DemoData.ini"));
  std::string data;
  {
    cfgConfigFileClass file(u"DemoData.ini");
    FUZZ_CHECK(file.IsLoaded(), "the demo's data file does not load");
    for (const char16_t* section : {u"Texture001", u"Texture002"}) file.SetString(section, u"Filename", u"a.tga");
    for (const char16_t* section : {u"Texture003", u"Texture004"}) file.SetString(section, u"HeightMap", u"h.bmp");
    FUZZ_CHECK(file.Save(u"seed.ini") == 1, "cannot save the data file");
    data = fuzzReadFile("seed.ini");
  }
  std::vector<uint16_t> samples;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) samples.push_back(static_cast<uint16_t>(100 + 37 * ((i * 7 + j * 3) % 11)));
  std::vector<terTileRecord> tiles;
  for (int t = 0; t < 16; ++t)
    tiles.push_back({static_cast<uint16_t>(t % 5), static_cast<uint16_t>(t % 4), static_cast<uint16_t>(t % 3),
                     static_cast<uint16_t>(t % 2 ? 0x0101 : 0), 0});
  const std::string heightField = terHeightFieldBytes(16, 16, 40.0, samples);
  const std::string tileField = terTileFieldBytes(4, 4, 160.0, tiles);
  const std::string objects = ReadSystemFile(directory / "lowland.TOD");
  const std::string water = ReadSystemFile(directory / "water.tga");
  const std::string heightMap = ReadSystemFile(directory / "rockdetail.bmp");
  FUZZ_CHECK(!settings.empty() && !objects.empty() && !water.empty() && !heightMap.empty(),
             "the demo installation lacks a file");
  Seed("terrain_load", "demo-small.bin",
       fuzzJoinParts({settings, data, heightField, tileField, objects, water, heightMap}));
  // The demo's own data file, whose texture files are not there.
  Seed("terrain_load", "demo-data-alone.bin",
       fuzzJoinParts({settings, ReadSystemFile(directory / "DemoData.ini"), heightField, tileField}));
  // The fields do not cover the same ground, and the data file has no texture sections.
  Seed("terrain_load", "mismatched-fields.bin",
       fuzzJoinParts({terAnsiText({"[Terrain]", "TerrainFullName=Small", "DataFile=DemoData.ini"}),
                      terAnsiText({"[TerrainMesh]", "SolidObjectVertexCount=100000", "[HeightOffset]", "LowDetailMesh=3",
                                   "[HeightField]", "DetailScale=20"}),
                      heightField, terTileFieldBytes(3, 4, 150.0, tiles)}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fuzz_make_corpus OUT [DEMO]\n");
    return 2;
  }
  outputDirectory = fs::absolute(argv[1]);
  const fs::path demo = argc > 2 ? fs::absolute(argv[2]) : fs::path();
  fuzzEngine host;
  host.Begin();
  WriteImageSeeds();
  WriteFieldSeeds(host.Engine());
  WriteQuerySeeds();
  WriteFrameSeeds();
  WriteSegmentSeeds();
  WriteSettingsSeeds(demo);
  WriteMaterialSeeds(demo);
  WriteTileObjectSeeds(demo);
  WriteTheaterSeeds(demo);
  host.Finish();
  std::printf("%d seeds written to %s\n", written, outputDirectory.c_str());
  return 0;
}
