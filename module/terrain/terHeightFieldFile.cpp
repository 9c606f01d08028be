/*
 * Loads a height field from disk in one pass and hands its samples to a writer for saving. A load
 * clears the field, checks the header, takes one block for the samples and fills it run by run
 * while their extremes are gathered. Detail values come from the configuration, not the field
 * file, and are taken only after the last sample has arrived.
 */
#include "terHeightFieldFile.h"

#include "cfgConfigFileClass.h"
#include "terFieldFile.h"
#include "terHeightFieldClass.h"
#include "utlLog.h"
#include "utlModule.h"

float terModuleDetailScale = 0.0f;

namespace {

constexpr const char16_t* extension = u"HFD";

// A failed load never gets here, so the module-wide scale keeps the value of the last successful
// one.
void ReadDetailKeys(terHeightFieldClass& field, cfgConfigFileClass* dataFile) {
  field.detailScale = 0.0f;
  field.detailFrequency = 0.0f;
  if (dataFile) {
    field.detailScale = dataFile->GetReal(u"HeightField", u"DetailScale", 0.0f);
    field.detailFrequency = dataFile->GetReal(u"HeightField", u"DetailFrequency", 0.0f);
  }
  terModuleDetailScale = field.detailScale;
}

int Fail(const char16_t* message) {
  LogError(message);
  return 0;
}

}  // namespace

int terReadHeightField(terHeightFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath,
                       cfgConfigFileClass* dataFile) {
  field.Reset();
  terFieldFileReaderClass file;
  if (!file.Open(basePath, fallbackBasePath, extension)) return 0;
  terFieldHeader header;
  if (!file.ReadHeader(&header)) return Fail(u"Error while reading height field!");
  if (!terValidFieldSpacing(header.spacing)) return Fail(u"Error while reading height field: invalid cell size!");
  field.cellSize = header.spacing;
  // The spacing check above rules out a division by zero here.
  field.inverseCellSize = 1.0 / field.cellSize;
  field.width = static_cast<int16_t>(header.columns);
  field.depth = static_cast<int16_t>(header.rows);
  // Both sizes are checked: -1 x -1 would pass a test of the product.
  const int count = field.width > 0 && field.depth > 0 ? field.width * field.depth : 0;
  // Sizes of at most 32767 give at most 1,073,676,289 samples, or 2,147,352,578 bytes, which fits
  // MemAlloc's unsigned int.
  const uint64_t bytes = static_cast<uint64_t>(count) * 2u;
  if (count && !file.Holds(bytes)) return Fail(u"Error while reading height field!");
  // A count of 0 takes no block and ends in the error below.
  field.samples = count ? static_cast<uint16_t*>(MemAlloc(static_cast<unsigned int>(bytes))) : nullptr;
  if (!field.samples) {
    LogError(u"Unable to allocate memory for height field (size %d x %d!)", field.width, field.depth);
    return 0;
  }
  // In runs that stay in the cache while their extremes are taken.
  constexpr int samplesARun = 1 << 17;
  // 300000 samples are read as runs of 131072, 131072 and 37856.
  for (int first = 0; first < count; first += samplesARun) {
    const int run = count - first < samplesARun ? count - first : samplesARun;
    if (!file.Read(field.samples + first, static_cast<uint64_t>(run) * 2u)) {
      field.Reset();  // the samples and the extremes taken so far
      return Fail(u"Error while reading height field!");
    }
    field.TakeSampleRange(first, run);
  }
  file.Close();
  ReadDetailKeys(field, dataFile);
  field.sampleCount = count;
  return 1;
}

int terWriteHeightField(const terHeightFieldClass& field, const char16_t* basePath, terFieldFileWriterClass& writer) {
  if (!field.samples) return 1;
  // Detail scale and frequency are not saved here.
  return terWriteFieldFile(writer, basePath, extension, field.width, field.depth, field.cellSize, field.samples,
                           static_cast<uint64_t>(field.width * field.depth) * 2u);
}
