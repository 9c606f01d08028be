// terrain image: information about image files, and conversion between the formats the image
// library writes (Targa and BMP), through the library itself bound to the host's own services.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include "toolLibraries.h"
#include "imgBMPImageClass.h"
#include "imgEncodedImageClass.h"
#include "imgIconImageClass.h"
#include "imgImageFactory.h"
#include "imgImageUtilities.h"
#include "imgTargaImageClass.h"
#include "toolCommand.h"
#include "toolText.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"

namespace {

const char* const imageUsage =
    "usage: terrain image info FILE [--json]\n"
    "       terrain image convert IN OUT [--expand32]\n"
    "\n"
    "Reads and writes image files with the module's image library: Targa (.tga), BMP (.bmp),\n"
    "icon (.ico), JPG (.jpg, .jpeg) and DDS (.dds) files; JPG and DDS files are kept encoded.\n"
    "\n"
    "  info FILE        prints the image's class, size, depth, pixel format, row size and\n"
    "                   whether it is held encoded\n"
    "    --json         prints the same as one JSON object\n"
    "  convert IN OUT   writes IN (Targa, BMP or icon) as OUT, a Targa or BMP file chosen by\n"
    "                   OUT's extension; 8-bit images stay palettised in BMP files and become\n"
    "                   24-bit Targa files; BMP files hold no alpha\n"
    "    --expand32     writes a 32-bit Targa file from an 8-bit or 24-bit image, with pure\n"
    "                   black pixels transparent and every other pixel opaque\n";

// Why the image library failed: its message, or the usual reason when it logged none.
std::string ImageError() {
  const std::string reason = toolLibraries::LastError();
  return reason.empty() ? "the file could not be read" : reason;
}

// Ends an image when it goes out of scope.
class toolImage {
 public:
  explicit toolImage(imgIImageFileClass* image = nullptr) : image_(image) {}
  ~toolImage() {
    if (image_) image_->Release();
  }
  toolImage(const toolImage&) = delete;
  toolImage& operator=(const toolImage&) = delete;
  imgIImageFileClass* operator->() const { return image_; }
  imgIImageFileClass* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  imgIImageFileClass* image_;
};

// A command-line path in the module's form; false when it does not fit.
bool ModulePath(const std::string& path, char16_t (&out)[imgMaxPath]) { return utlModulePath(path.c_str(), out, imgMaxPath); }

std::string Extension(const char16_t* path) {
  char16_t extension[8];
  utlExtensionOf(extension, path, 8);
  std::string text = toolUtf8(extension);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* ClassName(imgIImageFileClass* image) {
  // The most derived class first.
  if (dynamic_cast<imgIconImageClass*>(image)) return "imgIconImageClass";
  if (dynamic_cast<imgBMPImageClass*>(image)) return "imgBMPImageClass";
  if (dynamic_cast<imgTargaImageClass*>(image)) return "imgTargaImageClass";
  if (dynamic_cast<imgJPGImageClass*>(image)) return "imgJPGImageClass";
  if (dynamic_cast<imgDDSImageClass*>(image)) return "imgDDSImageClass";
  return "imgIImageFileClass";
}

const char* PixelFormatName(int code) {
  switch (code) {
    case imgFormatPalette8: return "8-bit palette indices";
    case imgFormatRGB332: return "8-bit red, green, blue 3-3-2";
    case imgFormatRGB565: return "16-bit red, green, blue 5-6-5";
    case imgFormatRGB555: return "16-bit red, green, blue 5-5-5";
    case imgFormatRGB444: return "16-bit red, green, blue 4-4-4";
    case imgFormatRGB888: return "24-bit blue, green, red bytes";
    case imgFormatARGB8888: return "32-bit blue, green, red, alpha bytes";
    case imgFormatABGR8888: return "32-bit red, green, blue, alpha bytes";
    default: return "unknown";
  }
}

// Loads an image by its extension; reports the problem and gives null on failure.
imgIImageFileClass* LoadImage(const std::string& file) {
  char16_t path[imgMaxPath];
  if (!ModulePath(file, path)) {
    toolFail("path too long: " + file);
    return nullptr;
  }
  const std::string extension = Extension(path);
  if (extension != "TGA" && extension != "BMP" && extension != "ICO" && extension != "JPG" && extension != "JPEG" &&
      extension != "DDS") {
    toolFail("unsupported image file type: " + file + " (expected .tga, .bmp, .ico, .jpg, .jpeg or .dds)");
    return nullptr;
  }
  imgIImageFileClass* image = CreateImageFile(path);
  if (!image) toolFail("cannot read " + file + ": " + ImageError());
  return image;
}

std::string Describe(imgIImageFileClass* image) {
  return std::string(ClassName(image)) + ", " + std::to_string(image->GetWidth()) + " x " +
         std::to_string(image->GetHeight()) + ", " + std::to_string(image->GetBitsPerPixel()) + " bits";
}

int RunInfo(const toolArguments& arguments) {
  if (arguments.Positional().size() != 2) return toolFail("usage: terrain image info FILE [--json]");
  const std::string& file = arguments.Positional()[1];
  toolLibraries library;
  toolImage image(LoadImage(file));
  if (!image) return 1;
  const int code = image->GetPixelFormat();
  if (arguments.Has("json")) {
    std::printf(
        "{\"file\": %s, \"class\": \"%s\", \"width\": %d, \"height\": %d, \"depth\": %d, \"pixelFormat\": %d, "
        "\"pixelFormatName\": %s, \"rowSize\": %d, \"imageSize\": %d, \"paletteSize\": %d, \"encoded\": %s}\n",
        toolJsonString(file).c_str(), ClassName(image.get()), image->GetWidth(), image->GetHeight(),
        image->GetBitsPerPixel(), code, toolJsonString(PixelFormatName(code)).c_str(), image->GetRowSize(),
        image->GetImageSize(), image->GetPalette() ? image->GetPaletteSize() : 0, image->IsEncoded() ? "true" : "false");
    return 0;
  }
  std::printf("file:          %s\n", file.c_str());
  std::printf("class:         %s\n", ClassName(image.get()));
  std::printf("size:          %d x %d\n", image->GetWidth(), image->GetHeight());
  std::printf("depth:         %d bits per pixel\n", image->GetBitsPerPixel());
  std::printf("pixel format:  %d (%s)\n", code, PixelFormatName(code));
  std::printf("row size:      %d bytes\n", image->GetRowSize());
  std::printf("image size:    %d bytes\n", image->GetImageSize());
  if (image->GetPalette()) std::printf("palette:       %d entries\n", image->GetPaletteSize());
  std::printf("encoded:       %s\n", image->IsEncoded() ? "yes (the file's bytes, not decoded)" : "no");
  return 0;
}

// The pixels of source in a new image of the kind OUT's extension names; null after reporting.
imgIImageFileClass* Convert(imgIImageFileClass* source, const std::string& target, bool expand32) {
  const int width = source->GetWidth();
  const int height = source->GetHeight();
  if (expand32) {
    if (target != "TGA") {
      toolFail("--expand32 writes a 32-bit Targa file: OUT must end in .tga");
      return nullptr;
    }
    if (source->GetPixelFormat() != imgFormatPalette8 && source->GetPixelFormat() != imgFormatRGB888) {
      toolFail("--expand32 needs an 8-bit or 24-bit image, not " + std::to_string(source->GetBitsPerPixel()) + " bits");
      return nullptr;
    }
    imgIImageFileClass* expanded = imgExpandTo32Bits(source);
    if (!expanded) toolFail("cannot expand the image: " + ImageError());
    return expanded;
  }
  imgIImageFileClass* result = nullptr;
  imgPixelFormat format = imgBuildPixelFormat(imgFormatUnknown);
  const int depth = source->GetBitsPerPixel();
  if (target == "TGA") {
    result = imgCreateTargaImage(width, height, depth == 16 || depth == 32 ? depth : 24);
    if (result) format = imgBuildPixelFormat(result->GetPixelFormat());
  } else if (depth == 8) {
    result = utlNewObject<imgBMPImageClass>(width, height, 8);
    format = imgBuildPixelFormatFromMasks(8, 0, 0, 0);
  } else {
    result = utlNewObject<imgBMPImageClass>(width, height, 24);
    format = imgBuildPixelFormat(imgFormatRGB888);
  }
  if (result && !result->IsLoaded()) {
    result->Release();
    result = nullptr;
  }
  if (!result) {
    toolFail("cannot make the converted image: " + ImageError());
    return nullptr;
  }
  if (!source->CopyAllTo(result->GetBuffer(), result->GetRowSize(), format)) {
    toolFail("cannot convert the pixels: " + ImageError());
    result->Release();
    return nullptr;
  }
  if (depth == 8 && result->GetPalette() && source->GetPalette())
    std::memcpy(result->GetPalette(), source->GetPalette(), sizeof(imgPaletteEntry) * imgPaletteEntries);
  return result;
}

int RunConvert(const toolArguments& arguments) {
  if (arguments.Positional().size() != 3) return toolFail("usage: terrain image convert IN OUT [--expand32]");
  const std::string& in = arguments.Positional()[1];
  const std::string& out = arguments.Positional()[2];
  char16_t outPath[imgMaxPath];
  if (!ModulePath(out, outPath)) return toolFail("path too long: " + out);
  const std::string target = Extension(outPath);
  if (target != "TGA" && target != "BMP")
    return toolFail("cannot write " + out + ": the library writes Targa (.tga) and BMP (.bmp) files");

  toolLibraries library;
  toolImage source(LoadImage(in));
  if (!source) return 1;
  if (source->IsEncoded())
    return toolFail("cannot convert " + in + ": JPG and DDS images are held encoded, not decoded");
  toolImage result(Convert(source.get(), target, arguments.Has("expand32")));
  if (!result) return 1;
  if (!result->Save(outPath)) return toolFail("cannot write " + out + ": " + ImageError());
  std::printf("converted %s (%s) to %s (%s)\n", in.c_str(), Describe(source.get()).c_str(), out.c_str(),
              Describe(result.get()).c_str());
  return 0;
}

int RunImage(const toolArguments& arguments) {
  const std::string action = arguments.Positional().empty() ? "" : arguments.Positional()[0];
  if (action == "info") return RunInfo(arguments);
  if (action == "convert") return RunConvert(arguments);
  if (action.empty()) return toolFail("image needs an action: info or convert (see 'terrain image --help')");
  return toolFail("unknown image action '" + action + "' (see 'terrain image --help')");
}

}  // namespace

TOOL_COMMAND("image", "show image files and convert between Targa and BMP", imageUsage, {"json", "expand32"}, RunImage);
