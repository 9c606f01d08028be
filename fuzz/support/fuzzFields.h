#pragma once
// What the two field file targets share: the bare load of a height field file and a tile field
// file through the engine (operation 40), the save of both (42) and their load back, and the
// situations an input picks for that save and for the reads around it.

#include <cstddef>
#include <cstdint>
#include <string>

// A well-formed height field file of columns x rows samples and a tile field file of one
// record, as the writers make them.
std::string fuzzHeightFieldFile(int columns, int rows, double spacing);
std::string fuzzTileFieldFile(int columns, int rows, double tileSize);

// Which of the two files an input is; the other is a small well-formed file (its companion).
enum class fuzzFieldInput { heights, tiles };

// The situation an input picks with its last byte (modulo the count; the byte divided by the
// count is the situation's number, e.g. which write fails). Fields that load are always saved
// and loaded back, and loaded once more with one allocation (or read) failing. Before that save,
// a failing situation saves into a directory where the save must fail: then the previous pair
// stands byte for byte and no temporary file is left.
enum fuzzFieldSituation : uint8_t {
  fuzzFieldPlainSave,               // no previous pair where the fields are saved
  fuzzFieldHeightTemporaryBlocked,  // a directory where the height field's temporary file goes
  fuzzFieldTileTemporaryBlocked,    // a directory where the tile field's temporary file goes
  fuzzFieldHeightAsideBlocked,      // a directory where the previous height field is set aside
  fuzzFieldTileTargetBlocked,       // a directory in the tile field file's place
  fuzzFieldTileTargetAlone,         // that directory, without a previous height field file
  fuzzFieldWriteFails,              // the number-th write of the save (of 8) fails
  fuzzFieldPathTooLong,             // a base path whose field file names do not fit
  fuzzFieldReadFails,               // the number-th read of the failing load, not an allocation
  fuzzFieldCompanionMissing,        // the companion file is missing
  fuzzFieldDirectRead,              // the files read without the engine, through the fallback
                                    // path, the tiles checked against number-picked materials
  fuzzFieldSituations
};

// Runs one input of a field target: writes it as field.HFD or field.TFD beside its companion and
// loads, saves and reloads the fields in the situation it picks. Allocations are bounded by the
// two files' sizes and the fixed slack.
void fuzzRunFieldInput(fuzzFieldInput input, const uint8_t* data, std::size_t size);
