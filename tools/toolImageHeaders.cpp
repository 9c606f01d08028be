/*
 * Reads the size, depth, component count and coding of JPG and DDS images straight from their
 * bytes. The JPG reader walks from marker to marker until it meets a frame header, while the DDS
 * reader takes its fields from fixed offsets and looks the format up in tables. Both compare the
 * number of bytes with what they need before they read, and each failure goes through one helper
 * that stores the problem and gives false. The header may be partly filled by then, so its values
 * count only after true.
 */
#include "toolImageHeaders.h"

#include <cstdio>
#include <cstring>

namespace {

// JPG stores the high byte first: 01 40 gives 320. Two bytes must be there; the callers check
// that.
uint32_t BigEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
// DDS stores the low byte first: 7C 00 00 00 gives 124. Each byte is widened before its shift,
// because a top byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Pads to two digits, and longer values simply take more: 0x20000 fits the 16 characters easily.
// The JPG reader cuts off the "0x" with substr(2) to print markers such as "D8".
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%02X", value);
  return text;
}

// The frame headers SOF0 to SOF15; C4 (DHT), C8 (JPG) and CC (DAC) share their range.
const char* FrameCoding(unsigned marker) {
  // Null also tells the caller that the marker is no frame header. C4, C8 and CC therefore have to
  // stay out of the list, or a table segment would be read as an image size.
  switch (marker) {
    case 0xC0: return "baseline";
    case 0xC1: return "extended sequential";
    case 0xC2: return "progressive";
    case 0xC3: return "lossless";
    case 0xC5: return "differential sequential";
    case 0xC6: return "differential progressive";
    case 0xC7: return "differential lossless";
    case 0xC9: return "extended sequential, arithmetic";
    case 0xCA: return "progressive, arithmetic";
    case 0xCB: return "lossless, arithmetic";
    case 0xCD: return "differential sequential, arithmetic";
    case 0xCE: return "differential progressive, arithmetic";
    case 0xCF: return "differential lossless, arithmetic";
    default: return nullptr;
  }
}

// Returns false so that a check can store its message and leave in one statement.
bool Fail(std::string* problem, const std::string& text) {
  *problem = text;
  return false;
}

}  // namespace

bool toolReadJpgHeader(const uint8_t* bytes, size_t size, toolEncodedImageHeader* header, std::string* problem) {
  // The size is compared first, so the two bytes are read only when they exist.
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
    return Fail(problem, "not a JPG file: it does not begin with a start-of-image marker (FF D8)");
  // Index of the next unread byte; at the start of each turn it should stand on the FF of a
  // marker.
  size_t at = 2;
  for (;;) {
    // Reached when the last segment ends exactly at the end of the file, or when nothing follows
    // the start marker.
    if (at >= size) return Fail(problem, "the file ends before its frame header");
    if (bytes[at] != 0xFF) return Fail(problem, "no marker at byte " + std::to_string(at) + ": the segments before the frame header are damaged");
    while (at < size && bytes[at] == 0xFF) ++at;  // fill bytes
    // The fill bytes may run to the end of the file, which leaves no marker code to read.
    if (at >= size) return Fail(problem, "the file ends before its frame header");
    // From here on the index is one past the marker code, so at - 2 in the messages is the
    // position of the FF before it.
    const unsigned marker = bytes[at++];
    // These markers stand alone. Reading a length after them would take the next marker for a
    // size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) return Fail(problem, "the image ends (EOI) before a frame header");
    if (marker == 0xDA) return Fail(problem, "the scan starts (SOS) before a frame header");
    // FF 00 is an escaped data byte that belongs in scan data, and FF D8 would start a second
    // image; neither can open a segment.
    if (marker == 0x00 || marker == 0xD8) return Fail(problem, "marker FF " + Hex(marker).substr(2) + " at byte " + std::to_string(at - 2) + " is not allowed here");
    // The index is at most the size here, so the subtraction cannot wrap around.
    if (size - at < 2) return Fail(problem, "the file ends inside the segment at byte " + std::to_string(at - 2));
    // The length counts its own two bytes, so less than 2 is impossible. Comparing it with the
    // bytes left, instead of adding it to the index, rules out overflow.
    const uint32_t length = BigEndian16(bytes + at);
    if (length < 2 || length > size - at)
      return Fail(problem, "the segment at byte " + std::to_string(at - 2) + " claims " + std::to_string(length) +
                               " bytes, more than the file holds");
    // The first frame header decides; nothing after it is looked at.
    if (const char* coding = FrameCoding(marker)) {
      // Offsets count from the length field: 2 is the precision, 3 and 4 the height, 5 and 6 the
      // width, 7 the component count. The bytes 00 11 08 00 F0 01 40 03 thus mean length 17, 8
      // bits, 240 high, 320 wide, 3 components.
      const uint8_t* frame = bytes + at;
      if (length < 8) return Fail(problem, "the frame header is too short (" + std::to_string(length) + " bytes)");
      header->bitsPerSample = frame[2];
      header->height = BigEndian16(frame + 3);
      header->width = BigEndian16(frame + 5);
      header->components = frame[7];
      header->coding = coding;
      if (header->components == 0) return Fail(problem, "the frame header names no components");
      // Each component has a three-byte entry after the first 8 bytes, so three components need
      // 17.
      if (length < 8u + 3u * static_cast<uint32_t>(header->components))
        return Fail(problem, "the frame header is too short for its " + std::to_string(header->components) + " components");
      if (header->bitsPerSample < 2 || header->bitsPerSample > 16)
        return Fail(problem, "the frame header gives a sample precision of " + std::to_string(header->bitsPerSample) + " bits");
      // Only the width is refused when it is 0. A height of 0 passes, so callers have to expect
      // it.
      if (header->width == 0) return Fail(problem, "the frame header gives a width of 0");
      // Samples times components, such as 8 x 3 = 24. This is the depth of the decoded picture:
      // the components' sampling factors are not read.
      header->bitsPerPixel = header->bitsPerSample * header->components;
      return true;
    }
    // The index stands on the length field, which counts itself, so this lands just past the
    // segment. A first segment with length 16 has its length at byte 4, and the next marker is
    // expected at byte 20.
    at += length;
  }
}

