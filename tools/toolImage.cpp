// terrain image: information about image files, and conversion between the formats the image
// library writes (Targa and BMP), through the library itself bound to the host's own services.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
#include "toolFiles.h"
#include "toolImageHeaders.h"
#include "toolJson.h"
#include "toolText.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"

namespace {

const char* const infoDescription =
    "Reads image files with the module's image library: Targa (.tga), BMP (.bmp), icon (.ico),\n"
    "JPG (.jpg, .jpeg) and DDS (.dds) files, and prints for each its format and pixels as people\n"
    "name them (Targa, 32-bit BGRA with alpha), its class, size, depth, pixel format, row size and\n"
    "whether it is held encoded; with --json one object a line, one per file. JPG and DDS files are held encoded, as the engine\n"
    "holds them: their size, depth and components come from their frame header (JPG) or header\n"
    "(DDS), without decoding them.";

const char* const convertDescription =
    "Writes IN (Targa, BMP or icon) as OUT, a Targa or BMP file chosen by OUT's extension,\n"
    "through the module's image library: 8-bit images stay palettised in BMP files and become\n"
    "24-bit Targa files; BMP files hold no alpha.";

const toolOption verboseOption = {"verbose", nullptr, "print the image library's messages on stderr"};

// Why the image library failed: its message, or the usual reason when it logged none.
std::string ImageError() {
  // Asked for straight after the call that failed, while the library's last message still belongs
  // to it.
  const std::string reason = toolLibraries::LastError();
  return reason.empty() ? "the file could not be read" : reason;
}

// Ends an image when it goes out of scope.
class toolImage {
 public:
  // Takes over the caller's reference to the image; null is allowed and stands for a failed load.
  // The destructor calls into the image library, so a toolImage must be gone before the
  // toolLibraries object is.
  explicit toolImage(imgIImageFileClass* image = nullptr) : image_(image) {}
  ~toolImage() {
    if (image_) image_->Release();
  }
  // Two copies would each release the same image, so copying is ruled out.
  toolImage(const toolImage&) = delete;
  toolImage& operator=(const toolImage&) = delete;
  imgIImageFileClass* operator->() const { return image_; }
  // Lends the pointer; the toolImage still releases it, so the receiver must not.
  imgIImageFileClass* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  imgIImageFileClass* image_;
};

// A command-line path in the module's form; false when it does not fit.
bool ModulePath(const std::string& path, char16_t (&out)[imgMaxPath]) { return utlModulePath(path.c_str(), out, imgMaxPath); }

// Gives the extension in capitals, so that "photo.tga" and "PHOTO.TGA" both compare equal to
// "TGA". The buffer has room for the longest extension accepted here, "JPEG".
std::string Extension(const char16_t* path) {
  char16_t extension[8];
  utlExtensionOf(extension, path, 8);
  std::string text = toolUtf8(extension);
  // toupper is undefined for negative values, which the bytes of non-ASCII UTF-8 text can be where
  // char is signed; hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* ClassName(imgIImageFileClass* image) {
  // The most derived class first.
  if (dynamic_cast<imgIconImageClass*>(image)) return "imgIconImageClass";
  // Must stay below the icon test: the icon class derives from this one, so an icon would pass
  // here as well.
  if (dynamic_cast<imgBMPImageClass*>(image)) return "imgBMPImageClass";
  if (dynamic_cast<imgTargaImageClass*>(image)) return "imgTargaImageClass";
  if (dynamic_cast<imgJPGImageClass*>(image)) return "imgJPGImageClass";
  if (dynamic_cast<imgDDSImageClass*>(image)) return "imgDDSImageClass";
  return "imgIImageFileClass";
}

// Describes the module's format code for the "pixel format" line and the JSON; PixelsName words
// the same codes for people. A new code needs a case in both, and in HasAlpha if it carries alpha.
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
  // The type is checked before the file is touched, so an unsupported extension is reported as
  // such even when there is no such file.
  const std::string extension = Extension(path);
  if (extension != "TGA" && extension != "BMP" && extension != "ICO" && extension != "JPG" && extension != "JPEG" &&
      extension != "DDS") {
    toolFail("unsupported image file type: " + file + " (expected .tga, .bmp, .ico, .jpg, .jpeg or .dds)");
    return nullptr;
  }
  char system[PATH_MAX];
  // Asked before the library opens the file, so that a missing or unreadable file is reported with
  // its own reason and not with the library's message.
  const std::string reason = toolReadProblem(utlSystemPath(path, system, sizeof(system)) ? system : "");
  if (!reason.empty()) {
    toolFail("cannot read " + file + ": " + reason);
    return nullptr;
  }
  std::error_code unknown;
  // This form of file_size does not throw. When the size cannot be found, `unknown` is set and the
  // file goes on to the library, which decides; only a size known to be 0 is refused here.
  if (std::filesystem::file_size(toolPath(system), unknown) == 0 && !unknown) {
    toolFail("cannot read " + file + ": the file is empty");
    return nullptr;
  }
  // The image passes to the caller, which has to release it; both callers wrap it in a toolImage
  // at once.
  imgIImageFileClass* image = CreateImageFile(path);
  if (!image) toolFail("cannot read " + file + ": " + ImageError());
  return image;
}

