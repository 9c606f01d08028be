#include "gfxRecordingGraphicsClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "gfxMaterialReader.h"
#include "hstLibraryBinding.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

// A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for its two), so
// three per unit plus the terminator is always room enough. The final resize cuts the string back
// to what was written.
std::string Narrow(const std::u16string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  utlUtf16ToUtf8(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// A name field of a record, which need not be terminated.
std::u16string NameOf(const char16_t* name, int size) {
  // The size is tested before the character, so a field filled to its last place is not read past
  // its end. With size 4, the field a, b, null, x gives length 2.
  int length = 0;
  while (length < size && name[length]) ++length;
  return std::u16string(name, static_cast<size_t>(length));
}

}  // namespace

// Blocks of at least this many bytes are whole pages of their own.
constexpr size_t gfxPagedStorageBytes = size_t{64} << 10;

// Before each block: its size and whether it is paged, in room enough to keep the block aligned.
struct alignas(16) gfxStorageHeader {
  size_t bytes;
  bool paged;
};

void* gfxAllocateZeroedStorage(size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(gfxStorageHeader)) return nullptr;
  const size_t total = bytes + sizeof(gfxStorageHeader);
  void* block = nullptr;
  const bool paged = total >= gfxPagedStorageBytes;
  if (paged) {
#ifdef _WIN32
    block = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    block = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) block = nullptr;
#endif
  } else {
    block = std::calloc(1, total);
  }
  if (!block) return nullptr;
  *static_cast<gfxStorageHeader*>(block) = {total, paged};
  return static_cast<gfxStorageHeader*>(block) + 1;
}

void gfxFreeZeroedStorage(void* storage) {
  if (!storage) return;
  gfxStorageHeader* header = static_cast<gfxStorageHeader*>(storage) - 1;
  if (!header->paged) {
    std::free(header);
    return;
  }
#ifdef _WIN32
  VirtualFree(header, 0, MEM_RELEASE);
#else
  munmap(header, header->bytes);
#endif
}

// Releasing texture 7 with success gives the line GFX 34 7 -> 1: object, slot, arguments, result.
// Text stands in quotes before the arguments and is left out when empty, so a call without text
// and one with empty text read alike.
std::string gfxDescribeCall(const gfxRecordedCall& call) {
  std::string line = call.object + " " + std::to_string(call.slot);
  if (!call.text.empty()) line += " \"" + Narrow(call.text) + "\"";
  for (double argument : call.arguments) {
    char number[32];
    // The format keeps six significant digits, so 1234567 comes out as 1.23457e+06 and large
    // arguments that differ little can give equal lines.
    std::snprintf(number, sizeof(number), " %g", argument);
    line += number;
  }
  return line + " -> " + std::to_string(call.result);
}

// --- Mesh buffers -------------------------------------------------------------------------------

gfxRecordingMeshBufferClass::gfxRecordingMeshBufferClass(gfxRecordingGraphicsClass& owner, int id, int vertexCount,
                                                         int indexCount)
    : owner_(owner),
      id_(id),
      vertexCapacity_(vertexCount > 0 ? vertexCount : 0),
      indexCapacity_(indexCount > 0 ? indexCount : 0),
      vertices_(static_cast<float*>(gfxAllocateZeroedStorage(static_cast<size_t>(vertexCapacity_) * 8 * sizeof(float))),
                gfxFreeZeroedStorage),
      indices_(static_cast<uint16_t*>(gfxAllocateZeroedStorage(static_cast<size_t>(indexCapacity_) * sizeof(uint16_t))),
               gfxFreeZeroedStorage) {
  header_.vertices = vertices_.get();
  header_.indices = indices_.get();
}

// An allocation of no bytes may answer null, so a null pointer counts as a failure only when the
// capacity is not zero.
bool gfxRecordingMeshBufferClass::HasStorage() const {
  return (vertices_ || vertexCapacity_ == 0) && (indices_ || indexCapacity_ == 0);
}

void gfxRecordingMeshBufferClass::Record(int slot, std::vector<double> arguments) {
  owner_.Record({"mesh " + std::to_string(id_), slot, std::move(arguments), {}});
}

