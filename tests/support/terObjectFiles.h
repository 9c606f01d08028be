#pragma once
// Builders of tile object files for tests: two counts, then the entries, as the engine reads
// them. An object's counts are written as given, so that a test can make them disagree with the
// data that follows.

#include <cstdint>
#include <string>
#include <vector>

struct terTestObject {
  int32_t probability = 100;
  int32_t vertexCount = 0;     // as written; terTriangleObject sets them to match the data
  int32_t indexCount = 0;
  int32_t primitiveCount = 0;
  std::vector<float> vertices;     // eight singles per vertex: position, normal, u, v
  std::vector<uint16_t> indices;
  int32_t extraFlag = 0;           // with low 16 bits not 0: extraValue and the 288-byte block follow
  int32_t extraValue = 0;
  std::vector<uint8_t> extraBlock = std::vector<uint8_t>(288);
  float values[5] = {};
  float x = 0.0f, y = 0.0f;
  int32_t tag1 = 0, tag2 = 0;
};

// A sound object: one triangle (three vertices, three indices, one primitive) whose vertices
// carry the seed in their positions, so that objects can be told apart.
terTestObject terTriangleObject(int32_t probability, float seed = 0.0f);

// The bytes of one entry.
std::string terObjectEntryBytes(const terTestObject& object);
// A file with the lists, their counts written as their sizes.
std::string terTileObjectFileBytes(const std::vector<terTestObject>& solid, const std::vector<terTestObject>& alpha);
// A file with the counts given, followed by the entries of both lists.
std::string terTileObjectFileBytes(int32_t solidCount, int32_t alphaCount, const std::vector<terTestObject>& solid,
                                   const std::vector<terTestObject>& alpha);
