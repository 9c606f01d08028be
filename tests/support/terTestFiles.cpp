/*
 * Makes the texts that tests write as files, moves bytes to and from disk in binary mode so that
 * line ends stay as given, and patches ZIP headers in place. The UTF-16 form builds on the plain
 * one: the lines are joined as bytes, converted, then written out unit by unit. The platform
 * branches keep one contract for temporary directories, permission bits and module paths.
 */
#include "terTestFiles.h"

#if !defined(_WIN32)
#include <unistd.h>  // mkdtemp, geteuid
#endif

#include <fstream>
#include <random>
#include <sstream>

#include "utlPlatform.h"

std::string terAnsiText(const std::vector<std::string>& lines) {
  std::string bytes;
  // The separator goes before each line but the first, so "a" and "b" give a, CR LF, b with no
  // line end after the last.
  for (size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\r\n" : "") + lines[i];
  return bytes;
}

std::string terUtf16Text(const std::vector<std::string>& lines) {
  const std::u16string text = terWide(terAnsiText(lines));
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first: U+20AC becomes AC 20.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

void terWriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

std::string terReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

namespace {

uint32_t ReadLittle(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  // Runs from the highest byte down: the bytes 34 12 give 0x12, then 0x1234. The unsigned cast
  // keeps a byte of 0x80 or more from spreading its sign over the value.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void WriteLittle32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

bool terClaimZipEntrySize(const std::filesystem::path& path, const std::string& entry, uint32_t size) {
  std::string bytes = terReadFile(path);
  // Central directory records: signature PK 1 2, uncompressed size at 24, name length at 28,
  // extra and comment lengths at 30 and 32, local header offset at 42, the name at 46.
  for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
       at = bytes.find("PK\x01\x02", at + 4)) {
    const size_t nameLength = ReadLittle(bytes, at + 28, 2);
    // The bounds test comes first, and the whole stored name is compared, so an entry that merely
    // starts with the wanted name is passed over.
    if (at + 46 + nameLength > bytes.size() || bytes.compare(at + 46, nameLength, entry) != 0) continue;
    const size_t local = ReadLittle(bytes, at + 42, 4);
    // The local header: signature PK 3 4, uncompressed size at 22.
    if (local + 30 > bytes.size() || bytes.compare(local, 4, "PK\x03\x04") != 0) return false;
    // Four bytes replace four bytes, so every offset in the archive stays valid.
    WriteLittle32(bytes, at + 24, size);
    WriteLittle32(bytes, local + 22, size);
    terWriteFile(path, bytes);
    return true;
  }
  return false;
}

std::filesystem::path terPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::filesystem::path terMakeTemporaryDirectory(const std::string& prefix) {
#if defined(_WIN32)
  // A name no other directory has: create_directory fails for one that exists.
  std::random_device seed;
  std::mt19937 generator(seed());
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    const std::filesystem::path path = base / (prefix + std::to_string(generator() % 100000000));
    // An existing directory gives false without an error, so the loop tries another number; a real
    // error ends it.
    if (std::filesystem::create_directory(path, error)) return path;
  }
  return std::filesystem::path();
#else
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp fills in the X characters inside pattern itself, which then holds the name that was
  // made.
  return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
#endif
}

bool terPermissionBitsHold() {
#if defined(_WIN32)
  return false;
#else
  return ::geteuid() != 0;
#endif
}

std::u16string terModulePath(const std::filesystem::path& path) {
#if defined(_WIN32)
  std::u16string text = path.u16string();
  for (char16_t& c : text)
    if (c == u'/') c = u'\\';
  return text;
#else
  char16_t buffer[1024];
  utlModulePath(path.c_str(), buffer, 1024);
  return buffer;
#endif
}

std::string terNarrow(const char16_t* text) {
  if (!text) return "(null)";
  // One UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair takes four for two units);
  // the last byte is for the terminator.
  std::string out(std::char_traits<char16_t>::length(text) * 3 + 1, '\0');
  utlUtf16ToUtf8(text, out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string terNarrow(const std::u16string& text) { return terNarrow(text.c_str()); }

std::u16string terWide(const std::string& text) {
  // Valid UTF-8 never gives more UTF-16 units than it has bytes.
  std::u16string out(text.size() + 1, u'\0');
  utlUtf8ToUtf16(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}
