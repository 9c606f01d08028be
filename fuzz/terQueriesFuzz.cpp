// Point queries over fuzzed fields and fuzzed coordinates, through the engine's operations. Once
// per process the Tiny theater of fuzzTheater.h is loaded (12), so that the engine holds its five
// texture sets (water by a mask, everywhere, by the height-map detail, and dry land), and its
// fields are handed over again (45, 47): that is what every input starts from. Then the input's
// height field and tile field are handed over with operations 45 and 47, each point is asked for
// its base height (15, 36), nearest sample (16), detailed height (17), tile top (18), normal
// (19), frame (20) and water (35), and each point with the one before it, at heights the mode
// byte picks, for the line of sight (34) and the intersection (33) (those whose march stays
// within the budget of fuzzSegmentWithinBudget). At the end the theater's fields are handed
// over again. The input:
//
//   offset 0   height field columns and rows (16 bits each; 1 + value % 256, or % 64 when bit 15
//              of the columns is set: the fields are then written as the theater's field files
//              and loaded with operation 12, and the theater is loaded again at the end), cell
//              size and detail scale (singles)
//   offset 12  tile field columns and rows (8 bits each; 1 + value % 64, or % 16 loaded), tile
//              size (single)
//   offset 18  the samples (16 bits each), then the tile records (12 bytes each; the material
//              taken modulo 8: sets 5 to 7 do not exist), row by row; what the input lacks is 0
//   then       queries of 17 bytes: a mode byte and two doubles. Mode bit 0 set: the doubles are
//              the point as they are; clear: each is mapped into -10 % to 110 % of the terrain.
//              The other seven bits give the point's height for the segments: from 10 below the
//              lowest sample to 10 above the highest.
//
// Outside the terrain every answer is the fixed one (0, no water, the up vector, the identity
// frame).
// Inside, on a field with a cell size (and, loaded, a tile size) from 0.001 to 10^6: a height lies within the samples' range
// (or is 0 on the first and last row), a nearest sample is one of the samples' values, a normal
// is a unit vector pointing up, a frame's rows are unit vectors, water is 0 on a tile of a set
// without water and 1 on a tile of the set that is water everywhere. Segments answer 0 or 1; with
// an end outside the line of sight is blocked and the intersection reports no contact flag; a
// clear line of sight meets no ground. The module holds what it held before the input.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "fuzzTheater.h"
#include "terFieldFiles.h"
#include "terTerrainEngine.h"

