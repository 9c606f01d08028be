/*
 * Reads ZIP files in two stages. Open finds the end record at the tail of the file, follows it to
 * the central directory and turns that into entries_; Read then goes through an entry's local
 * header to its data, inflates it if needed and checks the CRC. Both stages fetch bytes through
 * ReadAt, which keeps them inside fileSize_, and directoryOffset_ links them as the upper limit
 * for entry data.
 */
#include "hstZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "utlPlatform.h"

namespace {

constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr uint32_t directoryHeaderSignature = 0x02014b50;
constexpr uint32_t endRecordSignature = 0x06054b50;
constexpr size_t localHeaderSize = 30;
constexpr size_t directoryHeaderSize = 46;
constexpr size_t endRecordSize = 22;
constexpr size_t largestComment = 65535;

// ZIP numbers are little-endian and may lie at odd addresses, so they are put together byte by
// byte: 0x50 0x4B gives 0x4B50.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

// Inflates raw deflate data into exactly size bytes; false when the data is damaged, ends early
// or holds more.
bool Inflate(const std::vector<unsigned char>& compressed, uint32_t size, std::vector<unsigned char>& bytes) {
  z_stream stream{};
  // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
  // checksum that ZIP entries lack.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  // The size is a claim of the file: memory grows with what is actually inflated.
  bytes.assign(std::min<uint32_t>(size, 1u << 20), 0);
  stream.next_in = const_cast<unsigned char*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    // The output is full here, either for good or until the next growth. An entry of size 0 comes
    // here at once and must still show a proper end of stream.
    if (stream.total_out == bytes.size()) {
      if (bytes.size() == size) {
        // Room for one more byte shows whether the stream holds more than the entry's size.
        unsigned char extra;
        stream.next_out = &extra;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        // The extra byte was filled, so the stream is longer than the entry claims.
        if (stream.avail_out == 0) status = Z_DATA_ERROR;
        break;
      }
      // For a size of 3145728 the buffer goes from 1048576 to 2097153 and then to 3145728, where
      // the claim caps it. The resize may move the buffer, so next_out is set again below.
      bytes.resize(std::min<size_t>(static_cast<size_t>(size), bytes.size() * 2 + 1));
    }
    stream.next_out = bytes.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(bytes.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
  }
  // Both are needed: a stream can end before size bytes, or give size bytes without reaching its
  // end.
  const bool complete = status == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  return complete;
}

}  // namespace

bool hstZipArchive::Open(const char16_t* path) {
  Close();
  long long size = 0;
  // A file shorter than the end record is refused here, which also keeps the subtraction of
  // endRecordSize in ReadDirectory from wrapping.
  if (utlPathKind(path, &size) != 1 || size < static_cast<long long>(endRecordSize)) return false;
  file_ = utlOpenFile(path, "rb");
  if (!file_) return false;
  fileSize_ = static_cast<uint64_t>(size);
  if (ReadDirectory()) return true;
  // ReadDirectory may fail with some entries already stored; Close drops them along with the file.
  Close();
  return false;
}

void hstZipArchive::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fileSize_ = 0;
  directoryOffset_ = 0;
  entries_.clear();
}

bool hstZipArchive::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  // Comparing with the room left, rather than adding offset and count, cannot overflow.
  if (offset > fileSize_ || count > fileSize_ - offset) return false;
  // fseek takes a long, which has 32 bits on Windows. The file position is shared, so each read
  // seeks first.
  if (offset > 0x7FFFFFFF || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, count, file_) == count;
}

