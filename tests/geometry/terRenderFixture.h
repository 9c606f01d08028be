#pragma once
// The drawing classes bound to the host's memory service and to a recording graphics service,
// held as the engine holds it during a terrain load. Source meshes are buffers of the same
// service whose headers a test fills.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxRecordingGraphicsClass.h"
#include "terGeometryFixture.h"
#include "terMeshVertex.h"
#include "utlGraphicsService.h"

class terRenderFixture : public terGeometryFixture {
 protected:
  gfxRecordingGraphicsClass graphics;

  void SetUp() override {
    terGeometryFixture::SetUp();
    terGraphicsService = &graphics;
  }
  void TearDown() override {
    terGraphicsService = nullptr;
    EXPECT_TRUE(graphics.MeshReleaseErrors().empty());
    terGeometryFixture::TearDown();
  }

  static std::string Mesh(int id) { return "mesh " + std::to_string(id); }

  // A mesh buffer of the service holding vertices vertices (vertex k at (seed + k, 2k, -k) with
  // normal (0, 0, 1) and u, v = k, seed), indices indices (index k is k modulo the vertices) and
  // primitives primitives, drawn with material.
  gfxRecordingMeshBufferClass* Source(int vertices, int indices, int primitives, void* material, float seed = 0.0f) {
    auto* buffer = static_cast<gfxRecordingMeshBufferClass*>(graphics.CreateMeshBuffer(vertices, indices, 1));
    terMeshHeader* header = nullptr;
    buffer->Lock(&header);
    auto* vertex = static_cast<terMeshVertex*>(header->vertices);
    for (int k = 0; k < vertices; ++k)
      vertex[k] = {{seed + k, 2.0f * k, -1.0f * k}, {0.0f, 0.0f, 1.0f}, static_cast<float>(k), seed};
    for (int k = 0; k < indices; ++k) header->indices[k] = static_cast<uint16_t>(vertices > 0 ? k % vertices : 0);
    header->vertexCount = static_cast<int16_t>(vertices);
    header->indexCount = static_cast<int16_t>(indices);
    header->primitiveCount = static_cast<int16_t>(primitives);
    header->material = material;
    return buffer;
  }

  // The calls recorded to one object and slot.
  size_t CountOf(const std::string& object, int slot) const { return graphics.CallsTo(object, slot).size(); }
};
