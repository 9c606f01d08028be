#pragma once
// The messages the module (through its log-handler export) or the module's libraries in-process
// (through utlSetLogHandler) logged during a test.

#include <string>
#include <vector>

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
  // The texts of every message, or of one severity.
  static std::vector<std::u16string> Texts();
  static std::vector<std::u16string> Texts(int severity);
  static std::vector<std::u16string> Errors();
  // How often a message was logged, whatever its severity.
  static int Count(const std::u16string& text);
};
