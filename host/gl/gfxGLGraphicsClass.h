#pragma once
// The OpenGL renderer: a graphics service that draws what the module hands it, into the
// framebuffer of a gfxGLContextClass (which must be current while the service lives).
//
// Mesh buffers become vertex arrays; textures are read with the module's image library (Targa,
// BMP, ICO), JPG with stb_image, DDS as S3TC when the driver has it (else a plain grey and one
// warning per file); material records choose the program, the colours, the switches, blending
// and culling. Effect names map to the programs of gfxGLPrograms (EffectKind); a name it does
// not know draws as textured lit terrain, with one warning per name.
//
// A frame: BeginFrame (clears, draws the sky), the module's drawing operations, EndFrame (the
// alpha objects, sorted far to near). Every GL object the service makes is counted; Close
// releases whatever is left. GL errors are counted (in debug builds through the KHR_debug
// callback, as they happen; in every build by a check at the end of each frame).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appServices.h"
#include "gfxGLCameraClass.h"
#include "gfxGLContextClass.h"
#include "gfxGLMeshBufferClass.h"
#include "gfxGLPrograms.h"
#include "gfxGraphics.h"
#include "gfxMaterialRecord.h"

// The light and the air of a scene (colours 0 to 1, distances in world units).
struct gfxGLScene {
  float skyColor[3] = {0.56f, 0.70f, 0.88f};     // the sky just above the horizon
  float zenithColor[3] = {0.25f, 0.42f, 0.75f};
  float fogColor[3] = {0.72f, 0.78f, 0.86f};     // the haze at the horizon
  float fogStart = 1000.0f;
  float fogEnd = 3200.0f;
  float inversionHeight = 0.0f;   // below it the air holds more haze
  float inversionAmount = 0.0f;
  float sunDirection[3] = {0.45f, -0.55f, 0.70f};  // towards the sun, unit length
  float sunColor[3] = {1.0f, 0.96f, 0.88f};
  float ambientLight[3] = {0.52f, 0.56f, 0.62f};
  double seconds = 0.0;  // the time that moves the waves
};

// What an effect name draws with.
struct gfxGLEffectKind {
  gfxGLProgramKind program = gfxGLProgramKind::terrain;
  int waterLevel = 0;
  bool known = false;
};
// "terTerrain.fx" and the default "qzNormal1.fx": terrain; "terBackground.fx": background;
// "terWaterEffect0.fx" to "terWaterEffect2.fx": water of that level; "terObject.fx": object.
// Names compare without regard to case; anything else is unknown.
gfxGLEffectKind gfxClassifyEffect(const std::u16string& name);

// The owner tag of the memory the service's image and material reading takes.
constexpr char16_t gfxGLOwner[] = u"GFX";