// Takes the numbers from the image object itself, without the header reading that Facts does.
// RunConvert uses it only after refusing encoded images, so those numbers are the pixels' own.
std::string Describe(imgIImageFileClass* image) {
  return std::string(ClassName(image)) + ", " + std::to_string(image->GetWidth()) + " x " +
         std::to_string(image->GetHeight()) + ", " + std::to_string(image->GetBitsPerPixel()) + " bits";
}

// What the image says about itself; for encoded images, what their headers say.
struct toolImageFacts {
  uint32_t width = 0, height = 0;
  int bitsPerPixel = 0;
  int components = 0;  // 0 when not known
  std::string coding;  // encoded images only
};

// Starts with what the image object reports, which is final for Targa, BMP and icon files;
// components stays 0 and coding empty for them. For JPG and DDS the values from the file's header
// then replace these. False, with the problem, when that header cannot be read.
bool Facts(imgIImageFileClass* image, toolImageFacts* facts, std::string* problem) {
  facts->width = static_cast<uint32_t>(image->GetWidth());
  facts->height = static_cast<uint32_t>(image->GetHeight());
  facts->bitsPerPixel = image->GetBitsPerPixel();
  const bool jpg = dynamic_cast<imgJPGImageClass*>(image) != nullptr;
  const bool dds = dynamic_cast<imgDDSImageClass*>(image) != nullptr;
  if (!jpg && !dds) return true;
  const uint8_t* bytes = image->GetBuffer();
  // A negative size counts as 0. Cast directly to size_t it would become huge, and the header
  // readers would be told of bytes that are not there.
  const size_t size = image->GetImageSize() > 0 ? static_cast<size_t>(image->GetImageSize()) : 0;
  toolEncodedImageHeader header;
  if (!(jpg ? toolReadJpgHeader(bytes, size, &header, problem) : toolReadDdsHeader(bytes, size, &header, problem)))
    return false;
  facts->width = header.width;
  facts->height = header.height;
  facts->bitsPerPixel = header.bitsPerPixel;
  facts->components = header.components;
  facts->coding = header.coding;
  return true;
}

// The file's format as people name it.
const char* FormatName(imgIImageFileClass* image) {
  if (dynamic_cast<imgTargaImageClass*>(image)) return "Targa";
  // Icon before BMP, for the same reason as in ClassName: the other way round, icons would be
  // called BMP.
  if (dynamic_cast<imgIconImageClass*>(image)) return "icon (Windows bitmap)";
  if (dynamic_cast<imgBMPImageClass*>(image)) return "BMP (Windows bitmap)";
  if (dynamic_cast<imgJPGImageClass*>(image)) return "JPEG";
  if (dynamic_cast<imgDDSImageClass*>(image)) return "DDS";
  return "unknown";
}

// The pixels as people name them: "32-bit BGRA with alpha", "24-bit BGR, no alpha".
std::string PixelsName(int code, const toolImageFacts& facts) {
  switch (code) {
    case imgFormatPalette8: return "8-bit palette, no alpha";
    case imgFormatRGB555: return "16-bit RGB 5-5-5, no alpha";
    case imgFormatRGB565: return "16-bit RGB 5-6-5, no alpha";
    case imgFormatRGB444: return "16-bit RGB 4-4-4, no alpha";
    case imgFormatRGB888: return "24-bit BGR, no alpha";
    case imgFormatARGB8888: return "32-bit BGRA with alpha";
    case imgFormatABGR8888: return "32-bit RGBA with alpha";
    default:
      // Codes without a name of their own are described from the facts: 24 bits and 3 components
      // give "24-bit, 3 components", and with components unknown just "24-bit".
      return facts.components ? std::to_string(facts.bitsPerPixel) + "-bit, " + std::to_string(facts.components) +
                                    " components"
                              : std::to_string(facts.bitsPerPixel) + "-bit";
  }
}

// Decides both the "alpha" value in the JSON and RunConvert's warning about lost alpha.
bool HasAlpha(int code) { return code == imgFormatARGB8888 || code == imgFormatABGR8888; }

