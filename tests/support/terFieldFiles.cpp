/*
 * Assembles height and tile field files in memory as byte strings. The overloads that take a
 * single element fill a vector with it and pass it to the vector overloads, which put the common
 * header in front of the raw elements.
 */
#include "terFieldFiles.h"

#include <cstring>

std::string terFieldHeaderBytes(int columns, int rows, double spacing) {
  std::string bytes(16, '\0');
  // The two counts take bytes 0 to 7 and the spacing bytes 8 to 15, in the machine's own byte
  // order.
  std::memcpy(&bytes[0], &columns, 4);
  std::memcpy(&bytes[4], &rows, 4);
  std::memcpy(&bytes[8], &spacing, 8);
  return bytes;
}

std::string terHeightFieldBytes(int columns, int rows, double spacing, uint16_t sample) {
  return terHeightFieldBytes(columns, rows, spacing, std::vector<uint16_t>(static_cast<size_t>(columns) * rows, sample));
}

// The length of samples is not compared with columns times rows, so a file whose header disagrees
// with its data can be built.
std::string terHeightFieldBytes(int columns, int rows, double spacing, const std::vector<uint16_t>& samples) {
  return terFieldHeaderBytes(columns, rows, spacing) +
         std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(uint16_t));
}

std::string terTileFieldBytes(int columns, int rows, double tileSize, const terTileRecord& tile) {
  return terTileFieldBytes(columns, rows, tileSize, std::vector<terTileRecord>(static_cast<size_t>(columns) * rows, tile));
}

std::string terTileFieldBytes(int columns, int rows, double tileSize, const std::vector<terTileRecord>& tiles) {
  return terFieldHeaderBytes(columns, rows, tileSize) +
         std::string(reinterpret_cast<const char*>(tiles.data()), tiles.size() * sizeof(terTileRecord));
}
