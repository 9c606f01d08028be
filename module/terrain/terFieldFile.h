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
// result does not fit (a cut path could name another file).
int terFieldFilePath(char16_t* buffer, const char16_t* basePath, const char16_t* extension);

// Opens the field file of the base path, else that of the fallback base path when one is given.
// Returns the file manager's handle, or -1 after logging "Unable to open file %s!" with the last
// path tried.
int terOpenFieldFile(const char16_t* basePath, const char16_t* fallbackBasePath, const char16_t* extension);
// Reads the column count, the row count and the spacing, in that order; 0 when the header is short.
int terReadFieldHeader(int handle, terFieldHeader* header);
// Reads count bytes, in pieces the file manager accepts; 1 only when every byte arrived.
int terReadFieldBytes(int handle, void* buffer, uint64_t count);
void terCloseFieldFile(int handle);

// Writes a field file so that a failed save leaves the previous file as it was: everything goes
// to a temporary file beside the target, which replaces the target only when every write and
// the close succeeded.
class terFieldFileWriterClass {
 public:
  terFieldFileWriterClass() = default;
  terFieldFileWriterClass(const terFieldFileWriterClass&) = delete;
  terFieldFileWriterClass& operator=(const terFieldFileWriterClass&) = delete;
  ~terFieldFileWriterClass();

  // Creates the temporary file for the target path; 0 after logging "Unable to create file %s!".
  int Open(const char16_t* targetPath);
  void WriteHeader(int columns, int rows, double spacing);
  // Writes count bytes; a failure is remembered and makes Commit fail.
  void Write(const void* bytes, uint64_t count);
  // Closes the temporary file and moves it onto the target. 1 when the target holds the new
  // file; 0 after logging "Unable to write file %s!" (the target left as it was).
  int Commit();

 private:
  char16_t target_[terFieldPathSize] = {};
  char16_t temporary_[terFieldPathSize] = {};
  int handle_ = -1;
  bool failed_ = false;

  void Discard();
};

// Writes the field file of the base path: the header, then the elements' bytes. 1 when the file
// holds the new field; 0 after logging why (the previous file left as it was).
int terWriteFieldFile(const char16_t* basePath, const char16_t* extension, int columns, int rows, double spacing,
                      const void* elements, uint64_t bytes);
