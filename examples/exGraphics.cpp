#include "exGraphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "exConfigObject.h"

namespace {

// Copies a key's text into a name field of a material record (at most 259 units, terminated).
void CopyName(char16_t* name, const exKeyRecord* key) {
  int length = 0;
  for (const char16_t* text = key ? key->text : nullptr; text && text[length] && length < gfxMaterialNameSize - 1;)
    ++length;
  if (length) std::memcpy(name, key->text, sizeof(char16_t) * static_cast<size_t>(length));
  name[length] = 0;
}

// A boolean key as the module reads one: "TRUE" or "FALSE" in any case, else its integer.
bool IsTrue(const exKeyRecord* key, bool missing) {
  if (!key) return missing;
  if (exSameName(key->text, u"TRUE")) return true;
  if (exSameName(key->text, u"FALSE")) return false;
  return key->integer != 0;
}

}  // namespace

// ---- Mesh buffers -------------------------------------------------------------------------------

exMeshBufferClass::exMeshBufferClass(exGraphicsClass& owner, int vertexCount, int indexCount)
    : owner_(owner),
      vertices_(static_cast<size_t>(vertexCount > 0 ? vertexCount : 0) * 8),
      indices_(static_cast<size_t>(indexCount > 0 ? indexCount : 0)) {
  header_.vertices = vertices_.data();
  header_.indices = indices_.data();
}

int exMeshBufferClass::Lock(terMeshHeader** header) {
  owner_.Count();
  if (!header) return 0;
  *header = &header_;
  return 1;
}

int exMeshBufferClass::Commit() { return owner_.Count(), 1; }
int exMeshBufferClass::SetObjectMode(float, int, int) { return owner_.Count(), 1; }
int exMeshBufferClass::EndObjectFill() { return owner_.Count(), 1; }
int exMeshBufferClass::BeginBatch(const float*) { return owner_.Count(), 1; }
int exMeshBufferClass::CommitObjects(const float*) { return owner_.Count(), 1; }

int exMeshBufferClass::DrawAt(const float*) {
  owner_.Count();
  owner_.CountDraw();
  return 1;
}

int exMeshBufferClass::DrawBatch() {
  owner_.Count();
  owner_.CountDraw();
  return 1;
}

// ---- Camera -------------------------------------------------------------------------------------

int exCameraClass::GetView(gfxViewRecord** record) {
  owner_.Count();
  if (!record) return 0;
  *record = &view;
  return 1;
}

int exCameraClass::GetPosition(double* out) {
  owner_.Count();
  if (!out) return 0;
  for (int k = 0; k < 3; ++k) out[k] = position[k];
  return 1;
}

int exCameraClass::GetSector(double i, double j) {
  owner_.Count();
  const double turn = std::atan2(j, i) / (2.0 * 3.14159265358979323846);
  const int sector = static_cast<int>(std::floor((turn < 0.0 ? turn + 1.0 : turn) * 8.0));
  return sector >= 0 && sector < 8 ? sector : 0;
}

const int* exCameraClass::GetSectorVisibility() { return owner_.Count(), sectors_; }

// A real camera projects to the screen; this one hands back the point relative to the viewer.
int exCameraClass::Project(float* screen, const double* world) {
  owner_.Count();
  if (!screen || !world) return 0;
  for (int k = 0; k < 3; ++k) screen[k] = static_cast<float>(world[k] - position[k]);
  return 1;
}

int exCameraClass::TransformVector(float* out, const float* vector) {
  owner_.Count();
  if (!out || !vector) return 0;
  for (int k = 0; k < 3; ++k) out[k] = vector[k];
  return 1;
}

int exCameraClass::IsInView(const float*) { return owner_.Count(), 1; }
int exCameraClass::IsSphereVisible(const float*, const float*) { return owner_.Count(), 1; }

// ---- The service --------------------------------------------------------------------------------

int exGraphicsClass::EndTextureLoading() { return Count(), 1; }
int exGraphicsClass::AddTexturePath(const char16_t* path) {
  Count();
  if (path) seasonPaths_.emplace_back(path);
  return 1;
}

// Null ends the set-up: its season paths and directory served it alone.
int exGraphicsClass::SetTextureDirectory(const char16_t* directory) {
  Count();
  textureDirectory_ = directory ? directory : u"";
  if (!directory) seasonPaths_.clear();
  return 1;
}

