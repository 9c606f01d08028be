#pragma once
// Reading and writing image files through the host's file manager. The file is closed when the
// object goes out of scope, so that every failure path after opening closes it.

#include <cstdint>

class imgFileReader {
 public:
  // Opens path (source selector 0) and notes its size.
  explicit imgFileReader(const char16_t* path);
  ~imgFileReader();
  imgFileReader(const imgFileReader&) = delete;
  imgFileReader& operator=(const imgFileReader&) = delete;

  bool IsOpen() const { return handle_ != -1; }
  // True only when all count bytes arrived.
  bool Read(void* buffer, int64_t count);
  // Moves the read position to an absolute offset.
  bool Seek(int64_t position);
  int64_t Position() const { return position_; }
  // True when count bytes can still follow the read position. A file manager that cannot tell
  // the size lets every count pass; the reads then fall short instead.
  bool Holds(int64_t count) const;
  // True when the file reaches at least to position.
  bool Reaches(int64_t position) const { return size_ <= 0 || position <= size_; }

 private:
  int handle_ = -1;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

class imgFileWriter {
 public:
  // Creates (or truncates) path.
  explicit imgFileWriter(const char16_t* path);
  ~imgFileWriter();
  imgFileWriter(const imgFileWriter&) = delete;
  imgFileWriter& operator=(const imgFileWriter&) = delete;

  bool IsOpen() const { return handle_ != -1; }
  // True only when all count bytes were written.
  bool Write(const void* buffer, int64_t count);

 private:
  int handle_ = -1;
};

// Reads height rows of rowSize bytes that the file stores bottom row first into rows, top row
// first. The rows go in blocks straight into place, each block then put in order, so that a
// large image takes few reads. False when a read fell short.
bool imgReadRowsBottomFirst(imgFileReader& file, uint8_t* rows, int height, int rowSize);
