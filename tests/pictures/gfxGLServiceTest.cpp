// The OpenGL renderer's service in process, headless: what it counts and releases, the GL errors
// it catches, the textures it reads (and the plain grey with one warning where it cannot), the
// warning of an effect it does not know, and a mesh whose indices point past its vertices.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "gfxGLRendererClass.h"
#include "gfxMaterialReader.h"
#include "hstHostClass.h"
#include "terTestFiles.h"
#include "utlPlatform.h"

namespace {

namespace fs = std::filesystem;

class gfxGLServiceTest : public ::testing::Test {
 protected:
  hstHostClass host;
  gfxGLRendererClass renderer;
  std::vector<std::string> warnings;
  fs::path root;

  void SetUp() override {
    gfxGLRendererOptions options;
    options.width = 64;
    options.height = 32;
    std::string problem;
    ASSERT_TRUE(renderer.Open(options, &problem)) << problem;
    Service().UseServices(&host.memory, &host.files);
    Service().SetWarningHandler([this](const std::string& message) { warnings.push_back(message); });
    root = terMakeTemporaryDirectory("gfxGLServiceTest");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override {
    renderer.Close();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  gfxGLGraphicsClass& Service() { return renderer.Service(); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Textures are looked up in the texture directory the module sets.
  void UseRootForTextures() {
    char16_t directory[1024];
    utlModulePath(root.c_str(), directory, 1024);
    Service().SetTextureDirectory(directory);
  }
  size_t WarningsAbout(const std::string& text) const {
    size_t count = 0;
    for (const std::string& warning : warnings) count += warning.find(text) != std::string::npos;
    return count;
  }
};

std::vector<uint8_t> Targa2x2() {
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;  // uncompressed true colour
  file[12] = 2, file[14] = 2, file[16] = 24, file[17] = 0x20;
  for (int p = 0; p < 4; ++p) file.insert(file.end(), {40, 120, 200});
  return file;
}

std::vector<uint8_t> Dds(const char* fourCC, int blocks) {
  std::vector<uint8_t> file(128, 0);
  std::memcpy(file.data(), "DDS ", 4);
  file[4] = 124;
  file[12] = 4, file[16] = 4;  // height and width
  file[28] = 1;                // one mip level
  std::memcpy(file.data() + 84, fourCC, 4);
  file.insert(file.end(), static_cast<size_t>(blocks) * 8, 0x55);
  return file;
}

std::vector<uint8_t> Jpeg8x8() {
  std::vector<uint8_t> pixels(8 * 8 * 3, 90);
  std::vector<uint8_t> file;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &file, 8, 8, 3, pixels.data(), 90);
  return file;
}

TEST_F(gfxGLServiceTest, EveryGLObjectIsCountedAndReleasedAtTheLatestAtTheClose) {
  const int base = Service().LiveGLObjects();
  EXPECT_GT(base, 0);  // the programs and the service's own textures and arrays
  gfxIMeshBufferClass* kept = Service().CreateMeshBuffer(100, 300, 1);
  gfxIMeshBufferClass* released = Service().CreateMeshBuffer(25, 96, 1);
  ASSERT_TRUE(kept && released);
  EXPECT_EQ(Service().LiveGLObjects(), base + 6);  // a vertex array and two buffers each
  EXPECT_EQ(Service().ReleaseMeshBuffer(&released), 1);
  EXPECT_EQ(released, nullptr);
  EXPECT_EQ(Service().ReleaseMeshBuffer(&released), 0);  // null: nothing to release
  EXPECT_EQ(Service().LiveGLObjects(), base + 3);

  Write("plain.tga", Targa2x2());
  UseRootForTextures();
  const int texture = Service().LoadTexture(u"plain.tga", 1, 0, 1);
  ASSERT_GE(texture, 1);
  EXPECT_EQ(Service().LiveGLObjects(), base + 4);
  EXPECT_EQ(Service().ReleaseTexture(texture), 1);
  EXPECT_EQ(Service().ReleaseTexture(texture), 0);  // a second release changes nothing
  EXPECT_EQ(Service().LiveGLObjects(), base + 3);
  // The image library's blocks went back to the host's memory service.
  EXPECT_EQ(host.memory.BlocksOutstanding(gfxGLOwner), 0u);

  Service().Close();
  EXPECT_EQ(Service().LiveGLObjects(), 0);
  EXPECT_EQ(Service().LeftAtClose(), 1);  // the buffer the caller kept
  EXPECT_EQ(Service().GLErrors(), 0) << Service().FirstGLError();
}

TEST_F(gfxGLServiceTest, AGLErrorIsCaught) {
  Service().BeginFrame();
  glEnable(0xFFFF);  // no such capability
  Service().EndFrame();
  EXPECT_GE(Service().GLErrors(), 1);
  EXPECT_FALSE(Service().FirstGLError().empty());
}

TEST_F(gfxGLServiceTest, TexturesOfEveryFormatLoadAndWhatCannotBeReadWarnsOncePerFile) {
  Write("plain.tga", Targa2x2());
  Write("photo.jpg", Jpeg8x8());
  Write("blocks.dds", Dds("DXT1", 1));
  Write("other.dds", Dds("ATI2", 2));
  Write("short.dds", Dds("DXT5", 1));  // a DXT5 block is 16 bytes: the file holds 8
  UseRootForTextures();
  const struct {
    const char16_t* name;
    bool loads;
    const char* warning;  // null: none
  } cases[] = {
      {u"plain.tga", true, nullptr},
      {u"PHOTO.JPG", true, nullptr},  // names are found without regard to case
      {u"blocks.dds", true, nullptr},
      {u"other.dds", true, "other.dds: a DDS file of a kind this renderer does not read"},
      {u"short.dds", true, "short.dds: the DDS file is shorter than its first image"},
      {u"missing.tga", false, "texture missing.tga could not be read"},
  };
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : cases) {
      const int handle = Service().LoadTexture(c.name, 1, 0, 1);
      EXPECT_EQ(handle >= 1, c.loads) << pass;
      if (handle >= 1) Service().ReleaseTexture(handle);
      if (c.warning) {
        EXPECT_EQ(WarningsAbout(c.warning), 1u) << c.warning;
      }
    }
  EXPECT_EQ(warnings.size(), 3u);
  EXPECT_EQ(host.memory.BlocksOutstanding(gfxGLOwner), 0u);
}

// One triangle of the given indices in a new buffer, drawn twice with the material.
void DrawTriangle(gfxGLGraphicsClass& service, gfxMaterialRecord& material, std::vector<uint16_t> indices) {
  gfxIMeshBufferClass* buffer = service.CreateMeshBuffer(3, 3, 1);
  ASSERT_NE(buffer, nullptr);
  terMeshHeader* header = nullptr;
  buffer->Lock(&header);
  const float vertices[24] = {0, 10, 0, 0, 0, 1, 0, 0, 1, 10, 0, 0, 0, 1, 1, 0, 0, 10, 1, 0, 0, 1, 0, 1};
  std::memcpy(header->vertices, vertices, sizeof(vertices));
  std::copy(indices.begin(), indices.end(), header->indices);
  header->vertexCount = 3;
  header->indexCount = 3;
  header->primitiveCount = 1;
  header->kind = 69;
  header->material = &material;
  const float here[3] = {0, 0, 0};
  service.BeginFrame();
  buffer->DrawAt(here);
  buffer->DrawAt(here);
  service.EndFrame();
  service.ReleaseMeshBuffer(&buffer);
}

TEST_F(gfxGLServiceTest, AnUnknownEffectWarnsOnceWhenDrawnAndBadIndicesAreNotDrawn) {
  gfxMaterialRecord known, unknown;
  gfxClearMaterial(&known);
  gfxClearMaterial(&unknown);
  std::u16string name = u"terTerrain.fx";
  std::copy(name.begin(), name.end(), known.effectShaderName);
  name = u"mystery.fx";
  std::copy(name.begin(), name.end(), unknown.effectShaderName);
  ASSERT_EQ(Service().LoadEffect(&known), 1);
  ASSERT_EQ(Service().LoadEffect(&unknown), 1);
  EXPECT_TRUE(warnings.empty());  // loading warns of nothing: the module renames effects after reading

  DrawTriangle(Service(), known, {0, 1, 2});
  EXPECT_TRUE(warnings.empty());
  DrawTriangle(Service(), unknown, {0, 1, 2});
  DrawTriangle(Service(), unknown, {0, 1, 2});
  EXPECT_EQ(WarningsAbout("effect mystery.fx is not one this renderer knows"), 1u);

  warnings.clear();
  DrawTriangle(Service(), known, {0, 1, 3});
  EXPECT_EQ(WarningsAbout("indices point past its vertices"), 1u);
  EXPECT_EQ(Service().GLErrors(), 0) << Service().FirstGLError();
}

}  // namespace