// Prints one file's facts as JSON or text and returns 1 after reporting a failure. The image is
// released on return, so only one is held at a time however many files are named.
int InfoOfOne(const toolArguments& arguments, const std::string& file, bool first) {
  toolImage image(LoadImage(file));
  // LoadImage has already reported why.
  if (!image) return 1;
  toolImageFacts facts;
  std::string problem;
  if (!Facts(image.get(), &facts, &problem)) return toolFail("cannot read " + file + ": " + problem);
  const int code = image->GetPixelFormat();
  if (arguments.Has("json")) {
    // The size and depth come from the facts, so encoded files show their header's values, while
    // the row size, image size and pixel format are the image object's own. Components that are
    // not known give an empty value instead of a misleading 0.
    toolJson json = toolJson::Object()
                        .Set("file", file)
                        .Set("format", FormatName(image.get()))
                        .Set("pixels", PixelsName(code, facts))
                        .Set("alpha", HasAlpha(code))
                        .Set("class", ClassName(image.get()))
                        .Set("width", facts.width)
                        .Set("height", facts.height)
                        .Set("depth", facts.bitsPerPixel)
                        .Set("components", facts.components ? toolJson(facts.components) : toolJson())
                        .Set("pixelFormat", code)
                        .Set("pixelFormatName", PixelFormatName(code))
                        .Set("rowSize", image->GetRowSize())
                        .Set("imageSize", image->GetImageSize())
                        .Set("paletteSize", image->GetPalette() ? image->GetPaletteSize() : 0)
                        .Set("encoded", image->IsEncoded() != 0);
    // Present for encoded images only, so a reader of the JSON must not count on the key.
    if (!facts.coding.empty()) json.Set("coding", facts.coding);
    toolPrintJson(json);
    return 0;
  }
  // A blank line separates the text blocks; the JSON form has none, as it is one object a line.
  if (!first) std::printf("\n");
  std::printf("file:          %s\n", file.c_str());
  std::printf("format:        %s, %s\n", FormatName(image.get()), PixelsName(code, facts).c_str());
  std::printf("class:         %s\n", ClassName(image.get()));
  std::printf("size:          %u x %u\n", facts.width, facts.height);
  std::printf("depth:         %d bits per pixel\n", facts.bitsPerPixel);
  if (facts.components) std::printf("components:    %d\n", facts.components);
  if (!facts.coding.empty()) std::printf("coding:        %s\n", facts.coding.c_str());
  std::printf("pixel format:  %d (%s)\n", code, PixelFormatName(code));
  std::printf("row size:      %d bytes\n", image->GetRowSize());
  std::printf("image size:    %d bytes\n", image->GetImageSize());
  if (image->GetPalette()) std::printf("palette:       %d entries\n", image->GetPaletteSize());
  std::printf("encoded:       %s\n", image->IsEncoded() ? "yes (the file's bytes, not decoded)" : "no");
  return 0;
}

// Each file in turn (one JSON object a line with --json); 1 when one of them could not be read.
int RunInfo(const toolArguments& arguments) {
  // Created before any image is loaded and destroyed after the last is released; the images come
  // from the library it sets up.
  toolLibraries library(arguments.Has("verbose"));
  int code = 0;
  bool first = true;
  for (const std::string& file : arguments.Positional()) {
    // stdout is buffered and stderr is not, so without the flush a file's error could appear ahead
    // of the answers for the files before it.
    std::fflush(stdout);
    // A bad file does not stop the ones after it, but the exit code remembers it. `first` is
    // cleared only by a file that was printed, so the output never begins with a blank line.
    if (InfoOfOne(arguments, file, first) != 0) code = 1;
    else first = false;
  }
  return code;
}

