// Detailed heights, line of sight and intersection over fuzzed ground, through the terrain
// surface of the geometry code that engine operations 17, 19, 20, 33 and 34 (and the frame
// drawing) answer with, here without the engine around it. The ground is built as the terrain load builds it: height field,
// detail grids (noise and height-map images), tile field with its ranges. The input:
//
//   offset 0   height field columns and rows (8 bits each; 1 + value % 64), cell size, detail
//              scale and frequency (singles)
//   offset 14  tile field columns and rows (8 bits each; 1 + value % 16), tile size (single),
//              detail levels L (8 bits; 1, 2, 4 or 8 by the low bits; bit 7 set: the detail is
//              built twice, the second over the first)
//   offset 21  materials: a count (8 bits; % 5), then per material a height-map index (8 bits,
//              0xFF none), its scale (single) and a water marker (8 bits)
//   then       height-map images: a count (8 bits; % 3), then per image width and height (8 bits
//              each; 1 + value % 16) and its pixels
//   then       the samples (16 bits each) and the tile records (12 bytes each); what the input
//              lacks is 0
//   then       queries of 49 bytes: a mode byte and two points of three doubles. Mode bit 0 set:
//              the doubles are the points as they are; clear: x and y are mapped into -10 % to
//              110 % of the terrain and z into the samples' range and a little beyond.
//
// Segments whose stage 3 would test more than 2^12 points (the surface tests up to 2^26, one a
// sampling step) are not asked, and at most 16 queries are taken: the stages are the same for a
// long segment as for a short one, and the fuzzer runs many more inputs.
//
// Checked: every answer is 0 or 1; an end outside gives "blocked" and an intersection with no
// contact flag; a clear line of sight has no contact; a contact found between two inside ends
// lies within their box; a detailed height on sane ground lies within the samples' range widened
// by the detail's largest reach (and 0, the base height of the first and last rows); normals
// and frames are unit vectors; so are the normals of the patches the frame drawing would build
// for the tiles the first queries start in, whose heights lie in the same range. The build with one allocation failing that the input picks
// answers the first query without crashing and leaves nothing.
//
// Bound: the input's size, four detail layers of (L + 3)^2 singles per image and the noise, and
// the fixed slack.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzzSupport.h"
#include "terDetailImageSource.h"
#include "terHeightFieldClass.h"
#include "terHotSpotImageClass.h"
#include "terNoiseClass.h"
#include "terRecords.h"
#include "terTerrainSurfaceClass.h"
#include "terTileFieldClass.h"
#include "terTileMaterialSource.h"
#include "utlModule.h"

namespace {

struct Ground {
  int columns, rows;
  float cellSize, detailScale, detailFrequency;
  int tileColumns, tileRows;
  float tileSize;
  int levels;
  bool rebuild;  // the detail built a second time over the first, as a new mesh level builds it
  std::vector<terTileMaterial> materials;
  struct Image {
    int width, height;
    std::vector<uint8_t> pixels;  // top row first
  };
  std::vector<Image> images;
  std::vector<uint16_t> samples;
  std::vector<terTileRecord> records;
};

Ground TakeGround(fuzzReader& in) {
  Ground ground;
  ground.columns = 1 + in.Take<uint8_t>() % 64;
  ground.rows = 1 + in.Take<uint8_t>() % 64;
  ground.cellSize = in.Take<float>();
  ground.detailScale = in.Take<float>();
  ground.detailFrequency = in.Take<float>();
  ground.tileColumns = 1 + in.Take<uint8_t>() % 16;
  ground.tileRows = 1 + in.Take<uint8_t>() % 16;
  ground.tileSize = in.Take<float>();
  const uint8_t levels = in.Take<uint8_t>();
  ground.levels = 1 << (levels % 4);
  ground.rebuild = levels & 0x80;
  const int materials = in.Take<uint8_t>() % 5;
  for (int i = 0; i < materials; ++i) {
    const uint8_t image = in.Take<uint8_t>();
    terTileMaterial material;
    material.heightMap = image == 0xFF ? 0xFFFF : image;
    material.heightMapScale = in.Take<float>();
    material.hasWater = in.Take<uint8_t>();
    ground.materials.push_back(material);
  }
  const int images = in.Take<uint8_t>() % 3;
  for (int i = 0; i < images; ++i) {
    Ground::Image image;
    image.width = 1 + in.Take<uint8_t>() % 16;
    image.height = 1 + in.Take<uint8_t>() % 16;
    image.pixels.resize(static_cast<size_t>(image.width * image.height));
    for (uint8_t& pixel : image.pixels) pixel = in.Take<uint8_t>();
    ground.images.push_back(image);
  }
  ground.samples.resize(static_cast<size_t>(ground.columns * ground.rows));
  for (uint16_t& sample : ground.samples) sample = in.Take<uint16_t>();
  ground.records.resize(static_cast<size_t>(ground.tileColumns * ground.tileRows));
  for (terTileRecord& record : ground.records) record = in.Take<terTileRecord>();
  return ground;
}

class Materials : public terTileMaterialSourceClass {
 public:
  explicit Materials(const std::vector<terTileMaterial>& materials) : materials_(materials) {}
  int MaterialCount() const override { return static_cast<int>(materials_.size()); }
  int Material(int index, terTileMaterial* material) const override {
    if (index < 0 || index >= MaterialCount()) return 0;
    *material = materials_[static_cast<size_t>(index)];
    return 1;
  }
  void MarkUsed(int) override {}

