// Height field files: the input is one file (field.HFD), loaded through the engine with a small
// well-formed tile field file beside it (operation 40). Fields that load must save and load
// back the same (operations 42, 40); nothing is left held after the unload (41). The input's
// last byte picks a situation (fuzzFieldSituation): a save that must fail and keep the previous
// files, a failing read, the tile field file missing, the readers run without the engine.
//
// Bound: the two files' sizes and the fixed slack (the samples must be in the file before their
// block is taken).

#include "fuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzRunFieldInput(fuzzFieldInput::heights, data, size);
  return 0;
}
