#include "gfxRecordingGraphicsClass.h"

#include <algorithm>
#include <cmath>

// --- Mesh buffers -------------------------------------------------------------------------------

gfxRecordingMeshBufferClass::gfxRecordingMeshBufferClass(gfxRecordingGraphicsClass& owner, int id, int vertexCount,
                                                         int indexCount)
    : owner_(owner),
      id_(id),
      vertexCapacity_(vertexCount > 0 ? vertexCount : 0),
      indexCapacity_(indexCount > 0 ? indexCount : 0),
      vertices_(static_cast<size_t>(vertexCapacity_) * 8),
      indices_(static_cast<size_t>(indexCapacity_)) {
  header_.vertices = vertices_.data();
  header_.indices = indices_.data();
}

void gfxRecordingMeshBufferClass::Record(int slot, std::vector<double> arguments) {
  owner_.Record({"mesh " + std::to_string(id_), slot, std::move(arguments), {}});
}

int gfxRecordingMeshBufferClass::Lock(terMeshHeader** header) {
  Record(0);
  if (header) *header = &header_;
  return header ? 1 : 0;
}

int gfxRecordingMeshBufferClass::Commit() {
  Record(2);
  // A committed grid gets the sphere around its vertices, as a real renderer computes it.
  const int count = std::clamp<int>(header_.vertexCount, 0, vertexCapacity_);
  if (count == 0) return 1;
  float low[3] = {vertices_[0], vertices_[1], vertices_[2]};
  float high[3] = {low[0], low[1], low[2]};
  for (int v = 1; v < count; ++v) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], vertices_[v * 8 + axis]);
      high[axis] = std::max(high[axis], vertices_[v * 8 + axis]);
    }
  }
  float radius = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    header_.boundingSphere[axis] = (low[axis] + high[axis]) * 0.5f;
    radius += (high[axis] - low[axis]) * (high[axis] - low[axis]) * 0.25f;
  }
  header_.boundingSphere[3] = std::sqrt(radius);
  return 1;
}

int gfxRecordingMeshBufferClass::SetObjectMode(float distance, int solid, int sorted) {
  Record(3, {distance, static_cast<double>(solid), static_cast<double>(sorted)});
  return 1;
}

int gfxRecordingMeshBufferClass::EndObjectFill() {
  Record(4);
  return 1;
}

int gfxRecordingMeshBufferClass::BeginBatch(const float* offset) {
  Record(5, offset ? std::vector<double>{offset[0], offset[1], offset[2]} : std::vector<double>{});
  return 1;
}

int gfxRecordingMeshBufferClass::DrawAt(const float* position) {
  Record(8, position ? std::vector<double>{position[0], position[1], position[2]} : std::vector<double>{});
  return 1;
}

int gfxRecordingMeshBufferClass::DrawBatch() {
  Record(15, {static_cast<double>(header_.vertexCount), static_cast<double>(header_.indexCount)});
  return 1;
}

int gfxRecordingMeshBufferClass::CommitObjects(const float* boundingSphere) {
  Record(16, boundingSphere
                 ? std::vector<double>{boundingSphere[0], boundingSphere[1], boundingSphere[2], boundingSphere[3]}
                 : std::vector<double>{});
  return 1;
}

// --- Camera -------------------------------------------------------------------------------------

void gfxRecordingCameraClass::Record(int slot, std::vector<double> arguments) {
  owner_.Record({"camera", slot, std::move(arguments), {}});
}

int gfxRecordingCameraClass::SectorOf(double i, double j) {
  constexpr double turn = 6.283185307179586;
  double angle = std::atan2(j, i);
  if (angle < 0.0) angle += turn;
  const int sector = static_cast<int>(angle / (turn / 8.0));
  return sector > 7 ? 7 : sector;
}

int gfxRecordingCameraClass::GetView(gfxViewRecord** record) {
  Record(0);
  if (record) *record = &view;
  return record ? 1 : 0;
}

int gfxRecordingCameraClass::GetPosition(double* out) {
  Record(3);
  if (out) std::copy(position, position + 3, out);
  return out ? 1 : 0;
}

int gfxRecordingCameraClass::GetSector(double i, double j) {
  Record(11, {i, j});
  return SectorOf(i, j);
}

const int* gfxRecordingCameraClass::GetSectorVisibility() {
  Record(13);
  return sectorVisibility;
}

// A flat projection seen from above: screen x is world x, screen z is world y.
int gfxRecordingCameraClass::Project(float* screen, const double* world) {
  Record(15, world ? std::vector<double>{world[0], world[1], world[2]} : std::vector<double>{});
  if (!screen || !world) return 0;
  screen[0] = static_cast<float>(world[0]);
  screen[1] = static_cast<float>(world[2]);
  screen[2] = static_cast<float>(world[1]);
  return 1;
}

int gfxRecordingCameraClass::TransformVector(float* out, const float* vector) {
  Record(16, vector ? std::vector<double>{vector[0], vector[1], vector[2]} : std::vector<double>{});
  if (!out || !vector) return 0;
  std::copy(vector, vector + 3, out);
  return 1;
}

