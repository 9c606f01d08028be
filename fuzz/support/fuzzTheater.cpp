/*
 * Builds two small theaters on disk and has the engine scan them. Settings and data files are
 * composed as text, while the texture, height-map and tile-object bytes are made once and written
 * into both theaters. The image helpers save under bare file names and read the result back
 * through the work directory, so that directory must be current while they run. Field files are
 * left out of the preparation: each input writes its own before it loads a terrain.
 */
#include "fuzzTheater.h"

#include <string>
#include <vector>

#include "fuzzSupport.h"
#include "hstTileObjectFiles.h"
#include "imgBMPImageClass.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "terTerrainEngine.h"
#include "terTestFiles.h"
#include "utlModule.h"

namespace {

// Each name serves as directory, file stem and TerrainFullName, so fuzzTheaterName must give the
// same names in the same order.
const char* const theaterNames[fuzzTheaterCount] = {"Tiny", "Small"};

std::string Directory(int theater) { return std::string("theaters/") + theaterNames[theater] + "/"; }

std::string Settings(int theater) {
  // The DataFile value must match the name fuzzPrepareTheaters writes: theater 0 points to
  // TinyData.ini.
  return terAnsiText({"[Terrain]", std::string("TerrainFullName=") + theaterNames[theater],
                      std::string("DataFile=") + theaterNames[theater] + "Data.ini"});
}

// The mesh settings of the theater, then the five texture sets.
std::string DataFile(int theater) {
  std::vector<std::string> lines = {"[TerrainMesh]"};
  // The budgets differ on purpose: at three vertices an object, Tiny's 48 solid vertices hold 16
  // objects, Small's 8 hold two, and Small has no room for alpha objects.
  if (theater == 0) {
    lines.insert(lines.end(), {"LowDetailMeshThreshold=0.5", "TileToHeightGridRatio=2", "RenderMeshVertexCount=96",
                               "RenderMeshIndexCount=288", "SolidObjectVertexCount=48",
                               "SolidObjectIndexCount=144", "AlphaObjectVertexCount=24",
                               "AlphaObjectIndexCount=72"});
  } else {
    lines.insert(lines.end(), {"LowDetailMeshThreshold=0.3", "TileToHeightGridRatio=4", "RenderMeshVertexCount=40",
                               "RenderMeshIndexCount=120", "SolidObjectVertexCount=8", "SolidObjectIndexCount=12",
                               "AlphaObjectVertexCount=0", "AlphaObjectIndexCount=0"});
  }
  // Sections count from 001 but sets from 0, so [Texture004] is set 3. A new section must also be
  // counted in fuzzTheaterTextureSets.
  lines.insert(lines.end(), {"[HeightOffset]", "LowDetailMesh=-2", "[HeightField]", "DetailScale=3",
                             "DetailFrequency=0.05", "[Texture001]", "Filename=t0.tga", "HasWater=1",
                             "SolidObjectTexture=solid.tga", "AlphaObjectTexture=alpha.tga", "[Texture002]",
                             "Filename=t1.tga", "SolidObjectTexture=solid.tga", "AlphaObjectTexture=alpha.tga",
                             "[Texture003]", "Filename=t2.tga", "HasWater=2", "[Texture004]", "Filename=t3.bmp",
                             "HasWater=1", "HeightMap=h.bmp", "HeightMapScale=2", "[Texture005]", "Filename=t4.tga",
                             "HeightMap=h.bmp"});
  return terAnsiText(lines);
}

// A 4 x 4 texture whose alpha channel is water (255) but for a dry corner (0).
std::string WaterTexture() {
  imgTargaImageClass* image = imgCreateTargaImage(4, 4, 32);
  FUZZ_CHECK(image, "cannot make a Targa image");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Rows are rowSize bytes apart and a pixel takes four, the last one alpha.
      uint8_t* pixel = image->buffer + y * image->rowSize + x * 4;
      pixel[0] = pixel[1] = pixel[2] = 128;
      pixel[3] = x < 2 && y < 2 ? 0 : 255;
    }
  FUZZ_CHECK(image->Save(u"water.tga") == 1, "cannot save a Targa image");
  image->Release();
  return fuzzReadFile("water.tga");
}

