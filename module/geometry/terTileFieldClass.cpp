#include "terTileFieldClass.h"

#include "utlModule.h"

terTileFieldClass::~terTileFieldClass() { Reset(); }

void terTileFieldClass::Reset() {
  MemFree(records);
  records = nullptr;
  ReleaseRanges();
}

void terTileFieldClass::ReleaseRanges() {
  MemFree(ranges);
  ranges = nullptr;
}