bool hstZipArchive::ReadDirectory() {
  // The end record stands in the last 22 bytes, or before a comment of at most 65535 bytes.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize_, endRecordSize + largestComment));
  std::vector<unsigned char> tail(tailSize);
  if (!ReadAt(fileSize_ - tailSize, tail.data(), tailSize)) return false;
  const unsigned char* end = nullptr;
  // Searches backwards from the last possible place. The signature could also occur by chance, so
  // the comment length must reach exactly to the file's end: in a file of 100 bytes with a comment
  // of 10, the record is at 68, as 68 + 22 + 10 = 100.
  for (size_t at = tailSize - endRecordSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) == endRecordSignature && at + endRecordSize + Get16(&tail[at + 20]) == tailSize) {
      end = &tail[at];
      break;
    }
  }
  if (!end) return false;
  const uint64_t endOffset = fileSize_ - tailSize + static_cast<uint64_t>(end - tail.data());
  const uint16_t disk = Get16(end + 4), directoryDisk = Get16(end + 6);
  const uint16_t diskEntries = Get16(end + 8), count = Get16(end + 10);
  const uint32_t directorySize = Get32(end + 12), directoryOffset = Get32(end + 16);
  // ZIP64 marks its sizes with all bits set; split archives have other disk numbers.
  if (disk != 0 || directoryDisk != 0 || diskEntries != count || count == 0xFFFF || directorySize == 0xFFFFFFFF ||
      directoryOffset == 0xFFFFFFFF)
    return false;
  if (static_cast<uint64_t>(directoryOffset) + directorySize > endOffset) return false;
  // Every record takes at least 46 bytes, so a count the directory cannot hold is refused before
  // the reserve.
  if (static_cast<uint64_t>(count) * directoryHeaderSize > directorySize) return false;

  std::vector<unsigned char> directory(directorySize);
  if (directorySize && !ReadAt(directoryOffset, directory.data(), directorySize)) return false;
  directoryOffset_ = directoryOffset;
  entries_.reserve(count);
  size_t at = 0;
  for (uint16_t i = 0; i < count; ++i) {
    // at never passes directorySize, so the subtraction cannot wrap. The fixed part is checked
    // before its length fields are read, then the whole record.
    if (directorySize - at < directoryHeaderSize) return false;
    const unsigned char* header = &directory[at];
    if (Get32(header) != directoryHeaderSignature) return false;
    const size_t nameLength = Get16(header + 28), extraLength = Get16(header + 30), commentLength = Get16(header + 32);
    const size_t recordSize = directoryHeaderSize + nameLength + extraLength + commentLength;
    if (directorySize - at < recordSize) return false;
    Entry entry;
    entry.flags = Get16(header + 8);
    entry.method = Get16(header + 10);
    entry.crc = Get32(header + 16);
    entry.compressedSize = Get32(header + 20);
    entry.size = Get32(header + 24);
    entry.headerOffset = Get32(header + 42);
    entry.name.assign(reinterpret_cast<const char*>(header + directoryHeaderSize), nameLength);
    // A name with a zero inside would look shorter when read as a C string.
    if (entry.name.find('\0') != std::string::npos) return false;
    entries_.push_back(std::move(entry));
    at += recordSize;
  }
  return true;
}

bool hstZipArchive::Read(size_t index, std::vector<unsigned char>& bytes) const {
  bytes.clear();
  if (!file_ || index >= entries_.size()) return false;
  const Entry& entry = entries_[index];
  if ((entry.flags & 0x1) || (entry.method != 0 && entry.method != 8)) return false;  // encrypted, or another method
  if (entry.method == 0 && entry.compressedSize != entry.size) return false;

  unsigned char header[localHeaderSize];
  if (!ReadAt(entry.headerOffset, header, sizeof(header)) || Get32(header) != localHeaderSignature) return false;
  // The local header has its own name and extra lengths, which may differ from those in the
  // directory, so the data's start is worked out from these.
  const uint64_t dataOffset = static_cast<uint64_t>(entry.headerOffset) + localHeaderSize + Get16(header + 26) +
                              Get16(header + 28);
  if (dataOffset > directoryOffset_ || entry.compressedSize > directoryOffset_ - dataOffset) return false;

  std::vector<unsigned char> data(entry.compressedSize);
  if (entry.compressedSize && !ReadAt(dataOffset, data.data(), data.size())) return false;
  if (entry.method == 0) bytes.swap(data);
  else if (!Inflate(data, entry.size, bytes)) return (bytes.clear(), false);
  // Both methods meet here, so stored data is checked too; on a mismatch the caller gets an empty
  // vector.
  const uLong crc = crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size()));
  if (crc != entry.crc) return (bytes.clear(), false);
  return true;
}
