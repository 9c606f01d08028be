/*
 * Reads a settings file and its includes by the loader's rules and reports what the engine would
 * drop, misread or never reach. Scan sets the room that the files share, and ScanFile decodes one
 * file, has CheckText judge its line ends and encoding, has ReadLines collect sections and keys,
 * and then calls itself for each include. The list of sections is shared by all files, so
 * whichever file is read first wins a name. FindSection, FindKey, FileOf and LineOf answer from
 * what was collected and are of use only after a scan.
 */
#include "toolSettingsScan.h"

#include <climits>
#include <cstdio>

#include "appServices.h"
#include "cfgConfigFileClass.h"
#include "fmgFileManagerClass.h"
#include "toolText.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"

// Keeps a report on one line by spelling out control characters: a byte of 1 becomes \x01. Bytes
// from 0x80 up pass through, so accented letters stay readable. A backslash is not escaped, so the
// result is for reading and not for converting back.
std::string toolShownText(const std::u16string& text) {
  std::string out;
  for (char c : toolUtf8(text)) {
    // Where char is signed, a byte from 0x80 up would be negative and would pass for a control
    // character in the test below.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

std::string Quoted(const std::u16string& text) { return "'" + toolShownText(text) + "'"; }

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3", "3 and 5", "3, 5 and 8", and "3, 5, 8, ... (12 lines)" for long lists.
std::string LineList(const std::vector<int>& lines) {
  std::string text;
  // Seven lines or more are cut to the first five, while six are still shown in full. The " and "
  // needs the last entry to be shown, so a cut list never has it.
  const size_t shown = lines.size() > 6 ? 5 : lines.size();
  for (size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
  if (shown < lines.size()) text += ", ... (" + std::to_string(lines.size()) + " lines)";
  return text;
}

bool IsBlank(char16_t c) { return utlIsSpace(c) != 0; }

std::u16string Trimmed(const std::u16string& text) {
  // A text of nothing but blanks moves begin up to end, so the second loop stops at once and the
  // result is empty.
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The length of a valid UTF-8 sequence of two bytes or more at bytes[i], or 0.
size_t Utf8Sequence(const std::string& bytes, size_t i, size_t end) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  // The lead byte sets the length. 0xC0 and 0xC1 could only start overlong forms, and lead bytes
  // above 0xF4 would go beyond U+10FFFF, so they give 0, as does a continuation byte in the lead
  // position. The bytes C3 A9 give 2.
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // Also keeps the reads below inside the range when a sequence is cut off at its end.
  if (!length || i + length > end) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogates
  // Anything from F4 90 up would lie beyond U+10FFFF, the last code point.
  if (lead == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return length;
}

// A line of Windows-1252 bytes that reads as UTF-8 text with at least one character beyond
// ASCII: most likely written as UTF-8.
bool LooksLikeUtf8(const std::string& bytes, size_t begin, size_t end) {
  // Plain ASCII reads the same in both encodings, so a line counts only if it has a longer
  // sequence. The bytes 63 61 66 C3 A9 give true; 63 61 66 E9 give false, because E9 announces
  // three bytes and the line ends.
  bool multiByte = false;
  for (size_t i = begin; i < end;) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8Sequence(bytes, i, end);
    if (!length) return false;
    multiByte = true;
    i += length;
  }
  return multiByte;
}

}  // namespace

// The text of one file as the loader takes it.
struct toolSettingsScan::FileText {
  size_t index;           // into files_
  std::string shown;
  std::u16string text;    // the characters the loader works on
  // In a file that is not UTF-16, one byte makes one character, so an index into the text is also
  // an index into these bytes. CheckText relies on that.
  std::string bytes;      // the bytes read
  bool utf16 = false;
  // Set by CheckText before the lines are read. It silences most reports about single lines, since
  // joined lines would give misleading ones.
  bool loneLineEnds = false;
  bool byteOrderMark = false;  // a UTF-8 byte-order mark opens a Windows-1252 file
  std::vector<size_t> lineStarts;  // the character at which each line of the file starts

  // The file's line (counted at every LF, as editors count) of a character.
  int LineAt(size_t position) const {
    size_t low = 0, high = lineStarts.size();
    while (high - low > 1) {
      const size_t middle = (low + high) / 2;
      (lineStarts[middle] <= position ? low : high) = middle;
    }
    return static_cast<int>(low) + 1;
  }
};

// What the loader knows between lines: the section that takes keys, and what ended it.
struct toolSettingsScan::LineState {
  toolScannedSection* section = nullptr;  // null: key lines belong to no section
  bool seenHeader = false;
  // Empty while no cut is pending; ReadLine uses that to tell cut keys from leading ones.
  std::u16string cutSection;  // the section whose keys a line starting with "#" ended
  int cutLine = 0;
  bool cutByInclude = false;
  std::vector<int> cutKeys;     // key lines after that line
  std::vector<int> leadingKeys;  // key lines before the file's first header
};

bool toolSettingsScan::Scan(const char16_t* name) {
  char16_t fileName[cfgNameSize];
  utlMakeFileName(fileName, nullptr, name, u"INI", cfgNameSize);
  const int size = utlFiles() ? utlFiles()->Size(fileName, fmgSourceAny) : 0;
  // The file gets its own size and the includes share the spare room. With a file of 1000 bytes
  // and spare room S, the capacity is S + 1001; reading the file uses 1001, which leaves S, and
  // the first include can take up to S - 1 bytes.
  capacity_ = static_cast<unsigned long>(size > 0 ? size : 0) + cfgDefaultSpareRoom + 1;
  used_ = 0;
  return ScanFile(fileName, nullptr);
}

bool toolSettingsScan::ScanFile(const std::u16string& name, const Where* include) {
  fmgIFileManagerClass* files = utlFiles();
  const std::string shown = namer_(name);
  const std::string quotedName = Quoted(name);
  const int handle = files ? files->Open(name.c_str(), fmgSourceAny) : -1;
  // A missing include is reported at the line that names it; a missing top file has no such line
  // and is reported under its own name.
  if (handle == -1) {
    if (include) report_.Error(include->file, include->line, "include " + quotedName + " is not found (" + shown + ")");
    else report_.Error(shown, 0, "cannot be read");
    return false;
  }
  const int size = files->Size(name.c_str(), fmgSourceAny);
  // Each file read uses at most the room left, counting its extra character, so used_ does not
  // pass capacity_ and this unsigned subtraction does not wrap.
  const unsigned long room = capacity_ - used_;
  // One character is held back for the extra one that is added to used_ after the read.
  long wanted = room >= 2 ? static_cast<long>(room - 1) : 0;
  if (wanted > INT_MAX) wanted = INT_MAX;
  FileText text;
  text.bytes.resize(static_cast<size_t>(wanted));
  int bytes = wanted > 0 ? files->Read(handle, text.bytes.data(), static_cast<int>(wanted)) : 0;
  files->Close(handle);
  if (bytes < 0) bytes = 0;
  text.bytes.resize(static_cast<size_t>(bytes));

  // Only an include can run short of room, because the capacity was worked out from the top file's
  // own size.
  if (include && bytes < size) {
    if (bytes == 0)
      report_.Error(include->file, include->line,
                    "include " + quotedName + " is not read: the room that a file's includes share (" +
                        std::to_string(cfgDefaultSpareRoom) + " characters) is used up");
    else
      report_.Error(include->file, include->line,
                    "include " + quotedName + " does not fit: the engine reads " + std::to_string(bytes) + " of its " +
                        std::to_string(size) + " bytes (a file's includes share " +
                        std::to_string(cfgDefaultSpareRoom) + " characters of room)");
  }
  if (bytes < 1) {
    if (size == 0) {
      if (include) report_.Warning(include->file, include->line, "include " + quotedName + " is empty");
      else report_.Error(shown, 0, "the file is empty: the engine reads nothing from it");
    }
    return false;
  }
  used_ += static_cast<unsigned long>(bytes) + 1;

  // The index is taken before the name is appended, so that it points at this file's entry.
  text.index = files_.size();
  text.shown = shown;
  files_.push_back(shown);
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text.bytes[i]); };
  if (bytes >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    text.utf16 = true;
    // The low byte comes first, so 41 00 gives the letter A. An odd last byte is dropped: 7 bytes
    // make 3 characters.
    text.text.resize(static_cast<size_t>(bytes) / 2);
    for (size_t i = 0; i < text.text.size(); ++i) text.text[i] = static_cast<char16_t>(byte(2 * i) | byte(2 * i + 1) << 8);
    // The byte-order mark becomes a blank, which trimming removes, so a header on the first line
    // is still recognised and no position shifts.
    text.text[0] = u' ';
  } else {
    // The text ends at the first zero byte, but the bytes are kept whole so that CheckText can
    // report where the cut is.
    const size_t zero = text.bytes.find('\0');
    const size_t count = zero == std::string::npos ? text.bytes.size() : zero;
    text.text.resize(count);
    // The extra character in the size is the place for the terminator, which the string keeps
    // beyond its last character.
    if (count) utlAnsiToUtf16(text.bytes.data(), static_cast<int>(count), text.text.data(), static_cast<int>(count) + 1);
    text.byteOrderMark = count >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF;
  }
  // A zero character ends a line where the loader splits them; it is seen as a line end here.
  text.lineStarts.push_back(0);
  for (size_t i = 0; i < text.text.size(); ++i)
    if (text.text[i] == u'\n') text.lineStarts.push_back(i + 1);

  // Must come before ReadLines, which needs to know whether the line ends are usable.
  CheckText(text);
  std::vector<std::pair<std::u16string, int>> includes;
  ReadLines(text, &includes);

  // Each include after the file, its own includes before the next one. A file is known by the
  // name it is shown under, which is the same for every path that reaches it.
  chain_.push_back(shown);
  for (const auto& [includeName, line] : includes) {
    const std::string includeShown = namer_(includeName);
    bool cycle = false;
    for (const std::string& outer : chain_) cycle = cycle || outer == includeShown;
    if (cycle) {
      report_.Warning(shown, line,
                      "include " + Quoted(includeName) +
                          " reads a file that is being read already: the engine reads it again and again until the "
                          "room for includes is used up, and later includes are not read");
      // Marks the room as used up, as the endless rereading would leave it. Later includes still
      // go through ScanFile, so those with content are reported as not read.
      used_ = capacity_;
      continue;
    }
    const Where where = {shown, line};
    // The result is not used: an include that fails has its own report and does not make the file
    // that names it fail.
    ScanFile(includeName, &where);
  }
  // The chain holds only the files being read at the moment. The same file included twice in a row
  // is therefore no cycle, though its sections are then reported as dropped the second time.
  chain_.pop_back();
  return true;
}

