/*
 * Implements the module's graphics interface on OpenGL: it hands out numbered textures and effects
 * and owns the mesh buffers it creates. A frame starts with BeginFrame, which clears, sets each
 * program's shared values and may draw the sky; solid meshes are then drawn as they arrive, while
 * alpha objects and map quads are collected. EndFrame draws what is left, alpha objects last and
 * from far to near. Handles are positions in growing lists counted from 1, so they stay valid
 * while entries come and go. The GL calls need the context given at construction to be current, up
 * to and including destruction.
 */
#include "gfxGLGraphicsClass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include <stb/stb_image.h>

#include "gfxMaterialReader.h"
#include "hstLibraryBinding.h"
#include "imgIImageFileClass.h"
#include "imgImageFactory.h"
#include "imgPixelFormat.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

constexpr int largestTextureSide = 8192;
constexpr int largestMapQuads = 4096;
constexpr int pathSize = 260;

std::string Narrow(const std::u16string& text) {
  // One UTF-16 unit becomes at most three bytes of UTF-8 (a surrogate pair is two units and four
  // bytes), so this size plus the terminator holds any result; the string is then cut at the
  // terminator.
  std::string out(text.size() * 3 + 1, '\0');
  utlUtf16ToUtf8(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// A name field of a record, which need not be terminated.
std::u16string NameOf(const char16_t* name, int size) {
  // The bound is tested before the character is read, so a name that fills its whole field is
  // taken without reading past it.
  int length = 0;
  while (length < size && name[length]) ++length;
  return std::u16string(name, static_cast<size_t>(length));
}

// Folds only A to Z; other letters keep their case, which is enough for comparing the file names
// and extensions used here.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

bool EndsWith(const std::u16string& text, const std::u16string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Halves the longer side until it is 1: 256 x 64 gives 256, 128, 64, 32, 16, 8, 4, 2, 1, which is
// 9 levels.
int FullMipLevels(int width, int height) {
  int levels = 1;
  for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

// A core profile has no single extension string, so the names are asked for one by one.
bool HasGLExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint k = 0; k < count; ++k) {
    const GLubyte* extension = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(k));
    if (extension && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0) return true;
  }
  return false;
}

#ifndef NDEBUG
// The user pointer is the graphics object registered in the constructor. Only errors and messages
// of high severity are counted; the driver's hints and statistics are dropped.
void APIENTRY DebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                             const void* service) {
  if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
    static_cast<gfxGLGraphicsClass*>(const_cast<void*>(service))->ReportGLError(message ? message : "GL error");
}
#endif

// The blend factors of the material blend operations ("ZERO" and "ONE" draw opaque).
struct BlendFactors {
  bool blend;
  GLenum source, destination;
};
// The result is source colour times the first factor plus destination colour times the second. For
// operation 6 that is twice the product: a texture value of 0.5 over 0.6 gives 0.3 + 0.3 = 0.6, so
// mid grey leaves the ground unchanged. Operations not listed, among them 0 and 1, draw without
// blending.
BlendFactors BlendOf(int blendOp) {
  switch (blendOp) {
    case 2: return {true, GL_ONE, GL_ONE};                                   // ADD
    case 3: return {true, GL_DST_COLOR, GL_ZERO};                            // MODULATE
    case 4: return {true, GL_DST_COLOR, GL_ONE};                             // MODULATE_AND_ADD_SRC
    case 5: return {true, GL_ONE, GL_SRC_COLOR};                             // MODULATE_AND_ADD_DST
    case 6: return {true, GL_DST_COLOR, GL_SRC_COLOR};                       // MODULATE_MUL_2
    case 7: return {true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR};                  // MODULATE_INV_SRC
    case 8: return {true, GL_ONE_MINUS_DST_COLOR, GL_ZERO};                  // MODULATE_INV_DST
    case 9: return {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};             // BLEND_SRC_ALPHA
    case 10: return {true, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};            // BLEND_DST_ALPHA
    case 11: return {true, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};            // BLEND_INV_SRC_ALPHA
    case 12: return {true, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA};            // BLEND_INV_DST_ALPHA
    case 13: return {true, GL_SRC_ALPHA, GL_ONE};                            // BLEND_SRC_ALPHA_ADD_DST
    case 14: return {true, GL_ONE_MINUS_SRC_ALPHA, GL_ONE};                  // BLEND_INV_SRC_ALPHA_ADD_SRC
    default: return {false, GL_ONE, GL_ZERO};
  }
}

// The program's colour rule for a stage colour operation: 0 texture times light, 1 texture,
// 2 light, 3 texture plus light.
int ColorModeOf(int colorOp) {
  // Several operations share one rule, and unknown ones fall back to texture times light.
  switch (colorOp) {
    case 1: return 1;
    case 2: case 3: return 2;
    case 4: case 5: case 6: return 3;
    default: return 0;
  }
}

// The alpha rule: 0 texture alpha times opacity, 1 opacity, 2 texture alpha.
int AlphaModeOf(int alphaOp) {
  switch (alphaOp) {
    case 1: return 2;
    case 2: case 3: case 13: return 1;
    default: return 0;
  }
}

