#pragma once
// What the two field file targets share: the bare load of a height field file and a tile field
// file through the engine (operation 40), the save of both (42) and their load back.

#include <string>
#include <string_view>

class fuzzEngine;

// A well-formed height field file of columns x rows samples and a tile field file of one
// record, as the writers make them.
std::string fuzzHeightFieldFile(int columns, int rows, double spacing);
std::string fuzzTileFieldFile(int columns, int rows, double tileSize);

// Loads field.HFD and field.TFD (written by the caller) with operation 40. When they load, the
// fields must hold no more than the files, save with operation 42 and load back the same. The
// terrain is unloaded at the end (operation 41), after a well-formed load where a failed one kept
// the height field it read. allocationLimit bounds every allocation.
void fuzzLoadSaveAndReloadFields(fuzzEngine& engine, std::size_t allocationLimit, std::size_t heightFileBytes,
                                 std::size_t tileFileBytes);