namespace {

// Bits of the DDS pixel format's flags. ddsAlphaPixels says that alpha comes along with other
// components, ddsAlpha that there is nothing but alpha.
constexpr uint32_t ddsAlphaPixels = 0x1, ddsAlpha = 0x2, ddsFourCC = 0x4, ddsRgb = 0x40, ddsYuv = 0x200,
                   ddsLuminance = 0x20000;

struct toolCompressedFormat {
  const char* name;
  // For block formats this is the average: DXT1 packs 4 x 4 pixels into 8 bytes, so 64 / 16 = 4
  // bits, and DXT5 uses 16 bytes, so 8 bits.
  int bitsPerPixel, components;
};

// Compares exactly, case included. The entry belongs to a static table, so the pointer stays
// valid; null means an unknown code.
const toolCompressedFormat* FourCCFormat(const std::string& code) {
  static const toolCompressedFormat formats[] = {
      {"DXT1", 4, 4}, {"DXT2", 8, 4}, {"DXT3", 8, 4}, {"DXT4", 8, 4}, {"DXT5", 8, 4}, {"ATI1", 4, 1},
      {"BC4U", 4, 1}, {"BC4S", 4, 1}, {"ATI2", 8, 2}, {"BC5U", 8, 2}, {"BC5S", 8, 2},
  };
  for (const toolCompressedFormat& format : formats)
    if (code == format.name) return &format;
  return nullptr;
}

// The formats of the extended header that a terrain's textures use.
const toolCompressedFormat* DxgiFormat(uint32_t code) {
  // Maps the format numbers of the DX10 header to names and sizes. Code 88 counts three components
  // in 32 bits, because its fourth byte is unused.
  static const struct {
    uint32_t code;
    toolCompressedFormat format;
  } formats[] = {
      {2, {"R32G32B32A32_FLOAT", 128, 4}}, {10, {"R16G16B16A16_FLOAT", 64, 4}}, {24, {"R10G10B10A2_UNORM", 32, 4}},
      {28, {"R8G8B8A8_UNORM", 32, 4}},     {29, {"R8G8B8A8_UNORM_SRGB", 32, 4}}, {41, {"R32_FLOAT", 32, 1}},
      {49, {"R8G8_UNORM", 16, 2}},         {54, {"R16_FLOAT", 16, 1}},          {56, {"R16_UNORM", 16, 1}},
      {61, {"R8_UNORM", 8, 1}},            {65, {"A8_UNORM", 8, 1}},            {71, {"BC1_UNORM", 4, 4}},
      {72, {"BC1_UNORM_SRGB", 4, 4}},      {74, {"BC2_UNORM", 8, 4}},           {75, {"BC2_UNORM_SRGB", 8, 4}},
      {77, {"BC3_UNORM", 8, 4}},           {78, {"BC3_UNORM_SRGB", 8, 4}},      {80, {"BC4_UNORM", 4, 1}},
      {81, {"BC4_SNORM", 4, 1}},           {83, {"BC5_UNORM", 8, 2}},           {84, {"BC5_SNORM", 8, 2}},
      {85, {"B5G6R5_UNORM", 16, 3}},       {86, {"B5G5R5A1_UNORM", 16, 4}},     {87, {"B8G8R8A8_UNORM", 32, 4}},
      {88, {"B8G8R8X8_UNORM", 32, 3}},     {91, {"B8G8R8A8_UNORM_SRGB", 32, 4}}, {95, {"BC6H_UF16", 8, 3}},
      {96, {"BC6H_SF16", 8, 3}},           {98, {"BC7_UNORM", 8, 4}},           {99, {"BC7_UNORM_SRGB", 8, 4}},
  };
  for (const auto& entry : formats)
    if (entry.code == code) return &entry.format;
  return nullptr;
}

// The code is quoted in a message when it is unknown, so it must be plain text. A number stored in
// its place, such as 113 (71 00 00 00), fails on its zero bytes.
bool IsPrintableCode(const uint8_t* code) {
  for (int i = 0; i < 4; ++i)
    if (code[i] < 0x20 || code[i] > 0x7E) return false;
  return true;
}

}  // namespace

