#include "terTileFieldFile.h"

#include "terFieldFile.h"
#include "terTileFieldClass.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

constexpr const char16_t* extension = u"TFD";

int Fail(const char16_t* message) {
  LogError(message);
  return 0;
}

}  // namespace

int terReadTileField(terTileFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath) {
  field.Reset();
  terFieldFileReaderClass file;
  if (!file.Open(basePath, fallbackBasePath, extension)) return 0;
  terFieldHeader header;
  if (!file.ReadHeader(&header)) return Fail(u"Error while reading tile field!");
  if (!terValidFieldSpacing(header.spacing)) return Fail(u"Error while reading tile field: invalid tile size!");
  field.tileSize = header.spacing;
  field.inverseTileSize = 1.0 / field.tileSize;
  field.width = static_cast<int16_t>(header.columns);
  field.depth = static_cast<int16_t>(header.rows);
  // Both sizes are checked: -1 x -1 would pass a test of the product.
  const int count = field.width > 0 && field.depth > 0 ? field.width * field.depth : 0;
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(terTileRecord);
  if (count && !file.Holds(bytes)) return Fail(u"Error while reading tile field!");
  // A block beyond what one allocation can name is treated like one that cannot be had.
  field.records =
      count && bytes <= UINT32_MAX ? static_cast<terTileRecord*>(MemAlloc(static_cast<unsigned int>(bytes))) : nullptr;
  if (!field.records) {
    LogError(u"Unable to allocate memory for tile field!  w = %d, h = %d", field.width, field.depth);
    return 0;
  }
  if (!file.Read(field.records, bytes)) {
    MemFree(field.records);
    field.records = nullptr;
    return Fail(u"Error while reading tile field!");
  }
  return 1;
}

int terWriteTileField(const terTileFieldClass& field, const char16_t* basePath, terFieldFileWriterClass& writer) {
  if (!field.records) return 1;
  return terWriteFieldFile(writer, basePath, extension, field.width, field.depth, field.tileSize, field.records,
                           static_cast<uint64_t>(field.width * field.depth) * sizeof(terTileRecord));
}

void terValidateTileMaterials(terTileFieldClass& field, terTileMaterialSourceClass& materials) {
  if (!field.records || field.width <= 0 || field.depth <= 0) return;
  const int materialCount = materials.MaterialCount();
  const int count = field.width * field.depth;
  // Each material is marked once, however many tiles use it.
  uint64_t marked[65536 / 64] = {};
  for (int k = 0; k < count; ++k) {
    terTileRecord& tile = field.records[k];
    // A tile of a material that names no texture set is drawn with set 0, which it then uses.
    if (tile.material >= materialCount) tile.material = 0;
    const uint64_t bit = uint64_t{1} << (tile.material % 64);
    if (tile.material >= materialCount || (marked[tile.material / 64] & bit)) continue;
    marked[tile.material / 64] |= bit;
    materials.MarkUsed(tile.material);
  }
}