void gfxRecordingMeshBufferClass::Snapshot(int slot) {
  if (!owner_.keepMeshSnapshots) return;
  gfxMeshSnapshot snapshot;
  // The snapshot belongs to the newest record, so Record must have run first; on an empty list
  // this index would wrap around.
  snapshot.call = owner_.Calls().size() - 1;
  snapshot.buffer = id_;
  snapshot.slot = slot;
  snapshot.header = header_;
  // The counts are in the header that Lock hands to the caller, so they can be out of range. With
  // a capacity of 100, a count of 120 copies 100 vertices and a count of -1 copies none.
  const int vertexCount = std::clamp<int>(header_.vertexCount, 0, vertexCapacity_);
  const int indexCount = std::clamp<int>(header_.indexCount, 0, indexCapacity_);
  snapshot.vertices.assign(vertices_.get(), vertices_.get() + vertexCount * 8);
  snapshot.indices.assign(indices_.get(), indices_.get() + indexCount);
  owner_.KeepSnapshot(std::move(snapshot));
}

int gfxRecordingMeshBufferClass::Lock(terMeshHeader** header) {
  owner_.StartCall();
  Record(0);
  if (header) *header = &header_;
  return owner_.Answer(header ? 1 : 0);
}

int gfxRecordingMeshBufferClass::Commit() {
  owner_.StartCall();
  Record(2);
  owner_.Answer(1);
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
  owner_.StartCall();
  Record(3, {distance, static_cast<double>(solid), static_cast<double>(sorted)});
  return owner_.Answer(1);
}

int gfxRecordingMeshBufferClass::EndObjectFill() {
  owner_.StartCall();
  Record(4);
  return owner_.Answer(1);
}

int gfxRecordingMeshBufferClass::BeginBatch(const float* offset) {
  owner_.StartCall();
  Record(5, offset ? std::vector<double>{offset[0], offset[1], offset[2]} : std::vector<double>{});
  return owner_.Answer(1);
}

int gfxRecordingMeshBufferClass::DrawAt(const float* position) {
  owner_.StartCall();
  Record(8, position ? std::vector<double>{position[0], position[1], position[2]} : std::vector<double>{});
  Snapshot(8);
  return owner_.Answer(1);
}

// The counts of what is drawn: vertices, indices, primitives.
int gfxRecordingMeshBufferClass::DrawBatch() {
  owner_.StartCall();
  Record(15, {static_cast<double>(header_.vertexCount), static_cast<double>(header_.indexCount),
              static_cast<double>(header_.primitiveCount)});
  Snapshot(15);
  return owner_.Answer(1);
}

int gfxRecordingMeshBufferClass::CommitObjects(const float* boundingSphere) {
  owner_.StartCall();
  Record(16, boundingSphere
                 ? std::vector<double>{boundingSphere[0], boundingSphere[1], boundingSphere[2], boundingSphere[3]}
                 : std::vector<double>{});
  Snapshot(16);
  return owner_.Answer(1);
}

// --- Camera -------------------------------------------------------------------------------------

void gfxRecordingCameraClass::Record(int slot, std::vector<double> arguments) {
  owner_.Record({"camera", slot, std::move(arguments), {}});
}

// The eighth of the turn, 0 to 7, that the direction falls in. For (1, -2) the angle is -1.107,
// moved up to 5.176, and divided by an eighth of a turn (0.785) it gives 6.59, so sector 6.
int gfxRecordingCameraClass::SectorOf(double i, double j) {
  constexpr double turn = 6.283185307179586;
  double angle = std::atan2(j, i);
  if (angle < 0.0) angle += turn;
  const int sector = static_cast<int>(angle / (turn / 8.0));
  // A tiny negative angle plus the full turn can round to the full turn itself, which would give
  // sector 8.
  return sector > 7 ? 7 : sector;
}

int gfxRecordingCameraClass::GetView(gfxViewRecord** record) {
  owner_.StartCall();
  Record(0);
  if (record) *record = &view;
  return owner_.Answer(record ? 1 : 0);
}

int gfxRecordingCameraClass::GetPosition(double* out) {
  owner_.StartCall();
  Record(3);
  if (out) std::copy(position, position + 3, out);
  return owner_.Answer(out ? 1 : 0);
}

int gfxRecordingCameraClass::GetSector(double i, double j) {
  owner_.StartCall();
  Record(11, {i, j});
  return owner_.Answer(SectorOf(i, j));
}

namespace {

constexpr double fullTurn = 6.283185307179586;

// The angle between two directions, 0 to pi.
double AngleBetween(double a, double b) {
  // Whole turns are taken off first, then the shorter way round is chosen: 0.1 and 6.2 differ by
  // 6.1, which is really about 0.18.
  double d = std::fmod(std::fabs(a - b), fullTurn);
  return d > fullTurn / 2.0 ? fullTurn - d : d;
}

}  // namespace

double gfxRecordingCameraClass::HalfFieldOfView() const { return view.fieldOfView * 0.017453292519943295 * 0.5; }

