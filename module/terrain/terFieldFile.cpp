/*
 * Reads and writes field files, and replaces a group of them together. The reader goes from Open
 * through ReadHeader to Read, which continues where the header ended. The writer fills a temporary
 * file through Open, WriteHeader, Write and Finish; its state records how far it got and decides
 * what later calls and the destructor do. terCommitFieldFiles then moves the finished files onto
 * their targets one by one, and undoes the earlier moves when one fails.
 */
#include "terFieldFile.h"

#include <bit>
#include <climits>
#include <cmath>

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
constexpr uint64_t headerBytes = 16;

// name with its last character replaced by marker.
void MarkedName(char16_t* buffer, const char16_t* name, char16_t marker) {
  utlCopy(buffer, name, terFieldPathSize);
  const int length = utlLength(buffer);
  // For "land.HFD" the two markers give "land.HF~" and "land.HF#". An empty name stays empty.
  if (length > 0) buffer[length - 1] = marker;
}

}  // namespace

int terFieldFilePath(char16_t* buffer, const char16_t* basePath, const char16_t* extension) {
  // Room beyond the longest path, so that a path one character too long is seen whole.
  char16_t path[terFieldPathSize + 8];
  utlReplaceExtension(path, basePath ? basePath : u"", extension, terFieldPathSize + 8);
  utlCopy(buffer, path, terFieldPathSize);
  return utlLength(path) < terFieldPathSize && utlHasExtension(path, extension) ? 1 : 0;
}

int terValidFieldSpacing(double spacing) { return spacing > 0.0 && std::isfinite(spacing) ? 1 : 0; }

// --- Reading -----------------------------------------------------------------------------------

int terFieldFileReaderClass::Open(const char16_t* basePath, const char16_t* fallbackBasePath,
                                  const char16_t* extension) {
  Close();
  fmgIFileManagerClass* files = utlFiles();
  char16_t path[terFieldPathSize];
  const int complete = terFieldFilePath(path, basePath, extension);
  handle_ = files && complete ? files->Open(path, fmgSourceAny) : -1;
  if (handle_ == -1 && fallbackBasePath) {
    // The second try overwrites path, so that the size is later asked for the file that was really
    // opened.
    const int fallbackComplete = terFieldFilePath(path, fallbackBasePath, extension);
    handle_ = files && fallbackComplete ? files->Open(path, fmgSourceAny) : -1;
  }
  if (handle_ == -1) {
    LogError(u"Unable to open file %s!", path);
    return 0;
  }
  size_ = utlFileSize(path, fmgSourceAny);
  return 1;
}

int terFieldFileReaderClass::ReadHeader(terFieldHeader* header) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || handle_ == -1) return 0;
  return files->Read(handle_, &header->columns, 4) == 4 && files->Read(handle_, &header->rows, 4) == 4 &&
                 files->Read(handle_, &header->spacing, 8) == 8
             ? 1
             : 0;
}

int terFieldFileReaderClass::Holds(uint64_t count) const {
  // The file manager's sizes are 32-bit: one that says 2 GB or more may mean more.
  if (size_ < 0 || size_ == INT_MAX) return 1;
  // The header counts as well: 100 elements of 4 bytes need a file of at least 416 bytes.
  return headerBytes + count <= static_cast<uint64_t>(size_) ? 1 : 0;
}

int terFieldFileReaderClass::Read(void* buffer, uint64_t count) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || handle_ == -1) return 0;
  char* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    // Counts above 1 GB are split because the file manager takes an int: 2.5 GB goes in three
    // pieces.
    const int piece = static_cast<int>(count < largestPiece ? count : largestPiece);
    if (files->Read(handle_, bytes, piece) != piece) return 0;
    bytes += piece;
    count -= static_cast<uint64_t>(piece);
  }
  return 1;
}

void terFieldFileReaderClass::Close() {
  if (handle_ == -1) return;
  if (fmgIFileManagerClass* files = utlFiles()) files->Close(handle_);
  handle_ = -1;
}

// --- Writing -----------------------------------------------------------------------------------

terFieldFileWriterClass::~terFieldFileWriterClass() {
  if (state_ == open)
    if (fmgIFileManagerClass* files = utlFiles()) files->Close(handle_);
  // The file is closed before it is deleted. A writer whose move failed is still in the finished
  // state, so its temporary file goes here; in the placed and done states it has already been
  // moved away.
  if (state_ == open || state_ == finished) utlDeleteFile(temporary_);
}

