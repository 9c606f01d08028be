#pragma once
// What the batch commands share: a file (or standard input) read line by line, answers written
// line by line into memory with no allocation per line, the reading of one line's fields, and the
// answering of a batch on several threads.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolCommand.h"

// A file opened for reading, "-" for standard input; closed (unless standard input) when gone.
struct toolInputFile {
  explicit toolInputFile(const std::string& path);
  ~toolInputFile();
  toolInputFile(const toolInputFile&) = delete;
  toolInputFile& operator=(const toolInputFile&) = delete;
  std::FILE* file;  // null when it could not be opened (errno tells why)
};

class toolLineReader {
 public:
  explicit toolLineReader(std::FILE* file) : file_(file), buffer_(1 << 20) {}

  // The next line without its line end; false at the end of the file. A line longer than the
  // buffer (1 MiB) sets TooLong().
  bool Next(std::string_view* line);
  bool TooLong() const { return tooLong_; }
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool atEnd_ = false;
  bool tooLong_ = false;
};

// Answers written into memory: one buffer that grows as it must and is kept when cleared, so
// that writing the next answers allocates nothing and touches no fresh pages.
class toolLineWriter {
 public:
  void Append(std::string_view text);
  // The shortest text that reads back as the same value.
  void Append(float value);
  void Append(double value);
  void Append(int value);
  void Clear() { used_ = 0; }
  std::string_view Text() const { return std::string_view(buffer_.get(), used_); }

 private:
  // Not filled when it grows: only the pages written are touched.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0, used_ = 0;

  char* Room(size_t size);
};

// Without blanks, tabs (and a carriage return) at either end.
std::string_view toolTrim(std::string_view text);
// The whole text as a finite number (a leading '+' allowed).
bool toolParseCoordinate(std::string_view text, double* value);
// A line of the input as it can be shown on one terminal line: printable ASCII as it is, every
// other byte as \xHH, cut after 60 characters.
std::string toolPrintable(std::string_view line);
// The line's fields between commas, each trimmed, or between blanks and tabs when the line has
// no comma; at most `capacity` (the count is then capacity + 1 when there are more).
int toolSplitFields(std::string_view line, std::string_view* fields, int capacity);
// The first line of a file without its UTF-8 byte-order mark.
std::string_view toolWithoutByteOrderMark(std::string_view line);
// A first line that holds names, not numbers ("x,y", "query x y"), is a header: reported on
// stderr as skipped (a notice, not a problem with the input) and true.
bool toolSkipHeader(std::string_view line, bool firstDataLine, const std::string& shownPath, long lineNumber);

// What answering one line of a batch gave: an answer written, a line skipped (with the
// problem), or a problem that ends the batch.
enum class toolLineOutcome { answered, skipped, fatal };

// Answers one line (trimmed, not empty, no comment) with the writer of the thread that runs it:
// thread is 0 to toolBatchAnswerers(threads) - 1, and the same thread never runs two lines at once.
using toolLineAnswerer = std::function<toolLineOutcome(int thread, std::string_view line, long lineNumber,
                                                        toolLineWriter& out, std::string* problem)>;

// The threads that may answer lines of a batch on `threads` threads, each with its own state.
inline int toolBatchAnswerers(int threads) { return threads; }

struct toolBatchResult {
  long skipped = 0;   // lines reported as skipped
  std::string fatal;  // "PATH:LINE: problem" when a line ended the batch (or was 1 MiB long); empty otherwise
  bool readFailed = false;
  bool writeFailed = false;
};

// The --threads option of the batch commands, and its value: 1 to 1024, by default one a
// processor. False (after the usage error) when the value is not such a count.
const toolOptionList& toolThreadsOption();
bool toolReadThreads(const toolArguments& arguments, int* threads, int* code);

// Reads the lines of a batch (a byte-order mark before the first, blanks and tabs at the ends,
// empty and '#' lines left out) in blocks of whole lines, several blocks ahead, each cut into
// pieces of whole lines; threads started once for the batch take the pieces in order, find, answer
// and format their lines, and the answers go to standard output in the order of the lines, each
// skipped line reported on stderr after the answers before it ("terrain: PATH:LINE: PROBLEM,
// found "LINE"; skipped"; a first line of names is a header), so that the output is the same for
// any number of threads. A fatal line, or one of 1 MiB or more ("line too long"), ends the batch
// after the answers before it. With numberedAnswers the answerer is given each line's number (the
// reading thread counts the lines as it reads them); without, 0.
toolBatchResult toolAnswerBatch(std::FILE* input, const std::string& shownPath, int threads, bool numberedAnswers,
                                const toolLineAnswerer& answer);