const int* gfxRecordingCameraClass::GetSectorVisibility() {
  Record(13);
  // Otherwise the array is answered as it was last set. The limit adds a sixteenth of a turn, half
  // a sector's width, because the angle is measured to the sector's middle. With heading 0 and a
  // field of 60 degrees it is 30 + 22.5 = 52.5, so sectors 0 and 7 (middles 22.5 away) are in view
  // and sector 1 (67.5 away) is not.
  if (answersFromView) {
    // Sector k spans the eighth of the turn from k / 8; it is in view when it overlaps the field.
    for (int k = 0; k < 8; ++k)
      sectorVisibility[k] = AngleBetween((k + 0.5) * fullTurn / 8.0, heading) <= HalfFieldOfView() + fullTurn / 16.0;
  }
  owner_.Answer(1);
  return sectorVisibility;
}

// A flat projection seen from above: screen x is world x, screen z is world y.
int gfxRecordingCameraClass::Project(float* screen, const double* world) {
  owner_.StartCall();
  Record(15, world ? std::vector<double>{world[0], world[1], world[2]} : std::vector<double>{});
  if (!screen || !world) return owner_.Answer(0);
  screen[0] = static_cast<float>(world[0]);
  screen[1] = static_cast<float>(world[2]);
  screen[2] = static_cast<float>(world[1]);
  return owner_.Answer(1);
}

int gfxRecordingCameraClass::TransformVector(float* out, const float* vector) {
  owner_.StartCall();
  Record(16, vector ? std::vector<double>{vector[0], vector[1], vector[2]} : std::vector<double>{});
  if (!out || !vector) return owner_.Answer(0);
  std::copy(vector, vector + 3, out);
  return owner_.Answer(1);
}

int gfxRecordingCameraClass::IsInView(const float* vector) {
  owner_.StartCall();
  Record(20, vector ? std::vector<double>{vector[0], vector[1], vector[2]} : std::vector<double>{});
  return owner_.Answer(inView);
}

int gfxRecordingCameraClass::IsSphereVisible(const float* sphere, const float* at) {
  owner_.StartCall();
  std::vector<double> arguments;
  if (sphere) arguments.insert(arguments.end(), sphere, sphere + 4);
  if (at) arguments.insert(arguments.end(), at, at + 3);
  Record(24, std::move(arguments));
  if (!answersFromView || !sphere || !at) return owner_.Answer(sphereVisible);
  const double x = static_cast<double>(at[0]) + sphere[0], y = static_cast<double>(at[1]) + sphere[1];
  const double z = static_cast<double>(at[2]) + sphere[2], radius = sphere[3];
  const double level = std::hypot(x, y);
  if (std::sqrt(level * level + z * z) - radius > farDistance) return owner_.Answer(0);
  if (level <= radius) return owner_.Answer(1);
  const double widened = HalfFieldOfView() + std::asin(std::min(1.0, radius / level));
  return owner_.Answer(AngleBetween(std::atan2(y, x), heading) <= widened ? 1 : 0);
}

// --- Graphics service ---------------------------------------------------------------------------

void gfxRecordingGraphicsClass::UseServices(memIMemoryManagerClass* memory, fmgIFileManagerClass* files) {
  memory_ = memory;
  files_ = files;
}

void gfxRecordingGraphicsClass::Record(int slot, std::vector<double> arguments, std::u16string text) {
  Record({"GFX", slot, std::move(arguments), std::move(text), 0});
}

int gfxRecordingGraphicsClass::Answer(int result) {
  if (!calls_.empty()) calls_.back().result = result;
  if (timeCalls)
    serviceSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - callStart_).count();
  return result;
}

bool gfxRecordingGraphicsClass::WriteCalls(std::FILE* file, const std::string& heading) {
  bool written = std::fprintf(file, "# %s\n", heading.c_str()) >= 0;
  for (const gfxRecordedCall& call : calls_)
    written = std::fprintf(file, "%s\n", gfxDescribeCall(call).c_str()) >= 0 && written;
  ClearCalls();
  return written;
}

std::vector<gfxRecordedCall> gfxRecordingGraphicsClass::CallsTo(const std::string& object, int slot) const {
  std::vector<gfxRecordedCall> found;
  for (const gfxRecordedCall& call : calls_)
    if (call.object == object && call.slot == slot) found.push_back(call);
  return found;
}

std::vector<std::string> gfxRecordingGraphicsClass::CallLines(const std::string& object) const {
  std::vector<std::string> lines;
  for (const gfxRecordedCall& call : calls_)
    if (object.empty() || call.object == object) lines.push_back(gfxDescribeCall(call));
  return lines;
}

