#include "fmgFileManagerClass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "utlPlatform.h"

std::string hstSystemPath(const char16_t* path) {
  if (!path || !*path) return std::string();
  char buffer[PATH_MAX];
  return utlSystemPath(path, buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

namespace {

bool IsRegularFile(const std::string& path, struct stat* info) {
  return !path.empty() && ::stat(path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

}  // namespace

fmgFileManagerClass::~fmgFileManagerClass() {
  for (auto& [handle, file] : files_) std::fclose(file);
}

int fmgFileManagerClass::RegisterCatalogue(const char16_t* path) {
  if (!path || !*path) return 0;
  catalogues_.emplace_back(path);
  return 1;
}

int fmgFileManagerClass::UnregisterCatalogue(const char16_t* path) {
  if (!path) return 0;
  // The latest registration of the path goes first.
  auto found = std::find(catalogues_.rbegin(), catalogues_.rend(), std::u16string(path));
  if (found == catalogues_.rend()) return 0;
  catalogues_.erase(std::next(found).base());
  return 1;
}

int fmgFileManagerClass::Open(const char16_t* path, int) {
  struct stat info;
  const std::string system = hstSystemPath(path);
  if (!IsRegularFile(system, &info)) return -1;
  return Adopt(std::fopen(system.c_str(), "rb"));
}

int fmgFileManagerClass::Close(int handle) {
  auto found = files_.find(handle);
  if (found == files_.end()) return 0;
  const bool closed = std::fclose(found->second) == 0;
  files_.erase(found);
  return closed ? 1 : 0;
}

int fmgFileManagerClass::Read(int handle, void* buffer, int count) {
  std::FILE* file = Find(handle);
  if (!file || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), file));
}

int fmgFileManagerClass::Seek(int handle, int position, int) {
  std::FILE* file = Find(handle);
  return file && position >= 0 && std::fseek(file, position, SEEK_SET) == 0 ? 1 : 0;
}

int fmgFileManagerClass::Create(const char16_t* path) {
  const std::string system = hstSystemPath(path);
  if (system.empty()) return -1;
  return Adopt(std::fopen(system.c_str(), "wb"));
}

int fmgFileManagerClass::Write(int handle, const void* buffer, int count) {
  std::FILE* file = Find(handle);
  if (!file || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), file));
}

int fmgFileManagerClass::Exists(const char16_t* path, int) {
  struct stat info;
  return IsRegularFile(hstSystemPath(path), &info) ? 1 : 0;
}

int fmgFileManagerClass::Size(const char16_t* path, int) {
  struct stat info;
  if (!IsRegularFile(hstSystemPath(path), &info)) return 0;
  return info.st_size > INT_MAX ? INT_MAX : static_cast<int>(info.st_size);
}

int fmgFileManagerClass::SaveCurrentDirectory() {
  char buffer[PATH_MAX];
  savedDirectories_.emplace_back(::getcwd(buffer, sizeof(buffer)) ? buffer : "");
  return 1;
}

int fmgFileManagerClass::RestoreCurrentDirectory() {
  if (savedDirectories_.empty()) return 0;
  const std::string directory = savedDirectories_.back();
  savedDirectories_.pop_back();
  return !directory.empty() && ::chdir(directory.c_str()) == 0 ? 1 : 0;
}

int fmgFileManagerClass::SetCurrentDirectory(const char16_t* path) {
  const std::string system = hstSystemPath(path);
  return !system.empty() && ::chdir(system.c_str()) == 0 ? 1 : 0;
}

int fmgFileManagerClass::Adopt(std::FILE* file) {
  if (!file) return -1;
  const int handle = nextHandle_++;
  files_[handle] = file;
  return handle;
}

std::FILE* fmgFileManagerClass::Find(int handle) const {
  auto found = files_.find(handle);
  return found == files_.end() ? nullptr : found->second;
}