void toolSettingsScan::CheckText(const FileText& text) {
  // Line ends: the loader ends a line only at CR LF.
  size_t crlf = 0, lf = 0, cr = 0;
  size_t firstLone = std::string::npos;
  const std::u16string& t = text.text;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
      ++crlf;
      ++i;
    } else if (t[i] == u'\n' || t[i] == u'\r') {
      ++(t[i] == u'\n' ? lf : cr);
      if (firstLone == std::string::npos) firstLone = i;
    }
  }
  // A single lone line end as the very last character joins nothing to anything, so it is not
  // reported.
  const bool lineEndsAtEnd = firstLone != std::string::npos && firstLone + 1 >= t.size();
  if (firstLone != std::string::npos && !(lineEndsAtEnd && lf + cr == 1)) {
    const char* kind = lf && cr ? "LF or CR" : lf ? "LF" : "CR";
    if (crlf == 0)
      report_.Error(text.shown, 0,
                    std::string("the lines end with ") + kind +
                        " alone: the engine ends lines only at CR LF and reads the whole file as one line");
    else
      report_.Error(text.shown, text.LineAt(firstLone),
                    Plural(lf + cr, "line ends", "lines end") + " with " + kind +
                        " alone (the first here): the engine ends lines only at CR LF and joins each to the line after it");
    // The flag is the one result that this check hands on. The object itself is not const in
    // ScanFile, which passes it to ReadLines next.
    const_cast<FileText&>(text).loneLineEnds = true;
  }
  if (text.utf16) return;

  const size_t zero = text.bytes.find('\0');
  // The text stops at the zero byte, so its size is the position of the cut and gives the line to
  // report.
  if (zero != std::string::npos)
    report_.Error(text.shown, text.LineAt(text.text.size()),
                  "byte " + std::to_string(zero) +
                      " is zero: the engine reads text without a byte-order mark as Windows-1252 and stops there "
                      "(a UTF-16 file needs its byte-order mark)");
  if (text.byteOrderMark) {
    // The first three characters are the mark itself, so a CR cannot come before position 3 and
    // the length cannot wrap.
    const std::u16string first = Trimmed(t.substr(3, t.find(u'\r') == std::u16string::npos ? std::u16string::npos : t.find(u'\r') - 3));
    if (!first.empty() && first[0] == u'[')
      report_.Error(text.shown, 1,
                    "the file begins with a UTF-8 byte-order mark: the engine reads Windows-1252 text, where the first "
                    "line does not begin with '[', so the section " + toolShownText(first) + " and its keys are lost");
    else
      report_.Warning(text.shown, 1,
                      "the file begins with a UTF-8 byte-order mark, which the engine reads as the Windows-1252 "
                      "characters " + toolShownText(t.substr(0, 3)));
  }
  // Windows-1252 bytes that spell UTF-8: the engine reads other characters than were meant.
  std::vector<int> lines;
  // The mark is a valid three-byte sequence itself and would make the first line look like UTF-8.
  size_t begin = text.byteOrderMark ? 3 : 0;
  const size_t end = text.text.size();
  while (begin < end) {
    size_t lineEnd = text.bytes.find('\n', begin);
    // The bytes go on beyond a zero byte while the text does not, so an LF found there is limited
    // to the end of the text.
    if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
    if (LooksLikeUtf8(text.bytes, begin, lineEnd)) lines.push_back(text.LineAt(begin));
    begin = lineEnd + 1;
  }
  if (!lines.empty()) {
    const int line = lines.front();
    const size_t from = text.lineStarts[static_cast<size_t>(line - 1)];
    // Only the first of the lines is quoted. It is cut at the CR, so the report does not show the
    // line end.
    size_t to = t.find(u'\r', from);
    if (to == std::u16string::npos) to = t.size();
    const std::u16string read = Trimmed(t.substr(from, to - from));
    report_.Warning(text.shown, line,
                    "UTF-8 text in a Windows-1252 file" + (lines.size() > 1 ? " (lines " + LineList(lines) + ")" : "") +
                        ": the engine reads " + Quoted(read) +
                        " (save the file as Windows-1252, or as UTF-16 with a byte-order mark)");
  }
}

