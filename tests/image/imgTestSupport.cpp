/*
 * Prepares the surroundings of each image test and checks afterwards that nothing was leaked.
 * SetUp binds the test's memory and file services, routes log messages into one shared list and
 * enters a fresh temporary directory; TearDown undoes this and checks the counters. Errors and
 * Messages read that list.
 */
#include "imgTestSupport.h"

#include <unistd.h>

#include "utlLog.h"
#include "utlModule.h"

namespace {

struct LoggedMessage {
  int severity;
  std::u16string text;
};

// Shared by the whole process, so messages carry over between tests unless ClearLog runs.
std::vector<LoggedMessage>& Logged() {
  static std::vector<LoggedMessage> messages;
  return messages;
}

void Capture(int severity, const char16_t* message) { Logged().push_back({severity, message}); }

}  // namespace

void imgImageTest::SetUp() {
  utlBindServices(u"TST", &memory, &files, nullptr);
  utlSetLogHandler(Capture);
  ClearLog();
  previous = std::filesystem::current_path();
  // mkdtemp replaces the six X characters in place, so root is taken from pattern only after the
  // call.
  std::string pattern = (std::filesystem::temp_directory_path() / "imgTestXXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root = pattern;
  std::filesystem::current_path(root);
}

void imgImageTest::TearDown() {
  // Leaves the temporary directory before deleting it.
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  EXPECT_EQ(Blocks(), 0u);
  EXPECT_EQ(memory.DoubleFrees(), 0u);
  EXPECT_EQ(memory.ForeignFrees(), 0u);
  EXPECT_EQ(files.OpenHandles(), 0);
  utlSetLogHandler(nullptr);
  utlUnbindServices();
}

std::vector<std::u16string> imgImageTest::Errors() {
  std::vector<std::u16string> errors;
  for (const LoggedMessage& message : Logged())
    if (message.severity == terLogError) errors.push_back(message.text);
  return errors;
}

std::vector<std::u16string> imgImageTest::Messages() {
  std::vector<std::u16string> texts;
  for (const LoggedMessage& message : Logged()) texts.push_back(message.text);
  return texts;
}

void imgImageTest::ClearLog() { Logged().clear(); }

std::u16string imgWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string imgNarrow(const std::u16string& text) {
  std::string out;
  // A surrogate pair gives two question marks, one for each half.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}
