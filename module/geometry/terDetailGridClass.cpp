#include "terDetailGridClass.h"

#include "utlModule.h"

void terDetailGridClass::FreeLayers() {
  for (float*& layer : layers) {
    MemFree(layer);
    layer = nullptr;
  }
  lastLayer = nullptr;
}
