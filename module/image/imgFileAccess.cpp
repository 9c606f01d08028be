/*
 * Wraps the file manager's handles for image loading and saving, and loads pixel rows that a file
 * stores bottom first. The constructors open or create the file, and the destructors close it.
 * Transfers are split into pieces that fit an int, and the reader keeps its own position, which
 * Holds compares with the size noted at opening. Callers check IsOpen first; reads and writes on a
 * failed open return false.
 */
#include "imgFileAccess.h"

#include <climits>
#include <cstring>

#include "utlModule.h"

namespace {

// The file manager takes 32-bit counts: larger transfers go in pieces.
constexpr int64_t maximumTransfer = INT_MAX;

}  // namespace

imgFileReader::imgFileReader(const char16_t* path) {
  fmgIFileManagerClass* files = utlFiles();
  // The handle stays -1 here, which IsOpen reports as not open.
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
    // For example, 3,000,000,000 bytes go as 2,147,483,647 and then 852,516,353. A count of 0
    // skips the loop and succeeds.
    const int piece = static_cast<int>(count < maximumTransfer ? count : maximumTransfer);
    const int got = utlFiles()->Read(handle_, out, piece);
    // A short read still moves the position by what arrived, before the failure is returned.
    if (got > 0) position_ += got;
    if (got != piece) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

bool imgFileReader::Seek(int64_t position) {
  if (handle_ == -1 || position < 0 || position > INT_MAX) return false;
  // The position is updated only after the file manager has moved, so a refused seek leaves it
  // unchanged.
  if (!Reaches(position) || !utlFiles()->Seek(handle_, static_cast<int>(position), 0)) return false;
  position_ = position;
  return true;
}

// Subtracting from the size avoids the overflow that adding a huge count to the position could
// cause. With size 100 and position 54, a count of 46 passes and 47 does not.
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

namespace {

constexpr int64_t rowBlockBytes = 64 * 1024;

// Exchanges two rows of the same size, a word at a time.
void SwapRows(uint8_t* a, uint8_t* b, int rowSize) {
  // memcpy lets rows start at any address. A row of 30 bytes takes three words, then six single
  // bytes.
  int i = 0;
  for (; i + 8 <= rowSize; i += 8) {
    uint64_t first, second;
    std::memcpy(&first, a + i, 8);
    std::memcpy(&second, b + i, 8);
    std::memcpy(a + i, &second, 8);
    std::memcpy(b + i, &first, 8);
  }
  for (; i < rowSize; ++i) {
    const uint8_t first = a[i];
    a[i] = b[i];
    b[i] = first;
  }
}

}  // namespace

bool imgReadRowsBottomFirst(imgFileReader& file, uint8_t* rows, int height, int rowSize) {
  // Rows of 3000 bytes go 21 to a block; a row of 64 KB or more goes alone. With 50 such rows, the
  // blocks land at memory rows 29, 8 and 0, the last holding 8 rows.
  const int64_t perBlock = rowSize > 0 && rowSize < rowBlockBytes ? rowBlockBytes / rowSize : 1;
  for (int64_t done = 0; done < height;) {
    const int64_t count = height - done < perBlock ? height - done : perBlock;
    // File rows done .. done + count - 1 belong to memory rows height - 1 - done down to
    // height - done - count: read them into that range, then turn the range around.
    uint8_t* first = rows + (height - done - count) * rowSize;
    if (!file.Read(first, count * rowSize)) return false;
    // Swapping the outer pairs inward leaves the middle row of an odd count where it is.
    for (int64_t i = 0; i < count / 2; ++i) SwapRows(first + i * rowSize, first + (count - 1 - i) * rowSize, rowSize);
    done += count;
  }
  return true;
}
