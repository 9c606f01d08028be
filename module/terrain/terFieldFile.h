#pragma once
// What the height field file and the tile field file share: a 16-byte header (column count, row
// count, spacing; little-endian, no magic number) followed by the elements row after row, read
// and written through the host's file manager.

#include <cstdint>

constexpr int terFieldPathSize = 260;

struct terFieldHeader {
  int32_t columns;
  int32_t rows;
  double spacing;
};

// The base path with its extension replaced by (or extended with) the given one; 0 when the
// result does not fit (a cut path could name another file). The longest path that fits has
// terFieldPathSize - 1 characters.
int terFieldFilePath(char16_t* buffer, const char16_t* basePath, const char16_t* extension);
// 1 when a header's spacing is a positive finite number.
int terValidFieldSpacing(double spacing);

// A field file open for reading; closed when the reader goes.
class terFieldFileReaderClass {
 public:
  terFieldFileReaderClass() = default;
  terFieldFileReaderClass(const terFieldFileReaderClass&) = delete;
  terFieldFileReaderClass& operator=(const terFieldFileReaderClass&) = delete;
  ~terFieldFileReaderClass() { Close(); }

  // Opens the field file of the base path, else that of the fallback base path when one is
  // given. 0 after logging "Unable to open file %s!" with the last path tried.
  int Open(const char16_t* basePath, const char16_t* fallbackBasePath, const char16_t* extension);
  // Reads the column count, the row count and the spacing, in that order; 0 when the header is
  // short.
  int ReadHeader(terFieldHeader* header);
  // 1 when the file holds at least count bytes after the header, by the size the file manager
  // gives; a size it cannot give in full (2 GB or more) is taken at its word, the reads decide.
  int Holds(uint64_t count) const;
  // Reads count bytes, in pieces the file manager accepts; 1 only when every byte arrived.
  int Read(void* buffer, uint64_t count);
  void Close();

 private:
  int handle_ = -1;
  int size_ = 0;  // the file's size in bytes, as the file manager gives it
};

// Writes a field file under a temporary name beside its target, so that a failed save leaves
// the previous file as it was; terCommitFieldFiles moves finished files into place together.
//
// The temporary file is the target's name with its last character replaced by '~'; while the
// files are moved into place, a previous target stands aside under the name ending in '#'. A
// field file's name ends in its extension ("HFD", "TFD"), so these names are as long as the
// target's and differ from both targets and from the other field's names.
class terFieldFileWriterClass {
 public:
  terFieldFileWriterClass() = default;
  terFieldFileWriterClass(const terFieldFileWriterClass&) = delete;
  terFieldFileWriterClass& operator=(const terFieldFileWriterClass&) = delete;
  // A temporary file that was not moved into place is closed and removed.
  ~terFieldFileWriterClass();

  // Creates the temporary file for the target path; 0 after logging "Unable to create file %s!"
  // with the target path.
  int Open(const char16_t* targetPath);
  void WriteHeader(int columns, int rows, double spacing);
  // Writes count bytes; a failure is remembered and makes Finish fail.
  void Write(const void* bytes, uint64_t count);
  // Closes the temporary file (whatever the file manager answers to the close). 1 when the open
  // and every write succeeded; 0 after logging "Unable to write file %s!" with the target path,
  // the temporary file removed.
  int Finish();

 private:
  enum State { idle, open, finished, placed, done };
  char16_t target_[terFieldPathSize] = {};
  char16_t temporary_[terFieldPathSize] = {};
  char16_t previous_[terFieldPathSize] = {};  // where the previous target stands aside
  int handle_ = -1;
  State state_ = idle;
  bool failed_ = false;
  bool previousAside_ = false;

  friend int terCommitFieldFiles(terFieldFileWriterClass* const* writers, int count);
  // Moves the finished file onto the target, first setting a previous target aside when asked.
  // 1 when it is in place (or there was nothing to place); 0 with the target as it was.
  int Place(bool setPreviousAside);
  // Puts back what the target held before Place.
  void Undo();
  // Drops the previous target that stood aside.
  void Complete();
};

// Writes a field file, the header and then the elements' bytes, into the writer's temporary file
// for the base path with the extension. 1 when written; 0 (logged) otherwise.
int terWriteFieldFile(terFieldFileWriterClass& writer, const char16_t* basePath, const char16_t* extension,
                      int columns, int rows, double spacing, const void* elements, uint64_t bytes);

// Moves the finished files of the writers into place: all of them or none. Writers that were
// never opened have nothing to place. 1 on success; 0 after logging "Unable to write file %s!"
// with the target that could not be replaced, every target as it was before and the temporary
// files removed (when the writers go).
int terCommitFieldFiles(terFieldFileWriterClass* const* writers, int count);
