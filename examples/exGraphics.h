#pragma once
// "GFX": a graphics service that draws nothing and counts what it is asked. It is what a host
// needs to give the module for a full terrain load (without a graphics service the module loads
// the two fields and skips the textures and materials) and for frames: textures and effects by
// handle, material sections read into material records, mesh buffers with real storage that the
// module fills, and a camera.
//
// A real renderer draws at DrawAt, DrawBatch and DrawMapQuad; this one only counts, and checks
// at the end that the module gave back every texture and mesh buffer it took.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfxGraphics.h"
#include "gfxMaterialRecord.h"

class exGraphicsClass;

// A mesh buffer: a header (terMeshHeader) whose vertex and index blocks hold the counts it was
// made with; the module writes the vertices, indices and counts through Lock.
class exMeshBufferClass : public gfxIMeshBufferClass {
 public:
  exMeshBufferClass(exGraphicsClass& owner, int vertexCount, int indexCount);

  int Lock(terMeshHeader** header) override;
  int Commit() override;
  int SetObjectMode(float distance, int solid, int sorted) override;
  int EndObjectFill() override;
  int BeginBatch(const float* offset) override;
  int DrawAt(const float* position) override;
  int DrawBatch() override;
  int CommitObjects(const float* boundingSphere) override;

 private:
  exGraphicsClass& owner_;
  std::vector<float> vertices_;  // eight singles per vertex: position, normal, u, v
  std::vector<uint16_t> indices_;
  terMeshHeader header_ = {};
};

// The camera: where the viewer is and what it sees. Everything counts as in view here.
class exCameraClass : public gfxICameraClass {
 public:
  explicit exCameraClass(exGraphicsClass& owner) : owner_(owner) {}

  int GetView(gfxViewRecord** view) override;
  int GetPosition(double* position) override;
  int GetSector(double i, double j) override;  // eighths of the turn from +x towards +y
  const int* GetSectorVisibility() override;
  int Project(float* screen, const double* world) override;
  int TransformVector(float* view, const float* vector) override;
  int IsInView(const float* view) override;
  int IsSphereVisible(const float* sphere, const float* position) override;

  double position[3] = {};
  gfxViewRecord view = {60.0f, 4.0f / 3.0f, 20000.0f};

 private:
  exGraphicsClass& owner_;
  int sectors_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

class exGraphicsClass : public gfxIGraphicsClass {
 public:
  exGraphicsClass() : camera_(*this) {}
  exGraphicsClass(const exGraphicsClass&) = delete;
  exGraphicsClass& operator=(const exGraphicsClass&) = delete;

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

  exCameraClass& Camera() { return camera_; }

  // What the module asked for so far.
  struct Counts {
    int calls = 0;             // every operation of the service, its camera and its buffers
    int texturesLoaded = 0;
    int texturesReleased = 0;
    int materialsRead = 0;
    int buffersMade = 0;
    int buffersReleased = 0;
    int draws = 0;             // DrawAt, DrawBatch and DrawMapQuad
  };
  const Counts& Tally() const { return counts_; }
  int TexturesHeld() const { return static_cast<int>(textures_.size()); }
  int BuffersHeld() const { return static_cast<int>(buffers_.size()); }
  // A texture released twice or never handed out, a buffer that is not one of ours.
  int BadReleases() const { return badReleases_; }

  void Count() { ++counts_.calls; }
  void CountDraw() { ++counts_.draws; }

 private:
  exCameraClass camera_;
  Counts counts_;
  std::set<int> textures_;
  int nextTexture_ = 1;
  // Where a texture name is looked up during the set-up: the season paths first, then the
  // texture directory (docs/HOST.md, "Texture look-up").
  std::vector<std::u16string> seasonPaths_;
  std::u16string textureDirectory_;
  std::map<std::u16string, int> effects_;
  std::map<gfxIMeshBufferClass*, std::unique_ptr<exMeshBufferClass>> buffers_;
  int badReleases_ = 0;
};