namespace {

constexpr float tolerance = 1e-3f;

struct Field {
  bool loaded;  // written as the theater's field files and loaded, else handed over
  int columns, rows;
  float cellSize, detailScale;
  int tileColumns, tileRows;
  float tileSize;
  std::vector<uint16_t> samples;
  std::vector<terTileRecord> records;
  uint16_t lowest, highest;
};

Field TakeField(fuzzReader& in) {
  Field field;
  const uint16_t columns = in.Take<uint16_t>();
  field.loaded = columns & 0x8000;
  // Loaded fields are built (ranges, slopes, detail) in time of their size: at most 64 x 64
  // samples and 16 x 16 tiles.
  const int sampleSide = field.loaded ? 64 : 256, tileSide = field.loaded ? 16 : 64;
  field.columns = 1 + columns % sampleSide;
  field.rows = 1 + in.Take<uint16_t>() % sampleSide;
  field.cellSize = in.Take<float>();
  field.detailScale = in.Take<float>();
  field.tileColumns = 1 + in.Take<uint8_t>() % tileSide;
  field.tileRows = 1 + in.Take<uint8_t>() % tileSide;
  field.tileSize = in.Take<float>();
  field.samples.resize(static_cast<size_t>(field.columns) * static_cast<size_t>(field.rows));
  for (uint16_t& sample : field.samples) sample = in.Take<uint16_t>();
  field.records.resize(static_cast<size_t>(field.tileColumns) * static_cast<size_t>(field.tileRows));
  for (terTileRecord& record : field.records) {
    record = in.Take<terTileRecord>();
    record.material %= 8;
  }
  const auto [lowest, highest] = std::minmax_element(field.samples.begin(), field.samples.end());
  field.lowest = *lowest;
  field.highest = *highest;
  return field;
}

bool Finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

bool IsUnit(const float* v) { return std::fabs(Length(v) - 1.0f) <= tolerance; }

void CheckOutside(terITerrainEngineClass& engine, double x, double y) {
  FUZZ_CHECK(engine.GetBaseHeight(x, y) == 0.0f && engine.GetGroundHeight(x, y) == 0.0f,
             "a height outside the terrain at (%g, %g)", x, y);
  FUZZ_CHECK(engine.GetSampleHeight(x, y) == 0.0f, "a sample outside the terrain at (%g, %g)", x, y);
  FUZZ_CHECK(engine.GetTileTop(x, y) == 0.0f, "a tile top outside the terrain at (%g, %g)", x, y);
  FUZZ_CHECK(engine.GetDetailedHeight(x, y) == 0.0f, "a detailed height outside the terrain at (%g, %g)", x, y);
  FUZZ_CHECK(engine.IsWater(x, y) == 0, "water outside the terrain at (%g, %g)", x, y);
  float normal[3];
  engine.GetNormal(x, y, normal);
  FUZZ_CHECK(normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 1.0f, "a normal outside at (%g, %g)", x, y);
  float frame[9];
  engine.GetFrame(x, y, frame);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  FUZZ_CHECK(std::memcmp(frame, identity, sizeof(frame)) == 0, "a frame outside at (%g, %g)", x, y);
}

// The texture sets of the Tiny theater without water, and the one that is water everywhere.
bool IsDrySet(int material) { return material == 1 || material >= 4; }
constexpr int allWaterSet = 2;

// The material of the tile under (x, y) in the engine's tile field (a load names set 0 for a
// material without a set), found as the tile field finds it: the position in tiles in single
// precision, the last column and row taking the points beyond the tiles.
int MaterialAt(terITerrainEngineClass& engine, double x, double y) {
  const double inverse = 1.0 / engine.GetTileSize();
  const auto tile = [](float position, int count) {
    if (!(position >= 0.0f)) return 0;
    return position >= static_cast<float>(count) ? count - 1 : std::min(static_cast<int>(position), count - 1);
  };
  const int columns = engine.GetTileFieldWidth();
  const int i = tile(static_cast<float>(x * inverse), columns);
  const int j = tile(static_cast<float>(y * inverse), engine.GetTileFieldDepth());
  return engine.GetTileRecords()[static_cast<size_t>(j) * columns + i].material;
}

void CheckInside(terITerrainEngineClass& engine, const Field& field, bool sane, double x, double y) {
  const float height = engine.GetBaseHeight(x, y);
  const float ground = engine.GetGroundHeight(x, y);
  const float sample = engine.GetSampleHeight(x, y);
  const float detailed = engine.GetDetailedHeight(x, y);
  const int water = engine.IsWater(x, y);
  const float top = engine.GetTileTop(x, y);
  float normal[3];
  float frame[9];
  engine.GetNormal(x, y, normal);
  engine.GetFrame(x, y, frame);
  if (!sane) return;
  const double tileSize = engine.GetTileSize();
  if (engine.GetTileRecords() && std::isfinite(tileSize) && tileSize >= 1e-3 && tileSize <= 1e6) {
    const int material = MaterialAt(engine, x, y);
    FUZZ_CHECK(!IsDrySet(material) || water == 0, "water %d at (%g, %g) on a tile of set %d, which has none", water, x,
               y, material);
    FUZZ_CHECK(material != allWaterSet || water == 1, "water %d at (%g, %g) on a tile of the set of water", water, x,
               y);
  }
  const float slack = tolerance * (1.0f + field.highest);
  FUZZ_CHECK(height == 0.0f || (height >= field.lowest - slack && height <= field.highest + slack),
             "height %g at (%g, %g) outside the samples' range %d to %d", height, x, y, field.lowest, field.highest);
  FUZZ_CHECK(ground == height, "ground height %g and base height %g differ at (%g, %g)", ground, height, x, y);
  FUZZ_CHECK(sample == 0.0f || (sample == std::floor(sample) && sample >= field.lowest && sample <= field.highest),
             "nearest sample %g at (%g, %g) is none of the samples", sample, x, y);
  FUZZ_CHECK(std::isfinite(top), "tile top %g at (%g, %g)", top, x, y);
  FUZZ_CHECK(std::isfinite(detailed), "detailed height %g at (%g, %g)", detailed, x, y);
  FUZZ_CHECK(Finite(normal, 3) && IsUnit(normal) && normal[2] > 0.0f, "normal (%g, %g, %g) at (%g, %g)", normal[0],
             normal[1], normal[2], x, y);
  FUZZ_CHECK(Finite(frame, 9) && IsUnit(frame) && IsUnit(frame + 3) && IsUnit(frame + 6),
             "a frame at (%g, %g) whose rows are not unit vectors", x, y);
}

// Operations 34 and 33 from a to b. Only a segment of two inside ends can meet the ground.
void CheckSegment(terITerrainEngineClass& engine, const double* a, const double* b, bool inside) {
  const int clear = engine.IsLineOfSightClear(a, b);
  terHitRecord hit = {7, 7, {0.5, 0.5, 0.5}};
  const int contact = engine.IntersectSegment(a, b, &hit);
  FUZZ_CHECK((clear == 0 || clear == 1) && (contact == 0 || contact == 1), "segment answers %d and %d", clear,
             contact);
  if (!inside) {
    FUZZ_CHECK(clear == 0, "a clear line of sight with an end outside");
    FUZZ_CHECK(contact == 0 && hit.noContact == 0, "an intersection with an end outside answers %d, flag %d", contact,
               hit.noContact);
    return;
  }
  FUZZ_CHECK((contact == 0) == (hit.noContact == 0), "intersection %d with the no-contact flag %d", contact,
             hit.noContact);
  FUZZ_CHECK(clear == 0 || contact == 1, "a clear line of sight meets the ground at (%g, %g, %g)", hit.point[0],
             hit.point[1], hit.point[2]);
}

// The Tiny theater's fields, handed over before and after every input: 10 x 4 samples and 5 x 2
// tiles, which name every texture set (only the sets a loaded tile names are set up).
struct TheaterFields {
  std::vector<uint16_t> samples = std::vector<uint16_t>(40, 100);
  std::vector<terTileRecord> records = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0},
                                        {4, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {2, 3, 0, 0, 0},
                                        {3, 1, 0, 0, 0}, {4, 2, 0, 0, 0}};
  void HandOver(terITerrainEngineClass& engine) const {
    engine.SetHeightField(10, 4, 20.0f, 3.0f, samples.data());
    engine.SetTileField(5, 2, 40.0f, records.data());
  }
};