int gfxRecordingGraphicsClass::LiveTextures() const {
  return static_cast<int>(std::count_if(textures_.begin(), textures_.end(),
                                        [](const gfxRecordedTexture& texture) { return texture.releases == 0; }));
}

std::vector<std::u16string> gfxRecordingGraphicsClass::LiveTextureNames() const {
  std::vector<std::u16string> names;
  for (const gfxRecordedTexture& texture : textures_)
    if (texture.releases == 0) names.push_back(texture.name);
  return names;
}

bool gfxRecordingGraphicsClass::IsLoadable(const std::u16string& name) const {
  if (name.empty()) return false;
  // Textures and effects share this list, so a name put there fails for both.
  return std::none_of(unloadableNames.begin(), unloadableNames.end(),
                      [&](const std::u16string& unloadable) { return utlEqual(unloadable.c_str(), name.c_str(), 0); });
}

int gfxRecordingGraphicsClass::EndTextureLoading() {
  Record(4);
  return Answer(1);
}

int gfxRecordingGraphicsClass::AddTexturePath(const char16_t* path) {
  Record(5, {}, path ? path : u"");
  // An empty path that is not null is added as well; only null is refused.
  if (path) texturePaths_.emplace_back(path);
  return Answer(path ? 1 : 0);
}

int gfxRecordingGraphicsClass::SetTextureDirectory(const char16_t* directory) {
  // The argument tells a null directory from an empty one, since both are recorded with empty
  // text.
  Record(6, {directory ? 1.0 : 0.0}, directory ? directory : u"");
  textureDirectory_ = directory ? directory : u"";
  return Answer(1);
}

gfxIMeshBufferClass* gfxRecordingGraphicsClass::CreateMeshBuffer(int vertexCount, int indexCount, int dynamic) {
  Record(19, {static_cast<double>(vertexCount), static_cast<double>(indexCount), static_cast<double>(dynamic)});
  const int creation = ++creations_;
  const bool failing = std::find(failingMeshBufferCreations.begin(), failingMeshBufferCreations.end(), creation) !=
                       failingMeshBufferCreations.end();
  const bool tooLarge = vertexCount > largestMeshBuffer || indexCount > largestMeshBuffer;
  if (failing || tooLarge || (meshBufferLimit >= 0 && LiveMeshBuffers() >= meshBufferLimit)) {
    Answer(0);
    return nullptr;
  }
  auto created = std::make_unique<gfxRecordingMeshBufferClass>(*this, nextBufferId_, vertexCount, indexCount);
  // Storage this large is not to be had: no buffer, as a renderer out of memory answers.
  if (!created->HasStorage()) {
    Answer(0);
    return nullptr;
  }
  ++nextBufferId_;
  gfxRecordingMeshBufferClass* buffer = created.get();
  buffersById_.emplace(buffer->Id(), buffer);
  buffers_.emplace(buffer, std::move(created));
  Answer(buffer->Id());
  return buffer;
}

int gfxRecordingGraphicsClass::ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) {
  Record(20);
  if (!buffer || !*buffer) {
    meshReleaseErrors_.push_back(buffer ? "null mesh buffer released" : "mesh buffer released from a null address");
    return Answer(0);
  }
  auto found = buffers_.find(*buffer);
  if (found == buffers_.end()) {
    meshReleaseErrors_.push_back("mesh buffer released that is not live");
    return Answer(0);
  }
  const int id = found->second->Id();
  calls_.back().arguments.push_back(id);
  buffersById_.erase(id);
  buffers_.erase(found);
  *buffer = nullptr;
  return Answer(1);
}

gfxRecordingMeshBufferClass* gfxRecordingGraphicsClass::MeshBuffer(int id) const {
  auto found = buffersById_.find(id);
  return found != buffersById_.end() ? found->second : nullptr;
}

gfxICameraClass* gfxRecordingGraphicsClass::GetCamera() {
  Record(26);
  Answer(1);
  return &camera_;
}

int gfxRecordingGraphicsClass::LoadTexture(const char16_t* path, int flags, int mipLevels, int usage) {
  const std::u16string name = path ? path : u"";
  Record(31, {static_cast<double>(flags), static_cast<double>(mipLevels), static_cast<double>(usage)}, name);
  if (!IsLoadable(name)) return Answer(-1);
  // A handle is the texture's position plus one. Released textures stay in the list, so handles
  // are not used again, and loading one name twice gives two handles.
  const int handle = static_cast<int>(textures_.size()) + 1;
  textures_.push_back({handle, name, mipLevels, 0});
  return Answer(handle);
}

