/*
 * Lays out a theaters and a catalogue directory under each test's root and fills them with
 * theaters made from plain settings lines, either as directories or as zip archives.
 */
#include "terTheaterTestSupport.h"

#include "terTestFiles.h"

void terTheaterTest::SetUp() {
  terServicesTestOf::SetUp();
  theaters = root / "theaters";
  catalogue = root / "catalogue";
  std::filesystem::create_directories(theaters);
  std::filesystem::create_directories(catalogue);
}

void terTheaterTest::TearDown() {
  EXPECT_TRUE(files.Catalogues().empty()) << "catalogue files left registered";
  terServicesTestOf::TearDown();
}

void terTheaterTest::MakeDiskTheater(const std::string& name, const std::vector<std::string>& lines) const {
  terWriteFile(theaters / terPath(name) / terPath(name + ".INI"), terAnsiText(lines));
}

void terTheaterTest::MakeCatalogueTheater(const std::string& name, const std::vector<std::string>& lines,
                                          const std::vector<std::pair<std::string, std::string>>& entries) const {
  // In the archive the settings of Hills go to Hills/Hills.INI, the same path a disk theater has
  // below the theaters directory.
  std::vector<std::pair<std::string, std::string>> all = {{name + "/" + name + ".INI", terAnsiText(lines)}};
  all.insert(all.end(), entries.begin(), entries.end());
  // A failed ASSERT_TRUE leaves just this method; the calling test runs on without the archive.
  ASSERT_TRUE(terWriteZip(catalogue / terPath(name + ".CAT"), all));
}

std::vector<std::string> terSettings(const std::string& fullName, const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"[Terrain]", "TerrainFullName=" + fullName};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

