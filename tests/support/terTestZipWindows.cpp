// ZIP archives for the tests on Windows, where Debian has no libzip: a small writer on zlib that
// stores or deflates each entry, with UTF-8 names.

#include <zlib.h>

#include <cstdint>
#include <fstream>

#include "terTestFiles.h"

namespace {

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Raw deflate of the bytes; false when zlib fails.
bool Deflate(const std::string& bytes, std::string* out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out->assign(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->data());
  stream.avail_out = static_cast<uInt>(out->size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out->resize(stream.total_out);
  deflateEnd(&stream);
  return done;
}

}  // namespace

bool terWriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 bool stored) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::string archive, directory;
  for (const auto& [name, bytes] : entries) {
    const bool deflated = !stored && !bytes.empty();
    std::string data = bytes;
    if (deflated && !Deflate(bytes, &data)) return false;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    std::string common;  // from "version needed" to the name length, shared by both headers
    Put16(common, 20);
    Put16(common, 0x0800);  // UTF-8 name
    Put16(common, deflated ? 8 : 0);
    Put16(common, 0);  // time
    Put16(common, 0x21);  // 1 January 1980
    Put32(common, crc);
    Put32(common, static_cast<uint32_t>(data.size()));
    Put32(common, static_cast<uint32_t>(bytes.size()));
    Put16(common, static_cast<uint32_t>(name.size()));
    Put16(common, 0);  // extra field length

    Put32(archive, 0x04034b50);
    archive += common + name + data;

    Put32(directory, 0x02014b50);
    Put16(directory, 20);  // made by
    directory += common;
    Put16(directory, 0);  // comment length
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += name;
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<uint32_t>(entries.size()));
  Put16(archive, static_cast<uint32_t>(entries.size()));
  Put32(archive, static_cast<uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);  // comment length
  std::ofstream file(path, std::ios::binary);
  file << archive;
  return static_cast<bool>(file.flush());
}
