/*
 * Asks libzip about an archive that is opened read-only for one question and discarded before
 * returning, so no handle outlives a call.
 */
#include <zip.h>

#include "hstArchiveQuestions.h"

namespace {

// The file name part of a stored name.
std::string FileNamePart(std::string name) {
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

}  // namespace

std::string hstArchiveProblem(const std::string& systemPath) {
  int code = 0;
  zip_t* archive = zip_open(systemPath.c_str(), ZIP_RDONLY, &code);
  if (archive) {
    zip_discard(archive);
    return std::string();
  }
  // A failed open leaves only its code, so an error object is built from it to get the text, which
  // is copied before zip_error_fini can free it.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string hstArchiveEntryName(const std::string& archiveSystemPath, const std::string& fileName) {
  int code = 0;
  zip_t* archive = zip_open(archiveSystemPath.c_str(), ZIP_RDONLY, &code);
  if (!archive) return std::string();
  const zip_int64_t index = zip_name_locate(archive, fileName.c_str(), ZIP_FL_NOCASE | ZIP_FL_NODIR);
  std::string name;
  if (index >= 0) {
    // The name belongs to the open archive, so it is copied before zip_discard.
    const char* found = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
    name = FileNamePart(found ? found : "");
  }
  zip_discard(archive);
  return name;
}
