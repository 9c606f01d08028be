#include "cfgLookupTableClass.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "cfgConfigFileClass.h"
#include "cfgValueFormats.h"
#include "utlFormat.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// The key name: the prefix followed by the word.
void KeyName(char16_t* name, const char16_t* prefix, const char16_t* word) {
  utlFormat(name, cfgNameSize, u"%s%s", prefix ? prefix : u"", word);
}

}  // namespace

int cfgLookupTableClass::Load(cfgConfigFileClass* file, const char16_t* section, const char16_t* prefix) {
  if (!file) return 0;
  char16_t name[cfgNameSize];
  KeyName(name, prefix, u"NumData");
  const int newCount = file->GetInteger(section, name, 0);
  if (newCount < 1) return 0;
  KeyName(name, prefix, u"DeltaX");
  const float newStep = file->GetReal(section, name, 0.0f);
  KeyName(name, prefix, u"StartX");
  const float newStart = file->GetReal(section, name, 0.0f);
  // The values are read straight into the table: fewer than NumData leave the rest 0.
  if (!Set(newCount, newStep, newStart, nullptr)) return 0;
  KeyName(name, prefix, u"Data");
  cfgReadReals(file, section, name, count, values);
  return 1;
}

int cfgLookupTableClass::Set(int newCount, float newStep, float newStart, const float* newValues) {
  Release();
  step = newStep;
  start = newStart;
  inverseStep = newStep != 0.0f ? 1.0f / newStep : std::copysign(std::numeric_limits<float>::infinity(), newStep);
  if (newCount < 1) return 1;
  const uint64_t bytes = static_cast<uint64_t>(newCount) * sizeof(float);
  // The allocation's size is 32-bit: a larger table cannot be had.
  values = bytes <= UINT32_MAX ? static_cast<float*>(MemAlloc(static_cast<unsigned int>(bytes))) : nullptr;
  if (!values) {
    LogError(u"Unable to allocate memory for 1-D look-up table (size %ld)!", static_cast<long>(bytes));
    return 0;
  }
  count = newCount;
  if (newValues) std::memcpy(values, newValues, bytes);
  else std::memset(values, 0, bytes);
  return 1;
}

float cfgLookupTableClass::LookUp(float x) const {
  if (count < 1 || !values) return 0.0f;
  if (count == 1 || !std::isfinite(inverseStep) || step == 0.0f) return values[0];
  const float position = (x - start) * inverseStep;
  // Also the answer for an x that is not a number.
  if (!(position > 0.0f)) return values[0];
  if (position >= static_cast<float>(count - 1)) return values[count - 1];
  const int index = static_cast<int>(position);
  if (index >= count - 1) return values[count - 1];  // large tables: the float position rounds
  const float fraction = position - static_cast<float>(index);
  return values[index] + (values[index + 1] - values[index]) * fraction;
}

void cfgLookupTableClass::Release() {
  MemFree(values);
  values = nullptr;
  count = 0;
}
