// Height field files: the input is one file (field.HFD), loaded through the engine with a small
// well-formed tile field file beside it (operation 40). Fields that load must save and load
// back the same (operations 42, 40); nothing is left held after the unload (41).
//
// Bound: the file's size and the fixed slack (the samples must be in the file before their block
// is taken).

#include "fuzzFields.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine engine;
  static const std::string tiles = fuzzTileFieldFile(2, 2, 64.0);
  fuzzWriteFile("field.HFD", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzWriteFile("field.TFD", tiles);
  engine.Begin();
  fuzzLoadSaveAndReloadFields(engine, size + tiles.size() + fuzzFixedSlack, size, tiles.size());
  engine.Finish();
  return 0;
}
