#include "terHeightFieldClass.h"

#include "utlModule.h"

terHeightFieldClass::~terHeightFieldClass() { Reset(); }

void terHeightFieldClass::Reset() {
  MemFree(samples);
  samples = nullptr;
  sampleCount = 0;
}
