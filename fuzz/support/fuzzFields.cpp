#include "fuzzFields.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzzSupport.h"
#include "terFieldFiles.h"
#include "terHeightFieldClass.h"
#include "terHeightFieldFile.h"
#include "terTerrainEngine.h"
#include "terTileFieldClass.h"
#include "terTileFieldFile.h"
#include "terTileMaterialSource.h"

namespace {

namespace fs = std::filesystem;

// A save writes three header values and the block, for each of the two files.
constexpr int writesOfASave = 8;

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

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

void ExpectSameFields(const Fields& loaded, const Fields& reloaded, const char* how) {
  FUZZ_CHECK(reloaded.heightWidth == loaded.heightWidth && reloaded.heightDepth == loaded.heightDepth,
             "a height field of %d x %d, %s as %d x %d", loaded.heightWidth, loaded.heightDepth, how,
             reloaded.heightWidth, reloaded.heightDepth);
  FUZZ_CHECK(SameBits(reloaded.cellSize, loaded.cellSize), "the cell size, %s as another", how);
  FUZZ_CHECK(reloaded.samples == loaded.samples, "the samples, %s as others", how);
  FUZZ_CHECK(reloaded.tileWidth == loaded.tileWidth && reloaded.tileDepth == loaded.tileDepth,
             "a tile field of %d x %d, %s as %d x %d", loaded.tileWidth, loaded.tileDepth, how, reloaded.tileWidth,
             reloaded.tileDepth);
  FUZZ_CHECK(SameBits(reloaded.tileSize, loaded.tileSize), "the tile size, %s as another", how);
  FUZZ_CHECK(reloaded.records == loaded.records, "the tile records, %s as others", how);
}

// Unloads the terrain (operation 41): no field is held afterwards, whatever the load left.
void Unload(terITerrainEngineClass& engine) {
  engine.UnloadTerrain();
  FUZZ_CHECK(!engine.GetHeightSamples() && !engine.GetTileRecords(), "a field is held after the unload");
}

// --- The save ----------------------------------------------------------------------------------

constexpr std::string_view previousHeights = "the previous heights";
constexpr std::string_view previousTiles = "the previous tiles";

// The names a save of "saved" writes, moves or removes: the targets, the temporary files and
// the names a previous target stands aside under.
constexpr const char* saveNames[] = {"saved.HFD", "saved.TFD", "saved.HF~", "saved.TF~", "saved.HF#", "saved.TF#"};

// Which of those names stand in the work directory (current while an input runs).
unsigned PresentSaveNames() {
  unsigned present = 0;
  for (unsigned i = 0; i < std::size(saveNames); ++i)
    if (::access(saveNames[i], F_OK) == 0) present |= 1u << i;
  return present;
}

void RemoveSavedPair() {
  fuzzRemove("saved.HFD");
  fuzzRemove("saved.TFD");
}

// The directory that stands in the save's way in a situation; null when none does.
const char* ObstacleOf(fuzzFieldSituation situation) {
  switch (situation) {
    case fuzzFieldHeightTemporaryBlocked: return "saved.HF~";
    case fuzzFieldTileTemporaryBlocked: return "saved.TF~";
    case fuzzFieldHeightAsideBlocked: return "saved.HF#";
    case fuzzFieldTileTargetBlocked:
    case fuzzFieldTileTargetAlone: return "saved.TFD";
    default: return nullptr;
  }
}

bool SaveFails(fuzzFieldSituation situation) {
  return ObstacleOf(situation) || situation == fuzzFieldWriteFails || situation == fuzzFieldPathTooLong;
}

// Saves the fields where the situation makes the save fail: over a previous pair (or what of it
// the obstacle leaves room for), which must stand byte for byte afterwards, with none of the
// save's names made or removed (no temporary file left, the obstacle still there).
void SaveWhereItFails(terITerrainEngineClass& engine, fuzzFileManagerClass& files, fuzzFieldSituation situation,
                      unsigned number) {
  const char* obstacle = ObstacleOf(situation);
  const bool heightsBefore = situation != fuzzFieldTileTargetAlone;
  const bool tilesBefore = !obstacle || std::string_view(obstacle) != "saved.TFD";
  if (heightsBefore) fuzzWriteFile("saved.HFD", previousHeights);
  else fuzzRemove("saved.HFD");
  if (tilesBefore) fuzzWriteFile("saved.TFD", previousTiles);
  else fuzzRemove("saved.TFD");
  if (obstacle) fs::create_directory(fs::path(fuzzWorkDirectory()) / obstacle);
  const unsigned before = PresentSaveNames();

  if (situation == fuzzFieldWriteFails) files.FailWritingFrom(1 + static_cast<int>(number % writesOfASave));
  // A base path that leaves no room for the extension within the longest path.
  static const std::u16string tooLong(300, u's');
  engine.SaveTerrainFields(situation == fuzzFieldPathTooLong ? tooLong.c_str() : u"saved");
  files.FailWritingFrom(0);

  FUZZ_CHECK(PresentSaveNames() == before, "a failed save made or removed a file (situation %d)", situation);
  FUZZ_CHECK(!heightsBefore || fuzzReadFile("saved.HFD") == previousHeights,
             "a failed save changed the previous height field file (situation %d)", situation);
  FUZZ_CHECK(!tilesBefore || fuzzReadFile("saved.TFD") == previousTiles,
             "a failed save changed the previous tile field file (situation %d)", situation);
  if (obstacle) fuzzRemove(obstacle);
}

void SaveAndReload(terITerrainEngineClass& engine, const Fields& loaded) {
  engine.SaveTerrainFields(u"saved");
  FUZZ_CHECK(engine.LoadTerrainFields(u"saved") == 1, "the saved fields do not load");
  ExpectSameFields(loaded, TakeFields(engine), "saved and loaded back");
}

// --- The readers without the engine ------------------------------------------------------------

// Terrain materials of a count picked by the input, which note the materials marked as used.
class Materials : public terTileMaterialSourceClass {
 public:
  explicit Materials(int count) : count_(count) {}
  int MaterialCount() const override { return count_; }
  // The validation reads no material.
  int Material(int, terTileMaterial*) const override { return 0; }
  void MarkUsed(int index) override { marked.push_back(index); }

