#pragma once
// Fixtures of the theater suite: the module libraries bound to the host's memory service and a
// file manager that notes every registration (every test gives back every block and handle it
// took and leaves nothing registered), a temporary directory with a theaters directory and a
// catalogue directory, and builders of theaters in both forms.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fmgFileManagerClass.h"
#include "terServicesTest.h"
#include "terTheaterCatalogClass.h"

// The host's file manager with its registration calls noted, in order: "+path" and "-path".
class terNotingFileManager : public fmgFileManagerClass {
 public:
  std::vector<std::u16string> registrations;

  int RegisterCatalogue(const char16_t* path) override {
    registrations.push_back(u"+" + std::u16string(path ? path : u""));
    return fmgFileManagerClass::RegisterCatalogue(path);
  }
  int UnregisterCatalogue(const char16_t* path) override {
    registrations.push_back(u"-" + std::u16string(path ? path : u""));
    return fmgFileManagerClass::UnregisterCatalogue(path);
  }
};

class terTheaterTest : public terServicesTestOf<terNotingFileManager> {
 protected:
  std::filesystem::path theaters;   // root/theaters
  std::filesystem::path catalogue;  // root/catalogue

  void BindServices() override { utlBindServices(u"TST", &memory, &files, nullptr); }
  void SetUp() override;
  void TearDown() override;

  // Module paths of the two directories and of anything below the root.
  std::u16string Theaters() const { return ModulePath(theaters); }
  std::u16string Catalogue() const { return ModulePath(catalogue); }
  std::u16string ModulePath(const std::filesystem::path& path) const { return terModulePath(path); }

  // theaters/<name>/<name>.INI with the lines (ANSI text).
  void MakeDiskTheater(const std::string& name, const std::vector<std::string>& lines) const;
  // catalogue/<name>.CAT holding <name>.INI with the lines and the further entries.
  void MakeCatalogueTheater(const std::string& name, const std::vector<std::string>& lines,
                            const std::vector<std::pair<std::string, std::string>>& entries = {}) const;
};

// "[Terrain]" and "TerrainFullName=<fullName>", then the further lines.
std::vector<std::string> terSettings(const std::string& fullName, const std::vector<std::string>& more = {});

