#include "fuzzFields.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "terFieldFiles.h"
#include "terTerrainEngine.h"

namespace {

// What the engine holds of its two fields.
struct Fields {
  int heightWidth, heightDepth;
  double cellSize;
  std::vector<uint16_t> samples;
  int tileWidth, tileDepth;
  double tileSize;
  std::vector<uint8_t> records;
};

size_t Count(int width, int depth) {
  return width > 0 && depth > 0 ? static_cast<size_t>(width) * static_cast<size_t>(depth) : 0;
}

Fields TakeFields(terITerrainEngineClass& engine) {
  Fields fields;
  fields.heightWidth = engine.GetHeightFieldWidth();
  fields.heightDepth = engine.GetHeightFieldDepth();
  fields.cellSize = engine.GetHeightFieldCellSize();
  const uint16_t* samples = engine.GetHeightSamples();
  if (samples) fields.samples.assign(samples, samples + Count(fields.heightWidth, fields.heightDepth));
  fields.tileWidth = engine.GetTileFieldWidth();
  fields.tileDepth = engine.GetTileFieldDepth();
  fields.tileSize = engine.GetTileSize();
  const uint8_t* records = reinterpret_cast<const uint8_t*>(engine.GetTileRecords());
  if (records)
    fields.records.assign(records, records + Count(fields.tileWidth, fields.tileDepth) * sizeof(terTileRecord));
  return fields;
}

// Unloads the terrain (operation 41). A bare load whose tile field failed keeps the height field
// it read, with the loaded flag clear, until the next load replaces it: then a good load and a
// second unload leave nothing behind.
void Unload(terITerrainEngineClass& engine) {
  engine.UnloadTerrain();
  if (!engine.GetHeightSamples()) return;
  static const bool written = (fuzzWriteFile("clean.HFD", fuzzHeightFieldFile(2, 2, 1.0)),
                               fuzzWriteFile("clean.TFD", fuzzTileFieldFile(1, 1, 2.0)), true);
  FUZZ_CHECK(written && engine.LoadTerrainFields(u"clean") == 1, "well-formed fields do not load");
  engine.UnloadTerrain();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

}  // namespace

std::string fuzzHeightFieldFile(int columns, int rows, double spacing) {
  std::vector<uint16_t> samples(Count(columns, rows));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 37 % 1000);
  return terHeightFieldBytes(columns, rows, spacing, samples);
}

std::string fuzzTileFieldFile(int columns, int rows, double tileSize) {
  return terTileFieldBytes(columns, rows, tileSize, terTileRecord{0, 1, 0, 0, 0xABCDu});
}

void fuzzLoadSaveAndReloadFields(fuzzEngine& host, std::size_t allocationLimit, std::size_t heightFileBytes,
                                 std::size_t tileFileBytes) {
  terITerrainEngineClass& engine = host.Engine();
  host.memory.SetAllocationLimit(allocationLimit, "field files of these sizes");
  if (engine.LoadTerrainFields(u"field")) {
    const Fields loaded = TakeFields(engine);
    FUZZ_CHECK(!loaded.samples.empty() && !loaded.records.empty(), "loaded fields without samples or records");
    FUZZ_CHECK(16 + 2 * loaded.samples.size() <= heightFileBytes, "%zu samples from a height field file of %zu bytes",
               loaded.samples.size(), heightFileBytes);
    FUZZ_CHECK(16 + loaded.records.size() <= tileFileBytes, "%zu tiles from a tile field file of %zu bytes",
               loaded.records.size() / sizeof(terTileRecord), tileFileBytes);
    engine.SaveTerrainFields(u"saved");
    FUZZ_CHECK(engine.LoadTerrainFields(u"saved") == 1, "the saved fields do not load");
    const Fields reloaded = TakeFields(engine);
    FUZZ_CHECK(reloaded.heightWidth == loaded.heightWidth && reloaded.heightDepth == loaded.heightDepth,
               "saved a height field of %d x %d, loaded %d x %d back", loaded.heightWidth, loaded.heightDepth,
               reloaded.heightWidth, reloaded.heightDepth);
    FUZZ_CHECK(SameBits(reloaded.cellSize, loaded.cellSize), "the saved cell size loads back as another");
    FUZZ_CHECK(reloaded.samples == loaded.samples, "the saved samples load back as others");
    FUZZ_CHECK(reloaded.tileWidth == loaded.tileWidth && reloaded.tileDepth == loaded.tileDepth,
               "saved a tile field of %d x %d, loaded %d x %d back", loaded.tileWidth, loaded.tileDepth,
               reloaded.tileWidth, reloaded.tileDepth);
    FUZZ_CHECK(SameBits(reloaded.tileSize, loaded.tileSize), "the saved tile size loads back as another");
    FUZZ_CHECK(reloaded.records == loaded.records, "the saved tile records load back as others");
    // Every allocation of the load failing in turn: the load fails and leaves nothing loaded.
    host.memory.WithEachAllocationFailing(
        [&](bool failing) {
          const int loaded = engine.LoadTerrainFields(u"field");
          FUZZ_CHECK(!failing || (loaded == 0 && engine.GetTerrainWidth() == 0.0f),
                     "fields load without memory for them");
          Unload(engine);
        },
        8);
  }
  Unload(engine);
}
