#include "terTheaterTestSupport.h"

#include "terTheaterFiles.h"
#include "utlModule.h"
#include "utlPlatform.h"

void terTheaterTest::SetUp() {
  utlBindServices(u"TST", &memory, &files, nullptr);
  root = terMakeTemporaryDirectory("terTheaterTest");
  ASSERT_FALSE(root.empty());
  theaters = root / "theaters";
  catalogue = root / "catalogue";
  std::filesystem::create_directories(theaters);
  std::filesystem::create_directories(catalogue);
  std::filesystem::current_path(root);
}

void terTheaterTest::TearDown() {
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  EXPECT_EQ(Blocks(), 0u) << "blocks left behind";
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  EXPECT_EQ(memory.ForeignFrees(), 0u);
  EXPECT_EQ(files.OpenHandles(), 0) << "files left open";
  EXPECT_TRUE(files.Catalogues().empty()) << "catalogue files left registered";
  utlUnbindServices();
}

std::u16string terTheaterTest::Theaters() const { return ModulePath(theaters); }
std::u16string terTheaterTest::Catalogue() const { return ModulePath(catalogue); }
std::u16string terTheaterTest::ModulePath(const std::filesystem::path& path) const { return terModulePath(path); }

void terTheaterTest::MakeDiskTheater(const std::string& name, const std::vector<std::string>& lines) const {
  terWriteFile(theaters / name / (name + ".INI"), terAnsiText(lines));
}

void terTheaterTest::MakeCatalogueTheater(const std::string& name, const std::vector<std::string>& lines,
                                          const std::vector<std::pair<std::string, std::string>>& entries) const {
  std::vector<std::pair<std::string, std::string>> all = {{name + "/" + name + ".INI", terAnsiText(lines)}};
  all.insert(all.end(), entries.begin(), entries.end());
  ASSERT_TRUE(terWriteZip(catalogue / (name + ".CAT"), all));
}

std::vector<std::string> terSettings(const std::string& fullName, const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"[Terrain]", "TerrainFullName=" + fullName};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::string terNarrow(const char16_t* text) {
  if (!text) return "(null)";
  std::string out(std::char_traits<char16_t>::length(text) * 3 + 1, '\0');
  utlUtf16ToUtf8(text, out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::u16string terWide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  utlUtf8ToUtf16(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}