// The result points into sections_ and may become invalid when another section is added.
toolScannedSection* toolSettingsScan::Section(const std::u16string& name) {
  for (toolScannedSection& section : sections_)
    if (utlEqual(section.name.c_str(), name.c_str(), 0)) return &section;
  return nullptr;
}

void toolSettingsScan::ReadLines(const FileText& text, std::vector<std::pair<std::u16string, int>>* includes) {
  // The state belongs to one file: a section open at its end takes no keys from an include.
  LineState state;
  const std::u16string& t = text.text;
  for (size_t start = 0; start < t.size();) {
    size_t end = start;
    while (end < t.size() && t[end] && !(t[end] == u'\r' && end + 1 < t.size() && t[end + 1] == u'\n')) ++end;
    // The line's number is that of its first character that is not white space.
    size_t first = start;
    while (first < end && IsBlank(t[first])) ++first;
    // A line ends at the CR, so the next one starts with the LF, which still counts to the line
    // before. In "a", CR LF, "b", the second line starts at 2, but its first visible character at
    // 3 gives the right number, 2.
    ReadLine(t.substr(start, end - start), text.LineAt(first), text, state, includes);
    start = end + 1;
  }
  // A cut that no later header or '#' line closed is reported here.
  EndCut(state, text);
  // With a byte-order mark or lone line ends the first header may itself have been lost, and that
  // has its own report.
  if (!state.leadingKeys.empty() && !text.byteOrderMark && !text.loneLineEnds)
    report_.Warning(text.shown, state.leadingKeys.front(),
                    "the " + Plural(state.leadingKeys.size(), "key", "keys") + " on line" +
                        (state.leadingKeys.size() == 1 ? " " : "s ") + LineList(state.leadingKeys) +
                        " come before the first section header and belong to no section");
}

