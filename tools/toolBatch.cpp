#include "toolBatch.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "toolCommand.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "utlPlatform.h"

// A failed open leaves file null; the constructor reports nothing itself.
toolInputFile::toolInputFile(const std::string& path) : file(path == "-" ? stdin : toolOpenFile(path, "rb")) {}

toolInputFile::~toolInputFile() {
  if (file && file != stdin) std::fclose(file);
}

// The view points into buffer_, and a later call may move or overwrite those bytes. Copy a line
// that must outlive the next call.
bool toolLineReader::Next(std::string_view* line) {
  for (;;) {
    const char* newline = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
    if (newline) {
      *line = std::string_view(buffer_.data() + begin_, static_cast<size_t>(newline - (buffer_.data() + begin_)));
      begin_ = static_cast<size_t>(newline - buffer_.data()) + 1;
      return true;
    }
    // The last line may lack a newline. It is returned once, and begin_ == end_ then ends the
    // reading.
    if (atEnd_) {
      if (begin_ == end_) return false;
      *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    // The line fills the whole buffer without a newline, so there is no room to read on.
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
    // Zero bytes means the end of the file or a read error, which Failed() tells apart. The loop
    // runs once more to hand out what is left.
    if (read == 0) atEnd_ = true;
  }
}

char* toolLineWriter::Room(size_t size) {
  if (used_ + size > capacity_) {
    const size_t capacity = std::max({2 * capacity_, used_ + size, size_t{1} << 16});
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (used_) std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  return buffer_.get() + used_;
}

void toolLineWriter::Append(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void toolLineWriter::Append(float value) {
  char* at = Room(32);
  used_ = static_cast<size_t>(std::to_chars(at, at + 32, value).ptr - buffer_.get());
}

void toolLineWriter::Append(double value) {
  char* at = Room(32);
  used_ = static_cast<size_t>(std::to_chars(at, at + 32, value).ptr - buffer_.get());
}

void toolLineWriter::Append(int value) {
  char* at = Room(16);
  used_ = static_cast<size_t>(std::to_chars(at, at + 16, value).ptr - buffer_.get());
}

std::string_view toolTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool toolParseCoordinate(std::string_view text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars does not accept a leading '+', so it is skipped here.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, *value);
  // Rejects an empty text or a lone '+', an out-of-range number and trailing characters such as
  // "12x". from_chars also reads "inf" and "nan", hence the last test. On false, *value may
  // already have been changed.
  return first != last && error == std::errc() && end == last && std::isfinite(*value);
}

std::string toolPrintable(std::string_view line) {
  constexpr size_t shown = 60;
  std::string out;
  for (size_t i = 0; i < line.size() && i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // The backslash is escaped too, so that a \x41 spelled out in the input differs from an
    // escaped byte.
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
      {"threads", "N", "works on N threads, 1 to 1024 (default: one a processor; a\n"
                       "32-bit build runs at most 64); the output is the same for any N"},
  };
  return options;
}

// A 32-bit process has room for the stacks of few threads (2 MiB each on Windows): a thousand
// would leave the batch no memory to work in.
constexpr int toolLargestThreads = sizeof(void*) < 8 ? 64 : 1024;

bool toolReadThreads(const toolArguments& arguments, int* threads, int* code) {
  *threads = std::min(utlProcessorCount(), toolLargestThreads);
  if (!arguments.Has("threads")) return true;
  double value;
  if (!toolParseNumber(arguments.Value("threads"), &value) || value < 1.0 || value > 1024.0 ||
      value != std::floor(value)) {
    *code = arguments.UsageError("--threads takes a whole number from 1 to 1024: " + arguments.Value("threads"));
    return false;
  }
  *threads = std::min(static_cast<int>(value), toolLargestThreads);
  return true;
}

namespace {

// The longest line a batch takes, without its line end.
constexpr size_t lineLimit = 1 << 20;

// Reads the input in blocks of whole lines: each block ends at a line end (or at the end of the
// input), and the unfinished line after it starts the next block.
class toolBlockReader {
 public:
  explicit toolBlockReader(std::FILE* file) : file_(file) {}

  // Fills text with whole lines, about `bytes` of them (more when one line is longer); false when
  // nothing is left. A line of lineLimit bytes or more ends the reading: the block holds it.
  bool Next(size_t bytes, std::string* text);
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::string carry_;  // the unfinished line after the last block
  bool atEnd_ = false;
  bool started_ = false;
};

bool toolBlockReader::Next(size_t bytes, std::string* text) {
  text->assign(carry_);  // keeps the block's own storage for the next reads
  carry_.clear();
  while (!atEnd_) {
    const size_t before = text->size();
    text->resize(before + bytes);
    const size_t read = std::fread(text->data() + before, 1, bytes, file_);
    text->resize(before + read);
    atEnd_ = read < bytes;
    const size_t newline = std::string_view(*text).substr(before).rfind('\n');
    if (newline != std::string_view::npos && !atEnd_) {
      const size_t cut = before + newline + 1;
      carry_.assign(*text, cut);
      text->resize(cut);
      break;
    }
    if (newline != std::string_view::npos) break;
    if (text->size() >= lineLimit) atEnd_ = true;
  }
  if (!started_) {
    started_ = true;
    const std::string_view withoutMark = toolWithoutByteOrderMark(*text);
    text->erase(0, text->size() - withoutMark.size());
  }
  return !text->empty();
}

// A line of a piece that was not answered: where the answers before it end in the piece's
// output, and why.
struct toolLineEvent {
  std::string_view line;  // trimmed
  long number;            // in the piece, from 1
  bool firstDataLine;     // the piece's first line to answer
  size_t position;        // in the piece's output
  toolLineOutcome outcome;
  std::string problem;
};

// One thread's share of a block: whole lines of the input, their answers and the lines that
// were not answered. A cache line of its own, so that threads answering pieces side by side do
// not write to each other's lines.
struct alignas(64) toolPiece {
  std::string_view text;
  long linesBefore = 0;  // the lines of the input before the piece, when the answers hold line numbers
  long lineCount = 0;    // all its lines, the empty and the comments too
  bool hasDataLines = false;
  toolLineWriter output;
  std::vector<toolLineEvent> events;
  bool done = false;  // answered (guarded by the pool's mutex)
};

// The number of lines of a text: its line ends, and an unfinished last line.
long CountLines(std::string_view text) {
  const long ends = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Answers the piece's lines (trimmed, neither empty nor comments); the answers hold line numbers
// when the reading thread counted the lines before the piece.
void AnswerPiece(int thread, toolPiece& piece, bool numberedAnswers, const toolLineAnswerer& answer) {
  toolLineWriter& out = piece.output;
  out.Clear();
  piece.events.clear();
  piece.hasDataLines = false;
  std::string problem;
  std::string_view rest = piece.text;
  long number = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view whole = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++number;
    const bool tooLong = whole.size() >= lineLimit;
    const std::string_view line = tooLong ? whole : toolTrim(whole);
    if (!tooLong && (line.empty() || line.front() == '#')) continue;
    const bool first = !piece.hasDataLines;
    piece.hasDataLines = true;
    const long shownNumber = numberedAnswers ? piece.linesBefore + number : 0;
    const toolLineOutcome outcome = tooLong ? toolLineOutcome::fatal : answer(thread, line, shownNumber, out, &problem);
    if (outcome == toolLineOutcome::answered) continue;
    piece.events.push_back({line, number, first, out.Text().size(), outcome, tooLong ? "line too long" : problem});
    if (outcome == toolLineOutcome::fatal) break;
  }
  piece.lineCount = number;
}

// The answers of the pieces written in input order, with the reports of the skipped lines,
// numbered by the lines written before.
class toolPieceWriter {
 public:
  toolPieceWriter(const std::string& shownPath, toolBatchResult& result) : shownPath_(shownPath), result_(result) {}

  // false after a fatal line (the result's fatal set).
  bool Write(const toolPiece& piece);

 private:
  const std::string& shownPath_;
  toolBatchResult& result_;
  long linesBefore_ = 0;
  bool firstDataLine_ = true;

  void WriteAnswers(const toolPiece& piece, size_t from, size_t to);
};

void toolPieceWriter::WriteAnswers(const toolPiece& piece, size_t from, size_t to) {
  if (to > from && std::fwrite(piece.output.Text().data() + from, 1, to - from, stdout) != to - from)
    result_.writeFailed = true;
}

bool toolPieceWriter::Write(const toolPiece& piece) {
  size_t written = 0;
  for (const toolLineEvent& event : piece.events) {
    WriteAnswers(piece, written, event.position);
    written = event.position;
    // The answers so far stay in order with the report.
    std::fflush(stdout);
    const long number = linesBefore_ + event.number;
    if (event.outcome == toolLineOutcome::fatal) {
      result_.fatal = shownPath_ + ":" + std::to_string(number) + ": " + event.problem;
      return false;
    }
    if (toolSkipHeader(event.line, event.firstDataLine && firstDataLine_, shownPath_, number)) continue;
    std::fprintf(stderr, "terrain: %s:%ld: %s, found \"%s\"; skipped\n", shownPath_.c_str(), number,
                 event.problem.c_str(), toolPrintable(event.line).c_str());
    ++result_.skipped;
  }
  WriteAnswers(piece, written, piece.output.Text().size());
  if (piece.hasDataLines) firstDataLine_ = false;
  linesBefore_ += piece.lineCount;
  return true;
}

// A block of the input in pieces of whole lines.
struct toolBlock {
  std::string text;
  std::vector<toolPiece> pieces;
};

// Cuts the block into `count` pieces that end at line ends; with numbered answers, counts the
// lines before each piece from linesBefore on.
void CutIntoPieces(toolBlock& block, size_t count, bool numberedAnswers, long* linesBefore) {
  block.pieces.resize(count);
  const std::string_view text = block.text;
  const size_t share = text.size() / count + 1;
  size_t begin = 0;
  for (toolPiece& piece : block.pieces) {
    // The first line end at or after an even share, or the end of the block.
    const size_t newline = begin + share < text.size() ? text.find('\n', begin + share - 1) : std::string_view::npos;
    const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    piece.text = text.substr(begin, end - begin);
    piece.done = false;
    if (numberedAnswers) {
      piece.linesBefore = *linesBefore;
      *linesBefore += CountLines(piece.text);
    }
    begin = end;
  }
}

// The threads of a whole batch, which answer the pieces in the order they were added: the thread
// that waits for the answers, and threads - 1 more started once. The waiting thread answers the
// next pieces itself while the one it waits for is not done, so that the batch keeps no more
// threads busy than it was given.
class toolPiecePool {
 public:
  toolPiecePool(int threads, bool numberedAnswers, const toolLineAnswerer& answer)
      : numberedAnswers_(numberedAnswers), answer_(answer), waitingThread_(threads - 1) {
    for (int t = 0; t < waitingThread_; ++t) {
      try {
        threads_.emplace_back(&toolPiecePool::Work, this, t);
      } catch (const std::exception&) {
        break;  // no more threads to be had (a 32-bit process runs out of room for their stacks)
      }
    }
  }
  // The threads that answer: those started and the waiting one.
  int Threads() const { return static_cast<int>(threads_.size()) + 1; }
  // Drops the pieces not yet taken; those taken are answered first.
  ~toolPiecePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
      stopping_ = true;
    }
    added_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  toolPiecePool(const toolPiecePool&) = delete;
  toolPiecePool& operator=(const toolPiecePool&) = delete;

  void Add(toolPiece& piece) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(&piece);
    }
    added_.notify_one();
  }

  void Wait(toolPiece& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!piece.done) {
      if (!queue_.empty())
        AnswerNext(waitingThread_, lock);
      else
        answered_.wait(lock);
    }
  }

 private:
  const bool numberedAnswers_;
  const toolLineAnswerer& answer_;
  const int waitingThread_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable added_, answered_;
  std::deque<toolPiece*> queue_;
  bool stopping_ = false;

  void Work(int thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      added_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      AnswerNext(thread, lock);
      answered_.notify_one();
    }
  }

  // Takes the first piece of the queue and answers it without the lock.
  void AnswerNext(int thread, std::unique_lock<std::mutex>& lock) {
    toolPiece& piece = *queue_.front();
    queue_.pop_front();
    lock.unlock();
    AnswerPiece(thread, piece, numberedAnswers_, answer_);
    lock.lock();
    piece.done = true;
  }
};

}  // namespace

