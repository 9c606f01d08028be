#include "terTestFiles.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "utlPlatform.h"

std::string terAnsiText(const std::vector<std::string>& lines) {
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\r\n" : "") + lines[i];
  return bytes;
}

std::string terUtf16Text(const std::vector<std::string>& lines) {
  const std::u16string text = terWide(terAnsiText(lines));
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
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

bool terWriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 bool stored) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const auto& [name, bytes] : entries) {
    // libzip reads the buffer when the archive is closed and then frees it; it keeps no empty one.
    void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
    if (!bytes.empty() && !copy) {
      zip_discard(archive);
      return false;
    }
    if (copy) std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy ? 1 : 0);
    if (!source) std::free(copy);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    if (stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  return zip_close(archive) == 0;
}

std::filesystem::path terMakeTemporaryDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

std::u16string terModulePath(const std::filesystem::path& path) {
  char16_t buffer[1024];
  utlModulePath(path.c_str(), buffer, 1024);
  return buffer;
}

std::string terNarrow(const char16_t* text) {
  if (!text) return "(null)";
  std::string out(std::char_traits<char16_t>::length(text) * 3 + 1, '\0');
  utlUtf16ToUtf8(text, out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string terNarrow(const std::u16string& text) { return terNarrow(text.c_str()); }

std::u16string terWide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  utlUtf8ToUtf16(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}