  std::vector<int> marked;

 private:
  int count_;
};

// After the validation, a tile keeps its material when there is one of that index and has
// material 0 otherwise, the rest of it unchanged; each material in use is marked once.
void ExpectValidatedTiles(const std::vector<terTileRecord>& before, const terTileFieldClass& tiles,
                          Materials& materials) {
  const int count = materials.MaterialCount();
  std::vector<int> used;
  for (size_t k = 0; k < before.size(); ++k) {
    const terTileRecord& tile = tiles.records[k];
    const int expected = before[k].material < count ? before[k].material : 0;
    FUZZ_CHECK(tile.material == expected, "a tile of material %d of %d materials is validated as one of %d",
               before[k].material, count, tile.material);
    FUZZ_CHECK(tile.orientation == before[k].orientation && tile.detailMode == before[k].detailMode &&
                   tile.edgeFlags == before[k].edgeFlags && tile.spare == before[k].spare,
               "the validation changed more of a tile than its material");
    if (expected < count) used.push_back(expected);
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::sort(materials.marked.begin(), materials.marked.end());
  FUZZ_CHECK(materials.marked == used, "%zu materials marked as used, %zu used", materials.marked.size(),
             used.size());
}

// Reads both files with the readers themselves, through the fallback base path (nothing stands
// under the first), which must give what the engine loaded; then validates the tiles against
// materials of a count the number picks.
void ReadDirectly(const Fields& loaded, unsigned number) {
  const auto heights = std::make_unique<terHeightFieldClass>();
  FUZZ_CHECK(terReadHeightField(*heights, u"absent", u"field", nullptr) == 1,
             "the height field loaded by the engine does not load through the fallback path");
  const auto tiles = std::make_unique<terTileFieldClass>();
  FUZZ_CHECK(terReadTileField(*tiles, u"absent", u"field") == 1,
             "the tile field loaded by the engine does not load through the fallback path");
  Fields direct;
  direct.heightWidth = heights->width;
  direct.heightDepth = heights->depth;
  direct.cellSize = heights->cellSize;
  direct.samples.assign(heights->samples, heights->samples + Count(heights->width, heights->depth));
  direct.tileWidth = tiles->width;
  direct.tileDepth = tiles->depth;
  direct.tileSize = tiles->tileSize;
  const size_t tileCount = Count(tiles->width, tiles->depth);
  const uint8_t* records = reinterpret_cast<const uint8_t*>(tiles->records);
  direct.records.assign(records, records + tileCount * sizeof(terTileRecord));
  ExpectSameFields(loaded, direct, "read through the fallback path");

  static constexpr int materialCounts[] = {0, 1, 2, 3, 7, 64, 65, 200, 1000, 65535, 65536, 70000};
  Materials materials(materialCounts[number % std::size(materialCounts)]);
  const std::vector<terTileRecord> before(tiles->records, tiles->records + tileCount);
  terValidateTileMaterials(*tiles, materials);
  ExpectValidatedTiles(before, *tiles, materials);
}

}  // namespace

std::string fuzzHeightFieldFile(int columns, int rows, double spacing) {
  std::vector<uint16_t> samples(Count(columns, rows));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 37 % 1000);
  return terHeightFieldBytes(columns, rows, spacing, samples);
}

