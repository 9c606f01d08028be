#pragma once
// The demo theater that make-demo writes, in a temporary directory of the test's own, loaded by
// the real module through the reference host; the graphics service's recorded calls next to the
// calls kept in a file under data/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "terModuleFixture.h"
#include "terTestFiles.h"
#include "terToolRun.h"

class terDemoTheaterFixture : public terModuleFixture {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    terModuleFixture::SetUp();
    root = terMakeTemporaryDirectory(::testing::UnitTest::GetInstance()->current_test_suite()->name());
    ASSERT_FALSE(root.empty());
    const terToolResult made = terMakeDemo(root / "demo");
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  void TearDown() override {
    terModuleFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Points the engine at the demo installation and selects its theater.
  void SelectDemo() {
    terITerrainEngineClass& engine = Engine();
    const std::u16string catalogue = terModulePath(root / "demo" / "catalogue");
    const std::u16string theaters = terModulePath(root / "demo" / "theaters");
    engine.SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine.LoadCatalogue();
    ASSERT_EQ(engine.SelectTheaterByName(u"Demo"), 1);
  }

  // The recorded calls with the theater's directory written as <THEATER>, without those that
  // leaveOut names.
  template <typename LeaveOut>
  std::vector<std::string> RecordedLines(LeaveOut leaveOut) const {
    const std::string theater = terNarrow(terModulePath(root / "demo" / "theaters" / "Demo"));
    std::vector<std::string> lines;
    for (std::string line : host.graphics.CallLines()) {
      if (leaveOut(line)) continue;
      for (size_t at = line.find(theater); at != std::string::npos; at = line.find(theater))
        line.replace(at, theater.size(), "<THEATER>");
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> RecordedLines() const {
    return RecordedLines([](const std::string&) { return false; });
  }

  // The lines of a file under data/, without empty lines and "#" comments.
  static std::vector<std::string> ExpectedLines(const char* fileName) {
    std::ifstream in(std::filesystem::path(TERRAIN_TOOLS_TEST_DATA) / fileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
  }
};
