/*
 * Serves the module's file calls from stdio streams. Every operation that takes a path first turns
 * it into a system path through SystemPath. Open and Create then store the stream in files_ under
 * an integer handle, and Read, Write, Seek and Close look it up there, failing quietly on an
 * unknown handle. Directory calls change the process's own current directory, so they also shift
 * what relative paths given to Open mean. Errors come back as return values, because the
 * filesystem calls mostly use error codes.
 */
#include "exFileManager.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "exText.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)

// The module's paths are the system's own.
fs::path SystemPath(const char16_t* path) { return path && *path ? fs::path(std::u16string(path)) : fs::path(); }

std::FILE* OpenSystemFile(const fs::path& path, const wchar_t* mode) { return _wfopen(path.c_str(), mode); }
#define EX_MODE(text) L##text

#else

bool SameFoldedName(const std::string& a, const std::string& b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Comparing the sizes first keeps std::equal from reading past the end of b. Bytes outside A-Z,
  // such as those of accented letters in UTF-8, must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The entry of directory whose name equals name without regard to case (the first in byte order
// when there are several), or name itself when there is none.
std::string EntryNamed(const fs::path& directory, const std::string& name) {
  std::error_code error;
  std::string match;
  // A directory that cannot be read ends the loop through error, and the name then comes back as
  // it was given. The scan does not stop at the first match, since directory order is unspecified
  // and the smallest name has to win.
  for (fs::directory_iterator entry(directory.empty() ? fs::path(".") : directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string candidate = entry->path().filename().string();
    if (SameFoldedName(candidate, name) && (match.empty() || candidate < match)) match = candidate;
  }
  return match.empty() ? name : match;
}

// "C:\Data\DEMO.INI" becomes "/Data/Demo.INI" when that is the file's name on disk.
fs::path SystemPath(const char16_t* modulePath) {
  std::string text = exUtf8(modulePath);
  fs::path result;
  // Setting bit 0x20 folds an ASCII capital to lower case, so one range test covers both "C:" and
  // "c:". The prefix makes the path absolute even without a separator: "C:Data" becomes "/Data".
  if (text.size() >= 2 && text[1] == ':' && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z')) {
    text.erase(0, 2);
    result = "/";
  }
  std::replace(text.begin(), text.end(), '\\', '/');
  if (!text.empty() && text[0] == '/') result = "/";
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(start, end - start);
    start = end + 1;
    // Leading and doubled slashes give empty components, which are dropped.
    if (component.empty()) continue;
    std::error_code error;
    // The spelling as given wins when it exists, so the directory is scanned only on a miss. A
    // name found neither way is appended unchanged, which lets Create make a new file under the
    // requested name.
    if (component == "." || component == ".." || fs::exists(result / component, error)) result /= component;
    else result /= EntryNamed(result, component);
  }
  return result;
}

std::FILE* OpenSystemFile(const fs::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }
#define EX_MODE(text) text

#endif

bool IsFile(const fs::path& path, std::uintmax_t* size = nullptr) {
  std::error_code error;
  // Directories and an empty path are not files, so Open never reaches fopen with them.
  if (path.empty() || !fs::is_regular_file(path, error)) return false;
  if (size) *size = fs::file_size(path, error);
  return !error;
}

}  // namespace

exFileManagerClass::~exFileManagerClass() {
  for (const auto& [handle, file] : files_) std::fclose(file);
}

int exFileManagerClass::Adopt(std::FILE* file) {
  if (!file) return -1;
  // A handle is never reused after Close, so a stale one finds nothing rather than another file. A
  // failed open uses up no number.
  files_[nextHandle_] = file;
  return nextHandle_++;
}

std::FILE* exFileManagerClass::Find(int handle) const {
  const auto found = files_.find(handle);
  return found == files_.end() ? nullptr : found->second;
}

