#pragma once
// A graphics service for tests and tools without a screen: it keeps every call with its
// arguments and its result, hands out mesh buffers with real headers and storage, and a camera
// whose answers are scripted.
//
// Materials are read from the configuration file object the module hands over, with the
// module's own material reader; while it reads, the module's libraries in this process are bound
// to the host's memory service and file manager under the owner "GFX" (UseServices).
//
// Textures and effects are "loaded" by name only: no file is touched. Every texture load hands
// out a new handle (1, 2, 3, ...); the service keeps each handle's name and checks every release:
// a handle released twice, or one it never handed out, is kept as an error. Effects are kept by
// name (without regard to case): loading one name again gives the same handle. Names listed in
// unloadableNames fail to load, as missing files would.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "appServices.h"
#include "gfxGraphics.h"

// One call as the recording service saw it.
struct gfxRecordedCall {
  std::string object;  // "GFX", "camera" or "mesh <id>"
  int slot = 0;
  std::vector<double> arguments;
  std::u16string text;  // the text argument, if any
  int result = 0;       // what the call answered (a buffer's id for a mesh buffer, 1 for the camera)
};

// A call as one line: object, slot, the text in quotes, the arguments, the result after "->":
//   GFX 31 "grass.tga" 1 0 1 -> 1
std::string gfxDescribeCall(const gfxRecordedCall& call);

// A texture handed out, and how often it was released since.
struct gfxRecordedTexture {
  int handle = 0;
  std::u16string name;
  int mipLevels = 0;
  int releases = 0;
};

// An effect loaded by name.
struct gfxRecordedEffect {
  int handle = 0;
  std::u16string name;
  int loads = 0;  // how many loads asked for it (LoadEffect, or materials read with their effects)
};

// What a mesh buffer held when it was drawn or committed (kept when keepMeshSnapshots is set):
// its header, and the vertices and indices its counts cover (within the buffer's storage).
struct gfxMeshSnapshot {
  size_t call = 0;  // index of the call in Calls()
  int buffer = 0;   // the buffer's id
  int slot = 0;     // 8 (drawn at a position), 15 (batch drawn) or 16 (objects committed)
  terMeshHeader header = {};
  std::vector<float> vertices;  // eight singles per vertex
  std::vector<uint16_t> indices;
};

// The owner tag under which the service's reading of materials takes memory.
constexpr char16_t gfxRecordingOwner[] = u"GFX";

class gfxRecordingGraphicsClass;

// Zeroed storage of bytes for a mesh buffer, or null; given back with gfxFreeZeroedStorage.
void* gfxAllocateZeroedStorage(size_t bytes);
void gfxFreeZeroedStorage(void* storage);

class gfxRecordingMeshBufferClass final : public gfxIMeshBufferClass {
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
  // False when the storage for the capacities could not be had.
  bool HasStorage() const;

 private:
  // Zeroed storage (gfxAllocateZeroedStorage): large blocks are pages of their own, which the
  // system hands out zeroed on first touch, so a buffer costs only the pages that are written, as
  // a renderer's buffers would (the C heap's calloc clears a reused block whole).
  template <class Value>
  using Storage = std::unique_ptr<Value[], void (*)(void*)>;

  gfxRecordingGraphicsClass& owner_;
  int id_;
  int vertexCapacity_;
  int indexCapacity_;
  Storage<float> vertices_;  // eight singles per vertex
  Storage<uint16_t> indices_;
  terMeshHeader header_ = {};

  void Record(int slot, std::vector<double> arguments = {});
  // Keeps what the buffer holds at the call just recorded, when the service keeps snapshots.
  void Snapshot(int slot);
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
  // With answersFromView set, the sectors in view and the sphere test follow a camera that looks
  // level along heading (radians from +x towards +y) with the view's field of view, and sees as
  // far as farDistance: a sector is in view when it overlaps the field of view, a sphere when it
  // reaches into the field of view within farDistance (or surrounds the viewer).
  bool answersFromView = false;
  double heading = 0.0;
  double farDistance = 1.0e30;

  // Sector 0 to 7 of a direction: eighths of the full turn counted from +x towards +y.
  static int SectorOf(double i, double j);
  // Half the field of view, in radians.
  double HalfFieldOfView() const;

 private:
  gfxRecordingGraphicsClass& owner_;

  void Record(int slot, std::vector<double> arguments = {});
};

class gfxRecordingGraphicsClass : public gfxIGraphicsClass {
 public:
  gfxRecordingGraphicsClass() : camera_(*this) {}
  // The services the module's libraries are bound to while a material is read; without them the
  // reading uses whatever binding the process has.
  void UseServices(memIMemoryManagerClass* memory, fmgIFileManagerClass* files);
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
  // Forgets the calls and the snapshots taken with them.
  void ClearCalls() {
    calls_.clear();
    meshSnapshots_.clear();
    serviceSeconds_ = 0.0;
  }
  // Writes "# heading" and one line (gfxDescribeCall) per call kept, then forgets them as
  // ClearCalls does: a log streamed this way costs no memory however long it gets. False when the
  // file could not be written.
  bool WriteCalls(std::FILE* file, const std::string& heading);
  // Calls of one object and slot, in order.
  std::vector<gfxRecordedCall> CallsTo(const std::string& object, int slot) const;
  // The calls of one object ("GFX", "camera", "mesh 3"), or of all objects for an empty name, as
  // lines of gfxDescribeCall.
  std::vector<std::string> CallLines(const std::string& object = "") const;

