#pragma once
// What the batch commands share: a file (or standard input) read line by line and answers
// written line by line, each through one large buffer with no allocation per line, and the
// reading of one line's fields.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// Output to standard output.
class toolLineWriter {
 public:
  toolLineWriter() : buffer_(1 << 20) {}
  ~toolLineWriter() { Flush(); }

  void Append(std::string_view text);
  // The shortest text that reads back as the same value.
  void Append(float value);
  void Append(double value);
  void Append(int value);
  void Flush();
  bool Failed() const { return failed_; }

 private:
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;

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
