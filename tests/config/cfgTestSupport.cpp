#include "cfgTestSupport.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "utlLog.h"
#include "utlModule.h"
#include "utlPlatform.h"

namespace {

void CaptureMessage(int, const char16_t* message) { cfgFileTest::Messages().push_back(cfgNarrow(message)); }

}  // namespace

std::vector<std::string>& cfgFileTest::Messages() {
  static std::vector<std::string> messages;
  return messages;
}

void cfgFileTest::SetUp() {
  utlBindServices(u"TST", &memory, &files, nullptr);
  Messages().clear();
  utlSetLogHandler(CaptureMessage);
  std::string pattern = (std::filesystem::temp_directory_path() / "cfgTestXXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root = pattern;
  std::filesystem::current_path(root);
}

void cfgFileTest::TearDown() {
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  EXPECT_EQ(memory.BlocksOutstanding(u"TST"), 0u) << "blocks left behind";
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  EXPECT_EQ(memory.ForeignFrees(), 0u);
  EXPECT_EQ(files.OpenHandles(), 0) << "files left open";
  utlSetLogHandler(nullptr);
  utlUnbindServices();
}

int cfgFileTest::CountMessages(const std::string& text) const {
  int count = 0;
  for (const std::string& message : Messages()) count += message == text;
  return count;
}

void cfgFileTest::WriteBytes(const std::string& name, const std::string& bytes) const {
  std::ofstream file(root / name, std::ios::binary);
  file << bytes;
}

void cfgFileTest::WriteAnsi(const std::string& name, const std::vector<std::string>& lines) const {
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\r\n" : "") + lines[i];
  WriteBytes(name, bytes);
}

void cfgFileTest::WriteUtf16(const std::string& name, const std::vector<std::string>& lines) const {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  const std::u16string text = cfgWide(joined);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteBytes(name, bytes);
}

std::string cfgFileTest::ReadBytes(const std::string& name) const {
  std::ifstream file(root / name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string cfgModel(const cfgConfigFileClass& file) {
  std::string model;
  for (const utlPtrListNode* node = file.sections.head; node; node = node->next) {
    const auto* section = static_cast<const cfgSectionClass*>(node->element);
    model += "[" + cfgNarrow(section->name) + "]\n";
    for (const utlPtrListNode* keyNode = section->keys.head; keyNode; keyNode = keyNode->next) {
      const auto* key = static_cast<const cfgKeyClass*>(keyNode->element);
      model += cfgNarrow(key->name) + (key->text ? "=" + cfgNarrow(key->text) : "") + "\n";
    }
  }
  return model;
}

std::string cfgLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string cfgNarrow(const char16_t* text) {
  if (!text) return "(null)";
  std::string out(std::char_traits<char16_t>::length(text) * 3 + 1, '\0');
  utlUtf16ToUtf8(text, out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::u16string cfgWide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  utlUtf8ToUtf16(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}