int gfxRecordingGraphicsClass::ReleaseTexture(int texture) {
  Record(34, {static_cast<double>(texture)});
  // This is the handle a failed LoadTexture answers, so its release is counted apart and not
  // listed as an error.
  if (texture == -1) {
    ++releasesOfNoTexture_;
    return Answer(0);
  }
  if (texture < 1 || texture > static_cast<int>(textures_.size())) {
    releaseErrors_.push_back("texture " + std::to_string(texture) + " released, never handed out");
    return Answer(0);
  }
  gfxRecordedTexture& record = textures_[static_cast<size_t>(texture - 1)];
  // The entry outlives its release, which is how a second release is noticed: the count reaches 2
  // and the call is listed as an error.
  if (++record.releases > 1) {
    releaseErrors_.push_back("texture " + std::to_string(texture) + " \"" + Narrow(record.name) + "\" released " +
                             std::to_string(record.releases) + " times");
    return Answer(0);
  }
  return Answer(1);
}

int gfxRecordingGraphicsClass::ReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file,
                                            const char16_t* section) {
  Record(43, {}, section ? section : u"");
  int read = 0;
  if (memory_) {
    // The binding lasts to the end of this block, so it is in force only while the material is
    // read.
    hstLibraryBinding binding(gfxRecordingOwner, memory_, files_);
    read = gfxReadMaterial(material, file, section);
  } else {
    read = gfxReadMaterial(material, file, section);
  }
  // The effect is loaded by name directly, not through LoadEffect, so it makes no record of its
  // own; its handle joins this call's arguments, even when it is -1. A failed effect does not
  // change the answer.
  if (read && effectsWithMaterials && material->effectShaderName[0]) {
    material->effectHandle = LoadEffectByName(NameOf(material->effectShaderName, gfxMaterialNameSize));
    calls_.back().arguments.push_back(material->effectHandle);
  }
  return Answer(read);
}

int gfxRecordingGraphicsClass::LoadEffectByName(const std::u16string& name) {
  if (!IsLoadable(name)) return -1;
  auto known = std::find_if(effects_.begin(), effects_.end(), [&](const gfxRecordedEffect& effect) {
    return utlEqual(effect.name.c_str(), name.c_str(), 0);
  });
  // Adding can move the list's storage, so the iterator is taken anew. A name already known keeps
  // its handle and only its load count grows.
  if (known == effects_.end()) {
    effects_.push_back({static_cast<int>(effects_.size()) + 1, name, 0});
    known = effects_.end() - 1;
  }
  ++known->loads;
  return known->handle;
}

int gfxRecordingGraphicsClass::LoadEffect(gfxMaterialRecord* material) {
  if (!material) {
    Record(47);
    return Answer(0);
  }
  const std::u16string name = NameOf(material->effectShaderName, gfxMaterialNameSize);
  Record(47, {}, name);
  material->effectHandle = LoadEffectByName(name);
  // On failure the material keeps the handle -1, and unlike in ReadMaterial no handle is added to
  // the record.
  if (material->effectHandle == -1) return Answer(0);
  calls_.back().arguments.push_back(material->effectHandle);
  return Answer(1);
}

int gfxRecordingGraphicsClass::BeginMapMaterial(int mode) {
  Record(50, {static_cast<double>(mode)});
  return Answer(1);
}

int gfxRecordingGraphicsClass::EndMapMaterial() {
  Record(51);
  return Answer(1);
}

int gfxRecordingGraphicsClass::SetMapTexture(int texture, int stage, int arg1, int arg2) {
  Record(53, {static_cast<double>(texture), static_cast<double>(stage), static_cast<double>(arg1),
              static_cast<double>(arg2)});
  return Answer(1);
}

int gfxRecordingGraphicsClass::SetMapState(int state) {
  Record(54, {static_cast<double>(state)});
  return Answer(1);
}

int gfxRecordingGraphicsClass::SetMapMode(int enabled) {
  Record(55, {static_cast<double>(enabled)});
  return Answer(1);
}

int gfxRecordingGraphicsClass::DrawMapQuad(int count, const float* vertices) {
  std::vector<double> arguments{static_cast<double>(count)};
  // Reads 36 floats whatever the count says, so a pointer that is not null must have that many
  // behind it.
  if (vertices) arguments.insert(arguments.end(), vertices, vertices + 36);
  Record(61, std::move(arguments));
  return Answer(1);
}

int gfxRecordingGraphicsClass::GetCapabilityLevel() {
  Record(130);
  return Answer(capabilityLevel);
}