// The counts are the data file's budgets, beyond 16 bits too; a negative one gets no buffer.
gfxIMeshBufferClass* exGraphicsClass::CreateMeshBuffer(int vertexCount, int indexCount, int) {
  Count();
  if (vertexCount < 0 || indexCount < 0) return nullptr;
  auto buffer = std::make_unique<exMeshBufferClass>(*this, vertexCount, indexCount);
  gfxIMeshBufferClass* handle = buffer.get();
  buffers_[handle] = std::move(buffer);
  ++counts_.buffersMade;
  return handle;
}

int exGraphicsClass::ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) {
  Count();
  if (!buffer || !buffers_.erase(*buffer)) {
    ++badReleases_;
    return 0;
  }
  *buffer = nullptr;
  ++counts_.buffersReleased;
  return 1;
}

gfxICameraClass* exGraphicsClass::GetCamera() { return Count(), &camera_; }

// Textures by handle only: a renderer would load the file, looked for in seasonPaths_ first,
// then in textureDirectory_, and return its handle, or -1 when it cannot.
int exGraphicsClass::LoadTexture(const char16_t*, int, int, int) {
  Count();
  ++counts_.texturesLoaded;
  textures_.insert(nextTexture_);
  return nextTexture_++;
}

int exGraphicsClass::ReleaseTexture(int texture) {
  Count();
  if (!textures_.erase(texture)) {
    ++badReleases_;
    return 0;
  }
  ++counts_.texturesReleased;
  return 1;
}

// A renderer reads every key of the material section (docs/FORMATS.md lists them); this one
// takes the effect, the stage count and each stage's texture name and mip-map switch, and leaves
// everything else zero. A missing section leaves the record zero, with every handle at -1.
int exGraphicsClass::ReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section) {
  Count();
  if (!material) return 0;
  std::memset(material, 0, sizeof(*material));
  material->reservedHandle = -1;
  material->effectHandle = -1;
  for (gfxTextureStage& stage : material->stages) stage.textureHandle = -1;
  const exSectionRecord* record = exFindSection(file, section);
  if (!record) return 0;
  ++counts_.materialsRead;
  material->flags = gfxMaterialPriority0;  // "PriorityLevel" 0, the default
  CopyName(material->effectShaderName, exFindKey(record, u"EffectShaderName"));
  const exKeyRecord* stages = exFindKey(record, u"NumTextureStages");
  const int count = stages ? stages->integer : 0;
  material->stageCount = static_cast<uint16_t>(count < 1 ? 0 : count > gfxMaxTextureStages ? gfxMaxTextureStages : count);
  for (int k = 0; k < material->stageCount; ++k) {
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "TextureStage[%02d].", k + 1);
    const std::u16string name = exUtf16(prefix);
    CopyName(material->stages[k].textureName, exFindKey(record, (name + u"TextureName").c_str()));
    if (IsTrue(exFindKey(record, (name + u"MipMap").c_str()), true)) material->stages[k].stageFlags |= gfxStageMipMap;
  }
  return 1;
}

// Effects by name: the same name gives the same handle.
int exGraphicsClass::LoadEffect(gfxMaterialRecord* material) {
  Count();
  if (!material) return 0;
  std::u16string name;
  for (int k = 0; k < gfxMaterialNameSize && material->effectShaderName[k]; ++k)
    name += exFoldCase(material->effectShaderName[k]);
  const auto known = effects_.emplace(name, static_cast<int>(effects_.size()) + 1).first;
  material->effectHandle = known->second;
  return 1;
}

int exGraphicsClass::BeginMapMaterial(int) { return Count(), 1; }
int exGraphicsClass::EndMapMaterial() { return Count(), 1; }
int exGraphicsClass::SetMapTexture(int, int, int, int) { return Count(), 1; }
int exGraphicsClass::SetMapState(int) { return Count(), 1; }
int exGraphicsClass::SetMapMode(int) { return Count(), 1; }

int exGraphicsClass::DrawMapQuad(int, const float*) {
  Count();
  CountDraw();
  return 1;
}

// Compared with 10 by the material set-up: 10 or more gives materials without an effect of
// their own the module's default effect.
int exGraphicsClass::GetCapabilityLevel() { return Count(), 10; }