// Mirroring wins when both flags are set; with neither, the edge pixels are stretched outwards.
GLint WrapOf(uint32_t stageFlags, uint32_t tile, uint32_t mirror) {
  if (stageFlags & mirror) return GL_MIRRORED_REPEAT;
  return (stageFlags & tile) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

// A location of -1 means the program has no such uniform, so one routine can serve all programs.
void Uniform3(GLint location, const float* value) {
  if (location >= 0) glUniform3fv(location, 1, value);
}

// Puts the value together byte by byte, which works at any alignment and on any byte order of the
// machine.
uint32_t ReadLittle32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

// The comparison ignores case. A name that matches nothing still gets the terrain program, with
// the last field false so that DrawOrWait can warn about it once.
gfxGLEffectKind gfxClassifyEffect(const std::u16string& name) {
  const std::u16string lower = Lower(name);
  if (lower == u"terterrain.fx" || lower == u"qznormal1.fx") return {gfxGLProgramKind::terrain, 0, true};
  if (lower == u"terbackground.fx") return {gfxGLProgramKind::background, 0, true};
  if (lower == u"terobject.fx") return {gfxGLProgramKind::object, 0, true};
  for (int level = 0; level <= 2; ++level)
    if (lower == u"terwatereffect" + std::u16string(1, static_cast<char16_t>(u'0' + level)) + u".fx")
      return {gfxGLProgramKind::water, level, true};
  return {gfxGLProgramKind::terrain, 0, false};
}

// --- Life cycle ---------------------------------------------------------------------------------

gfxGLGraphicsClass::gfxGLGraphicsClass(gfxGLContextClass& context) : context_(context) {
  // Gives warnings a place to go from the start; Warn tests the function, so it may also be
  // replaced by an empty one.
  warn_ = [](const std::string& message) { std::fprintf(stderr, "warning: %s\n", message.c_str()); };
#ifndef NDEBUG
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  if (flags & GL_CONTEXT_FLAG_DEBUG_BIT) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output makes the driver call back within the GL call at fault and on the same
    // thread, so the error counters need no lock.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(DebugMessage, this);
  }
#endif
  for (int kind = 0; kind < gfxGLProgramKinds; ++kind) {
    const GLuint program = gfxBuildProgram(static_cast<gfxGLProgramKind>(kind), &problem_);
    // Leaves the object with ready_ false and the reason in problem_. Loading, creating and
    // drawing then refuse to work, and the programs already built are still deleted by Close.
    if (!program) return;
    ++liveGLObjects_;
    programs_[kind] = {program, gfxFindUniforms(program)};
  }
  whiteTexture_ = MakeSolidTexture(255, 255, 255);
  plainTexture_ = MakeSolidTexture(128, 128, 128);
  // Holds no attributes: the core profile refuses to draw without a bound vertex array, even when
  // the vertices come from the shader alone.
  skyArray_ = NewVertexArray();
  mapArray_ = NewVertexArray();
  mapBuffer_ = NewBuffer();
  glBindVertexArray(mapArray_);
  glBindBuffer(GL_ARRAY_BUFFER, mapBuffer_);
  glEnableVertexAttribArray(0);
  // A map vertex is four floats, 16 bytes: x and z at offset 0, u and v at offset 8. DrawMapQuad
  // writes them in this order.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  glBindVertexArray(0);
  camera_.SetScreen(context_.Width(), context_.Height());
  ready_ = true;
}

gfxGLGraphicsClass::~gfxGLGraphicsClass() {
  // Runs a second time without harm after an explicit Close: the GL names are zero by then and the
  // lists hold nothing live to count.
  Close();
#ifndef NDEBUG
  // The driver still holds this object's address as the callback's user pointer, so the callback
  // is removed before the address becomes invalid.
  glDebugMessageCallback(nullptr, nullptr);
#endif
}

void gfxGLGraphicsClass::Close() {
  // Counts what the module did not release itself, so it has to come before the lists are emptied.
  leftAtClose_ += LiveMeshBuffers() + LiveTextures();
  buffers_.clear();
  // Entries are marked dead but not removed, so an old handle resolves to nothing instead of to
  // another texture.
  for (Texture& texture : textures_)
    if (texture.live) DeleteTexture(texture.id), texture.live = false;
  for (gfxGLProgram& program : programs_) DeleteProgram(program.id);
  DeleteTexture(whiteTexture_);
  DeleteTexture(plainTexture_);
  DeleteVertexArray(skyArray_);
  DeleteVertexArray(mapArray_);
  DeleteBuffer(mapBuffer_);
  alphaDraws_.clear();
  ready_ = false;
  CheckErrors();
}

void gfxGLGraphicsClass::UseServices(memIMemoryManagerClass* memory, fmgIFileManagerClass* files) {
  memory_ = memory;
  files_ = files;
}

// --- GL objects ---------------------------------------------------------------------------------

GLuint gfxGLGraphicsClass::NewBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  // Each object made adds one here and each Delete method takes one off only for a name that is
  // not zero, so the count tells how many GL objects are outstanding.
  ++liveGLObjects_;
  return id;
}

GLuint gfxGLGraphicsClass::NewVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  ++liveGLObjects_;
  return id;
}

