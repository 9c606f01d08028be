#pragma once
// The module loaded through the reference host for one command: the host, the module, the
// engine, and the module's log messages (shown on stderr with --verbose).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hstHostClass.h"
#include "hstModuleClass.h"
#include "toolCommand.h"
#include "toolFiles.h"

class toolSession {
 public:
  static constexpr int hostValue = 0x54455252;  // "TERR"

  toolSession();
  ~toolSession();
  toolSession(const toolSession&) = delete;
  toolSession& operator=(const toolSession&) = delete;

  // Loads the module (--module PATH, else the one beside the tool) and initialises it;
  // reports the problem on stderr and returns false on failure.
  bool Open(const toolArguments& arguments);
  // The same with the module's path and the --verbose choice given.
  bool Open(const std::string& modulePath, bool verbose);
  // ExitDLL and unload; returns what ExitDLL returned.
  int Close();

  terITerrainEngineClass& Engine() { return *module_.Engine(); }
  hstHostClass& Host() { return *host_; }
  // The file manager the module reaches through the host, with its record of failures.
  toolFileManagerClass& Files() { return files_; }
  // Warns on stderr of each catalogue file found so far that is not a readable archive (once).
  void ReportUnreadableCatalogues();
  hstModuleClass& Module() { return module_; }

  struct Message {
    int severity;
    std::string text;
  };
  const std::vector<Message>& Messages() const { return messages_; }
  // The last error the module logged, or empty.
  std::string LastError() const;

  // What the user is told about the work (warnings, and errors the work went on after): on
  // stderr at once unless quiet, and kept for the JSON output.
  void Note(int severity, const std::string& text);
  const std::vector<Message>& Notes() const { return notes_; }

  // The date a theater load was given and the season (engine operation 39) it took; the
  // season's directory is empty when none covers the date.
  struct Season {
    bool loaded = false, found = false;  // found: a season covers the date
    terDate date = {};
    std::string directory;
    int startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
  };
  void SetSeason(const Season& season) { season_ = season; }
  const Season& LoadedSeason() const { return season_; }

 private:
  toolFileManagerClass files_;  // outlives the module, which holds it
  size_t catalogueWarnings_ = 0;
  std::unique_ptr<hstHostClass> host_;
  hstModuleClass module_;
  bool verbose_ = false;
  std::vector<Message> messages_;
  std::vector<Message> notes_;
  Season season_;

  static void Receive(int severity, const char16_t* message) noexcept;
};