std::string fuzzTileFieldFile(int columns, int rows, double tileSize) {
  return terTileFieldBytes(columns, rows, tileSize, terTileRecord{0, 1, 0, 0, 0xABCDu});
}

void fuzzRunFieldInput(fuzzFieldInput input, const uint8_t* data, std::size_t size) {
  static fuzzFileManagerClass files;
  static fuzzEngine host(&files);
  static const std::string heightCompanion = fuzzHeightFieldFile(4, 4, 32.0);
  static const std::string tileCompanion = fuzzTileFieldFile(2, 2, 64.0);
  // The companion is written once and again only after a situation that removed it.
  static bool companionWritten = false;
  terITerrainEngineClass& engine = host.Engine();
  const bool heightsIn = input == fuzzFieldInput::heights;
  const std::string& companion = heightsIn ? tileCompanion : heightCompanion;
  const char* companionName = heightsIn ? "field.TFD" : "field.HFD";
  const uint8_t last = size ? data[size - 1] : 0;
  const auto situation = static_cast<fuzzFieldSituation>(last % fuzzFieldSituations);
  const unsigned number = last / fuzzFieldSituations;

  host.Begin();
  fuzzWriteFile(heightsIn ? "field.HFD" : "field.TFD", std::string_view(reinterpret_cast<const char*>(data), size));
  if (situation == fuzzFieldCompanionMissing) {
    fuzzRemove(companionName);
    companionWritten = false;
  } else if (!companionWritten) {
    fuzzWriteFile(companionName, companion);
    companionWritten = true;
  }
  const size_t heightFileBytes = heightsIn ? size : companion.size();
  const size_t tileFileBytes = heightsIn ? companion.size() : size;
  host.memory.SetAllocationLimit(size + companion.size() + fuzzFixedSlack, "field files of these sizes");
  host.memory.ResetAllocationRequests();
  files.FailReadingFrom(0);
  if (engine.LoadTerrainFields(u"field")) {
    // What the load takes: the failing load below fails one of these.
    const size_t allocations = host.memory.AllocationRequests();
    const int reads = files.readings;
    const Fields loaded = TakeFields(engine);
    FUZZ_CHECK(!loaded.samples.empty() && !loaded.records.empty(), "loaded fields without samples or records");
    FUZZ_CHECK(16 + 2 * loaded.samples.size() <= heightFileBytes, "%zu samples from a height field file of %zu bytes",
               loaded.samples.size(), heightFileBytes);
    FUZZ_CHECK(16 + loaded.records.size() <= tileFileBytes, "%zu tiles from a tile field file of %zu bytes",
               loaded.records.size() / sizeof(terTileRecord), tileFileBytes);
    if (SaveFails(situation)) SaveWhereItFails(engine, files, situation, number);
    if (situation == fuzzFieldPlainSave) RemoveSavedPair();
    SaveAndReload(engine, loaded);
    if (situation == fuzzFieldDirectRead) ReadDirectly(loaded, number);

    // One read of the load failing: the load fails and leaves nothing loaded. One allocation
    // failing: the same, unless the block was one the load can do without (a further build
    // thread's), and then the fields are those of the load without the failure.
    const auto loadFails = [&](bool) {
      const int loadedAgain = engine.LoadTerrainFields(u"field");
      files.FailReadingFrom(0);
      if (loadedAgain && situation != fuzzFieldReadFails) {
        ExpectSameFields(loaded, TakeFields(engine), "loaded with a block refused");
      } else {
        FUZZ_CHECK(loadedAgain == 0 && engine.GetTerrainWidth() == 0.0f, "fields load though a %s failed",
                   situation == fuzzFieldReadFails ? "read" : "allocation");
      }
      Unload(engine);
    };
    if (situation == fuzzFieldReadFails) {
      files.FailReadingFrom(1 + static_cast<int>(number % static_cast<unsigned>(reads)));
      loadFails(true);
    } else {
      host.memory.WithOneAllocationFailing(loadFails, allocations, number);
    }
  }
  Unload(engine);
  host.Finish();
}
