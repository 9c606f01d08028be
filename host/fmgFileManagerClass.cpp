#include "fmgFileManagerClass.h"

#include <algorithm>
#include <climits>

#include "utlPlatform.h"

// Catalogue files are read with libzip; on Windows, where Debian has no libzip, with the host's
// own reader.
#if defined(_WIN32)
#include "hstZipArchive.h"
#else
#include <zip.h>
#endif

std::string hstSystemPath(const char16_t* path) {
  if (!path || !*path) return std::string();
  char buffer[PATH_MAX];
  return utlSystemPath(path, buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

// One registration: the archive, open for the registration's lifetime, and its entries by
// file name.
struct fmgFileManagerClass::Catalogue {
  struct Entry {
    std::u16string name;  // the entry's file name, without its directories
    uint64_t index;
    uint64_t size;        // as the archive claims it
    // Whether the entry's data bears its size out, once it has been read through: the size is
    // announced only for an entry that reads whole.
    mutable enum { unknown, whole, damaged } state = unknown;
  };

  std::u16string path;
  std::vector<Entry> entries;

  explicit Catalogue(const char16_t* registeredPath) : path(registeredPath) {}
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // The position of the first entry with that file name, or -1.
  long Find(const char16_t* fileName) const {
    for (size_t i = 0; i < entries.size(); ++i)
      if (utlEqualFileNames(entries[i].name.c_str(), fileName)) return static_cast<long>(i);
    return -1;
  }

  // The entry's bytes, read whole (into bytes, unless it is null); false when the entry cannot
  // be read or its data does not match its size.
  bool Read(const Entry& entry, std::vector<unsigned char>* bytes) const {
    const bool good = ReadEntry(entry, bytes);
    entry.state = good ? Entry::whole : Entry::damaged;
    return good;
  }

  // The entry's size when its data bears it out, else 0: what its reads will deliver.
  int DeliverableSize(const Entry& entry) const {
    if (entry.state == Entry::unknown) Read(entry, nullptr);
    return entry.state == Entry::whole ? static_cast<int>(entry.size) : 0;
  }

#if defined(_WIN32)
  hstZipArchive archive;

  bool Open() {
    if (!archive.Open(path.c_str())) return false;
    for (size_t i = 0; i < archive.Entries().size(); ++i) {
      const hstZipArchive::Entry& entry = archive.Entries()[i];
      AddEntry(entry.name, i, entry.size);
    }
    return true;
  }

  // The platform's read of an entry, for Read.
  bool ReadEntry(const Entry& entry, std::vector<unsigned char>* bytes) const {
    std::vector<unsigned char> discarded;
    return archive.Read(static_cast<size_t>(entry.index), bytes ? *bytes : discarded);
  }

#else
  zip_t* archive = nullptr;  // null when the file is not a readable archive

  ~Catalogue() {
    if (archive) zip_discard(archive);
  }

  bool Open() {
    const std::string system = hstSystemPath(path.c_str());
    int error = 0;
    archive = system.empty() ? nullptr : zip_open(system.c_str(), ZIP_RDONLY, &error);
    if (!archive) return false;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t status;
      zip_stat_init(&status);
      if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &status) == 0 && (status.valid & ZIP_STAT_NAME) &&
          (status.valid & ZIP_STAT_SIZE))
        AddEntry(status.name, static_cast<uint64_t>(i), status.size);
    }
    return true;
  }

  // The platform's read of an entry, for Read.
  bool ReadEntry(const Entry& entry, std::vector<unsigned char>* bytes) const {
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file) return false;
    // The stored size is a claim of the file: memory grows with what is actually read.
    if (bytes) {
      bytes->clear();
      bytes->reserve(std::min<uint64_t>(entry.size, 1u << 20));
    }
    unsigned char chunk[65536];
    uint64_t total = 0;
    bool good = true;
    for (;;) {
      const zip_int64_t got = zip_fread(file, chunk, sizeof(chunk));
      if (got < 0) good = false;
      if (got <= 0) break;
      total += static_cast<uint64_t>(got);
      if (total > entry.size) {
        good = false;
        break;
      }
      if (bytes) bytes->insert(bytes->end(), chunk, chunk + got);
    }
    zip_fclose(file);
    return good && total == entry.size;
  }
