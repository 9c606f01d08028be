#pragma once
// A graphics service for tests and tools without a screen: it keeps every call with its
// arguments, hands out mesh buffers with real headers and storage, and a camera whose answers
// are scripted.

#include <memory>
#include <string>
#include <vector>

#include "gfxGraphics.h"

// One call as the recording service saw it.
struct gfxRecordedCall {
  std::string object;  // "GFX", "camera" or "mesh <id>"
  int slot = 0;
  std::vector<double> arguments;
  std::u16string text;  // the text argument, if any
};

class gfxRecordingGraphicsClass;

class gfxRecordingMeshBufferClass : public gfxIMeshBufferClass {
 public:
  gfxRecordingMeshBufferClass(gfxRecordingGraphicsClass& owner, int id, int vertexCount, int indexCount);

  int Lock(terMeshHeader** header) override;
  int Commit() override;
  int SetObjectMode(float distance, int solid, int sorted) override;
  int EndObjectFill() override;
  int BeginBatch(const float* offset) override;
  int DrawAt(const float* position) override;
  int DrawBatch() override;
  int CommitObjects(const float* boundingSphere) override;

  int Id() const { return id_; }
  int VertexCapacity() const { return vertexCapacity_; }
  int IndexCapacity() const { return indexCapacity_; }
  const terMeshHeader& Header() const { return header_; }

 private:
  gfxRecordingGraphicsClass& owner_;
  int id_;
  int vertexCapacity_;
  int indexCapacity_;
  std::vector<float> vertices_;  // eight singles per vertex
  std::vector<uint16_t> indices_;
  terMeshHeader header_ = {};

  void Record(int slot, std::vector<double> arguments = {});
};

class gfxRecordingCameraClass : public gfxICameraClass {
 public:
  explicit gfxRecordingCameraClass(gfxRecordingGraphicsClass& owner) : owner_(owner) {}

  int GetView(gfxViewRecord** view) override;
  int GetPosition(double* position) override;
  int GetSector(double i, double j) override;
  const int* GetSectorVisibility() override;
  int Project(float* screen, const double* world) override;
  int TransformVector(float* view, const float* vector) override;
  int IsInView(const float* view) override;
  int IsSphereVisible(const float* sphere, const float* position) override;

  // The script: what the camera answers.
  gfxViewRecord view = {60.0f, 1.0f, 1000.0f};
  double position[3] = {};
  int sectorVisibility[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int inView = 1;
  int sphereVisible = 1;

  // Sector 0 to 7 of a direction: eighths of the full turn counted from +x towards +y.
  static int SectorOf(double i, double j);

 private:
  gfxRecordingGraphicsClass& owner_;

  void Record(int slot, std::vector<double> arguments = {});
};

class gfxRecordingGraphicsClass : public gfxIGraphicsClass {
 public:
  gfxRecordingGraphicsClass() : camera_(*this) {}
  gfxRecordingGraphicsClass(const gfxRecordingGraphicsClass&) = delete;
  gfxRecordingGraphicsClass& operator=(const gfxRecordingGraphicsClass&) = delete;

  int EndTextureLoading() override;
  int AddTexturePath(const char16_t* path) override;
  int SetTextureDirectory(const char16_t* directory) override;
  gfxIMeshBufferClass* CreateMeshBuffer(int vertexCount, int indexCount, int dynamic) override;
  int ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) override;
  gfxICameraClass* GetCamera() override;
  int LoadTexture(const char16_t* path, int flags, int mipLevels, int usage) override;
  int ReleaseTexture(int texture) override;
  int ReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section) override;
  int LoadEffect(gfxMaterialRecord* material) override;
  int BeginMapMaterial(int mode) override;
  int EndMapMaterial() override;
  int SetMapTexture(int texture, int stage, int arg1, int arg2) override;
  int SetMapState(int state) override;
  int SetMapMode(int enabled) override;
  int DrawMapQuad(int count, const float* vertices) override;
  int GetCapabilityLevel() override;

  gfxRecordingCameraClass& Camera() { return camera_; }
  const std::vector<gfxRecordedCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Calls of one object and slot, in order.
  std::vector<gfxRecordedCall> CallsTo(const std::string& object, int slot) const;

  int LiveMeshBuffers() const { return static_cast<int>(buffers_.size()); }
  int LiveTextures() const { return static_cast<int>(textures_.size()); }
  const std::vector<std::u16string>& TexturePaths() const { return texturePaths_; }

  int capabilityLevel = 10;
  // Creating a mesh buffer fails (gives null) when this many are alive; -1 never.
  int meshBufferLimit = -1;

  void Record(gfxRecordedCall call) { calls_.push_back(std::move(call)); }

 private:
  gfxRecordingCameraClass camera_;
  std::vector<std::unique_ptr<gfxRecordingMeshBufferClass>> buffers_;
  std::vector<int> textures_;
  std::vector<std::u16string> texturePaths_;
  std::vector<gfxRecordedCall> calls_;
  int nextBufferId_ = 1;
  int nextTexture_ = 1;

  void Record(int slot, std::vector<double> arguments = {}, std::u16string text = {});
};
