#pragma once
// Small theaters in the work directory for the targets that need a loaded terrain: written once
// per process, their fields written by each input, loaded with operation 12.
//
//   theaters/Tiny/   two tiles of height cells a tile (TileToHeightGridRatio 2)
//   theaters/Small/  four (ratio 4), with another low-detail threshold and smaller budgets
//
// Both have the same five texture sets, so that every kind of set is there:
//   0  a 32-bit texture whose alpha channel is the water mask ("HasWater" 1), with tile objects
//   1  dry land with tile objects (solid and alpha)
//   2  all water ("HasWater" 2)
//   3  water by a texture that is not a Targa file (no mask: the height-map detail decides),
//      with a height-map image
//   4  dry land with a height-map image
// A tile naming a set from 5 on has none.

#include <string>
#include <string_view>

class fuzzEngine;
class gfxRecordingGraphicsClass;

constexpr int fuzzTheaterCount = 2;
constexpr int fuzzTheaterTextureSets = 5;

// Writes both theaters and scans the catalogue with the engine (operations 2 and 0), once per
// process; the catalogue then stays for the process.
void fuzzPrepareTheaters(fuzzEngine& host);
// The name of theater 0 or 1 (the catalogue keeps them in its own order: select by name).
const char16_t* fuzzTheaterName(int theater);
// Writes theater's height field and tile field files.
void fuzzWriteTheaterFields(int theater, std::string_view heightField, std::string_view tileField);