// Cut keys are gathered first and reported together at the line that caused the cut. With nothing
// gathered this only forgets the section's name.
void toolSettingsScan::EndCut(LineState& state, const FileText& text) {
  if (!state.cutKeys.empty() && !text.loneLineEnds)
    report_.Warning(text.shown, state.cutLine,
                    std::string(state.cutByInclude ? "the #include line" : "this line starts with '#' and") +
                        " ends the keys of [" + toolShownText(state.cutSection) + "]: the " +
                        Plural(state.cutKeys.size(), "key", "keys") + " on line" +
                        (state.cutKeys.size() == 1 ? " " : "s ") + LineList(state.cutKeys) +
                        " belong to no section and are not read (inside a section, comments start with ';')");
  state.cutKeys.clear();
  state.cutSection.clear();
}

void toolSettingsScan::ReadLine(const std::u16string& rawLine, int number, const FileText& text, LineState& state,
                                std::vector<std::pair<std::u16string, int>>* includes) {
  const std::u16string line = Trimmed(rawLine);
  if (line.empty()) return;
  const bool quiet = text.loneLineEnds;  // the lines are not what the author wrote
  if (line[0] == u'[') {
    EndCut(state, text);
    state.seenHeader = true;
    // The closing bracket is optional: "[A" and "[A]" both name A. It is removed only at the very
    // end, so "[A] ; x" gives the name "A] ; x".
    std::u16string name = line.substr(1);
    if (!name.empty() && name.back() == u']') name.pop_back();
    // Cleared before the search for a duplicate, so that the keys below a dropped header go to no
    // section. They are not listed as cut or leading keys either, since the header's own report
    // covers them.
    state.section = nullptr;
    if (const toolScannedSection* first = Section(name)) {
      if (!quiet)
        report_.Warning(text.shown, number,
                        "section [" + toolShownText(name) + "] is dropped with all its keys: [" +
                            toolShownText(first->name) + "] comes first at " + files_[first->file] + ":" +
                            std::to_string(first->line) +
                            (first->file != text.index ? " (an including file's sections win over its includes')" : ""));
      return;
    }
    if (!quiet && !name.empty() && (IsBlank(name.front()) || IsBlank(name.back())))
      report_.Warning(text.shown, number,
                      "the section name " + Quoted(name) + " has blanks at its ends, which are part of the name");
    sections_.push_back({name, text.index, number, {}});
    // The pointer is taken after the section is added and replaced at the next header, so growth
    // of the list does not leave it pointing at old storage.
    state.section = &sections_.back();
    return;
  }
  if (line[0] == u'#') {
    EndCut(state, text);
    // Only a space separates the word from the name. In "#include a.ini" it is at 8, and the 7
    // characters from 1 on are the word.
    const size_t blank = line.find(u' ');
    const std::u16string word = line.substr(1, blank == std::u16string::npos ? std::u16string::npos : blank - 1);
    const bool include = blank != std::u16string::npos && utlEqual(word.c_str(), u"include", 0);
    // A '#' line counts as a cut only when a section is open. Before the first header it changes
    // nothing, and later keys still count as leading ones.
    if (state.section) {
      state.cutSection = state.section->name;
      state.cutLine = number;
      state.cutByInclude = include;
    }
    state.section = nullptr;
    if (!include) {
      // "#include" alone has 8 characters and stays a plain comment; a longer line such as
      // #include"a.ini" was probably meant to name a file.
      if (!quiet && blank == std::u16string::npos && utlEqualFirst(line.c_str() + 1, u"include", 7, 0) && line.size() > 8)
        report_.Warning(text.shown, number,
                        Quoted(line) + " is a comment: the engine wants a blank after #include");
      return;
    }
    std::u16string name = line.substr(blank + 1);
    // A quoted name runs to the next quote and may contain blanks; any other ends at the first
    // space. If the stop is missing, the rest of the line is taken. A second space after #include
    // makes an unquoted name empty.
    const char16_t stop = !name.empty() && name[0] == u'"' ? u'"' : u' ';
    if (stop == u'"') name.erase(0, 1);
    name = name.substr(0, name.find(stop));
    if (name.empty()) {
      if (!quiet) report_.Warning(text.shown, number, "the #include line names no file");
      return;
    }
    // Only noted here: ScanFile reads the includes after the whole file, which is why this file's
    // sections win over theirs.
    includes->emplace_back(name, number);
    return;
  }
  const bool keyLike = line[0] != u';' && line.find(u'=') != std::u16string::npos;
  if (!state.section) {
    if (!keyLike) return;
    // A key outside a section is noted as cut when a '#' line ended one, or as leading when no
    // header has been seen. Otherwise it lies under a dropped header and is passed over.
    if (!state.cutSection.empty()) state.cutKeys.push_back(number);
    else if (!state.seenHeader) state.leadingKeys.push_back(number);
    return;
  }
  if (line[0] == u';') return;
  // The line is split at the first '=', so a value may contain more of them: "a = b=c" has the
  // name a.
  const size_t equals = line.find(u'=');
  if (equals == std::u16string::npos) {
    if (!quiet)
      report_.Warning(text.shown, number, Quoted(line) + " is no key (it has no '='), so the engine passes over it");
    return;
  }
  const std::u16string name = Trimmed(line.substr(0, equals));
  if (name.empty()) {
    if (!quiet) report_.Warning(text.shown, number, "a key without a name is never read");
    return;
  }
  // The first key of a name wins, as with sections, but only keys of the same section are
  // compared.
  for (const toolScannedKey& key : state.section->keys)
    if (utlEqual(key.name.c_str(), name.c_str(), 0)) {
      if (!quiet)
        report_.Warning(text.shown, number,
                        "key " + toolShownText(name) + " of [" + toolShownText(state.section->name) +
                            "] is dropped: line " + std::to_string(key.line) + " sets it first");
      return;
    }
  // The value is not kept; the lookups need only the name and the line.
  state.section->keys.push_back({name, number});
}