GLuint gfxGLGraphicsClass::NewTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  ++liveGLObjects_;
  return id;
}

// Takes the name by reference and zeroes it, which makes a second delete of the same variable do
// nothing.
void gfxGLGraphicsClass::DeleteBuffer(GLuint& buffer) {
  if (!buffer) return;
  glDeleteBuffers(1, &buffer);
  buffer = 0;
  --liveGLObjects_;
}

void gfxGLGraphicsClass::DeleteVertexArray(GLuint& array) {
  if (!array) return;
  glDeleteVertexArrays(1, &array);
  array = 0;
  --liveGLObjects_;
}

void gfxGLGraphicsClass::DeleteTexture(GLuint& texture) {
  if (!texture) return;
  glDeleteTextures(1, &texture);
  texture = 0;
  --liveGLObjects_;
}

void gfxGLGraphicsClass::DeleteProgram(GLuint& program) {
  if (!program) return;
  glDeleteProgram(program);
  program = 0;
  --liveGLObjects_;
}

void gfxGLGraphicsClass::Warn(const std::string& message) {
  if (warn_) warn_(message);
}

void gfxGLGraphicsClass::WarnOnce(const std::string& message) {
  // Compares the whole text, so the same complaint about two different files is reported for each
  // of them.
  if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
  warned_.push_back(message);
  Warn(message);
}

void gfxGLGraphicsClass::ReportGLError(const std::string& message) {
  // Later errors often follow from the first, so only that one's text is kept while all are
  // counted.
  if (glErrors_++ == 0) firstGLError_ = message;
}

void gfxGLGraphicsClass::CheckErrors() {
  // glGetError hands out one recorded error per call and clears it, so it is called until none is
  // left; otherwise old errors would turn up at a later check.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    char text[48];
    std::snprintf(text, sizeof(text), "GL error 0x%04X", error);
    ReportGLError(text);
  }
}

// --- Textures -----------------------------------------------------------------------------------

GLuint gfxGLGraphicsClass::MakeSolidTexture(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t pixel[4] = {red, green, blue, 255};
  return UploadTexture(1, 1, pixel, 1);
}

// A mipLevels of 0 or less asks for the full chain, and larger numbers are cut to what the size
// allows: 20 levels for a 256 x 256 picture become 9. The texture is left bound.
GLuint gfxGLGraphicsClass::UploadTexture(int width, int height, const uint8_t* rgba, int mipLevels) {
  const int full = FullMipLevels(width, height);
  const int levels = mipLevels <= 0 ? full : std::min(mipLevels, full);
  const GLuint texture = NewTexture();
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Set before glGenerateMipmap, which stops at this level, and needed for a shortened chain to
  // count as complete when sampled with mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (levels > 1) glGenerateMipmap(GL_TEXTURE_2D);
  return texture;
}

// DDS files with DXT1, DXT3 or DXT5 blocks, as many of their mip levels as asked and present.
GLuint gfxGLGraphicsClass::UploadCompressedTexture(const uint8_t* file, size_t size, int mipLevels,
                                                   const std::u16string& name) {
  const std::string shown = Narrow(name);
  // Returning 0 from here on makes ReadTextureFile put a grey pixel in its place, so the caller
  // still gets a usable texture.
  if (!HasGLExtension("GL_EXT_texture_compression_s3tc")) {
    WarnOnce(shown + ": the driver has no S3TC textures; drawn in plain grey");
    return 0;
  }
  // The size is tested first because the fields below are read from the first 128 bytes, and
  // because the remaining length, size minus 128, must not wrap below zero.
  if (size < 128 || std::memcmp(file, "DDS ", 4) != 0 || ReadLittle32(file + 4) != 124) {
    WarnOnce(shown + ": not a DDS file this renderer reads; drawn in plain grey");
    return 0;
  }
  const uint32_t height = ReadLittle32(file + 12), width = ReadLittle32(file + 16);
  // A file that states no levels still holds its one image.
  const uint32_t fileLevels = std::max<uint32_t>(1, ReadLittle32(file + 28));
  const uint32_t fourCC = ReadLittle32(file + 84);
  GLenum format = 0;
  int blockBytes = 16;
  if (fourCC == ReadLittle32(reinterpret_cast<const uint8_t*>("DXT1"))) format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, blockBytes = 8;
  if (fourCC == ReadLittle32(reinterpret_cast<const uint8_t*>("DXT3"))) format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
  if (fourCC == ReadLittle32(reinterpret_cast<const uint8_t*>("DXT5"))) format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  if (!format || width < 1 || height < 1 || width > largestTextureSide || height > largestTextureSide) {
    WarnOnce(shown + ": a DDS file of a kind this renderer does not read (DXT1, DXT3 and DXT5 only); drawn in plain grey");
    return 0;
  }
  uint32_t levels = mipLevels <= 0 ? fileLevels : std::min<uint32_t>(fileLevels, static_cast<uint32_t>(mipLevels));
  GLuint texture = NewTexture();
  glBindTexture(GL_TEXTURE_2D, texture);
  size_t at = 128;
  uint32_t uploaded = 0;
  for (uint32_t w = width, h = height; uploaded < levels; ++uploaded, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    // Blocks cover 4 x 4 pixels and a part block counts as whole: a DXT1 level of 10 x 6 takes 3 x
    // 2 blocks of 8 bytes, 48 bytes. Levels smaller than 4 pixels still take one block.
    const size_t bytes = static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    if (bytes > size - at) break;  // a short file keeps the levels it holds
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(uploaded), format, static_cast<GLsizei>(w),
                           static_cast<GLsizei>(h), 0, static_cast<GLsizei>(bytes), file + at);
    at += bytes;
  }
  if (uploaded == 0) {
    DeleteTexture(texture);
    WarnOnce(shown + ": the DDS file is shorter than its first image; drawn in plain grey");
    return 0;
  }
  // The chain ends at the last level really uploaded. With a higher limit a short file's texture
  // would be incomplete and could not be sampled with mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(uploaded - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, uploaded > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