fuzzEngine* theaterHost = nullptr;

// The tile field's sampling step follows the height field, loaded or handed over: half the cell
// size over the 4 detail cells a tile of mesh level 0 has. The Tiny theater's cells are 20.
double SamplingStep(double cellSize) { return cellSize * 0.5 / 4.0; }
constexpr double theaterCellSize = 20.0;

// Writes the fields as the Tiny theater's field files and loads it (with a negative view
// distance: no patch ring); 1 when it loaded.
int LoadAsTheater(terITerrainEngineClass& engine, const std::string& heightField, const std::string& tileField) {
  fuzzWriteTheaterFields(0, heightField, tileField);
  const terLoadSettings settings = {-1.0f, 0, 2, 0, 0, 0, 0, 0};
  return engine.SelectTheaterByName(fuzzTheaterName(0)) == 1 && engine.LoadTerrain(&settings, nullptr) == 1;
}

// What every input starts from: the Tiny theater loaded, its fields handed over again.
void LoadTheater(terITerrainEngineClass& engine, const TheaterFields& fields) {
  FUZZ_CHECK(LoadAsTheater(engine, terHeightFieldBytes(10, 4, theaterCellSize, fields.samples),
                           terTileFieldBytes(5, 2, 40.0, fields.records)),
             "the Tiny theater does not load");
  FUZZ_CHECK(engine.GetTextureCount() == fuzzTheaterTextureSets, "the Tiny theater has %d texture sets",
             engine.GetTextureCount());
  fields.HandOver(engine);
}