const toolScannedSection* toolSettingsScan::FindSection(const char16_t* name) const {
  for (const toolScannedSection& section : sections_)
    if (utlEqual(section.name.c_str(), name, 0)) return &section;
  return nullptr;
}

// Null stands both for a missing section and for a missing key in a section that exists.
const toolScannedKey* toolSettingsScan::FindKey(const char16_t* section, const char16_t* key) const {
  const toolScannedSection* found = FindSection(section);
  if (!found) return nullptr;
  for (const toolScannedKey& entry : found->keys)
    if (utlEqual(entry.name.c_str(), key, 0)) return &entry;
  return nullptr;
}

// The key makes no difference, because a section's keys all come from the file that holds its
// header. Without a known section the answer is the first file read, which is the top one, or an
// empty text if none was read.
std::string toolSettingsScan::FileOf(const char16_t* section, const char16_t*) const {
  const toolScannedSection* found = section ? FindSection(section) : nullptr;
  if (found) return files_[found->file];
  return files_.empty() ? std::string() : files_.front();
}

// Falls back step by step: the key's line, then the line of its section's header, then 0 when
// there is no such section. A report about a missing key thus still points at the section where it
// belongs.
int toolSettingsScan::LineOf(const char16_t* section, const char16_t* key) const {
  if (!section) return 0;
  if (key)
    if (const toolScannedKey* found = FindKey(section, key)) return found->line;
  const toolScannedSection* found = FindSection(section);
  return found ? found->line : 0;
}