int exFileManagerClass::RegisterCatalogue(const char16_t*) {
  // Counted even though the answer is 0, so that each later unregistration can be matched with a 1
  // until the count is back to zero.
  ++registrations_;
  return 0;  // registered, but this host cannot look inside archives
}

int exFileManagerClass::UnregisterCatalogue(const char16_t*) {
  if (registrations_ == 0) return 0;
  --registrations_;
  return 1;
}

// Every source selector reaches the same files here: there are no archives to look into.
int exFileManagerClass::Open(const char16_t* path, int) {
  const fs::path systemPath = SystemPath(path);
  return IsFile(systemPath) ? Adopt(OpenSystemFile(systemPath, EX_MODE("rb"))) : -1;
}

int exFileManagerClass::Close(int handle) {
  std::FILE* file = Find(handle);
  if (!file) return 0;
  // The entry goes before the stream is closed: the handle is dead even when fclose reports a
  // failure, for instance in flushing buffered writes.
  files_.erase(handle);
  return std::fclose(file) == 0 ? 1 : 0;
}

int exFileManagerClass::Read(int handle, void* buffer, int count) {
  std::FILE* file = Find(handle);
  // A negative count must be refused here, as the cast to size_t would turn it into a huge one.
  // Near the end of the file the result is less than count.
  if (!file || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), file));
}

int exFileManagerClass::Seek(int handle, int position, int origin) {
  std::FILE* file = Find(handle);
  // Any origin other than 1 or 2 counts from the start of the file.
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return file && std::fseek(file, position, whence) == 0 ? 1 : 0;
}

int exFileManagerClass::Create(const char16_t* path) {
  const fs::path systemPath = SystemPath(path);
  // Mode "wb" empties a file that already exists.
  return systemPath.empty() ? -1 : Adopt(OpenSystemFile(systemPath, EX_MODE("wb")));
}

int exFileManagerClass::Write(int handle, const void* buffer, int count) {
  std::FILE* file = Find(handle);
  if (!file || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), file));
}

int exFileManagerClass::Exists(const char16_t* path, int) { return IsFile(SystemPath(path)) ? 1 : 0; }

int exFileManagerClass::Size(const char16_t* path, int) {
  std::uintmax_t size = 0;
  if (!IsFile(SystemPath(path), &size)) return 0;
  // Clamped rather than wrapped: a file of 3 GB reports 2147483647. An empty file gives 0, the
  // same as a missing one.
  return size > static_cast<std::uintmax_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

int exFileManagerClass::SaveCurrentDirectory() {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  // An empty entry is pushed even on failure, so that the matching restore takes this one and not
  // the entry of an outer save.
  savedDirectories_.push_back(error ? std::u16string() : current.u16string());
  return error ? 0 : 1;
}

int exFileManagerClass::RestoreCurrentDirectory() {
  if (savedDirectories_.empty()) return 0;
  const fs::path saved(savedDirectories_.back());
  // Popped before the change is tried, so a failed restore still uses up its entry.
  savedDirectories_.pop_back();
  std::error_code error;
  if (!saved.empty()) fs::current_path(saved, error);
  return saved.empty() || error ? 0 : 1;
}

int exFileManagerClass::SetCurrentDirectory(const char16_t* path) {
  const fs::path systemPath = SystemPath(path);
  std::error_code error;
  if (!systemPath.empty()) fs::current_path(systemPath, error);
  return systemPath.empty() || error ? 0 : 1;
}

std::u16string exModulePath(const std::string& systemPath) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(systemPath), error).lexically_normal();
  if (error) return u"";
  // "/data/demo/" names the same directory as "/data/demo".
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
    absolute = absolute.parent_path();
#if defined(_WIN32)
  return absolute.make_preferred().u16string();
#else
  // With "/data" current, "demo/../maps/" is by now "/data/maps" and leaves as "C:\data\maps",
  // which SystemPath maps back.
  std::u16string text = u"C:" + exUtf16(absolute.string());
  std::replace(text.begin(), text.end(), u'/', u'\\');
  return text;
#endif
}