// The season's directories (the latest added first), the texture directory, then the name as
// it is.
std::u16string gfxGLGraphicsClass::FindTextureFile(const std::u16string& name) const {
  // Without a file manager there is nothing to ask about existence, so the name goes to the image
  // reader untouched.
  if (!files_) return name;
  std::vector<std::u16string> candidates;
  // Walks backwards so that a directory added later overrides the same file name in an earlier
  // one.
  for (auto it = texturePaths_.rbegin(); it != texturePaths_.rend(); ++it) candidates.push_back(*it);
  if (!textureDirectory_.empty()) candidates.push_back(textureDirectory_);
  for (const std::u16string& directory : candidates) {
    char16_t joined[pathSize];
    utlJoinPath(joined, name.c_str(), directory.c_str(), pathSize);
    if (files_->Exists(joined, 0)) return joined;
  }
  return name;
}

GLuint gfxGLGraphicsClass::ReadTextureFile(const std::u16string& name, int mipLevels) {
  const std::u16string path = FindTextureFile(name);
  const std::string shown = Narrow(name);
  // Without services of its own the reading uses whatever binding the process has.
  std::optional<hstLibraryBinding> binding;
  // Declared before the image is made and destroyed when the method returns, so the binding covers
  // the reading, the conversion and image->Release().
  if (memory_) binding.emplace(gfxGLOwner, memory_, files_);
  imgIImageFileClass* image = CreateImageFile(path.c_str());
  if (!image) {
    WarnOnce("texture " + shown + " could not be read");
    return 0;
  }
  GLuint texture = 0;
  const int width = image->GetWidth(), height = image->GetHeight();
  const std::u16string lower = Lower(path);
  // The extension is taken from the path that was found. Encoded DDS data goes to the driver still
  // compressed, other encoded data through stb_image, and plain pixels through a conversion.
  if (image->IsEncoded() && EndsWith(lower, u".dds")) {
    texture = UploadCompressedTexture(image->buffer, static_cast<size_t>(std::max(image->imageSize, 0)), mipLevels, name);
    // Only a DDS file that cannot be used is replaced by grey and counts as loaded; the other
    // branches leave 0, which LoadTexture reports as -1.
    if (!texture) texture = UploadTexture(1, 1, std::vector<uint8_t>{128, 128, 128, 255}.data(), 1);
  } else if (image->IsEncoded()) {
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds, as UploadTexture expects. A failed decode gives
    // null, which stbi_image_free accepts.
    stbi_uc* pixels = image->buffer ? stbi_load_from_memory(image->buffer, image->imageSize, &w, &h, &channels, 4) : nullptr;
    if (pixels && w <= largestTextureSide && h <= largestTextureSide) texture = UploadTexture(w, h, pixels, mipLevels);
    else WarnOnce("texture " + shown + " is not a JPG file stb_image decodes");
    stbi_image_free(pixels);
  } else if (width > 0 && height > 0 && width <= largestTextureSide && height <= largestTextureSide) {
    // Rows are packed without gaps, width * 4 bytes each, to match the upload.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    if (image->CopyAllTo(rgba.data(), width * 4, imgBuildPixelFormat(imgFormatABGR8888)))
      texture = UploadTexture(width, height, rgba.data(), mipLevels);
    else
      WarnOnce("texture " + shown + " could not be converted");
  } else {
    WarnOnce("texture " + shown + " has a size this renderer does not take");
  }
  image->Release();
  return texture;
}

int gfxGLGraphicsClass::EndTextureLoading() { return 1; }

int gfxGLGraphicsClass::AddTexturePath(const char16_t* path) {
  if (!path || !*path) return 0;
  texturePaths_.emplace_back(path);
  return 1;
}

int gfxGLGraphicsClass::SetTextureDirectory(const char16_t* directory) {
  // A null and an empty directory both drop the texture directory from the search, but only null
  // also clears the season's paths.
  textureDirectory_ = directory ? directory : u"";
  // The set-up of one load has ended with the directory cleared: the next load brings its own
  // season.
  if (!directory) texturePaths_.clear();
  return 1;
}

