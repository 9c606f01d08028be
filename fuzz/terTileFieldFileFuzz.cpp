// Tile field files: the input is one file (field.TFD), loaded through the engine after a small
// well-formed height field file (operation 40). Fields that load must save and load back the
// same (operations 42, 40); nothing is left held after the unload (41). The input's last byte
// picks a situation (fuzzFieldSituation): a save that must fail and keep the previous files, a
// failing read, the height field file missing, the readers run without the engine and the
// tiles checked against terrain materials of a count it picks.
//
// Bound: the two files' sizes and the fixed slack (the records must be in the file before their
// block is taken).

#include "fuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzRunFieldInput(fuzzFieldInput::tiles, data, size);
  return 0;
}