#endif

 private:
  // Adds an entry by the file name part of its name; directories and entries too large for a
  // 32-bit byte count are left out.
  void AddEntry(std::string name, uint64_t index, uint64_t size) {
    if (size > static_cast<uint64_t>(INT_MAX)) return;
    if (name.empty() || name.back() == '/' || name.back() == '\\') return;  // a directory
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    std::u16string wide(name.size() + 1, u'\0');
    utlUtf8ToUtf16(name.c_str(), wide.data(), static_cast<int>(wide.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    entries.push_back({wide, index, size});
  }
};

namespace {

bool IsRegularFile(const char16_t* path, long long* size = nullptr) { return utlPathKind(path, size) == 1; }

// The file name part of a module path (either separator).
const char16_t* FileNamePart(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return name;
}

bool InArchives(int source) { return source != fmgSourceDisk; }

}  // namespace

fmgFileManagerClass::fmgFileManagerClass() = default;

fmgFileManagerClass::~fmgFileManagerClass() {
  for (auto& [handle, open] : files_)
    if (open.file) std::fclose(open.file);
}

// --- Catalogue files ---------------------------------------------------------------------------

int fmgFileManagerClass::RegisterCatalogue(const char16_t* path) {
  if (!path || !*path) return 0;
  auto catalogue = std::make_unique<Catalogue>(path);
  const bool readable = catalogue->Open();
  catalogues_.push_back(std::move(catalogue));
  return readable ? 1 : 0;
}

int fmgFileManagerClass::UnregisterCatalogue(const char16_t* path) {
  if (!path || !*path) return 0;
  // The latest registration of the path goes first.
  auto found = std::find_if(catalogues_.rbegin(), catalogues_.rend(), [path](const std::unique_ptr<Catalogue>& c) {
    return utlEqualFileNames(c->path.c_str(), path);
  });
  if (found == catalogues_.rend()) return 0;
  catalogues_.erase(std::next(found).base());
  return 1;
}

std::vector<std::u16string> fmgFileManagerClass::Catalogues() const {
  std::vector<std::u16string> paths;
  for (const auto& catalogue : catalogues_) paths.push_back(catalogue->path);
  return paths;
}

fmgFileManagerClass::EntryLocation fmgFileManagerClass::FindEntry(const char16_t* path) const {
  if (!path || !*path) return {};
  const char16_t* name = FileNamePart(path);
  if (!*name) return {};
  for (auto c = catalogues_.rbegin(); c != catalogues_.rend(); ++c)
    if (const long entry = (*c)->Find(name); entry >= 0) return {c->get(), static_cast<size_t>(entry)};
  return {};
}

// --- Files -------------------------------------------------------------------------------------

int fmgFileManagerClass::Open(const char16_t* path, int source) {
  if (IsRegularFile(path)) {
    OpenFile open;
    open.file = utlOpenFile(path, "rb");
    return open.file ? Adopt(std::move(open)) : -1;
  }
  if (!InArchives(source)) return -1;
  const EntryLocation location = FindEntry(path);
  if (!location.catalogue) return -1;
  OpenFile open;
  return location.catalogue->Read(location.catalogue->entries[location.entry], &open.bytes) ? Adopt(std::move(open)) : -1;
}

int fmgFileManagerClass::Close(int handle) {
  auto found = files_.find(handle);
  if (found == files_.end()) return 0;
  const bool closed = !found->second.file || std::fclose(found->second.file) == 0;
  files_.erase(found);
  return closed ? 1 : 0;
}

int fmgFileManagerClass::Read(int handle, void* buffer, int count) {
  OpenFile* open = Find(handle);
  if (!open || !buffer || count <= 0) return 0;
  if (open->file) return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), open->file));
  if (open->position >= open->bytes.size()) return 0;
  const size_t length = std::min(static_cast<size_t>(count), open->bytes.size() - open->position);
  std::copy_n(open->bytes.data() + open->position, length, static_cast<unsigned char*>(buffer));
  open->position += length;
  return static_cast<int>(length);
}

int fmgFileManagerClass::Seek(int handle, int position, int) {
  OpenFile* open = Find(handle);
  if (!open || position < 0) return 0;
  if (open->file) return std::fseek(open->file, position, SEEK_SET) == 0 ? 1 : 0;
  // As on disk, a position past the end is allowed; reads there give nothing.
  open->position = static_cast<size_t>(position);
  return 1;
}

int fmgFileManagerClass::Create(const char16_t* path) {
  OpenFile open;
  open.file = utlOpenFile(path, "wb");
  return open.file ? Adopt(std::move(open)) : -1;
}

int fmgFileManagerClass::Write(int handle, const void* buffer, int count) {
  OpenFile* open = Find(handle);
  // Archive entries are read-only.
  if (!open || !open->file || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), open->file));
}

int fmgFileManagerClass::Exists(const char16_t* path, int source) {
  if (IsRegularFile(path)) return 1;
  return InArchives(source) && FindEntry(path).catalogue ? 1 : 0;
}

int fmgFileManagerClass::Size(const char16_t* path, int source) {
  long long size = 0;
  if (IsRegularFile(path, &size)) return size > INT_MAX ? INT_MAX : static_cast<int>(size);
  if (!InArchives(source)) return 0;
  const EntryLocation location = FindEntry(path);
  return location.catalogue ? location.catalogue->DeliverableSize(location.catalogue->entries[location.entry]) : 0;
}

// --- Current directory -------------------------------------------------------------------------

int fmgFileManagerClass::SaveCurrentDirectory() {
  char16_t buffer[4096];
  savedDirectories_.emplace_back(utlSystemCurrentDirectory(buffer, 4096) ? buffer : u"");
  return 1;
}

int fmgFileManagerClass::RestoreCurrentDirectory() {
  if (savedDirectories_.empty()) return 0;
  const std::u16string directory = savedDirectories_.back();
  savedDirectories_.pop_back();
  return !directory.empty() && utlSystemSetCurrentDirectory(directory.c_str()) ? 1 : 0;
}

int fmgFileManagerClass::SetCurrentDirectory(const char16_t* path) {
  return path && *path && utlSystemSetCurrentDirectory(path) ? 1 : 0;
}

int fmgFileManagerClass::Adopt(OpenFile&& file) {
  const int handle = nextHandle_++;
  files_.emplace(handle, std::move(file));
  return handle;
}

fmgFileManagerClass::OpenFile* fmgFileManagerClass::Find(int handle) {
  auto found = files_.find(handle);
  return found == files_.end() ? nullptr : &found->second;
}