// Returns a handle from 1 upwards, or -1. Slots are not reused after a release, so the limit
// applies to all textures loaded over the object's life, not to those alive at once.
int gfxGLGraphicsClass::LoadTexture(const char16_t* path, int, int mipLevels, int) {
  if (!ready_ || !path || !*path) return -1;
  // Handles stay below 32768: the module keeps some of them in 16 bits.
  if (textures_.size() >= 32767) return -1;
  const GLuint id = ReadTextureFile(path, mipLevels);
  if (!id) return -1;
  textures_.push_back({id, path, true});
  // The size after the push is the index plus one: the first texture gets handle 1 and lies at
  // index 0, which keeps 0 free to mean no texture.
  return static_cast<int>(textures_.size());
}

int gfxGLGraphicsClass::ReleaseTexture(int texture) {
  if (texture < 1 || texture > static_cast<int>(textures_.size())) return 0;
  Texture& entry = textures_[static_cast<size_t>(texture - 1)];
  // A second release of the same handle returns 0 and does not touch the GL count.
  if (!entry.live) return 0;
  DeleteTexture(entry.id);
  entry.live = false;
  return 1;
}

int gfxGLGraphicsClass::LiveTextures() const {
  return static_cast<int>(std::count_if(textures_.begin(), textures_.end(), [](const Texture& t) { return t.live; }));
}

// Gives 0 for a handle that is out of range or released; the drawing code then binds a plain
// texture in its place.
GLuint gfxGLGraphicsClass::TextureOf(int handle) const {
  if (handle < 1 || handle > static_cast<int>(textures_.size())) return 0;
  const Texture& entry = textures_[static_cast<size_t>(handle - 1)];
  return entry.live ? entry.id : 0;
}

// --- Materials and effects ----------------------------------------------------------------------

int gfxGLGraphicsClass::ReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section) {
  if (!material) return 0;
  int read = 0;
  {
    // The braces end the binding as soon as the record is read, before the effect is looked up.
    std::optional<hstLibraryBinding> binding;
    if (memory_) binding.emplace(gfxGLOwner, memory_, files_);
    read = gfxReadMaterial(material, file, section);
  }
  // The effect comes with the material, as the material names it.
  if (read && material->effectShaderName[0])
    material->effectHandle = LoadEffectByName(NameOf(material->effectShaderName, gfxMaterialNameSize));
  return read;
}

// Effects are shared by name without regard to case, so asking again returns the first handle. No
// effect file is opened: the name alone selects the program.
int gfxGLGraphicsClass::LoadEffectByName(const std::u16string& name) {
  if (name.empty()) return -1;
  const std::u16string lower = Lower(name);
  for (size_t k = 0; k < effects_.size(); ++k)
    if (Lower(effects_[k].name) == lower) return static_cast<int>(k) + 1;
  effects_.push_back({name, gfxClassifyEffect(name)});
  return static_cast<int>(effects_.size());
}

int gfxGLGraphicsClass::LoadEffect(gfxMaterialRecord* material) {
  if (!material) return 0;
  material->effectHandle = LoadEffectByName(NameOf(material->effectShaderName, gfxMaterialNameSize));
  // The lookup fails only for an empty name, which leaves -1 in the material and returns 0.
  return material->effectHandle == -1 ? 0 : 1;
}

gfxGLEffectKind gfxGLGraphicsClass::EffectOf(const gfxMaterialRecord& material) const {
  const int handle = material.effectHandle;
  // A material without a valid effect gets a default-constructed kind, so the draw goes on.
  if (handle < 1 || handle > static_cast<int>(effects_.size())) return {};
  return effects_[static_cast<size_t>(handle - 1)].kind;
}

int gfxGLGraphicsClass::GetCapabilityLevel() { return 10; }

// --- Mesh buffers -------------------------------------------------------------------------------

gfxIMeshBufferClass* gfxGLGraphicsClass::CreateMeshBuffer(int vertexCount, int indexCount, int) {
  // The header's counts are 16-bit: larger buffers could not be used.
  if (!ready_ || vertexCount < 0 || indexCount < 0 || vertexCount > 65536 || indexCount > 1 << 20) return nullptr;
  // The list owns the buffer and the caller borrows it. Growing the list moves only the owning
  // pointers, so addresses already handed out stay good until ReleaseMeshBuffer or Close.
  auto buffer = std::make_unique<gfxGLMeshBufferClass>(*this, vertexCount, indexCount);
  if (!buffer->HasStorage()) return nullptr;
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

int gfxGLGraphicsClass::ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) {
  if (!buffer || !*buffer) return 0;
  // Compares addresses without following them, so a pointer this object does not own, or one
  // already released, is refused unread.
  auto found = std::find_if(buffers_.begin(), buffers_.end(), [&](const auto& owned) { return owned.get() == *buffer; });
  if (found == buffers_.end()) return 0;
  // Waiting alpha draws hold plain pointers to their buffers. They have to go before the buffer
  // does, or EndFrame would read freed memory.
  alphaDraws_.erase(std::remove_if(alphaDraws_.begin(), alphaDraws_.end(),
                                   [&](const WaitingDraw& draw) { return draw.buffer == found->get(); }),
                    alphaDraws_.end());
  buffers_.erase(found);
  *buffer = nullptr;
  return 1;
}

gfxICameraClass* gfxGLGraphicsClass::GetCamera() { return &camera_; }

