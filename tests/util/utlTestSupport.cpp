/*
 * Writes and reads whole test files in binary mode and turns UTF-16 text into UTF-8 with the
 * platform layer's own conversion.
 */
#include "utlTestSupport.h"

#include <fstream>
#include <sstream>

#include "utlPlatform.h"

void utlDirectoryTest::MakeFile(const std::string& name, const std::string& content) const {
  std::ofstream file(root / name, std::ios::binary);
  file << content;
}

std::string utlDirectoryTest::ReadFile(const std::string& name) const {
  std::ifstream file(root / name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string utlTestNarrow(const std::u16string& text) {
  // Three bytes per unit always suffice: a surrogate pair needs four bytes for its two units. The
  // extra one is for the terminator.
  std::string out(text.size() * 3 + 1, '\0');
  utlUtf16ToUtf8(text.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}
