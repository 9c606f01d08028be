#pragma once
// A settings file and its includes read line by line the way the engine's configuration loader
// reads them, keeping the file and line of every section and key the loader keeps, and
// reporting what the loader passes over in silence: lines that end with LF or CR alone (the
// loader ends lines only at CR LF), a UTF-8 byte-order mark or UTF-8 text where it reads
// Windows-1252, zero bytes (UTF-16 without its byte-order mark), lines starting with "#" that
// end a section's keys, dropped duplicate sections and keys, lines that are no key, and
// includes that are missing, empty, cyclic or do not fit into the shared spare room.
//
// Files are reached through the file manager the libraries are bound to, so that files inside
// registered catalogue files are found as the engine finds them.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolCheckReport.h"

struct toolScannedKey {
  std::u16string name;
  int line;
};

struct toolScannedSection {
  std::u16string name;
  size_t file;  // index into Files()
  int line;
  std::vector<toolScannedKey> keys;
};

class toolSettingsScan {
 public:
  // How a file is named for the user, from the module path it was opened with.
  using Namer = std::function<std::string(const std::u16string& modulePath)>;

  toolSettingsScan(toolCheckReport& report, Namer namer) : report_(report), namer_(std::move(namer)) {}

  // Reads the file as the engine's loader does when it is constructed with that name (a bare
  // name gets ".\" before it and ".INI" after it when it has none), with its includes, with the
  // spare room that every loader of the engine gives. Relative names start from the current
  // directory. false, reported, when the file cannot be read or holds nothing.
  bool Scan(const char16_t* name);

  const std::deque<toolScannedSection>& Sections() const { return sections_; }
  const toolScannedSection* FindSection(const char16_t* name) const;
  const toolScannedKey* FindKey(const char16_t* section, const char16_t* key) const;
  // The files read, as shown; the first is the one scanned.
  const std::vector<std::string>& Files() const { return files_; }
  // Where a key stands (its file and line), or its section when the key is missing, or the
  // file when both are.
  std::string FileOf(const char16_t* section, const char16_t* key = nullptr) const;
  int LineOf(const char16_t* section, const char16_t* key = nullptr) const;

 private:
  struct Where {
    std::string file;
    int line;
  };
  struct FileText;
  struct LineState;

  toolCheckReport& report_;
  Namer namer_;
  std::deque<toolScannedSection> sections_;  // a deque: the state of a file's lines points into it
  std::vector<std::string> files_;
  std::vector<std::string> chain_;  // the system paths of the files being read, outermost first
  unsigned long capacity_ = 0;      // the loader's text pool, in characters
  unsigned long used_ = 0;

  bool ScanFile(const std::u16string& name, const Where* include);
  void CheckText(const FileText& text);
  void ReadLines(const FileText& text, std::vector<std::pair<std::u16string, int>>* includes);
  void ReadLine(const std::u16string& line, int number, const FileText& text, LineState& state,
                std::vector<std::pair<std::u16string, int>>* includes);
  void EndCut(LineState& state, const FileText& text);
  toolScannedSection* Section(const std::u16string& name);
};

// The text of a module string for a message, with control characters shown as \n, \r, \t or
// \xHH so that a finding stays on one line.
std::string toolShownText(const std::u16string& text);