// --- Frames -------------------------------------------------------------------------------------

void gfxGLGraphicsClass::SetFrameUniforms(const gfxGLProgram& program) {
  const gfxGLUniforms& u = program.uniforms;
  // Uniforms belong to the program in use, so this runs once per program and frame.
  glUseProgram(program.id);
  if (u.projection >= 0) glUniformMatrix4fv(u.projection, 1, GL_FALSE, projection_);
  if (u.view >= 0) glUniformMatrix4fv(u.view, 1, GL_FALSE, view_);
  if (u.texture >= 0) glUniform1i(u.texture, 0);
  Uniform3(u.sunDirection, scene_.sunDirection);
  Uniform3(u.sunColor, scene_.sunColor);
  Uniform3(u.ambientLight, scene_.ambientLight);
  Uniform3(u.fogColor, scene_.fogColor);
  Uniform3(u.skyColor, scene_.skyColor);
  Uniform3(u.zenithColor, scene_.zenithColor);
  if (u.fogStart >= 0) glUniform1f(u.fogStart, scene_.fogStart);
  if (u.fogEnd >= 0) glUniform1f(u.fogEnd, scene_.fogEnd);
  if (u.inversionHeight >= 0) glUniform1f(u.inversionHeight, scene_.inversionHeight);
  if (u.inversionAmount >= 0) glUniform1f(u.inversionAmount, scene_.inversionAmount);
  // Wrapped so that the value stays small: a float has only about seven digits, and a growing
  // clock would make motion jerky. The count starts over each hour.
  if (u.time >= 0) glUniform1f(u.time, static_cast<float>(std::fmod(scene_.seconds, 3600.0)));
  const double* at = camera_.Position();
  // The position is reduced before it is narrowed to a float: x = 500000.25 becomes 288.25. Near
  // 500000 a float moves in steps of 1/32, near 288 far more finely. The remainder keeps its sign,
  // so x = -100 stays -100.
  const float viewer[3] = {static_cast<float>(std::fmod(at[0], 4096.0)), static_cast<float>(std::fmod(at[1], 4096.0)),
                           static_cast<float>(at[2])};
  Uniform3(u.viewer, viewer);
  if (u.screenSize >= 0) glUniform2f(u.screenSize, static_cast<float>(context_.Width()), static_cast<float>(context_.Height()));
}

namespace {

// The inverse of a perspective projection times a rotation: the rotation's transpose times the
// projection's inverse.
void InverseViewProjection(const float* view, const float* projection, float* out) {
  // Inverts only the entries that ProjectionMatrix fills. With c = projection[10] and d =
  // projection[14], clip z is c * z + d * w and clip w is -z; solved backwards, z is -clip w and w
  // is (clip z + c * clip w) / d. A projection with other entries filled would come out wrong.
  float inverseProjection[16] = {};
  inverseProjection[0] = 1.0f / projection[0];
  inverseProjection[5] = 1.0f / projection[5];
  inverseProjection[11] = 1.0f / projection[14];
  inverseProjection[14] = -1.0f;
  inverseProjection[15] = projection[10] / projection[14];
  float inverseView[16] = {};
  // For a pure rotation the transpose is the inverse; the viewer sits at the origin, so there is
  // no translation to undo.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) inverseView[column * 4 + row] = view[row * 4 + column];
  inverseView[15] = 1.0f;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      // Column-major product with the inverse view on the left: a clip position first passes back
      // through the projection, then through the rotation.
      for (int k = 0; k < 4; ++k) sum += inverseView[k * 4 + row] * inverseProjection[column * 4 + k];
      out[column * 4 + row] = sum;
    }
}

}  // namespace

void gfxGLGraphicsClass::BeginFrame(bool withSky) {
  draws_ = 0;
  drawnIndices_ = 0;
  drawSeconds_ = 0.0;
  context_.BindFramebuffer();
  camera_.SetScreen(context_.Width(), context_.Height());
  camera_.ViewMatrix(view_);
  camera_.ProjectionMatrix(projection_);
  // Clearing obeys the depth mask, and the last mesh drawn may have switched it off; the depth of
  // the frame before would then survive.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glClearColor(scene_.fogColor[0], scene_.fogColor[1], scene_.fogColor[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without programs the frame is still cleared to the fog colour, but nothing is drawn.
  if (!ready_) return;
  for (const gfxGLProgram& program : programs_) SetFrameUniforms(program);
  if (withSky) {
    const gfxGLProgram& sky = programs_[static_cast<int>(gfxGLProgramKind::sky)];
    glUseProgram(sky.id);
    float inverse[16];
    InverseViewProjection(view_, projection_, inverse);
    glUniformMatrix4fv(sky.uniforms.inverseViewProjection, 1, GL_FALSE, inverse);
    // With the test off no depth is written either, so whatever is drawn later covers the sky.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyArray_);
    // Three vertices without any buffer; the vertex shader has to make their positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draws_;
  }
  glEnable(GL_DEPTH_TEST);
}

