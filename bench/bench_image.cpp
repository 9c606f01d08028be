// Loading large Targa and BMP files with the module's image library, next to stb_image loading
// the same files in the same run.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/imgTestFiles.h"
#include "fmgFileManagerClass.h"
#include "imgBMPImageClass.h"
#include "imgTargaImageClass.h"
#include "memMemoryManagerClass.h"
#include "utlModule.h"

namespace {

constexpr int side = 2048;

struct benchFile {
  const char* name;
  imgBytes (*make)();
};

// The height is fixed at side; the descriptor sets the origin and the number of alpha bits.
imgBytes Targa(int width, int depth, int descriptor) {
  imgTargaLayout layout;
  layout.width = width;
  layout.height = side;
  layout.depth = depth;
  layout.descriptor = descriptor;
  // At 2048 pixels a side, 24 bits make 12,582,912 bytes and 32 bits 16,777,216.
  layout.pixels = imgRandomBytes(static_cast<size_t>(width) * side * depth / 8, 1);
  return imgMakeTarga(layout);
}

imgBytes Bitmap(int width, int bitCount) {
  imgBitmapLayout layout;
  layout.width = width;
  layout.height = side;
  layout.bitCount = bitCount;
  // The buffer is sized by stored rows rather than by pixels, because BMP rows are padded to a
  // multiple of four bytes.
  layout.rows = imgRandomBytes(static_cast<size_t>(imgTestRowSize(width, bitCount)) * side, 2);
  return imgMakeBitmap(layout);
}

// A memory service on the C heap, the allocator stb_image uses: the host's own service clears
// every block it hands out (so that uninitialised reads give the same answer every run), which
// is the host's cost, not the loader's. One pair of runs uses the host's service for comparison.
class benchPlainMemory : public memIMemoryManagerClass {
 public:
  // Unlike calloc, malloc leaves the block uncleared. A size of 0 is raised to 1, so a null result
  // means failure.
  void* Allocate(unsigned int size, int, int, const char16_t*) override { return std::malloc(size ? size : 1); }
  int Free(void* block) override {
    std::free(block);
    return 1;
  }
  int FreeAll(const char16_t*) override { return 0; }
};

// The files live in a temporary directory for the whole run; the library reaches them through
// the host's file manager.
class benchImageFiles {
 public:
  benchImageFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "benchImageXXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
    // The three Targa files differ in row and column order: 0x00 stores rows bottom up, 0x28 top
    // down with 8 alpha bits, 0x10 bottom up with each row running right to left.
    Write("bottom24.tga", Targa(side, 24, 0x00));
    Write("top32.tga", Targa(side, 32, 0x28));
    Write("mirrored24.tga", Targa(side, 24, 0x10));
    // An odd width forces padding: 2047 pixels of 24 bits are 6141 bytes, stored as 6144. At 8
    // bits, 2047 becomes 2048.
    Write("padded24.bmp", Bitmap(side - 1, 24));
    Write("indexed8.bmp", Bitmap(side - 1, 8));
    UsePlainMemory(true);
  }
  void UsePlainMemory(bool plain) {
    // Binds again with the other memory service and the same file manager. The cast gives both
    // branches one pointer type. LoadWithLibrary releases each image before it returns, so none is
    // alive across a switch.
    utlBindServices(u"BEN", plain ? static_cast<memIMemoryManagerClass*>(&plainMemory_) : &hostMemory_, &files_, nullptr);
  }
  ~benchImageFiles() {
    // Runs before the members are destroyed, while the bound services still exist.
    utlUnbindServices();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string SystemPath(const char* name) const { return (root_ / name).string(); }
  std::u16string ModulePath(const char* name) const {
    const std::string path = SystemPath(name);
    // Widens byte by byte, which is exact for ASCII paths.
    return std::u16string(path.begin(), path.end());
  }
  // The size on disk, headers included, so both loaders' rates rest on the same number.
  size_t Size(const char* name) const { return std::filesystem::file_size(root_ / name); }

 private:
  std::filesystem::path root_;
  benchPlainMemory plainMemory_;
  memMemoryManagerClass hostMemory_;
  fmgFileManagerClass files_;

  void Write(const char* name, const imgBytes& bytes) const { imgWriteFile((root_ / name).string(), bytes); }
};

benchImageFiles& Files() {
  static benchImageFiles files;
  return files;
}

template <class Image>
void LoadWithLibrary(benchmark::State& state, const char* name) {
  // The first call to Files also writes the images and binds the services, so this has to come
  // before the timed loop.
  const std::u16string path = Files().ModulePath(name);
  for (auto _ : state) {
    Image* image = utlNewObject<Image>(path.c_str());
    if (!image || !image->IsLoaded()) {
      state.SkipWithError("the library did not load the file");
      // An object can exist without having loaded its file, and it still has to be released.
      if (image) image->Release();
      // SkipWithError does not leave the loop body by itself; without the break, the code below
      // would use the failed image.
      break;
    }
    benchmark::DoNotOptimize(image->GetBuffer());
    // Release stays inside the timing, as stbi_image_free does in LoadWithStb.
    image->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Files().Size(name)));
}

void LoadTargaWithLibrary(benchmark::State& state, const char* name) { LoadWithLibrary<imgTargaImageClass>(state, name); }
void LoadTargaWithHostMemory(benchmark::State& state, const char* name) {
  Files().UsePlainMemory(false);
  LoadWithLibrary<imgTargaImageClass>(state, name);
  // Puts the plain service back, because the binding is shared by the benchmarks that run later.
  // Both switches fall outside the timed loop.
  Files().UsePlainMemory(true);
}
void LoadBitmapWithLibrary(benchmark::State& state, const char* name) { LoadWithLibrary<imgBMPImageClass>(state, name); }

void LoadWithStb(benchmark::State& state, const char* name) {
  const std::string path = Files().SystemPath(name);
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    // The final 0 asks for the channels as stb_image finds them, without conversion to a given
    // count.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (!pixels) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Files().Size(name)));
}

}  // namespace

// The explicit name pairs each library run with the stb_image run of the same file.
BENCHMARK_CAPTURE(LoadTargaWithLibrary, bottom24, "bottom24.tga")
    ->Name("Library/bottom24.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWithStb, bottom24, "bottom24.tga")->Name("stb_image/bottom24.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadTargaWithLibrary, top32, "top32.tga")
    ->Name("Library/top32.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWithStb, top32, "top32.tga")->Name("stb_image/top32.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadTargaWithLibrary, mirrored24, "mirrored24.tga")
    ->Name("Library/mirrored24.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWithStb, mirrored24, "mirrored24.tga")->Name("stb_image/mirrored24.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadBitmapWithLibrary, padded24, "padded24.bmp")
    ->Name("Library/padded24.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWithStb, padded24, "padded24.bmp")->Name("stb_image/padded24.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadBitmapWithLibrary, indexed8, "indexed8.bmp")
    ->Name("Library/indexed8.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWithStb, indexed8, "indexed8.bmp")->Name("stb_image/indexed8.bmp")->Unit(benchmark::kMillisecond);
// Repeats the first file with the host's memory service, so the difference between the two runs is
// the cost of that service.
BENCHMARK_CAPTURE(LoadTargaWithHostMemory, bottom24, "bottom24.tga")
    ->Name("Library, host memory service/bottom24.tga")->Unit(benchmark::kMillisecond);
