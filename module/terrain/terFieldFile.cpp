#include "terFieldFile.h"

#include <bit>
#include <cstring>

#include "utlFiles.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlString.h"

// The files are little-endian and are read into memory as they are.
static_assert(std::endian::native == std::endian::little);

namespace {

// The largest piece handed to one read or write of the file manager (its counts are 32-bit).
constexpr uint64_t largestPiece = 0x40000000u;

}  // namespace

int terFieldFilePath(char16_t* buffer, const char16_t* basePath, const char16_t* extension) {
  utlReplaceExtension(buffer, basePath ? basePath : u"", extension, terFieldPathSize);
  return utlHasExtension(buffer, extension) && utlLength(buffer) < terFieldPathSize - 1 ? 1 : 0;
}

int terOpenFieldFile(const char16_t* basePath, const char16_t* fallbackBasePath, const char16_t* extension) {
  fmgIFileManagerClass* files = utlFiles();
  char16_t path[terFieldPathSize];
  const int complete = terFieldFilePath(path, basePath, extension);
  int handle = files && complete ? files->Open(path, fmgSourceAny) : -1;
  if (handle == -1 && fallbackBasePath) {
    const int fallbackComplete = terFieldFilePath(path, fallbackBasePath, extension);
    handle = files && fallbackComplete ? files->Open(path, fmgSourceAny) : -1;
  }
  if (handle == -1) LogError(u"Unable to open file %s!", path);
  return handle;
}

int terReadFieldHeader(int handle, terFieldHeader* header) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files) return 0;
  return files->Read(handle, &header->columns, 4) == 4 && files->Read(handle, &header->rows, 4) == 4 &&
                 files->Read(handle, &header->spacing, 8) == 8
             ? 1
             : 0;
}

int terReadFieldBytes(int handle, void* buffer, uint64_t count) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files) return 0;
  char* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    const int piece = static_cast<int>(count < largestPiece ? count : largestPiece);
    if (files->Read(handle, bytes, piece) != piece) return 0;
    bytes += piece;
    count -= static_cast<uint64_t>(piece);
  }
  return 1;
}

void terCloseFieldFile(int handle) {
  if (fmgIFileManagerClass* files = utlFiles()) files->Close(handle);
}

terFieldFileWriterClass::~terFieldFileWriterClass() { Discard(); }

int terFieldFileWriterClass::Open(const char16_t* targetPath) {
  utlCopy(target_, targetPath, terFieldPathSize);
  fmgIFileManagerClass* files = utlFiles();
  const int fits = utlLength(targetPath) + 4 < terFieldPathSize - 1;
  if (fits) {
    utlCopy(temporary_, targetPath, terFieldPathSize);
    utlAppend(temporary_, u".tmp", terFieldPathSize);
  }
  handle_ = files && fits ? files->Create(temporary_) : -1;
  if (handle_ == -1) {
    LogError(u"Unable to create file %s!", target_);
    return 0;
  }
  failed_ = false;
  return 1;
}

void terFieldFileWriterClass::WriteHeader(int columns, int rows, double spacing) {
  const int32_t sizes[2] = {columns, rows};
  Write(&sizes[0], 4);
  Write(&sizes[1], 4);
  Write(&spacing, 8);
}

void terFieldFileWriterClass::Write(const void* bytes, uint64_t count) {
  fmgIFileManagerClass* files = utlFiles();
  if (handle_ == -1 || failed_ || !files) {
    failed_ = true;
    return;
  }
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const int piece = static_cast<int>(count < largestPiece ? count : largestPiece);
    if (files->Write(handle_, next, piece) != piece) {
      failed_ = true;
      return;
    }
    next += piece;
    count -= static_cast<uint64_t>(piece);
  }
}

int terFieldFileWriterClass::Commit() {
  fmgIFileManagerClass* files = utlFiles();
  if (handle_ == -1 || !files) return 0;
  const int closed = files->Close(handle_);
  handle_ = -1;
  if (failed_ || !closed || !utlMoveFile(target_, temporary_)) {
    utlDeleteFile(temporary_);
    LogError(u"Unable to write file %s!", target_);
    return 0;
  }
  return 1;
}

void terFieldFileWriterClass::Discard() {
  if (handle_ == -1) return;
  if (fmgIFileManagerClass* files = utlFiles()) files->Close(handle_);
  handle_ = -1;
  utlDeleteFile(temporary_);
}

int terWriteFieldFile(const char16_t* basePath, const char16_t* extension, int columns, int rows, double spacing,
                      const void* elements, uint64_t bytes) {
  char16_t path[terFieldPathSize];
  if (!terFieldFilePath(path, basePath, extension)) {
    LogError(u"Unable to create file %s!", path);
    return 0;
  }
  terFieldFileWriterClass writer;
  if (!writer.Open(path)) return 0;
  writer.WriteHeader(columns, rows, spacing);
  writer.Write(elements, bytes);
  return writer.Commit();
}