void gfxGLGraphicsClass::EndFrame() {
  if (ready_) {
    // Map quads still waiting are drawn before the alpha objects, since FlushMapQuads switches
    // blending and depth testing for itself.
    FlushMapQuads();
    // Alpha objects far to near, over everything solid.
    std::stable_sort(alphaDraws_.begin(), alphaDraws_.end(),
                     [](const WaitingDraw& a, const WaitingDraw& b) { return a.distance > b.distance; });
    for (const WaitingDraw& draw : alphaDraws_) {
      // The header and material are read now, not when the draw was queued, so a material removed
      // in between is skipped.
      const terMeshHeader& header = draw.buffer->Header();
      const auto* material = static_cast<const gfxMaterialRecord*>(header.material);
      if (material) DrawNow(*draw.buffer, draw.offset, *material, EffectOf(*material), true);
    }
  }
  alphaDraws_.clear();
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  CheckErrors();
}

int gfxGLGraphicsClass::DrawMesh(gfxGLMeshBufferClass& buffer, const float* offset) {
  if (!ready_) return 0;
  // Measures the time spent here on the processor, not the time the graphics card takes.
  const auto start = std::chrono::steady_clock::now();
  const int drawn = DrawOrWait(buffer, offset);
  drawSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return drawn;
}

int gfxGLGraphicsClass::DrawOrWait(gfxGLMeshBufferClass& buffer, const float* offset) {
  const terMeshHeader& header = buffer.Header();
  const auto* material = static_cast<const gfxMaterialRecord*>(header.material);
  // A single NaN or infinite offset would spoil the distances, and a NaN would also break the
  // ordering the sort relies on.
  if (!material || !std::isfinite(offset[0]) || !std::isfinite(offset[1]) || !std::isfinite(offset[2])) return 0;
  const gfxGLEffectKind effect = EffectOf(*material);
  if (!effect.known && material->effectHandle >= 1)
    WarnOnce("effect " + Narrow(NameOf(material->effectShaderName, gfxMaterialNameSize)) +
             " is not one this renderer knows: drawn as textured lit terrain");
  // Object meshes with their switches off are the alpha objects: drawn at the end, sorted.
  const bool alphaObject = header.kind == 71 && header.firstSwitch == 0;
  if (alphaObject) {
    const float* sphere = header.boundingSphere;
    // The offset is relative to the viewer, as the view matrix only rotates, so this is the
    // sphere's centre seen from the camera. The squared length sorts like the distance itself and
    // saves the root: (3, 4, 0) gives 25 and comes after (6, 8, 0) with 100.
    const float x = offset[0] + sphere[0], y = offset[1] + sphere[1], z = offset[2] + sphere[2];
    alphaDraws_.push_back({&buffer, {offset[0], offset[1], offset[2]}, x * x + y * y + z * z});
    return 1;
  }
  DrawNow(buffer, offset, *material, effect, false);
  return 1;
}

void gfxGLGraphicsClass::DrawNow(gfxGLMeshBufferClass& buffer, const float* offset, const gfxMaterialRecord& material,
                                 const gfxGLEffectKind& effect, bool alphaPass) {
  // DrawNow binds no vertex array itself, so Upload has to leave the buffer's arrays and indices
  // bound, and no other vertex array may be bound before glDrawElements.
  if (!buffer.Upload()) return;
  const bool object = buffer.Header().kind == 71;
  // The mesh's kind overrides the material's effect: objects use the object program whatever their
  // effect is called.
  const gfxGLProgramKind kind = object ? gfxGLProgramKind::object : effect.program;
  const gfxGLProgram& program = programs_[static_cast<int>(kind)];
  const gfxGLUniforms& u = program.uniforms;
  glUseProgram(program.id);
  glUniform3fv(u.offset, 1, offset);

  const uint32_t flags = material.flags;
  if (flags & gfxMaterialDepthBufferCheck) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  // Alpha objects test depth as their material asks but do not write it; one pane written to the
  // depth buffer could hide another that is drawn after it.
  glDepthMask((flags & gfxMaterialDepthBufferWrite) && !alphaPass ? GL_TRUE : GL_FALSE);
  const BlendFactors blend = BlendOf(material.blendOp);
  if (blend.blend || alphaPass) {
    glEnable(GL_BLEND);
    // In the alpha pass a material that asks for no blending is still mixed by its alpha; one that
    // names an operation keeps it.
    if (blend.blend) glBlendFunc(blend.source, blend.destination);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // Cull modes name the winding that is dropped as the module's left-handed hosts see it: in
  // this right-handed world "COUNTERCLOCKWISE" drops the back faces.
  if (material.cullMode == 1 || material.cullMode == 2) {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(material.cullMode == 1 ? GL_BACK : GL_FRONT);
  } else {
    glDisable(GL_CULL_FACE);
  }

  const int stages = std::clamp<int>(material.stageCount, 0, gfxMaxTextureStages);
  const gfxTextureStage* stage = stages > 0 ? &material.stages[0] : nullptr;
  const GLuint texture = stage ? TextureOf(stage->textureHandle) : 0;
  glActiveTexture(GL_TEXTURE0);
  // White leaves light unchanged when multiplied, so a missing texture shows the plain lit
  // surface.
  glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture_);
  if (texture) {
    // Wrapping is stored in the texture object, not the material. It is set at each draw because
    // materials with different flags may share a texture and the map pass sets it to repeat.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapOf(stage->stageFlags, gfxStageTileU, gfxStageMirrorU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapOf(stage->stageFlags, gfxStageTileV, gfxStageMirrorV));
  }
  glUniform1i(u.hasTexture, texture ? 1 : 0);
  // A material without stages is drawn from light and opacity alone.
  glUniform1i(u.colorMode, stage ? ColorModeOf(stage->colorOp) : 2);
  glUniform1i(u.alphaMode, stage ? AlphaModeOf(stage->alphaOp) : 1);
  glUniform1f(u.alphaCut, object ? 0.3f : 0.0f);
  Uniform3(u.ambient, material.ambientColor);
  Uniform3(u.diffuse, material.diffuseColor);
  Uniform3(u.specular, material.specularColor);
  glUniform1f(u.specularPower, material.specularPower);
  glUniform1f(u.specularLevel, material.specularLevel);
  // The material stores transparency, the shader takes opacity: 0.25 becomes 0.75, and values
  // outside 0 to 1 are held at the ends.
  glUniform1f(u.opacity, std::clamp(1.0f - material.transparency, 0.0f, 1.0f));
  glUniform1f(u.reflectivity, material.reflectivity);
  if (u.bump >= 0) glUniform1f(u.bump, material.bumpAmount);
  // Distant ground is lit by the sun whatever its material says: its normals are the only relief
  // it has.
  const bool lit = (flags & gfxMaterialLightEnabled) || kind == gfxGLProgramKind::background;
  glUniform1i(u.lighting, lit ? 1 : 0);
  glUniform1i(u.specularOn, (flags & gfxMaterialSpecularEnabled) ? 1 : 0);
  glUniform1i(u.fog, (flags & gfxMaterialFogEnabled) ? 1 : 0);
  if (u.waterLevel >= 0) glUniform1i(u.waterLevel, effect.waterLevel);

  // Indices are 16-bit, and the null pointer means offset 0 in the bound index buffer.
  glDrawElements(GL_TRIANGLES, buffer.UploadedIndices(), GL_UNSIGNED_SHORT, nullptr);
  ++draws_;
  drawnIndices_ += buffer.UploadedIndices();
}

