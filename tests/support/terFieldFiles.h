#pragma once
// Builders of height field and tile field files for tests: the 16-byte header (column count,
// row count, spacing) followed by the elements, as the engine reads them.

#include <cstdint>
#include <string>
#include <vector>

#include "terRecords.h"

std::string terFieldHeaderBytes(int columns, int rows, double spacing);
// A height field file of columns x rows samples, all of the value given.
std::string terHeightFieldBytes(int columns, int rows, double spacing, uint16_t sample);
std::string terHeightFieldBytes(int columns, int rows, double spacing, const std::vector<uint16_t>& samples);
// A tile field file of columns x rows tiles, all like the record given.
std::string terTileFieldBytes(int columns, int rows, double tileSize, const terTileRecord& tile);
std::string terTileFieldBytes(int columns, int rows, double tileSize, const std::vector<terTileRecord>& tiles);
