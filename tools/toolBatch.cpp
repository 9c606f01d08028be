#include "toolBatch.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "toolCommand.h"
#include "toolFiles.h"

toolInputFile::toolInputFile(const std::string& path) : file(path == "-" ? stdin : toolOpenFile(path, "rb")) {}

toolInputFile::~toolInputFile() {
  if (file && file != stdin) std::fclose(file);
}

bool toolLineReader::Next(std::string_view* line) {
  for (;;) {
    const char* newline = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
    if (newline) {
      *line = std::string_view(buffer_.data() + begin_, static_cast<size_t>(newline - (buffer_.data() + begin_)));
      begin_ = static_cast<size_t>(newline - buffer_.data()) + 1;
      return true;
    }
    if (atEnd_) {
      if (begin_ == end_) return false;
      *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    if (begin_ == 0 && end_ == buffer_.size()) {
      tooLong_ = true;
      return false;
    }
    // Keep the unfinished line, then fill the rest of the buffer.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const size_t read = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += read;
    if (read == 0) atEnd_ = true;
  }
}

char* toolLineWriter::Room(size_t size) {
  if (used_ + size > buffer_.size()) Flush();
  return buffer_.data() + used_;
}

void toolLineWriter::Append(std::string_view text) {
  if (text.size() > buffer_.size()) {
    Flush();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed_ = true;
    return;
  }
  std::memcpy(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void toolLineWriter::Append(float value) {
  char* at = Room(32);
  used_ = static_cast<size_t>(std::to_chars(at, buffer_.data() + buffer_.size(), value).ptr - buffer_.data());
}

void toolLineWriter::Append(double value) {
  char* at = Room(32);
  used_ = static_cast<size_t>(std::to_chars(at, buffer_.data() + buffer_.size(), value).ptr - buffer_.data());
}

void toolLineWriter::Append(int value) {
  char* at = Room(16);
  used_ = static_cast<size_t>(std::to_chars(at, buffer_.data() + buffer_.size(), value).ptr - buffer_.data());
}

void toolLineWriter::Flush() {
  if (used_ && std::fwrite(buffer_.data(), 1, used_, stdout) != used_) failed_ = true;
  used_ = 0;
}

std::string_view toolTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool toolParseCoordinate(std::string_view text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, *value);
  return first != last && error == std::errc() && end == last && std::isfinite(*value);
}

std::string toolPrintable(std::string_view line) {
  constexpr size_t shown = 60;
  std::string out;
  for (size_t i = 0; i < line.size() && i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02X", c);
      out += escape;
    }
  }
  if (line.size() > shown) out += "...";
  return out;
}

int toolSplitFields(std::string_view line, std::string_view* fields, int capacity) {
  int count = 0;
  if (line.find(',') == std::string_view::npos) {
    // Fields between blanks or tabs.
    for (line = toolTrim(line); !line.empty(); line = toolTrim(line)) {
      if (count == capacity) return capacity + 1;
      const size_t blank = line.find_first_of(" \t");
      fields[count++] = line.substr(0, blank);
      if (blank == std::string_view::npos) break;
      line.remove_prefix(blank);
    }
    if (count == 0) fields[count++] = std::string_view();
    return count;
  }
  for (;;) {
    const size_t comma = line.find(',');
    if (count == capacity) return capacity + 1;
    fields[count++] = toolTrim(line.substr(0, comma));
    if (comma == std::string_view::npos) return count;
    line.remove_prefix(comma + 1);
  }
}

std::string_view toolWithoutByteOrderMark(std::string_view line) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (line.substr(0, mark.size()) == mark) line.remove_prefix(mark.size());
  return line;
}

bool toolSkipHeader(std::string_view line, bool firstDataLine, const std::string& shownPath, long lineNumber) {
  if (!firstDataLine) return false;
  std::string_view fields[16];
  const int count = toolSplitFields(line, fields, 15);
  if (count < 2) return false;
  for (int i = 0; i < count && i < 16; ++i) {
    const unsigned char first = fields[i].empty() ? 0 : static_cast<unsigned char>(fields[i][0]);
    if (!std::isalpha(first) && first != '_') return false;
  }
  if (!toolQuiet())
    std::fprintf(stderr, "terrain: %s:%ld: a header line (\"%s\"); skipped\n", shownPath.c_str(), lineNumber,
                 toolPrintable(line).c_str());
  return true;
}
