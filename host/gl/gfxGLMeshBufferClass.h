#pragma once
// A mesh buffer of the OpenGL renderer: the header and storage the module writes into (as
// every host's buffers have), and a vertex array with its vertex and index buffers, into which
// the storage is copied when the buffer is drawn (the module writes vertices at any time).

#include <memory>
#include <string>

#include "gfxGLHeaders.h"
#include "gfxGraphics.h"

class gfxGLGraphicsClass;

class gfxGLMeshBufferClass final : public gfxIMeshBufferClass {
 public:
  // Room for the counts (each at least 0); HasStorage tells whether it could be had.
  gfxGLMeshBufferClass(gfxGLGraphicsClass& owner, int vertexCount, int indexCount);
  ~gfxGLMeshBufferClass();
  gfxGLMeshBufferClass(const gfxGLMeshBufferClass&) = delete;
  gfxGLMeshBufferClass& operator=(const gfxGLMeshBufferClass&) = delete;

  int Lock(terMeshHeader** header) override;
  int Commit() override;
  int SetObjectMode(float distance, int solid, int sorted) override;
  int EndObjectFill() override;
  int BeginBatch(const float* offset) override;
  int DrawAt(const float* position) override;
  int DrawBatch() override;
  int CommitObjects(const float* boundingSphere) override;

  bool HasStorage() const;
  const terMeshHeader& Header() const { return header_; }
  // Copies what the header's counts cover into the GL buffers; false (nothing to draw) when the
  // counts are empty or an index points past the vertices in use.
  bool Upload();
  // Upload leaves the buffer's vertex array bound.
  int UploadedIndices() const { return uploadedIndices_; }

 private:
  template <class Value>
  using Storage = std::unique_ptr<Value[], void (*)(void*)>;

  gfxGLGraphicsClass& owner_;
  int vertexCapacity_;
  int indexCapacity_;
  Storage<float> vertices_;  // eight singles a vertex
  Storage<uint16_t> indices_;
  terMeshHeader header_ = {};
  float batchOffset_[3] = {};
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  int uploadedIndices_ = 0;
  bool warnedIndices_ = false;
};