bool toolReadDdsHeader(const uint8_t* bytes, size_t size, toolEncodedImageHeader* header, std::string* problem) {
  // The four letters plus a header of 124 bytes make 128. The offsets below count from the start
  // of the file, so they include those four letters.
  constexpr size_t headerEnd = 4 + 124;
  if (size < 4 || std::memcmp(bytes, "DDS ", 4) != 0) return Fail(problem, "not a DDS file: it does not begin with \"DDS \"");
  // Covers each fixed offset read below, the last being the bit count at bytes 88 to 91.
  if (size < headerEnd) return Fail(problem, "the file ends inside its header (" + std::to_string(size) + " of 128 bytes)");
  if (LittleEndian32(bytes + 4) != 124)
    return Fail(problem, "the header gives its size as " + std::to_string(LittleEndian32(bytes + 4)) + " bytes, not 124");
  // The pixel format is a block of its own inside the header, beginning at byte 76 with its own
  // size.
  if (LittleEndian32(bytes + 76) != 32)
    return Fail(problem, "the pixel format gives its size as " + std::to_string(LittleEndian32(bytes + 76)) + " bytes, not 32");
  header->height = LittleEndian32(bytes + 12);
  header->width = LittleEndian32(bytes + 16);
  const uint32_t mipLevels = LittleEndian32(bytes + 28);
  // A count of 0 means that no mip maps are declared; the image itself is still one level.
  header->mipLevels = mipLevels ? mipLevels : 1;
  if (header->width == 0 || header->height == 0)
    return Fail(problem, "the header gives a size of " + std::to_string(header->width) + " x " + std::to_string(header->height));
  const uint32_t flags = LittleEndian32(bytes + 80);
  const uint8_t* fourCC = bytes + 84;
  const uint32_t bitCount = LittleEndian32(bytes + 88);
  // Kept as 0 or 1 so that it can be added to the component counts below.
  const int alpha = flags & ddsAlphaPixels ? 1 : 0;

  // A four-character code takes precedence: the bit count and the other kind flags are then
  // ignored, and depth and components come from a table.
  if (flags & ddsFourCC) {
    if (!IsPrintableCode(fourCC)) return Fail(problem, "the pixel format's four-character code is not text");
    // The four bytes have no terminating zero, so the length is given.
    const std::string code(reinterpret_cast<const char*>(fourCC), 4);
    if (code == "DX10") {
      // The DX10 header adds 20 bytes after the first 128, so 148 are needed; its first four hold
      // the format number.
      if (size < headerEnd + 20) return Fail(problem, "the file ends inside its DX10 header");
      const uint32_t dxgi = LittleEndian32(bytes + headerEnd);
      const toolCompressedFormat* format = DxgiFormat(dxgi);
      if (!format) return Fail(problem, "the DX10 header names the format " + std::to_string(dxgi) + ", which is not known here");
      header->coding = format->name;
      header->bitsPerPixel = format->bitsPerPixel;
      header->components = format->components;
      return true;
    }
    const toolCompressedFormat* format = FourCCFormat(code);
    if (!format) return Fail(problem, "the pixel format's code \"" + code + "\" is not known here");
    header->coding = format->name;
    header->bitsPerPixel = format->bitsPerPixel;
    header->components = format->components;
    return true;
  }
  // Uncompressed pixels must fill whole bytes, up to 128 bits: 24 passes, 12 does not.
  if (bitCount == 0 || bitCount > 128 || bitCount % 8 != 0)
    return Fail(problem, "the pixel format gives " + std::to_string(bitCount) + " bits per pixel");
  header->bitsPerPixel = static_cast<int>(bitCount);
  // The first kind that matches wins. A 32-bit image without the alpha flag is "RGB" with 3
  // components, and with it "RGBA" with 4.
  if (flags & ddsRgb) {
    header->coding = alpha ? "RGBA" : "RGB";
    header->components = 3 + alpha;
  } else if (flags & ddsLuminance) {
    header->coding = alpha ? "luminance and alpha" : "luminance";
    header->components = 1 + alpha;
  } else if (flags & ddsYuv) {
    header->coding = "YUV";
    header->components = 3;
  } else if (flags & ddsAlpha) {
    header->coding = "alpha";
    header->components = 1;
  } else {
    return Fail(problem, "the pixel format's flags (" + Hex(flags) + ") name no known kind of pixels");
  }
  return true;
}
