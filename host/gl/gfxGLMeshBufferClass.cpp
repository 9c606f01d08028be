/*
 * Keeps a mesh in ordinary memory and sends it to GL on request. A caller writes vertices, indices
 * and counts through the header that Lock hands out; Commit then works out the bounding sphere
 * without touching GL. DrawAt and DrawBatch pass the buffer to the owner's DrawMesh, with a given
 * position or the one stored by BeginBatch, and Upload does the copy. The counts come from
 * outside, so Commit and Upload clamp them to the capacities before reading.
 */
#include "gfxGLMeshBufferClass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfxGLGraphicsClass.h"

// Negative counts become 0. The spare vertex and index keep both calloc sizes above zero, so a
// null pointer means a failed allocation, not an empty mesh.
gfxGLMeshBufferClass::gfxGLMeshBufferClass(gfxGLGraphicsClass& owner, int vertexCount, int indexCount)
    : owner_(owner),
      vertexCapacity_(std::max(vertexCount, 0)),
      indexCapacity_(std::max(indexCount, 0)),
      vertices_(static_cast<float*>(std::calloc(static_cast<size_t>(vertexCapacity_) * 8 + 8, sizeof(float))), std::free),
      indices_(static_cast<uint16_t*>(std::calloc(static_cast<size_t>(indexCapacity_) + 1, sizeof(uint16_t))), std::free) {
  header_.vertices = vertices_.get();
  header_.indices = indices_.get();
  if (!HasStorage()) return;
  vertexArray_ = owner_.NewVertexArray();
  vertexBuffer_ = owner_.NewBuffer();
  indexBuffer_ = owner_.NewBuffer();
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_) * 32 + 32, nullptr, GL_DYNAMIC_DRAW);
  // The bound vertex array records this binding, so it has to be made before that array is unbound
  // below.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity_) * 2 + 2, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  // A vertex is 32 bytes: three floats of position at 0, three of normal at 12, two of texture
  // coordinate at 24.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
  glBindVertexArray(0);
}

gfxGLMeshBufferClass::~gfxGLMeshBufferClass() {
  owner_.DeleteVertexArray(vertexArray_);
  owner_.DeleteBuffer(vertexBuffer_);
  owner_.DeleteBuffer(indexBuffer_);
}

bool gfxGLMeshBufferClass::HasStorage() const { return vertices_ && indices_; }

int gfxGLMeshBufferClass::Lock(terMeshHeader** header) {
  if (!header) return 0;
  *header = &header_;
  return 1;
}

// A committed grid gets the sphere around its vertices.
int gfxGLMeshBufferClass::Commit() {
  const int count = std::clamp<int>(header_.vertexCount, 0, vertexCapacity_);
  // An empty mesh keeps its earlier sphere and still counts as committed.
  if (count == 0) return 1;
  const float* v = vertices_.get();
  float low[3] = {v[0], v[1], v[2]}, high[3] = {v[0], v[1], v[2]};
  for (int k = 1; k < count; ++k)
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], v[k * 8 + axis]);
      high[axis] = std::max(high[axis], v[k * 8 + axis]);
    }
  float radius = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    header_.boundingSphere[axis] = (low[axis] + high[axis]) * 0.5f;
    // Sums the squared half extents: a box of 6 by 8 by 0 gives 9 + 16 = 25, so a radius of 5.
    radius += (high[axis] - low[axis]) * (high[axis] - low[axis]) * 0.25f;
  }
  header_.boundingSphere[3] = std::sqrt(radius);
  return 1;
}

int gfxGLMeshBufferClass::SetObjectMode(float, int, int) { return 1; }

int gfxGLMeshBufferClass::EndObjectFill() { return 1; }

int gfxGLMeshBufferClass::BeginBatch(const float* offset) {
  if (!offset) return 0;
  std::copy(offset, offset + 3, batchOffset_);
  return 1;
}

int gfxGLMeshBufferClass::DrawAt(const float* position) {
  if (!position) return 0;
  return owner_.DrawMesh(*this, position);
}

int gfxGLMeshBufferClass::DrawBatch() { return owner_.DrawMesh(*this, batchOffset_); }

int gfxGLMeshBufferClass::CommitObjects(const float*) { return 1; }

bool gfxGLMeshBufferClass::Upload() {
  const int vertexCount = std::clamp<int>(header_.vertexCount, 0, vertexCapacity_);
  const int indexCount = std::clamp<int>(header_.indexCount, 0, indexCapacity_);
  // Cleared first, so that a refused upload does not leave the previous count behind.
  uploadedIndices_ = 0;
  if (vertexCount == 0 || indexCount < 3) return false;
  const uint16_t* indices = indices_.get();
  // With 4 vertices the highest index allowed is 3. The check above leaves at least three indices,
  // so max_element has a value to return.
  if (*std::max_element(indices, indices + indexCount) >= vertexCount) {
    if (!warnedIndices_) owner_.Warn("a mesh buffer's indices point past its vertices: it is not drawn");
    warnedIndices_ = true;
    return false;
  }
  // New storage for each upload (orphaning the old): the GL need not wait for the draws still
  // reading what the buffer held before.
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * 32, vertices_.get(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STREAM_DRAW);
  // Drops an unfinished last triangle: 8 indices give 6.
  uploadedIndices_ = indexCount - indexCount % 3;
  return true;
}
