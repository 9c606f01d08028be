#include "toolBatch.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <thread>

#include "toolCommand.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "utlPlatform.h"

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

void toolLineWriter::Write(const char* bytes, size_t size) {
  if (sink_)
    sink_->append(bytes, size);
  else if (std::fwrite(bytes, 1, size, stdout) != size)
    failed_ = true;
}

void toolLineWriter::Append(std::string_view text) {
  if (text.size() > buffer_.size()) {
    Flush();
    Write(text.data(), text.size());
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
  if (used_) Write(buffer_.data(), used_);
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

// --- Batches on several threads -----------------------------------------------------------------

const toolOptionList& toolThreadsOption() {
  static const toolOptionList options = {
      {"threads", "N", "answers the lines on N threads, 1 to 1024 (default: one a processor); the\n"
                       "output is the same for any N"},
  };
  return options;
}

bool toolReadThreads(const toolArguments& arguments, int* threads, int* code) {
  *threads = utlProcessorCount();
  if (!arguments.Has("threads")) return true;
  double value;
  if (!toolParseNumber(arguments.Value("threads"), &value) || value < 1.0 || value > 1024.0 ||
      value != std::floor(value)) {
    *code = arguments.UsageError("--threads takes a whole number from 1 to 1024: " + arguments.Value("threads"));
    return false;
  }
  *threads = static_cast<int>(value);
  return true;
}

namespace {

// A line of a chunk: where its text lies in the chunk's text, and its number in the file.
struct toolChunkLine {
  size_t offset, size;
  long number;
};

// A line of a thread's run that was not answered: where the answers before it end in the run's
// output, and why.
struct toolLineEvent {
  size_t line;      // index in the chunk
  size_t position;  // in the run's output
  toolLineOutcome outcome;
  std::string problem;
};

// One thread's consecutive lines of a chunk and what answering them gave.
struct toolLineRun {
  size_t first = 0, last = 0;
  std::string output;
  std::vector<toolLineEvent> events;
};

void AnswerRun(int thread, const std::string& text, const std::vector<toolChunkLine>& lines, toolLineRun& run,
               const toolLineAnswerer& answer) {
  toolLineWriter out(&run.output, 1 << 16);
  std::string problem;
  for (size_t k = run.first; k < run.last; ++k) {
    const std::string_view line(text.data() + lines[k].offset, lines[k].size);
    const toolLineOutcome outcome = answer(thread, line, lines[k].number, out, &problem);
    if (outcome == toolLineOutcome::answered) continue;
    out.Flush();
    run.events.push_back({k, run.output.size(), outcome, problem});
    if (outcome == toolLineOutcome::fatal) break;
  }
  out.Flush();
}

// Writes the runs' answers in order with the reports of their skipped lines; false after a fatal
// line (result->fatal set).
bool WriteRuns(const std::string& text, const std::vector<toolChunkLine>& lines, const std::vector<toolLineRun>& runs,
               const std::string& shownPath, bool* firstDataLine, toolBatchResult* result) {
  auto write = [&](const std::string& output, size_t from, size_t to) {
    if (to > from && std::fwrite(output.data() + from, 1, to - from, stdout) != to - from) result->writeFailed = true;
  };
  for (const toolLineRun& run : runs) {
    size_t written = 0;
    for (const toolLineEvent& event : run.events) {
      write(run.output, written, event.position);
      written = event.position;
      // The answers so far stay in order with the report.
      std::fflush(stdout);
      const toolChunkLine& at = lines[event.line];
      const std::string_view line(text.data() + at.offset, at.size);
      if (event.outcome == toolLineOutcome::fatal) {
        result->fatal = shownPath + ":" + std::to_string(at.number) + ": " + event.problem;
        return false;
      }
      const bool first = event.line == 0 && *firstDataLine;
      if (toolSkipHeader(line, first, shownPath, at.number)) continue;
      std::fprintf(stderr, "terrain: %s:%ld: %s, found \"%s\"; skipped\n", shownPath.c_str(), at.number,
                   event.problem.c_str(), toolPrintable(line).c_str());
      ++result->skipped;
    }
    write(run.output, written, run.output.size());
  }
  if (!lines.empty()) *firstDataLine = false;
  return true;
}

}  // namespace

namespace {

// The lines of a batch read at once, and the runs of them the threads answer.
struct toolChunk {
  std::string text;
  std::vector<toolChunkLine> lines;
  std::vector<toolLineRun> runs;
  std::vector<std::thread> workers;
};

// Fills the chunk with up to count lines; false when the reader had none left.
bool ReadChunk(toolLineReader& reader, size_t count, toolChunk& chunk, long* lineNumber) {
  chunk.text.clear();
  chunk.lines.clear();
  std::string_view line;
  while (chunk.lines.size() < count && reader.Next(&line)) {
    ++*lineNumber;
    line = toolTrim(*lineNumber == 1 ? toolWithoutByteOrderMark(line) : line);
    if (line.empty() || line.front() == '#') continue;
    chunk.lines.push_back({chunk.text.size(), line.size(), *lineNumber});
    chunk.text.append(line);
  }
  return !chunk.lines.empty();
}

// Gives each thread a run of consecutive lines and starts them (one thread: answered here).
void StartAnswering(toolChunk& chunk, const toolLineAnswerer& answer) {
  const size_t share = (chunk.lines.size() + chunk.runs.size() - 1) / chunk.runs.size();
  for (size_t t = 0; t < chunk.runs.size(); ++t) {
    toolLineRun& run = chunk.runs[t];
    run.first = std::min(chunk.lines.size(), t * share);
    run.last = std::min(chunk.lines.size(), run.first + share);
    run.output.clear();
    run.events.clear();
    if (chunk.runs.size() == 1)
      AnswerRun(0, chunk.text, chunk.lines, run, answer);
    else if (run.first < run.last)
      chunk.workers.emplace_back(AnswerRun, static_cast<int>(t), std::cref(chunk.text), std::cref(chunk.lines),
                                 std::ref(run), std::cref(answer));
  }
}

void FinishAnswering(toolChunk& chunk) {
  for (std::thread& worker : chunk.workers) worker.join();
  chunk.workers.clear();
}

}  // namespace

toolBatchResult toolAnswerBatch(toolLineReader& reader, const std::string& shownPath, int threads,
                                const toolLineAnswerer& answer) {
  // Enough lines a chunk that starting the threads costs little beside answering them. While the
  // threads answer one chunk, this thread writes the one before and reads the one after.
  const size_t chunkLines = 4096 * static_cast<size_t>(threads);
  toolBatchResult result;
  bool firstDataLine = true;
  toolChunk chunks[2];
  for (toolChunk& chunk : chunks) chunk.runs.resize(static_cast<size_t>(threads));
  toolChunk* answering = &chunks[0];
  toolChunk* next = &chunks[1];
  if (!ReadChunk(reader, chunkLines, *answering, &result.lineNumber)) return result;
  StartAnswering(*answering, answer);
  bool more = ReadChunk(reader, chunkLines, *next, &result.lineNumber);
  for (;;) {
    FinishAnswering(*answering);
    if (more) StartAnswering(*next, answer);
    const bool written = WriteRuns(answering->text, answering->lines, answering->runs, shownPath, &firstDataLine,
                                   &result);
    if (!written || !more) {
      FinishAnswering(*next);
      break;
    }
    std::swap(answering, next);
    more = ReadChunk(reader, chunkLines, *next, &result.lineNumber);
  }
  return result;
}
