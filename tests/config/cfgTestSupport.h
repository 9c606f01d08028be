#pragma once
// Fixtures of the config suite: the module libraries bound to the host's memory service and file
// manager (every test gives back every block it took), a temporary working directory, the log
// messages, and builders of files in both encodings.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terServicesTest.h"

class cfgFileTest : public terServicesTest {
 public:
  // The log messages since the test began, in UTF-8, each with its severity in front
  // ("notice: Deleting duplicate key x from .\\t.ini...").
  static std::vector<std::string> Messages();
  static void ClearMessages() { terLogCapture::Clear(); }

 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }

  int CountMessages(int severity, const std::string& text) const { return terLogCapture::Count(severity, terWide(text)); }
  // Writes lines joined by CR LF as Windows-1252 bytes (the text is taken as bytes as it is).
  void WriteAnsi(const std::string& name, const std::vector<std::string>& lines) const {
    WriteBytes(name, terAnsiText(lines));
  }
  // Writes raw bytes.
  void WriteBytes(const std::string& name, const std::string& bytes) const { terWriteFile(root / name, bytes); }
  // Writes lines joined by CR LF as UTF-16LE with the byte-order mark; the text is UTF-8.
  void WriteUtf16(const std::string& name, const std::vector<std::string>& lines) const {
    WriteBytes(name, terUtf16Text(lines));
  }
  std::string ReadBytes(const std::string& name) const { return terReadFile(root / name); }
};

// The model as text: "[section]" lines, each followed by its keys as "name=text" lines ("name"
// alone for a null text). Reads the records directly, so no kind changes.
std::string cfgModel(const cfgConfigFileClass& file);
// The same form built from lines, for expected models.
std::string cfgLines(const std::vector<std::string>& lines);

