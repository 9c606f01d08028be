/*
 * Builds tile object files in memory by appending the raw bytes of each field to a string. The
 * order of the Put calls is the file format, and no step compares the counts with the data.
 */
#include "hstTileObjectFiles.h"

#include <cstring>
#include <utility>

namespace {

template <class Value>
void Put(std::string& bytes, const Value& value) {
  char raw[sizeof(Value)];
  // Each value is copied alone, in the machine's byte order, so no struct padding gets into the
  // file.
  std::memcpy(raw, &value, sizeof(Value));
  bytes.append(raw, sizeof(Value));
}

template <class Value>
void PutAll(std::string& bytes, const std::vector<Value>& values) {
  for (const Value& value : values) Put(bytes, value);
}

}  // namespace

hstTileObject hstMeshObject(int32_t probability, std::vector<float> vertices, std::vector<uint16_t> indices, float x,
                            float y) {
  hstTileObject object;
  object.probability = probability;
  // The counts are taken before the vectors are moved from. 24 singles and 3 indices give 3
  // vertices and 1 triangle; the divisions drop an incomplete remainder.
  object.vertexCount = static_cast<int32_t>(vertices.size() / 8);
  object.indexCount = static_cast<int32_t>(indices.size());
  object.primitiveCount = static_cast<int32_t>(indices.size() / 3);
  object.vertices = std::move(vertices);
  object.indices = std::move(indices);
  object.x = x;
  object.y = y;
  return object;
}

// A mesh of 3 vertices and 3 indices without the extra part takes 16 + 96 + 6 + 4 + 20 + 8 + 8 =
// 158 bytes; nothing pads the indices to a 4-byte boundary.
std::string hstTileObjectEntryBytes(const hstTileObject& object) {
  std::string bytes;
  Put(bytes, object.probability);
  Put(bytes, object.vertexCount);
  Put(bytes, object.indexCount);
  Put(bytes, object.primitiveCount);
  PutAll(bytes, object.vertices);
  PutAll(bytes, object.indices);
  Put(bytes, object.extraFlag);
  // The test looks at the low half alone: 0x00010000 is written as a flag with no extra part after
  // it, 0x00010001 with one.
  if (static_cast<uint16_t>(object.extraFlag) != 0) {
    Put(bytes, object.extraValue);
    PutAll(bytes, object.extraBlock);
  }
  for (float value : object.values) Put(bytes, value);
  Put(bytes, object.x);
  Put(bytes, object.y);
  Put(bytes, object.tag1);
  Put(bytes, object.tag2);
  return bytes;
}

std::string hstTileObjectFileBytes(const std::vector<hstTileObject>& solid, const std::vector<hstTileObject>& alpha) {
  return hstTileObjectFileBytes(static_cast<int32_t>(solid.size()), static_cast<int32_t>(alpha.size()), solid, alpha);
}

std::string hstTileObjectFileBytes(int32_t solidCount, int32_t alphaCount, const std::vector<hstTileObject>& solid,
                                   const std::vector<hstTileObject>& alpha) {
  std::string bytes;
  Put(bytes, solidCount);
  Put(bytes, alphaCount);
  for (const hstTileObject& object : solid) bytes += hstTileObjectEntryBytes(object);
  for (const hstTileObject& object : alpha) bytes += hstTileObjectEntryBytes(object);
  return bytes;
}
