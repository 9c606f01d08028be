#pragma once
// Tests of the module's libraries run in this process, bound to the host's own services under the
// owner "TST": a memory service that counts every block, a file manager, random numbers, and the
// messages the libraries log. Each test runs in a new temporary directory, made current. At the
// end the fixture checks that every block came back, none was freed twice or from elsewhere, and
// no file was left open.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fmgFileManagerClass.h"
#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"
#include "terLogCapture.h"
#include "terTestFiles.h"
#include "utlModule.h"

template <class FileManager>
class terServicesTestOf : public ::testing::Test {
 protected:
  memMemoryManagerClass memory;
  FileManager files;
  rndRandomClass random;
  std::filesystem::path root;      // the temporary directory, current during the test
  std::filesystem::path previous;  // what was current before

  void SetUp() override {
    BindServices();
    terLogCapture::InstallInProcess();
    previous = std::filesystem::current_path();
    root = terMakeTemporaryDirectory("terTest");
    ASSERT_FALSE(root.empty());
    std::filesystem::current_path(root);
  }

  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    terLogCapture::UninstallInProcess();
    EXPECT_EQ(Blocks(), 0u) << "blocks left behind";
    EXPECT_EQ(memory.DoubleFrees(), 0u);
    EXPECT_EQ(memory.ForeignFrees(), 0u);
    EXPECT_EQ(files.OpenHandles(), 0) << "files left open";
    utlUnbindServices();
  }

  // Binds the libraries to the services; a suite that tests them without some service binds less.
  virtual void BindServices() { utlBindServices(u"TST", &memory, &files, &random); }

  size_t Blocks() const { return memory.BlocksOutstanding(u"TST"); }
  // The module's path of a place below the temporary directory (or of any system path).
  std::u16string Path(const std::string& relative) const { return terModulePath(root / terPath(relative)); }
};

using terServicesTest = terServicesTestOf<fmgFileManagerClass>;