toolBatchResult toolAnswerBatch(std::FILE* input, const std::string& shownPath, int threads, bool numberedAnswers,
                                const toolLineAnswerer& answer) {
  // Small pieces, so that a thread held up by the system delays the others little and the last
  // pieces end close together; four pieces a thread in flight, so that the threads go on with the
  // next pieces while this thread reads the input, writes the answers or waits for a piece whose
  // thread the system held up, and few enough that the pieces' buffers, kept from block to block,
  // stay warm.
  constexpr size_t blockBytes = size_t{256} << 10;
  constexpr size_t piecesPerBlock = 4;
  toolBatchResult result;
  toolBlockReader reader(input);
  long linesRead = 0;
  std::vector<toolBlock> blocks;
  // After the blocks, so that its threads are joined before the pieces go.
  toolPiecePool pool(threads, numberedAnswers, answer);
  const size_t blocksInFlight = std::max<size_t>(2, static_cast<size_t>(pool.Threads()));
  blocks.resize(blocksInFlight);
  auto readNext = [&](toolBlock& block) {
    if (!reader.Next(blockBytes, &block.text)) return false;
    CutIntoPieces(block, piecesPerBlock, numberedAnswers, &linesRead);
    for (toolPiece& piece : block.pieces) pool.Add(piece);
    return true;
  };
  size_t inFlight = 0;
  while (inFlight < blocksInFlight && readNext(blocks[inFlight])) ++inFlight;
  toolPieceWriter writer(shownPath, result);
  bool ended = false;
  for (size_t k = 0; inFlight > 0 && !ended; k = (k + 1) % blocksInFlight) {
    for (toolPiece& piece : blocks[k].pieces) {
      pool.Wait(piece);
      if (!writer.Write(piece)) {
        ended = true;
        break;
      }
    }
    --inFlight;
    if (!ended && readNext(blocks[k])) ++inFlight;
  }
  result.readFailed = reader.Failed();
  return result;
}
