// The terrain tool run on Windows as the POSIX side runs it through the shell: the argument text
// is split into words as a shell splits it (blanks separate, single and double quotes group, an
// empty pair of quotes is an empty word, "< FILE" gives standard input), and the words reach the
// program through the command line that its C runtime splits again. Backslashes are taken as
// they stand, since the paths of this system hold them. The text is UTF-8.
//
// The program writes text with the system's line ends (CR LF); they come back as LF, as the POSIX
// side reads them.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "terTestFiles.h"
#include "terToolRun.h"

namespace {

struct terCommand {
  std::vector<std::string> words;
  std::string input;  // the file after "<", or empty
  bool valid = true;
};

terCommand Split(const std::string& text) {
  terCommand command;
  std::string word;
  bool inWord = false, redirect = false;
  const auto finish = [&] {
    if (!inWord) return;
    if (word == "<" && !redirect) {
      redirect = true;
    } else if (redirect) {
      command.input = word;
      redirect = false;
    } else {
      command.words.push_back(word);
    }
    word.clear();
    inWord = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      finish();
    } else if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      if (end == std::string::npos) command.valid = false;
      word += text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      inWord = true;
      if (end == std::string::npos) break;
      i = end;
    } else {
      word += c;
      inWord = true;
    }
  }
  finish();
  if (redirect) command.valid = false;
  return command;
}

// One word as the C runtime's command-line splitting gives it back: in double quotes, with the
// backslashes before a quote (or before the closing quote) doubled and the quote escaped.
std::wstring Quoted(const std::wstring& word) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Undoes the text mode's LF to CR LF.
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::wstring WideText(const std::string& utf8) {
  const std::u16string text = terWide(utf8);
  return std::wstring(text.begin(), text.end());
}

// A file handle that the child inherits: created for writing, or opened for reading.
HANDLE Inheritable(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

terToolResult terRunTool(const std::string& arguments) {
  terToolResult result;
  const terCommand command = Split(arguments);
  if (!command.valid) return result;
  const std::filesystem::path directory = terMakeTemporaryDirectory("terrain-tool-run-");
  if (directory.empty()) return result;

  std::wstring tool = WideText(TERRAIN_TOOL_PATH);
  for (wchar_t& c : tool)
    if (c == L'/') c = L'\\';
  std::wstring line = Quoted(tool);
  for (const std::string& word : command.words) line += L" " + Quoted(WideText(word));

  const HANDLE out = Inheritable(directory / "out", true);
  const HANDLE err = Inheritable(directory / "err", true);
  // Without "<", standard input is empty, as the shell's is for a test run without a terminal.
  const HANDLE in = command.input.empty() ? Inheritable(L"NUL", false) : Inheritable(terPath(command.input), false);
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE handle : {out, err, in})
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  result.out = WithLineFeeds(terReadFile(directory / "out"));
  result.err = WithLineFeeds(terReadFile(directory / "err"));
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return result;
}
