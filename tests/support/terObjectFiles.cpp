#include "terObjectFiles.h"

#include <cstring>

namespace {

template <class Value>
void Put(std::string& bytes, const Value& value) {
  char raw[sizeof(Value)];
  std::memcpy(raw, &value, sizeof(Value));
  bytes.append(raw, sizeof(Value));
}

template <class Value>
void PutAll(std::string& bytes, const std::vector<Value>& values) {
  for (const Value& value : values) Put(bytes, value);
}

}  // namespace

terTestObject terTriangleObject(int32_t probability, float seed) {
  terTestObject object;
  object.probability = probability;
  object.vertexCount = 3;
  object.indexCount = 3;
  object.primitiveCount = 1;
  object.vertices = {seed, 0, 0, 0, 0, 1, 0, 0,  //
                     seed, 1, 0, 0, 0, 1, 1, 0,  //
                     seed, 0, 1, 0, 0, 1, 0, 1};
  object.indices = {0, 1, 2};
  object.values[0] = seed;
  object.x = seed + 0.5f;
  object.y = seed + 0.25f;
  return object;
}

std::string terObjectEntryBytes(const terTestObject& object) {
  std::string bytes;
  Put(bytes, object.probability);
  Put(bytes, object.vertexCount);
  Put(bytes, object.indexCount);
  Put(bytes, object.primitiveCount);
  PutAll(bytes, object.vertices);
  PutAll(bytes, object.indices);
  Put(bytes, object.extraFlag);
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

std::string terTileObjectFileBytes(const std::vector<terTestObject>& solid, const std::vector<terTestObject>& alpha) {
  return terTileObjectFileBytes(static_cast<int32_t>(solid.size()), static_cast<int32_t>(alpha.size()), solid, alpha);
}

std::string terTileObjectFileBytes(int32_t solidCount, int32_t alphaCount, const std::vector<terTestObject>& solid,
                                   const std::vector<terTestObject>& alpha) {
  std::string bytes;
  Put(bytes, solidCount);
  Put(bytes, alphaCount);
  for (const terTestObject& object : solid) bytes += terObjectEntryBytes(object);
  for (const terTestObject& object : alpha) bytes += terObjectEntryBytes(object);
  return bytes;
}