 private:
  const std::vector<terTileMaterial>& materials_;
};

// The height-map images as the terrain holds them: height-map image objects whose pixels come
// from the memory service, sampled by their own rule.
class Images : public terDetailImageSourceClass {
 public:
  explicit Images(const std::vector<Ground::Image>& images) {
    for (const Ground::Image& source : images) {
      terHotSpotImageClass* image = utlNewObject<terHotSpotImageClass>();
      if (!image) continue;
      image->width = source.width;
      image->height = source.height;
      image->rowSize = (source.width + 3) / 4 * 4;
      image->pixels = static_cast<uint8_t*>(MemAlloc(static_cast<unsigned>(image->rowSize * source.height)));
      if (image->pixels)
        for (int y = 0; y < source.height; ++y)
          std::memcpy(image->pixels + (source.height - 1 - y) * image->rowSize, &source.pixels[size_t(y * source.width)],
                      static_cast<size_t>(source.width));
      images_.push_back(image);
    }
  }
  ~Images() {
    for (terHotSpotImageClass*& image : images_) utlDeleteObject(image);
  }
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;

  int DetailImageCount() const override { return static_cast<int>(images_.size()); }
  int DetailImageLoaded(int image) const override {
    return image >= 0 && image < DetailImageCount() && images_[static_cast<size_t>(image)]->pixels != nullptr;
  }
  int DetailImageSample(int image, float s, float t) const override {
    return DetailImageLoaded(image) ? images_[static_cast<size_t>(image)]->SampleAt(s, t) : -1;
  }