// --- The map pass -------------------------------------------------------------------------------

int gfxGLGraphicsClass::SetMapMode(int enabled) {
  // Quads collected so far are drawn before the mode changes, so switching the map off does not
  // lose them.
  FlushMapQuads();
  mapMode_ = enabled != 0;
  return 1;
}

int gfxGLGraphicsClass::SetMapState(int) { return 1; }

int gfxGLGraphicsClass::BeginMapMaterial(int) {
  FlushMapQuads();
  return 1;
}

int gfxGLGraphicsClass::EndMapMaterial() {
  FlushMapQuads();
  return 1;
}

int gfxGLGraphicsClass::SetMapTexture(int texture, int stage, int, int) {
  // Only the first stage exists here; the call is refused before anything is flushed.
  if (stage != 0) return 0;
  // The waiting quads share one texture, so they have to be drawn with the old one before it is
  // replaced.
  FlushMapQuads();
  mapTexture_ = TextureOf(texture);
  return 1;
}

// Each quad: four vertices of nine singles (x, 1, z, 1, 1, 1, 1, u, v), corners in order.
int gfxGLGraphicsClass::DrawMapQuad(int count, const float* vertices) {
  if (!mapMode_ || !vertices || count < 1 || count > largestMapQuads) return 0;
  for (int quad = 0; quad < count; ++quad) {
    const float* corner = vertices + quad * 36;
    // Splits the quad along its diagonal from corner 0 to corner 2. Each quad is 36 floats in and
    // 6 vertices of 4 floats out, so 10 quads add 240 floats.
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const float* v = corner + k * 9;
      if (!std::isfinite(v[0]) || !std::isfinite(v[2])) return 0;
      mapVertices_.insert(mapVertices_.end(), {v[0], v[2], v[7], v[8]});
    }
  }
  return 1;
}

void gfxGLGraphicsClass::FlushMapQuads() {
  // Safe to call at any change of state, since an empty batch costs nothing and counts as no draw.
  if (mapVertices_.empty() || !ready_) return;
  const gfxGLProgram& program = programs_[static_cast<int>(gfxGLProgramKind::map)];
  glUseProgram(program.id);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, mapTexture_ ? mapTexture_ : plainTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindVertexArray(mapArray_);
  glBindBuffer(GL_ARRAY_BUFFER, mapBuffer_);
  // Replaces the whole store at each flush, so the driver can hand out fresh memory and need not
  // wait for an earlier draw that still reads the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mapVertices_.size() * sizeof(float)), mapVertices_.data(),
               GL_STREAM_DRAW);
  // Four floats make a vertex: 240 floats are 60 vertices, the 20 triangles of 10 quads.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mapVertices_.size() / 4));
  ++draws_;
  mapVertices_.clear();
  // Restores the state BeginFrame leaves; blending and culling need no restoring because DrawNow
  // sets both for each mesh.
  glEnable(GL_DEPTH_TEST);
}
