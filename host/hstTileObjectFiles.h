#pragma once
// Writing tile object files (the extension "TOD"), for the tools that make theaters and for the
// tests: two counts, then the solid entries and the alpha entries, each as the engine reads it.
//
//   probability, vertex count, index count, primitive count    signed 32-bit each
//   vertices                                                   8 singles each: position, normal, u, v
//   indices                                                    unsigned 16-bit each
//   extra flag                                                 signed 32-bit; when its low 16 bits
//     extra value, extra block                                 are not 0: 4 bytes, 288 bytes
//   five values, x, y                                          singles
//   tag 1, tag 2                                               signed 32-bit each
//
// An object's counts are written as given, so that a test can make them disagree with the data
// that follows; hstMeshObject makes them agree.

#include <cstdint>
#include <string>
#include <vector>

struct hstTileObject {
  int32_t probability = 100;       // per cent of the tiles that show the object
  int32_t vertexCount = 0;         // as written
  int32_t indexCount = 0;
  int32_t primitiveCount = 0;
  std::vector<float> vertices;     // eight singles per vertex
  std::vector<uint16_t> indices;   // three per triangle
  int32_t extraFlag = 0;
  int32_t extraValue = 0;
  std::vector<uint8_t> extraBlock = std::vector<uint8_t>(288);
  float values[5] = {};
  float x = 0.0f, y = 0.0f;        // where on the tile it stands
  int32_t tag1 = 0, tag2 = 0;
};

// An object of a triangle mesh whose counts match its data: vertices of eight singles, three
// indices per triangle.
hstTileObject hstMeshObject(int32_t probability, std::vector<float> vertices, std::vector<uint16_t> indices, float x,
                            float y);

// The bytes of one entry.
std::string hstTileObjectEntryBytes(const hstTileObject& object);
// A file with the lists, their counts written as their sizes.
std::string hstTileObjectFileBytes(const std::vector<hstTileObject>& solid, const std::vector<hstTileObject>& alpha);
// A file with the counts given, followed by the entries of both lists.
std::string hstTileObjectFileBytes(int32_t solidCount, int32_t alphaCount, const std::vector<hstTileObject>& solid,
                                   const std::vector<hstTileObject>& alpha);
