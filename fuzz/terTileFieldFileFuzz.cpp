// Tile field files: the input is one file (field.TFD), loaded through the engine after a small
// well-formed height field file (operation 40). Fields that load must save and load back the
// same (operations 42, 40); nothing is left held after the unload (41).
//
// Bound: the file's size and the fixed slack (the records must be in the file before their
// block is taken).

#include "fuzzFields.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzEngine engine;
  static const std::string heights = fuzzHeightFieldFile(4, 4, 32.0);
  fuzzWriteFile("field.HFD", heights);
  fuzzWriteFile("field.TFD", std::string_view(reinterpret_cast<const char*>(data), size));
  engine.Begin();
  fuzzLoadSaveAndReloadFields(engine, size + heights.size() + fuzzFixedSlack, heights.size(), size);
  engine.Finish();
  return 0;
}