  int LiveMeshBuffers() const { return static_cast<int>(buffers_.size()); }
  // Mesh buffers handed out since the service was made.
  int MeshBuffersCreated() const { return nextBufferId_ - 1; }
  // The live buffer of an id, or null.
  gfxRecordingMeshBufferClass* MeshBuffer(int id) const;
  // Releases of a buffer that is not live (released before, never handed out, or null), in order.
  const std::vector<std::string>& MeshReleaseErrors() const { return meshReleaseErrors_; }
  // What the buffers held at each draw and commit, in order (with keepMeshSnapshots).
  const std::vector<gfxMeshSnapshot>& MeshSnapshots() const { return meshSnapshots_; }
  const std::vector<std::u16string>& TexturePaths() const { return texturePaths_; }
  // The texture directory last set (empty once cleared).
  const std::u16string& TextureDirectory() const { return textureDirectory_; }

  // Every texture handed out, in the order of the handles.
  const std::vector<gfxRecordedTexture>& Textures() const { return textures_; }
  // Textures handed out and not yet released, and their names in the order of the handles.
  int LiveTextures() const;
  std::vector<std::u16string> LiveTextureNames() const;
  // Releases of a handle already released, or of one never handed out, in order.
  const std::vector<std::string>& ReleaseErrors() const { return releaseErrors_; }
  // Releases of -1, the handle of no texture: answered with 0, not counted as errors.
  int ReleasesOfNoTexture() const { return releasesOfNoTexture_; }
  // True when every texture handed out was released exactly once and no release went wrong.
  bool EveryTextureReleasedOnce() const { return LiveTextures() == 0 && releaseErrors_.empty(); }

  // The effects loaded, in the order of their first load.
  const std::vector<gfxRecordedEffect>& Effects() const { return effects_; }

  // The time spent inside the service's operations since the last ClearCalls (with timeCalls).
  double ServiceSeconds() const { return serviceSeconds_; }
  bool timeCalls = false;

  int capabilityLevel = 10;
  // When set, reading a material also loads the effect its section names, as a renderer that
  // keeps a material's effect with the material does (the handle follows the call's section
  // name in its line). Unset, a record read has effect handle -1 until operation 47.
  bool effectsWithMaterials = false;
  // Creating a mesh buffer fails (gives null) when this many are alive; -1 never.
  int meshBufferLimit = -1;
  // Creating a mesh buffer of more vertices or more indices than this fails (gives null), as a
  // device refuses a buffer beyond what it can address.
  int largestMeshBuffer = 1 << 24;
  // The creations (counted from 1 over every operation 19) that fail and give null.
  std::vector<int> failingMeshBufferCreations;
  // Keep a snapshot of a buffer's header and contents at every draw and commit.
  bool keepMeshSnapshots = false;
  // Texture and effect names (compared without regard to case) that fail to load.
  std::vector<std::u16string> unloadableNames;

  // Starts timing a call of a buffer or the camera before it gathers its arguments: the time the
  // service spends recording is the service's.
  void StartCall() {
    if (!timeCalls) return;
    callStart_ = std::chrono::steady_clock::now();
    callStarted_ = true;
  }
  void Record(gfxRecordedCall call) {
    if (timeCalls && !callStarted_) callStart_ = std::chrono::steady_clock::now();
    callStarted_ = false;
    calls_.push_back(std::move(call));
  }
  void KeepSnapshot(gfxMeshSnapshot snapshot) { meshSnapshots_.push_back(std::move(snapshot)); }
  // Stores the result of the call recorded last and returns it.
  int Answer(int result);

 private:
  gfxRecordingCameraClass camera_;
  memIMemoryManagerClass* memory_ = nullptr;
  fmgIFileManagerClass* files_ = nullptr;
  // The live buffers by their address (a release finds its buffer in constant time, however many
  // a ring holds) and by their id.
  std::unordered_map<const gfxIMeshBufferClass*, std::unique_ptr<gfxRecordingMeshBufferClass>> buffers_;
  std::unordered_map<int, gfxRecordingMeshBufferClass*> buffersById_;
  std::vector<gfxRecordedTexture> textures_;
  std::vector<gfxRecordedEffect> effects_;
  std::vector<std::string> releaseErrors_;
  int releasesOfNoTexture_ = 0;
  std::vector<std::u16string> texturePaths_;
  std::u16string textureDirectory_;
  std::vector<gfxRecordedCall> calls_;
  int nextBufferId_ = 1;
  int creations_ = 0;
  std::vector<std::string> meshReleaseErrors_;
  std::vector<gfxMeshSnapshot> meshSnapshots_;
  double serviceSeconds_ = 0.0;
  std::chrono::steady_clock::time_point callStart_;
  bool callStarted_ = false;

  void Record(int slot, std::vector<double> arguments = {}, std::u16string text = {});
  bool IsLoadable(const std::u16string& name) const;
  // The effect's handle (the same for the same name), or -1 when it cannot be loaded.
  int LoadEffectByName(const std::u16string& name);
};
