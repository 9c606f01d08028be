/*
 * Writes the archive through libzip: each entry's bytes go into a heap copy, the copy into a
 * source, the source into the archive, and closing writes the file. Ownership moves along with
 * these steps, so each failure path inside the loop frees what libzip has not yet taken.
 */
#include <zip.h>

#include <algorithm>
#include <cstdlib>

#include "terTestFiles.h"

bool terWriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 bool stored) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const auto& [name, bytes] : entries) {
    // libzip reads the buffer when the archive is closed and then frees it; it keeps no empty one.
    void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
    if (!bytes.empty() && !copy) {
      zip_discard(archive);
      return false;
    }
    if (copy) std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy ? 1 : 0);
    if (!source) std::free(copy);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // Only a successful add takes over the source; freeing it here also frees the copy it owns.
      if (source) zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    if (stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  return zip_close(archive) == 0;
}