int terFieldFileWriterClass::Open(const char16_t* targetPath) {
  utlCopy(target_, targetPath, terFieldPathSize);
  MarkedName(temporary_, target_, u'~');
  MarkedName(previous_, target_, u'#');
  fmgIFileManagerClass* files = utlFiles();
  // A target whose name ends in a marker would be its own temporary file.
  const bool distinct = !utlEqual(temporary_, target_, 1) && !utlEqual(previous_, target_, 1);
  handle_ = files && distinct && !utlIsEmpty(target_) ? files->Create(temporary_) : -1;
  if (handle_ == -1) {
    LogError(u"Unable to create file %s!", target_);
    return 0;
  }
  state_ = open;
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
  // After one failure nothing more is written, so callers need not check each call; Finish reports
  // it.
  if (state_ != open || failed_ || !files) {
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

int terFieldFileWriterClass::Finish() {
  if (state_ != open) return 0;
  // The close has no result to go by: a host may answer anything.
  if (fmgIFileManagerClass* files = utlFiles()) files->Close(handle_);
  handle_ = -1;
  state_ = finished;
  if (!failed_) return 1;
  utlDeleteFile(temporary_);
  state_ = idle;
  LogError(u"Unable to write file %s!", target_);
  return 0;
}

// A writer with nothing finished counts as a success, so unopened ones do not stop a commit.
// utlMoveFile takes the destination first.
int terFieldFileWriterClass::Place(bool setPreviousAside) {
  if (state_ != finished) return 1;
  if (setPreviousAside && utlFileExists(target_, fmgSourceDisk)) {
    if (!utlMoveFile(previous_, target_)) return 0;
    previousAside_ = true;
  }
  if (!utlMoveFile(target_, temporary_)) {
    // The state is still finished here, so this only puts back a target that was set aside.
    Undo();
    return 0;
  }
  state_ = placed;
  return 1;
}

// Without a file set aside, the target is taken to have been absent before, so the new one is
// deleted; otherwise the previous one is moved back over it. A writer that replaced an existing
// target without setting it aside must therefore not be undone, which holds because
// terCommitFieldFiles does that only for the last move.
void terFieldFileWriterClass::Undo() {
  if (state_ == placed && !previousAside_) utlDeleteFile(target_);
  if (previousAside_) utlMoveFile(target_, previous_);
  previousAside_ = false;
  if (state_ == placed) state_ = done;
}

void terFieldFileWriterClass::Complete() {
  if (previousAside_) utlDeleteFile(previous_);
  previousAside_ = false;
  if (state_ == placed) state_ = done;
}

int terWriteFieldFile(terFieldFileWriterClass& writer, const char16_t* basePath, const char16_t* extension,
                      int columns, int rows, double spacing, const void* elements, uint64_t bytes) {
  char16_t path[terFieldPathSize];
  if (!terFieldFilePath(path, basePath, extension)) {
    LogError(u"Unable to create file %s!", path);
    return 0;
  }
  if (!writer.Open(path)) return 0;
  writer.WriteHeader(columns, rows, spacing);
  writer.Write(elements, bytes);
  return writer.Finish();
}

int terCommitFieldFiles(terFieldFileWriterClass* const* writers, int count) {
  // Only files moved before another need their previous target set aside: the last move is the
  // last that can fail.
  int last = count - 1;
  while (last >= 0 && writers[last]->state_ != terFieldFileWriterClass::finished) --last;
  // This count is also the index of the writer that failed. With two finished files, last is 1:
  // the first sets its target aside and the second does not; if the second move fails, the first
  // is undone. With only the first finished, last is 0 and nothing is set aside.
  int placed = 0;
  while (placed < count && writers[placed]->Place(placed < last)) ++placed;
  if (placed == count) {
    for (int i = 0; i < count; ++i) writers[i]->Complete();
    return 1;
  }
  // Starts before the writer that failed, as Place has already put that one's target back.
  for (int i = placed - 1; i >= 0; --i) writers[i]->Undo();
  LogError(u"Unable to write file %s!", writers[placed]->target_);
  return 0;
}