 private:
  std::vector<terHotSpotImageClass*> images_;
};

struct Query {
  double a[3], b[3];
};

std::vector<Query> TakeQueries(fuzzReader& in, float width, float depth, float lowest, float highest) {
  std::vector<Query> queries;
  const auto map = [](double raw, double from, double span) {
    uint64_t bits;
    std::memcpy(&bits, &raw, sizeof(bits));
    return from + static_cast<double>(bits >> 11) / 9007199254740992.0 * span;
  };
  while (in.Remaining() > 0 && queries.size() < 16) {
    const bool asTheyAre = in.Take<uint8_t>() & 1;
    Query query;
    for (double* point : {query.a, query.b})
      for (int k = 0; k < 3; ++k) point[k] = in.Take<double>();
    if (!asTheyAre)
      for (double* point : {query.a, query.b}) {
        point[0] = map(point[0], -0.1 * width, 1.2 * width);
        point[1] = map(point[1], -0.1 * depth, 1.2 * depth);
        point[2] = map(point[2], lowest - 0.1 * (highest - lowest + 1.0), 1.2 * (highest - lowest + 1.0));
      }
    queries.push_back(query);
  }
  return queries;
}

bool IsUnit(const float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return std::isfinite(length) && std::fabs(length - 1.0f) <= 1e-3f;
}

bool Finite(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// What a sane ground promises: finite sizes within reason, so that the arithmetic stays exact
// enough to compare.
bool Sane(const Ground& ground) {
  const auto within = [](float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; };
  if (!within(ground.cellSize, 1e-2f, 1e5f) || !within(ground.tileSize, 1e-2f, 1e6f)) return false;
  if (!within(ground.detailScale, -1e4f, 1e4f) || !within(ground.detailFrequency, -1e4f, 1e4f)) return false;
  for (const terTileMaterial& material : ground.materials)
    if (!within(material.heightMapScale, -1e4f, 1e4f)) return false;
  return true;
}

// The most the detail can move the ground from its base: the noise twice (near its edges a tile
// keeps its own detail, which may be noise, and borrows its noise neighbours' noise, each with a
// weight of up to 1) and the largest height-map reach (a pixel value from 0 to 255 gives -0.25 to
// 0.75 of the scale).
float DetailReach(const Ground& ground) {
  float reach = std::fabs(ground.detailScale) * 3.0f;
  for (const terTileMaterial& material : ground.materials) reach += std::fabs(material.heightMapScale);
  return reach;
}

void Ask(terTerrainSurfaceClass& surface, const Ground& ground, const std::vector<Query>& queries, bool sane,
         float lowest, float highest) {
  const float slack = 1e-3f * (1.0f + highest) + DetailReach(ground) * 1.001f;
  for (const Query& query : queries) {
    const double* a = query.a;
    const double* b = query.b;
    if (!fuzzSegmentWithinBudget(a, b, surface.tiles.samplingStep, 4096.0)) continue;
    const int sight = surface.IsLineOfSightClear(a, b);
    terHitRecord hit = {7, 7, {1.5, 2.5, 3.5}};
    const int contact = surface.IntersectSegment(a, b, &hit);
    FUZZ_CHECK((sight == 0 || sight == 1) && (contact == 0 || contact == 1), "answers %d and %d", sight, contact);
    const bool inside = Finite(a) && Finite(b) && surface.Inside(a[0], a[1]) && surface.Inside(b[0], b[1]);
    if (!inside) {
      FUZZ_CHECK(sight == 0, "a clear line of sight with an end outside");
      FUZZ_CHECK(contact == 0 && hit.noContact == 0, "an intersection with an end outside answers %d, flag %d",
                 contact, hit.noContact);
    } else {
      FUZZ_CHECK(contact == 1 || hit.noContact == 0, "a contact with the no-contact flag set");
      FUZZ_CHECK(contact == 0 || hit.noContact == 1, "no contact without the no-contact flag");
      FUZZ_CHECK(sight == 0 || contact == 1, "a clear line of sight that meets the ground at (%g, %g, %g)",
                 hit.point[0], hit.point[1], hit.point[2]);
      if (contact == 0 && sane)
        for (int k = 0; k < 3; ++k) {
          const double low = std::min(a[k], b[k]), high = std::max(a[k], b[k]);
          const double tolerance = 1e-6 * (1.0 + std::fabs(low) + std::fabs(high));
          FUZZ_CHECK(hit.point[k] >= low - tolerance && hit.point[k] <= high + tolerance,
                     "the contact's coordinate %d, %g, lies outside %g to %g", k, hit.point[k], low, high);
        }
    }
    for (const double* p : {a, b}) {
      const float detailed = surface.DetailedHeightAt(p[0], p[1]);
      const float nearest = surface.DetailedHeightNearest(p[0], p[1]);
      float normal[3], frame[9];
      surface.DetailedNormalAt(p[0], p[1], normal);
      surface.DetailedFrameAt(p[0], p[1], frame);
      if (!sane || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !surface.Inside(p[0], p[1])) continue;
      // The base height is 0 on the first and the last row.
      for (float height : {detailed, nearest})
        FUZZ_CHECK(height >= std::min(lowest, 0.0f) - slack && height <= highest + slack,
                   "detailed height %g at (%g, %g) beyond the samples %g to %g and the detail's reach", height, p[0],
                   p[1], lowest, highest);
      FUZZ_CHECK(IsUnit(normal) && normal[2] > 0.0f, "detailed normal (%g, %g, %g) at (%g, %g)", normal[0],
                 normal[1], normal[2], p[0], p[1]);
      FUZZ_CHECK(IsUnit(frame) && IsUnit(frame + 3) && IsUnit(frame + 6), "a detailed frame at (%g, %g)", p[0], p[1]);
    }
  }
}

// The patches of the tiles the first four queries start in, as the frame drawing builds them:
// the base heights, the tile's detail blended by its edge flags, and the vertices of a 5 x 5
// grid over the tile, each with a unit normal and a height within the reach of the detail.
void DrawTiles(terHeightFieldClass& heights, terTileFieldClass& tiles, const Ground& ground,
               const std::vector<Query>& queries, bool sane, float lowest, float highest) {
  const float slack = 1e-3f * (1.0f + highest) + DetailReach(ground) * 1.001f;
  for (size_t q = 0; q < queries.size() && q < 4; ++q) {
    const int index = tiles.TileAt(queries[q].a[0], queries[q].a[1]);
    if (index < 0) continue;
    const terTileRecord& tile = tiles.records[index];
    tiles.currentIndex = index;
    tiles.currentColumn = index % tiles.width;
    tiles.currentRow = index / tiles.width;
    const bool detail = tile.detailMode != terDetailNone;
    if (detail) heights.SelectDetailGrid(tile.detailMode, tile.orientation);
    heights.FillTilePatch(tiles.currentColumn * tiles.tileSize, tiles.currentRow * tiles.tileSize);
    if (detail) heights.BuildDetailPatch(tiles, tile.edgeFlags);
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) {
        const float u = static_cast<float>(i) / 4.0f, v = static_cast<float>(j) / 4.0f;
        float normal[3];
        const float height = detail ? heights.PatchVertexWithDetail(u, v, normal) : heights.PatchVertex(u, v, normal);
        heights.DetailNearest(u, v);
        heights.NoiseNearest(u, v);
        if (!sane) continue;
        FUZZ_CHECK(height >= std::min(lowest, 0.0f) - slack && height <= highest + slack,
                   "patch height %g at (%g, %g) of tile %d beyond the samples %g to %g and the detail's reach", height,
                   u, v, index, lowest, highest);
        FUZZ_CHECK(IsUnit(normal) && normal[2] > 0.0f, "patch normal (%g, %g, %g) at (%g, %g) of tile %d", normal[0],
                   normal[1], normal[2], u, v, index);
      }
  }
}

// Builds the ground as the terrain load does and asks the queries; false when the fields could
// not be made.
bool BuildAndAsk(const Ground& ground, const std::vector<Query>& queries, const terNoiseClass& noise, bool check) {
  terHeightFieldClass heights;
  terTileFieldClass tiles;
  bool built = false;
  if (heights.CreateFromSamples(ground.columns, ground.rows, ground.cellSize, 0.0f, ground.samples.data()) == 1 &&
      tiles.CreateFromRecords(ground.tileColumns, ground.tileRows, ground.tileSize, ground.records.data()) == 1) {
    heights.detailScale = ground.detailScale;
    heights.detailFrequency = ground.detailFrequency;
    Materials materials(ground.materials);
    Images images(ground.images);
    if (ground.rebuild) heights.BuildDetail(ground.levels, static_cast<float>(tiles.tileSize), noise, materials, images);
    heights.BuildDetail(ground.levels, static_cast<float>(tiles.tileSize), noise, materials, images);
    tiles.Build(ground.levels, heights.detailScale, heights, materials);
    const float width = static_cast<float>(ground.columns) * ground.cellSize;
    const float depth = static_cast<float>(ground.rows) * ground.cellSize;
    terTerrainSurfaceClass surface(heights, tiles, width, depth);
    const auto [lowest, highest] = std::minmax_element(ground.samples.begin(), ground.samples.end());
    Ask(surface, ground, queries, check && Sane(ground), *lowest, *highest);
    DrawTiles(heights, tiles, ground, queries, check && Sane(ground), *lowest, *highest);
    built = true;
  }
  heights.Reset();
  tiles.Reset();
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  static terNoiseClass noise = [] {
    terNoiseClass table;
    table.Seed(0);
    return table;
  }();
  fuzzReader in(data, size);
  const Ground ground = TakeGround(in);
  const float width = static_cast<float>(ground.columns) * ground.cellSize;
  const float depth = static_cast<float>(ground.rows) * ground.cellSize;
  const auto [lowest, highest] = std::minmax_element(ground.samples.begin(), ground.samples.end());
  const std::vector<Query> queries = TakeQueries(in, width, depth, *lowest, *highest);

  libraries.Begin();
  const size_t layers = 4 * sizeof(float) * size_t(ground.levels + 3) * size_t(ground.levels + 3);
  libraries.memory.SetAllocationLimit(
      ground.samples.size() * 2 + ground.records.size() * sizeof(terTileRecord) * 2 + layers + fuzzFixedSlack,
      "ground of this size");
  libraries.memory.ResetAllocationRequests();
  BuildAndAsk(ground, queries, noise, true);
  const size_t allocations = libraries.memory.AllocationRequests();
  // Short of memory anywhere in the build: the queries answer without crashing, nothing is left.
  const std::vector<Query> firstQuery(queries.begin(), queries.begin() + std::min<size_t>(queries.size(), 1));
  const auto shortOfMemory = [&](bool) { BuildAndAsk(ground, firstQuery, noise, false); };
  libraries.memory.WithOneAllocationFailing(shortOfMemory, allocations, fuzzHash(data, size));
  libraries.Finish();
  return 0;
}
