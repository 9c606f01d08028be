#include "imgFileAccess.h"

#include <climits>

#include "utlModule.h"

namespace {

// The file manager takes 32-bit counts: larger transfers go in pieces.
constexpr int64_t maximumTransfer = INT_MAX;

}  // namespace

imgFileReader::imgFileReader(const char16_t* path) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || !path || !*path) return;
  handle_ = files->Open(path, fmgSourceAny);
  if (handle_ == -1) return;
  size_ = files->Size(path, fmgSourceAny);
}

imgFileReader::~imgFileReader() {
  if (handle_ != -1 && utlFiles()) utlFiles()->Close(handle_);
}

bool imgFileReader::Read(void* buffer, int64_t count) {
  if (handle_ == -1 || count < 0) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int piece = static_cast<int>(count < maximumTransfer ? count : maximumTransfer);
    const int got = utlFiles()->Read(handle_, out, piece);
    if (got > 0) position_ += got;
    if (got != piece) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

bool imgFileReader::Seek(int64_t position) {
  if (handle_ == -1 || position < 0 || position > INT_MAX) return false;
  if (!Reaches(position) || !utlFiles()->Seek(handle_, static_cast<int>(position), 0)) return false;
  position_ = position;
  return true;
}

bool imgFileReader::Holds(int64_t count) const { return count >= 0 && (size_ <= 0 || count <= size_ - position_); }

imgFileWriter::imgFileWriter(const char16_t* path) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || !path || !*path) return;
  handle_ = files->Create(path);
}

imgFileWriter::~imgFileWriter() {
  if (handle_ != -1 && utlFiles()) utlFiles()->Close(handle_);
}

bool imgFileWriter::Write(const void* buffer, int64_t count) {
  if (handle_ == -1 || count < 0) return false;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int piece = static_cast<int>(count < maximumTransfer ? count : maximumTransfer);
    if (utlFiles()->Write(handle_, in, piece) != piece) return false;
    in += piece;
    count -= piece;
  }
  return true;
}

int imgReportedSize(int64_t size) { return size >= INT_MIN && size <= INT_MAX ? static_cast<int>(size) : -1; }
