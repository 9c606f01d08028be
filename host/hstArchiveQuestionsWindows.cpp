/*
 * Opens the archive afresh for each question; a look-up compares bare file names and returns the
 * first match in the order of the entry list.
 */
#include <algorithm>
#include <cctype>

#include "hstArchiveQuestions.h"
#include "hstZipArchive.h"
#include "utlPlatform.h"

namespace {

std::string FileNamePart(std::string name) {
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

bool SameWithoutCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // characters go in as unsigned char since std::tolower is undefined for other negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool OpenArchive(const std::string& systemPath, hstZipArchive& archive) {
  // UTF-16 never needs more units than UTF-8 has bytes, so one extra unit leaves room for the
  // terminator.
  std::u16string wide(systemPath.size() + 1, u'\0');
  utlUtf8ToUtf16(systemPath.c_str(), wide.data(), static_cast<int>(wide.size()));
  return archive.Open(wide.c_str());
}

}  // namespace

std::string hstArchiveProblem(const std::string& systemPath) {
  hstZipArchive archive;
  return OpenArchive(systemPath, archive) ? std::string() : "Not a zip archive";
}

std::string hstArchiveEntryName(const std::string& archiveSystemPath, const std::string& fileName) {
  hstZipArchive archive;
  if (!OpenArchive(archiveSystemPath, archive)) return std::string();
  for (const hstZipArchive::Entry& entry : archive.Entries()) {
    const std::string name = FileNamePart(entry.name);
    if (SameWithoutCase(name, fileName)) return name;
  }
  return std::string();
}