// An 8 x 8 height-map image of 8-bit samples around the middle grey, so that its detail lies
// below the base surface in places.
std::string HeightMap() {
  imgBMPImageClass* image = utlNewObject<imgBMPImageClass>(8, 8, 8);
  FUZZ_CHECK(image && image->IsLoaded(), "cannot make a BMP image");
  // The cast wraps modulo 256: x ^ y = 3 gives 111, 6 gives 222, and 7 gives 259, stored as 3.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < image->rowSize; ++x) image->buffer[y * image->rowSize + x] = static_cast<uint8_t>(37 * (x ^ y));
  FUZZ_CHECK(image->Save(u"height.bmp") == 1, "cannot save a BMP image");
  image->Release();
  return fuzzReadFile("height.bmp");
}

// One solid and one alpha object: a triangle each, on every tile.
std::string TileObjects() {
  // Eight floats a vertex, 24 in all, for the indices 0 to 2.
  const std::vector<float> triangle = {0, 0, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0, 1, 1, 0, 0, 4, 6, 0, 0, 1, 0, 1};
  const hstTileObject solid = hstMeshObject(100, triangle, {0, 1, 2}, 0.25f, 0.5f);
  const hstTileObject alpha = hstMeshObject(100, triangle, {0, 1, 2}, 0.75f, 0.5f);
  return hstTileObjectFileBytes({solid}, {alpha});
}

}  // namespace

// Has no guard of its own against a second run; a target calls it from the initializer of a
// static.
void fuzzPrepareTheaters(fuzzEngine& host) {
  // Static, so that the character pointers handed to the engine stay valid for the whole process.
  static const std::u16string catalogueDirectory = fuzzModulePath("catalogue");
  static const std::u16string theatersDirectory = fuzzModulePath("theaters");
  fuzzEnterWorkDirectory();
  // An empty file is enough to make the catalogue directory exist.
  fuzzWriteFile("catalogue/.keep", "");
  const std::string water = WaterTexture(), heightMap = HeightMap(), objects = TileObjects();
  for (int theater = 0; theater < fuzzTheaterCount; ++theater) {
    const std::string directory = Directory(theater);
    fuzzWriteFile(directory + theaterNames[theater] + ".INI", Settings(theater));
    fuzzWriteFile(directory + theaterNames[theater] + "Data.ini", DataFile(theater));
    fuzzWriteFile(directory + "t0.tga", water);
    fuzzWriteFile(directory + "t0.TOD", objects);
    fuzzWriteFile(directory + "t1.TOD", objects);
    fuzzWriteFile(directory + "t3.bmp", heightMap);
    fuzzWriteFile(directory + "h.bmp", heightMap);
  }
  terITerrainEngineClass& engine = host.Engine();
  // The directories must be set before the scan that reads them.
  engine.SetCatalogueDirectories(catalogueDirectory.c_str(), theatersDirectory.c_str());
  engine.LoadCatalogue();
  fuzzLeaveWorkDirectory();
  // LoadCatalogue's result is not looked at; a theater that was not recognized shows up here as a
  // wrong count.
  FUZZ_CHECK(engine.GetTheaterCount() == fuzzTheaterCount, "the catalogue holds %d theaters, not %d",
             engine.GetTheaterCount(), fuzzTheaterCount);
}

const char16_t* fuzzTheaterName(int theater) { return theater == 0 ? u"Tiny" : u"Small"; }

// Replaces the fields of the previous input; theater indexes the name table unchecked, so it must
// be 0 or 1.
void fuzzWriteTheaterFields(int theater, std::string_view heightField, std::string_view tileField) {
  const std::string base = Directory(theater) + theaterNames[theater];
  fuzzWriteFile(base + ".HFD", heightField);
  fuzzWriteFile(base + ".TFD", tileField);
}