// Once per process, with the host's graphics service; the terrain is closed at the exit.
void PrepareTheater(fuzzEngine& host, const TheaterFields& fields) {
  theaterHost = &host;
  std::atexit([] { theaterHost->Engine().CloseTerrain(); });
  fuzzPrepareTheaters(host);
  fuzzEnterWorkDirectory();
  LoadTheater(host.Engine(), fields);
  fuzzLeaveWorkDirectory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine host;
  static const TheaterFields theaterFields;
  static const bool prepared = (PrepareTheater(host, theaterFields), true);
  (void)prepared;
  terITerrainEngineClass& engine = host.Engine();
  fuzzReader in(data, size);
  const Field field = TakeField(in);
  host.Begin();
  double samplingStep = SamplingStep(theaterCellSize);
  if (field.loaded) {
    // Each sample two bytes, each tile its record, its ranges and slopes (two singles each) and
    // its detail (a grid of 65 x 65 singles at the most), the text pool of the data file.
    host.memory.SetAllocationLimit(field.samples.size() * 2 + field.records.size() * (12 + 16 + 65 * 65 * 4) +
                                       fuzzConfigPoolBytes(4096) + fuzzFixedSlack,
                                   "the Tiny theater with fields of this size");
    if (LoadAsTheater(engine, terHeightFieldBytes(field.columns, field.rows, field.cellSize, field.samples),
                      terTileFieldBytes(field.tileColumns, field.tileRows, field.tileSize, field.records)))
      samplingStep = SamplingStep(field.cellSize);
  } else {
    // Each tile also its range and slopes (two singles each) and the build's spans, each column of
    // samples the build's folds.
    host.memory.SetAllocationLimit(field.samples.size() * 2 + field.records.size() * (sizeof(terTileRecord) + 16) +
                                       static_cast<size_t>(field.tileColumns) * 8 +
                                       static_cast<size_t>(field.columns) * 8 + fuzzFixedSlack,
                                   "the fields handed over");
    if (engine.SetHeightField(field.columns, field.rows, field.cellSize, field.detailScale, field.samples.data()))
      samplingStep = SamplingStep(field.cellSize);
    engine.SetTileField(field.tileColumns, field.tileRows, field.tileSize, field.records.data());
  }
  const float width = engine.GetTerrainWidth();
  const float depth = engine.GetTerrainDepth();
  const auto sensible = [](float size) { return std::isfinite(size) && size >= 1e-3f && size <= 1e6f; };
  // Loaded fields have detail, whose normals are as short as the detail cells (a tile side over
  // 4): the normalisation leaves one at or below the float epsilon as it is.
  const bool sane = sensible(field.cellSize) && (!field.loaded || sensible(field.tileSize));
  double previous[3] = {0.0, 0.0, 0.0};
  bool previousInside = false;
  bool first = true;
  while (in.Remaining() > 0) {
    const uint8_t mode = in.Take<uint8_t>();
    const double x = fuzzCoordinate(in.Take<double>(), mode & 1, width);
    const double y = fuzzCoordinate(in.Take<double>(), mode & 1, depth);
    const bool inside = x >= 0.0 && x < width && y >= 0.0 && y < depth;
    if (inside)
      CheckInside(engine, field, sane, x, y);
    else
      CheckOutside(engine, x, y);
    const double point[3] = {x, y, field.lowest - 10.0 + (mode >> 1) / 127.0 * (field.highest - field.lowest + 20.0)};
    // At most 2^12 stepped points (the segments target marches the long ones).
    if (!first && fuzzSegmentWithinBudget(previous, point, samplingStep / 16.0))
      CheckSegment(engine, previous, point, previousInside && inside);
    std::copy(point, point + 3, previous);
    previousInside = inside;
    first = false;
  }
  if (field.loaded) {
    // Loaded fields only load the theater again: handing fields over is the other inputs'.
    LoadTheater(engine, theaterFields);
  } else {
    // Handing the fields over with each allocation failing in turn: the field is refused, the
    // queries answer as outside or from what was kept, handing the theater's fields over again
    // leaves what the input started from.
    host.memory.WithEachAllocationFailing(
        [&](bool) {
          engine.SetHeightField(field.columns, field.rows, field.cellSize, field.detailScale, field.samples.data());
          engine.SetTileField(field.tileColumns, field.tileRows, field.tileSize, field.records.data());
          float normal[3];
          engine.GetNormal(0.5 * width, 0.5 * depth, normal);
          engine.GetBaseHeight(0.5 * width, 0.5 * depth);
          engine.GetTileTop(0.5 * width, 0.5 * depth);
          engine.IsWater(0.5 * width, 0.5 * depth);
          theaterFields.HandOver(engine);
        },
        4);
    theaterFields.HandOver(engine);
  }
  host.Finish();
  return 0;
}
