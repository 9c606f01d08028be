#pragma once
// Fixtures of the util suite: the libraries bound to the host's memory service alone (the file
// operations are also tested without a file manager), in a temporary working directory.

#include <string>

#include "terServicesTest.h"

class utlMemoryTest : public terServicesTest {
 protected:
  void BindServices() override { utlBindServices(u"TST", &memory, nullptr, nullptr); }
};

class utlDirectoryTest : public utlMemoryTest {
 protected:
  // Writes a file (relative to the temporary directory) with the given content.
  void MakeFile(const std::string& name, const std::string& content = "x") const { terWriteFile(root / name, content); }
  void MakeDirectory(const std::string& name) const { std::filesystem::create_directories(root / name); }
  std::string ReadFile(const std::string& name) const { return terReadFile(root / name); }
};
