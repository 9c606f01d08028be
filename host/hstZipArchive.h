#pragma once
// A read-only ZIP archive of the host's own, for the systems where the host is built without
// libzip (Windows): the central directory is read at Open, and entries that are stored or
// deflated (the two methods ZIP writers use by default) are read whole, through zlib.
//
// Everything the file claims is checked against the bytes it holds: the central directory must
// lie inside the file, every entry's data must lie before the central directory, a stored entry's
// two sizes must agree, and an inflated entry must give exactly its size with a matching CRC-32.
// ZIP64 archives, split archives and encrypted entries are refused.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class hstZipArchive {
 public:
  struct Entry {
    std::string name;          // as stored: UTF-8 (or plain ASCII), "/" between directories
    uint32_t size = 0;         // uncompressed bytes
    uint32_t compressedSize = 0;
    uint32_t crc = 0;
    uint16_t method = 0;       // 0 stored, 8 deflated
    uint16_t flags = 0;
    uint32_t headerOffset = 0; // of the entry's local header
  };

  hstZipArchive() = default;
  hstZipArchive(const hstZipArchive&) = delete;
  hstZipArchive& operator=(const hstZipArchive&) = delete;
  ~hstZipArchive() { Close(); }

  // Opens the archive at a module path and reads its central directory; false (and nothing
  // open) when the file cannot be read or is not an archive this reader understands.
  bool Open(const char16_t* path);
  void Close();

  const std::vector<Entry>& Entries() const { return entries_; }
  // The entry's bytes; false when they cannot be read or do not match what the directory says.
  bool Read(size_t index, std::vector<unsigned char>& bytes) const;

 private:
  std::FILE* file_ = nullptr;
  uint64_t fileSize_ = 0;
  uint64_t directoryOffset_ = 0;  // entries' data ends where the central directory begins
  std::vector<Entry> entries_;

  bool ReadAt(uint64_t offset, void* buffer, size_t count) const;
  bool ReadDirectory();
};
