#pragma once
// The material suite's fixture: the module's libraries bound to the host's services, a
// temporary directory, and configuration files written from lines and loaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "terServicesTest.h"
#include "terTestFiles.h"

class gfxMaterialTest : public terServicesTest {
 protected:
  // A configuration file of the lines (CR LF, Windows-1252), loaded; destroyed by the fixture.
  cfgConfigFileClass& File(const std::vector<std::string>& lines) {
    terWriteFile(root / "m.ini", terAnsiText(lines));
    files_.push_back(std::make_unique<cfgConfigFileClass>(u"m.ini"));
    EXPECT_TRUE(files_.back()->IsLoaded());
    return *files_.back();
  }
  // A file with one section "M" holding the lines.
  cfgConfigFileClass& Section(const std::vector<std::string>& keys) {
    std::vector<std::string> lines = {"[M]"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    return File(lines);
  }

  void TearDown() override {
    files_.clear();
    terServicesTest::TearDown();
  }

 private:
  std::vector<std::unique_ptr<cfgConfigFileClass>> files_;
};
