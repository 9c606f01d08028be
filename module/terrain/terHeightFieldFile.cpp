#include "terHeightFieldFile.h"

#include "cfgConfigFileClass.h"
#include "terFieldFile.h"
#include "terHeightFieldClass.h"
#include "utlLog.h"
#include "utlModule.h"

float terModuleDetailScale = 0.0f;

namespace {

constexpr const char16_t* extension = u"HFD";

void ReadDetailKeys(terHeightFieldClass& field, cfgConfigFileClass* dataFile) {
  field.detailScale = 0.0f;
  field.detailFrequency = 0.0f;
  if (dataFile) {
    field.detailScale = dataFile->GetReal(u"HeightField", u"DetailScale", 0.0f);
    field.detailFrequency = dataFile->GetReal(u"HeightField", u"DetailFrequency", 0.0f);
  }
  terModuleDetailScale = field.detailScale;
}

int Fail(int handle, const char16_t* message) {
  LogError(message);
  terCloseFieldFile(handle);
  return 0;
}

}  // namespace

int terReadHeightField(terHeightFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath,
                       cfgConfigFileClass* dataFile) {
  field.Reset();
  const int handle = terOpenFieldFile(basePath, fallbackBasePath, extension);
  if (handle == -1) return 0;
  terFieldHeader header;
  if (!terReadFieldHeader(handle, &header)) return Fail(handle, u"Error while reading height field!");
  field.cellSize = header.spacing;
  field.inverseCellSize = 1.0 / field.cellSize;
  field.width = static_cast<int16_t>(header.columns);
  field.depth = static_cast<int16_t>(header.rows);
  const int count = field.width > 0 && field.depth > 0 ? field.width * field.depth : 0;
  field.samples = count ? static_cast<uint16_t*>(MemAlloc(static_cast<unsigned int>(count) * 2u)) : nullptr;
  if (!field.samples) {
    LogError(u"Unable to allocate memory for height field (size %d x %d!)", field.width, field.depth);
    terCloseFieldFile(handle);
    return 0;
  }
  if (!terReadFieldBytes(handle, field.samples, static_cast<uint64_t>(count) * 2u)) {
    MemFree(field.samples);
    field.samples = nullptr;
    return Fail(handle, u"Error while reading height field!");
  }
  terCloseFieldFile(handle);
  ReadDetailKeys(field, dataFile);
  field.sampleCount = count;
  field.FindSampleRange();
  return 1;
}

int terWriteHeightField(const terHeightFieldClass& field, const char16_t* basePath) {
  if (!field.samples) return 1;
  return terWriteFieldFile(basePath, extension, field.width, field.depth, field.cellSize, field.samples,
                           static_cast<uint64_t>(field.width * field.depth) * 2u);
}
