#pragma once
// Fixtures of the util suite: the module libraries bound to the host's memory service (every
// test must give back what it took) and a temporary working directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "memMemoryManagerClass.h"
#include "utlModule.h"

// Binds util to a fresh MEM service under "TST" and checks at the end that every block came back.
class utlMemoryTest : public ::testing::Test {
 protected:
  memMemoryManagerClass memory;

  void SetUp() override { utlBindServices(u"TST", &memory, nullptr, nullptr); }
  void TearDown() override {
    EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u);
    EXPECT_EQ(memory.DoubleFrees(), 0u);
    EXPECT_EQ(memory.ForeignFrees(), 0u);
    utlUnbindServices();
  }
};

// Creates a temporary directory, makes it current, and on teardown goes back and removes it.
class utlDirectoryTest : public utlMemoryTest {
 protected:
  std::filesystem::path root;
  std::filesystem::path previous;

  void SetUp() override {
    utlMemoryTest::SetUp();
    previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "utlTestXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    utlMemoryTest::TearDown();
  }

  // Writes a file (relative to the temporary directory) with the given content.
  void MakeFile(const std::string& name, const std::string& content = "x") const;
  void MakeDirectory(const std::string& name) const { std::filesystem::create_directories(root / name); }
  std::string ReadFile(const std::string& name) const;
};

// UTF-8 of a UTF-16 string, for messages and comparisons with system names.
std::string utlTestNarrow(const std::u16string& text);
