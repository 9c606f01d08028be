/*
 * Wraps the Windows loader, converting paths and messages between the interface's UTF-8 and the
 * system's UTF-16. It also exports a log handler that passes messages on to the handler
 * hstSetProgramLogHandler stored last, and drops them while that is null.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <type_traits>
#include <vector>

#include "hstLibrary.h"
#include "utlPlatform.h"

namespace {

std::wstring Wide(const std::string& text) {
  std::vector<char16_t> buffer(text.size() + 1);
  utlUtf8ToUtf16(text.c_str(), buffer.data(), static_cast<int>(buffer.size()));
  return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data()));
}

std::string Narrow(const wchar_t* text) {
  // A UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair takes four for its two
  // units); the one added is for the terminator.
  std::vector<char> buffer(std::char_traits<wchar_t>::length(text) * 3 + 1);
  utlUtf16ToUtf8(reinterpret_cast<const char16_t*>(text), buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, to be freed with
  // LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are given.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length && text ? Narrow(text) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

terLogHandler programLogHandler = nullptr;

}  // namespace

// The handler the module finds in its host program (see terHostLogHandlerExportName).
extern "C" __declspec(dllexport) void TerrainEngineLogHandler(int severity, const char16_t* message) {
  if (programLogHandler) programLogHandler(severity, message);
}
// An export found by name carries no type, so a signature that differs from terLogHandler has to
// stop the build here.
static_assert(std::is_same_v<decltype(&TerrainEngineLogHandler), terLogHandler>);

void* hstOpenLibrary(const std::string& path, std::string* error) {
  HMODULE library = LoadLibraryW(Wide(path).c_str());
  if (!library) *error = path + ": " + SystemMessage(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* hstFindExport(void* library, const char* name) {
  if (!library) return nullptr;
  const FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
  return reinterpret_cast<void*>(reinterpret_cast<void (*)()>(address));
}

void hstCloseLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

std::string hstProgramDirectory() {
  wchar_t buffer[4096];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  // A result equal to the buffer size means the path was cut off, so it is handled like a failure
  // and the current directory is given.
  if (length == 0 || length >= 4096) return ".\\";
  const std::string program = Narrow(buffer);
  return program.substr(0, program.find_last_of("\\/") + 1);
}

const char* hstModuleFileName() { return "TerrainEngine.dll"; }

bool hstSetProgramLogHandler(terLogHandler handler) {
  programLogHandler = handler;
  return true;
}