int gfxRecordingCameraClass::IsInView(const float* vector) {
  Record(20, vector ? std::vector<double>{vector[0], vector[1], vector[2]} : std::vector<double>{});
  return inView;
}

int gfxRecordingCameraClass::IsSphereVisible(const float* sphere, const float* at) {
  std::vector<double> arguments;
  if (sphere) arguments.insert(arguments.end(), sphere, sphere + 4);
  if (at) arguments.insert(arguments.end(), at, at + 3);
  Record(24, std::move(arguments));
  return sphereVisible;
}

// --- Graphics service ---------------------------------------------------------------------------

void gfxRecordingGraphicsClass::Record(int slot, std::vector<double> arguments, std::u16string text) {
  calls_.push_back({"GFX", slot, std::move(arguments), std::move(text)});
}

std::vector<gfxRecordedCall> gfxRecordingGraphicsClass::CallsTo(const std::string& object, int slot) const {
  std::vector<gfxRecordedCall> found;
  for (const gfxRecordedCall& call : calls_)
    if (call.object == object && call.slot == slot) found.push_back(call);
  return found;
}

int gfxRecordingGraphicsClass::EndTextureLoading() {
  Record(4);
  return 1;
}

int gfxRecordingGraphicsClass::AddTexturePath(const char16_t* path) {
  Record(5, {}, path ? path : u"");
  if (path) texturePaths_.emplace_back(path);
  return 1;
}

int gfxRecordingGraphicsClass::SetTextureDirectory(const char16_t* directory) {
  Record(6, {directory ? 1.0 : 0.0}, directory ? directory : u"");
  return 1;
}

gfxIMeshBufferClass* gfxRecordingGraphicsClass::CreateMeshBuffer(int vertexCount, int indexCount, int dynamic) {
  Record(19, {static_cast<double>(vertexCount), static_cast<double>(indexCount), static_cast<double>(dynamic)});
  if (meshBufferLimit >= 0 && LiveMeshBuffers() >= meshBufferLimit) return nullptr;
  buffers_.push_back(std::make_unique<gfxRecordingMeshBufferClass>(*this, nextBufferId_++, vertexCount, indexCount));
  return buffers_.back().get();
}

int gfxRecordingGraphicsClass::ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) {
  Record(20);
  if (!buffer || !*buffer) return 0;
  auto found = std::find_if(buffers_.begin(), buffers_.end(),
                            [&](const auto& owned) { return owned.get() == *buffer; });
  if (found == buffers_.end()) return 0;
  buffers_.erase(found);
  *buffer = nullptr;
  return 1;
}

gfxICameraClass* gfxRecordingGraphicsClass::GetCamera() {
  Record(26);
  return &camera_;
}

int gfxRecordingGraphicsClass::LoadTexture(const char16_t* path, int flags, int mipLevels, int usage) {
  Record(31, {static_cast<double>(flags), static_cast<double>(mipLevels), static_cast<double>(usage)},
         path ? path : u"");
  if (!path || !*path) return -1;
  textures_.push_back(nextTexture_);
  return nextTexture_++;
}

int gfxRecordingGraphicsClass::ReleaseTexture(int texture) {
  Record(34, {static_cast<double>(texture)});
  auto found = std::find(textures_.begin(), textures_.end(), texture);
  if (found == textures_.end()) return 0;
  textures_.erase(found);
  return 1;
}

int gfxRecordingGraphicsClass::ReadMaterial(gfxMaterialRecord*, cfgConfigFileClass*, const char16_t* section) {
  Record(43, {}, section ? section : u"");
  return 0;
}

int gfxRecordingGraphicsClass::LoadEffect(gfxMaterialRecord*) {
  Record(47);
  return 0;
}

int gfxRecordingGraphicsClass::BeginMapMaterial(int mode) {
  Record(50, {static_cast<double>(mode)});
  return 1;
}

int gfxRecordingGraphicsClass::EndMapMaterial() {
  Record(51);
  return 1;
}

int gfxRecordingGraphicsClass::SetMapTexture(int texture, int stage, int arg1, int arg2) {
  Record(53, {static_cast<double>(texture), static_cast<double>(stage), static_cast<double>(arg1),
              static_cast<double>(arg2)});
  return 1;
}

int gfxRecordingGraphicsClass::SetMapState(int state) {
  Record(54, {static_cast<double>(state)});
  return 1;
}

int gfxRecordingGraphicsClass::SetMapMode(int enabled) {
  Record(55, {static_cast<double>(enabled)});
  return 1;
}

int gfxRecordingGraphicsClass::DrawMapQuad(int count, const float* vertices) {
  std::vector<double> arguments{static_cast<double>(count)};
  if (vertices) arguments.insert(arguments.end(), vertices, vertices + 36);
  Record(61, std::move(arguments));
  return 1;
}

int gfxRecordingGraphicsClass::GetCapabilityLevel() {
  Record(130);
  return capabilityLevel;
}