// The pixels of source in a new image of the kind OUT's extension names; null after reporting.
imgIImageFileClass* Convert(imgIImageFileClass* source, const std::string& target, bool expand32) {
  // The new image belongs to the caller. On each failure the problem is reported here and a
  // half-made image is released, so a null result needs no more handling.
  const int width = source->GetWidth();
  const int height = source->GetHeight();
  // This path does not look at target: RunConvert has already made sure that --expand32 goes with
  // a .tga file.
  if (expand32) {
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
    // Targa files keep 16 and 32 bits; other depths become 24, so an 8-bit image loses its palette
    // and gets full colours.
    result = imgCreateTargaImage(width, height, depth == 16 || depth == 32 ? depth : 24);
    // The layout is asked of the image just made, so the pixels are copied in the form its buffer
    // really has.
    if (result) format = imgBuildPixelFormat(result->GetPixelFormat());
  } else if (depth == 8) {
    result = utlNewObject<imgBMPImageClass>(width, height, 8);
    // The pixels are palette indices, which have no red, green and blue masks; hence the zeros.
    format = imgBuildPixelFormatFromMasks(8, 0, 0, 0);
  } else {
    // Every depth but 8 ends up here as 24 bits, and so a 32-bit source loses its alpha in a BMP
    // file.
    result = utlNewObject<imgBMPImageClass>(width, height, 24);
    format = imgBuildPixelFormat(imgFormatRGB888);
  }
  // A constructor cannot return a failure, so an image whose pixels could not be set up is found
  // by asking it. It is released, and then reported like one that was never made.
  if (result && !result->IsLoaded()) {
    result->Release();
    result = nullptr;
  }
  if (!result) {
    toolFail("cannot make the converted image: " + ImageError());
    return nullptr;
  }
  // Converts from the source's format to the given one as it copies. The row size must be the
  // result's, since its rows may be of another length than the source's.
  if (!source->CopyAllTo(result->GetBuffer(), result->GetRowSize(), format)) {
    toolFail("cannot convert the pixels: " + ImageError());
    result->Release();
    return nullptr;
  }
  // Copied indices mean nothing without their colours, so an 8-bit BMP file also takes over the
  // source's whole palette. A result that has no palette is left alone.
  if (depth == 8 && result->GetPalette() && source->GetPalette())
    std::memcpy(result->GetPalette(), source->GetPalette(), sizeof(imgPaletteEntry) * imgPaletteEntries);
  return result;
}

int RunConvert(const toolArguments& arguments) {
  // Both words are taken without a check, relying on the 2 in the command's registration below.
  const std::string& in = arguments.Positional()[0];
  const std::string& out = arguments.Positional()[1];
  char16_t outPath[imgMaxPath];
  if (!ModulePath(out, outPath)) return arguments.UsageError("path too long: " + out);
  // The output's name and the options are checked before the library is set up and IN is read, so
  // a usage error has no other effect.
  const std::string target = Extension(outPath);
  if (target != "TGA" && target != "BMP")
    return arguments.UsageError("cannot write " + out + ": the library writes Targa (.tga) and BMP (.bmp) files");
  if (arguments.Has("expand32") && target != "TGA")
    return arguments.UsageError("--expand32 writes a 32-bit Targa file: OUT must end in .tga");

  // Declared before the two images, so it is destroyed after them, in reverse order; their release
  // still needs the library.
  toolLibraries library(arguments.Has("verbose"));
  toolImage source(LoadImage(in));
  if (!source) return 1;
  // An encoded image holds the file's compressed bytes, so there are no pixels for Convert to
  // copy.
  if (source->IsEncoded())
    return toolFail("cannot convert " + in + ": JPG and DDS images are held encoded, not decoded");
  toolImage result(Convert(source.get(), target, arguments.Has("expand32")));
  if (!result) return 1;
  // Only a warning, as the conversion still goes ahead. A 32-bit Targa file written as BMP brings
  // it up; with --expand32 it cannot, because the source there has no alpha.
  if (HasAlpha(source->GetPixelFormat()) && !HasAlpha(result->GetPixelFormat()))
    toolWarn("the alpha channel of " + in + " is dropped: " +
             (target == "BMP" ? std::string("BMP files hold no alpha (keep it in a 32-bit Targa file)")
                              : std::to_string(result->GetBitsPerPixel()) + "-bit files hold no alpha"));
  const int saved = result->Save(outPath);
  const std::vector<toolWrittenFile>& written = library.Files().Written();
  // Looked at before Save's own answer, because the file service knows which write failed and why.
  // It also catches a failed write that Save did not report.
  if (const toolWrittenFile* failed = library.Files().FirstWriteFailure()) return toolFail(toolWriteProblem(*failed));
  if (!saved) return toolFail("cannot write " + out + ": " + ImageError());
  // back() on an empty list is undefined, hence the test first.
  const std::string note = written.empty() ? "" : toolCaseNote(written.back());
  std::printf("converted %s (%s) to %s (%s)%s\n", in.c_str(), Describe(source.get()).c_str(), out.c_str(),
              Describe(result.get()).c_str(), note.empty() ? "" : (" " + note).c_str());
  return 0;
}

}  // namespace

// FILE... takes one or more names, and RunInfo goes through them in the order given.
TOOL_COMMAND("image info", "image files' format, size, depth and pixel format", "FILE... [--json] [--verbose]",
             infoDescription, toolJsonOption() + toolOptionList{verboseOption}, {"FILE..."}, 1, RunInfo);
TOOL_COMMAND("image convert", "convert an image between Targa and BMP", "IN OUT [--expand32] [--verbose]",
             convertDescription,
             toolOptionList{{"expand32", nullptr,
                             "writes a 32-bit Targa file from an 8-bit or 24-bit image, with pure\n"
                             "black pixels transparent and every other pixel opaque"},
                            verboseOption},
             {"IN", "OUT"}, 2, RunConvert);
