#pragma once
// A function of one variable sampled at equal steps: values for x = start, start + step,
// start + 2 * step, ... Defined in a configuration section by four keys that share a prefix P:
//
//   PNumData = 3          number of values (a table needs at least 1)
//   PDeltaX  = 10         step between two values
//   PStartX  = -20        x of the first value
//   PData    = 1,2,3      the values, separated by ","; missing ones are 0
//
// LookUp interpolates linearly between the two samples around x and clamps at the ends: below
// the first sample it gives the first value, beyond the last the last value. An empty table
// gives 0; a table with a step of 0 (or one that is not a number) gives its first value.

#include <cstdint>

class cfgConfigFileClass;

class cfgLookupTableClass {
 public:
  int32_t count = 0;          // number of values
  float step = 0.0f;          // distance in x between two values
  float inverseStep = 0.0f;   // 1 / step (infinite for a step of 0)
  float start = 0.0f;         // x of the first value
  float* values = nullptr;    // count values (MemAlloc); null when the table is empty

  cfgLookupTableClass() = default;
  ~cfgLookupTableClass() { Release(); }
  cfgLookupTableClass(const cfgLookupTableClass&) = delete;
  cfgLookupTableClass& operator=(const cfgLookupTableClass&) = delete;

  // Reads the four keys of the prefix from the section: 1, or 0 when PNumData is missing or
  // below 1 (the table is then unchanged) or the values cannot be allocated (the table is then
  // empty, with a log message).
  int Load(cfgConfigFileClass* file, const char16_t* section, const char16_t* prefix);
  // Replaces the table: count values copied from values, or zeros when values is null. A count
  // below 1 empties the table (1). 0, with an empty table and a log message, when the values
  // cannot be allocated.
  int Set(int newCount, float newStep, float newStart, const float* newValues);
  float LookUp(float x) const;
  // Frees the values; the table is empty.
  void Release();
};
