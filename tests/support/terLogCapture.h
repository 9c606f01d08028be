#pragma once
// The messages the module (through its log-handler export) or the module's libraries in-process
// (through utlSetLogHandler) logged during a test.

#include <string>
#include <vector>

#include "terTerrainEngine.h"

class hstModuleClass;

struct terLogEntry {
  int severity;
  std::u16string text;
};

class terLogCapture {
 public:
  // Clears the log and installs the capture in a loaded module, or in this process's libraries.
  static void Install(hstModuleClass& module);
  static void InstallInProcess();
  static void UninstallInProcess();

  static std::vector<terLogEntry>& Entries();
  static void Clear() { Entries().clear(); }
  // Every message with its severity in front: "info: ", "notice: ", "warning: " or "error: ".
  static std::vector<std::u16string> Messages();
  // The texts of the messages of one severity.
  static std::vector<std::u16string> Texts(int severity);
  static std::vector<std::u16string> Errors() { return Texts(terLogError); }
  // How often a message was logged with that severity.
  static int Count(int severity, const std::u16string& text);
  // "notice: " for terLogNotice, and so on.
  static std::u16string SeverityPrefix(int severity);
};