class gfxGLGraphicsClass : public gfxIGraphicsClass {
 public:
  // Builds the programs in the current context; Ready tells whether that worked.
  explicit gfxGLGraphicsClass(gfxGLContextClass& context);
  ~gfxGLGraphicsClass();
  gfxGLGraphicsClass(const gfxGLGraphicsClass&) = delete;
  gfxGLGraphicsClass& operator=(const gfxGLGraphicsClass&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Problem() const { return problem_; }
  // The services the module's libraries use while the service reads images and materials.
  void UseServices(memIMemoryManagerClass* memory, fmgIFileManagerClass* files);
  // Where warnings go (stderr by default); each is given once per cause.
  void SetWarningHandler(std::function<void(const std::string&)> handler) { warn_ = std::move(handler); }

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

  gfxGLCameraClass& Camera() { return camera_; }
  void SetScene(const gfxGLScene& scene) { scene_ = scene; }
  const gfxGLScene& Scene() const { return scene_; }
  // Starts a frame in the context's framebuffer: cleared to the haze, with the sky drawn
  // behind everything when withSky is set.
  void BeginFrame(bool withSky = true);
  // Draws what waits for the end of the frame (alpha objects, map quads) and checks for errors.
  void EndFrame();
  // Releases every mesh buffer, texture and program still alive; the counts are then 0.
  void Close();

  // What is alive: mesh buffers and textures handed to the module, and GL objects of every kind.
  int LiveMeshBuffers() const { return static_cast<int>(buffers_.size()); }
  int LiveTextures() const;
  int LiveGLObjects() const { return liveGLObjects_; }
  // Mesh buffers and textures the module had not given back when Close ran.
  int LeftAtClose() const { return leftAtClose_; }
  // GL errors seen, and the first one's text.
  int GLErrors() const { return glErrors_; }
  const std::string& FirstGLError() const { return firstGLError_; }
  // Draw calls since the last BeginFrame, and the time spent in the mesh draws since then.
  int Draws() const { return draws_; }
  // Indices drawn since the last BeginFrame: grows with every patch a frame adds, batched or not.
  long long DrawnIndices() const { return drawnIndices_; }
  double DrawSeconds() const { return drawSeconds_; }

  // For the mesh buffers: GL objects made and deleted through the service are counted.
  GLuint NewBuffer();
  GLuint NewVertexArray();
  void DeleteBuffer(GLuint& buffer);
  void DeleteVertexArray(GLuint& array);
  // Draws the buffer's contents translated by offset with the material its header names;
  // alpha objects wait for EndFrame.
  int DrawMesh(gfxGLMeshBufferClass& buffer, const float* offset);
  void Warn(const std::string& message);
  // Records a GL error (the debug callback's way in).
  void ReportGLError(const std::string& message);

 private:
  struct Texture {
    GLuint id = 0;
    std::u16string name;
    bool live = false;
  };
  struct Effect {
    std::u16string name;
    gfxGLEffectKind kind;
  };
  struct WaitingDraw {
    gfxGLMeshBufferClass* buffer;
    float offset[3];
    float distance;
  };

  gfxGLContextClass& context_;
  gfxGLCameraClass camera_;
  gfxGLScene scene_;
  bool ready_ = false;
  std::string problem_;
  memIMemoryManagerClass* memory_ = nullptr;
  fmgIFileManagerClass* files_ = nullptr;
  std::function<void(const std::string&)> warn_;
  std::vector<std::string> warned_;
  gfxGLProgram programs_[gfxGLProgramKinds];
  std::vector<std::unique_ptr<gfxGLMeshBufferClass>> buffers_;
  std::vector<Texture> textures_;
  std::vector<Effect> effects_;
  std::vector<std::u16string> texturePaths_;
  std::u16string textureDirectory_;
  std::vector<WaitingDraw> alphaDraws_;
  GLuint whiteTexture_ = 0;
  GLuint plainTexture_ = 0;
  GLuint skyArray_ = 0;
  GLuint mapArray_ = 0;
  GLuint mapBuffer_ = 0;
  GLuint mapTexture_ = 0;
  bool mapMode_ = false;
  std::vector<float> mapVertices_;  // four singles a vertex: screen x, y, u, v
  float view_[16] = {}, projection_[16] = {};
  int liveGLObjects_ = 0;
  int leftAtClose_ = 0;
  int glErrors_ = 0;
  std::string firstGLError_;
  int draws_ = 0;
  long long drawnIndices_ = 0;
  double drawSeconds_ = 0.0;

  GLuint NewTexture();
  void DeleteTexture(GLuint& texture);
  void DeleteProgram(GLuint& program);
  GLuint MakeSolidTexture(uint8_t red, uint8_t green, uint8_t blue);
  // The texture of a file: found along the texture paths, decoded and uploaded; 0 when none.
  GLuint ReadTextureFile(const std::u16string& name, int mipLevels);
  std::u16string FindTextureFile(const std::u16string& name) const;
  GLuint UploadTexture(int width, int height, const uint8_t* rgba, int mipLevels);
  GLuint UploadCompressedTexture(const uint8_t* file, size_t size, int mipLevels, const std::u16string& name);
  int LoadEffectByName(const std::u16string& name);
  gfxGLEffectKind EffectOf(const gfxMaterialRecord& material) const;
  GLuint TextureOf(int handle) const;
  void SetFrameUniforms(const gfxGLProgram& program);
  int DrawOrWait(gfxGLMeshBufferClass& buffer, const float* offset);
  void DrawNow(gfxGLMeshBufferClass& buffer, const float* offset, const gfxMaterialRecord& material,
               const gfxGLEffectKind& effect, bool alphaPass);
  void FlushMapQuads();
  void CheckErrors();
  void WarnOnce(const std::string& message);
};
