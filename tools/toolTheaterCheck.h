#pragma once
// The checks of `terrain check`: a theater read as the engine will read it, with what its
// author most likely did not mean reported by file and line.
//
// The theater is found as the engine's catalogue finds it (the catalogue's own code, run here
// on the tool's file manager), its settings files are read by the module's configuration
// library and, for what that library passes over, line by line from their bytes
// (toolSettingsScan); the files the terrain load and the texture set-up open are looked for
// where they look, through the same file manager, so that files inside catalogue files count.
// Needs the module's libraries bound (toolLibraries).

#include <string>
#include <vector>

#include "toolCatalogue.h"
#include "toolCheckReport.h"

class cfgConfigFileClass;

class toolTheaterCheck {
 public:
  toolTheaterCheck(toolCheckReport& report, const toolCatalogueDirectories& directories);
  ~toolTheaterCheck();
  toolTheaterCheck(const toolTheaterCheck&) = delete;
  toolTheaterCheck& operator=(const toolTheaterCheck&) = delete;

  // A theater by the name the catalogue lists it under or its directory's name, in any case.
  // false with a problem when there is no theater of that name.
  bool CheckTheater(const std::string& name, std::string* problem);
  // A settings file given by its path: the settings of the theater in its directory are checked
  // as that theater; any other file alone, with its includes. false with a problem when the
  // file cannot be read.
  bool CheckFile(const std::string& path, std::string* problem);

  // The theater checked (its short name), or empty for a file alone.
  const std::string& Theater() const { return theater_; }
  // The files read, as shown in the findings.
  const std::vector<std::string>& Files() const { return files_; }

 private:
  struct Context;

  toolCheckReport& report_;
  toolCatalogueDirectories directories_;
  std::string theater_;
  std::vector<std::string> files_;
  std::vector<std::pair<std::u16string, std::string>> shownDirectories_;  // module path, as typed
  std::u16string registered_;  // the catalogue file registered for the check
  bool ownRegistration_ = false;  // registered here, not by the catalogue's selection
  std::string startDirectory_;

  std::string Show(const std::u16string& modulePath) const;
  std::string Typed(const std::string& systemPath) const;
  void Register(const std::u16string& catalogueFile);
  void AddFiles(const std::vector<std::string>& files);
  void CheckSeasonDates(Context& c, cfgConfigFileClass& settings);
  void CheckSeasons(Context& c);
  void CheckBudgets(Context& c);
  void CheckTerrain(Context& c);
  void CheckTextureSets(Context& c);
  void CheckFields(Context& c);
};
