#include "terTheaterCatalogClass.h"

#include <cstring>
#include <initializer_list>

#include "cfgConfigFileClass.h"
#include "terTheaterSettings.h"
#include "utlFiles.h"
#include "utlLog.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"
#include "utlStringPoolClass.h"

namespace {

constexpr int pathSize = terCataloguePathSize;

// 1 when the path names its own root: a drive, or a leading backslash (on Windows the current
// drive's root).
int IsAbsolute(const char16_t* path) {
  if (path[0] == u'\\') return 1;
  for (; *path; ++path)
    if (*path == u':') return 1;
  return 0;
}

// A listed name that stands for one entry in the module's path form: one that would climb into
// another directory ("..\x" is a valid name on some systems) is not taken.
int IsPlainName(const char16_t* name) {
  if (utlIsEmpty(name)) return 0;
  for (; *name; ++name)
    if (*name == u'\\' || *name == u'/' || *name == u':') return 0;
  return 1;
}

// A directory of the catalogue as the scan uses it: a relative one taken from the directory the
// scan started in, so that every later change of directory leaves it meaning the same place.
void ResolveDirectory(char16_t* out, const char16_t* directory, const char16_t* start) {
  if (start[0] && !IsAbsolute(directory)) utlMakePath(out, start, directory, pathSize);
  else utlCopy(out, directory, pathSize);
}

// The names the directory lists (files matching pattern without their extensions, or the
// subdirectories), in a pool with room for every one of them.
void ListNames(utlStringPoolClass& pool, const char16_t* pattern) {
  int count = pattern ? utlCountFiles(pattern) : utlCountSubdirectories();
  if (count <= 0) return;
  if (count > terCatalogueSlotLimit) count = terCatalogueSlotLimit;
  if (!pool.Reserve(static_cast<unsigned int>(count) * pathSize)) return;
  if (pattern) utlListFiles(&pool, pattern, 1);
  else utlListSubdirectories(&pool);
}

int CountNames(const utlStringPoolClass& pool) {
  int count = 0;
  for (const char16_t* p = pool.base; p && p < pool.writePosition; p += utlLength(p) + 1) ++count;
  return count;
}

void RegisterCatalogueFile(const char16_t* path) {
  if (fmgIFileManagerClass* files = utlFiles(); files && !utlIsEmpty(path)) files->RegisterCatalogue(path);
}

void UnregisterCatalogueFile(const char16_t* path) {
  if (fmgIFileManagerClass* files = utlFiles(); files && !utlIsEmpty(path)) files->UnregisterCatalogue(path);
}

// Where a disk theater's catalogue file is: the file that CatFile names in the catalogue
// directory, else <name>.CAT in the theater's own directory, when they exist; else <name>.CAT in
// the catalogue directory, whether it exists or not.
void FindCatalogueFile(cfgConfigFileClass& settings, const char16_t* name, const char16_t* theaterPath,
                       const char16_t* cataloguePath, char16_t* path) {
  if (settings.HasKey(u"Terrain", u"CatFile")) {
    char16_t value[pathSize];
    settings.GetString(u"Terrain", u"CatFile", name, value, pathSize);
    utlMakeFileName(path, cataloguePath, utlFileNamePart(value), u"CAT", pathSize);
    if (utlFileExists(path, fmgSourceDisk)) return;
  }
  utlMakeFileName(path, theaterPath, name, u"CAT", pathSize);
  if (utlFileExists(path, fmgSourceDisk)) return;
  utlMakeFileName(path, cataloguePath, name, u"CAT", pathSize);
}

void ReadFullName(cfgConfigFileClass& settings, char16_t* fullName) {
  settings.GetString(u"Terrain", u"TerrainFullName", u"", fullName, pathSize);
}

}  // namespace

// --- Directories and scan ----------------------------------------------------------------------

// A host may give its system's own form ("/srv/sim/theaters"): its slashes become the module's
// separator, so that the path rules see a rooted path where the host meant one.
void terTheaterCatalogClass::SetDirectories(const char16_t* catalogue, const char16_t* theaters) {
  utlCopy(catalogueDirectory, utlIsEmpty(catalogue) ? u".\\" : catalogue, pathSize);
  utlCopy(theatersDirectory, utlIsEmpty(theaters) ? u".\\" : theaters, pathSize);
  for (char16_t* directory : {catalogueDirectory, theatersDirectory})
    for (char16_t* c = directory; *c; ++c)
      if (*c == u'/') *c = u'\\';
}

void terTheaterCatalogClass::Scan() {
  if (count > 0 || records) Clear();
  utlSaveCurrentDirectory();
  char16_t start[pathSize];
  utlCurrentDirectory(start, pathSize);
  char16_t cataloguePath[pathSize];
  char16_t theatersPath[pathSize];
  ResolveDirectory(cataloguePath, catalogueDirectory, start);
  ResolveDirectory(theatersPath, theatersDirectory, start);

  // Without its directory there is nothing to list: the names would be those of another one.
  utlStringPoolClass catalogueNames;
  if (utlSetCurrentDirectory(cataloguePath)) ListNames(catalogueNames, u"*.CAT");
  else LogWarning(u"catalogue directory %s not found!", cataloguePath);
  utlStringPoolClass theaterNames;
  if (utlSetCurrentDirectory(theatersPath)) ListNames(theaterNames, nullptr);
  else LogWarning(u"theaters directory %s not found!", theatersPath);

  ReserveExactly(CountNames(catalogueNames) + CountNames(theaterNames));
  for (theaterNames.Rewind(); theaterNames.HasCurrent(); theaterNames.Advance())
    if (IsPlainName(theaterNames.Current())) AddDiskTheater(theaterNames.Current(), theatersPath, cataloguePath);
  for (catalogueNames.Rewind(); catalogueNames.HasCurrent(); catalogueNames.Advance())
    if (IsPlainName(catalogueNames.Current()))
      AddCatalogueTheater(catalogueNames.Current(), theatersPath, cataloguePath);

  catalogueNames.Release();
  theaterNames.Release();
  utlRestoreCurrentDirectory();
}

// A subdirectory of the theaters directory (the current directory) with its settings file.
void terTheaterCatalogClass::AddDiskTheater(const char16_t* name, const char16_t* theatersPath,
                                            const char16_t* cataloguePath) {
  if (!utlSetCurrentDirectory(name)) return;
  {
    char16_t settingsName[pathSize];
    utlReplaceExtension(settingsName, name, u"INI", pathSize);
    cfgConfigFileClass settings(settingsName, 1, 0, cfgDefaultSpareRoom);
    char16_t directory[pathSize];
    char16_t fullName[pathSize];
    if (settings.IsLoaded() && utlCurrentDirectory(directory, pathSize)) {
      ReadFullName(settings, fullName);
      if (fullName[0]) {
        char16_t catalogueFile[pathSize];
        FindCatalogueFile(settings, name, directory, cataloguePath, catalogueFile);
        AddRecord(settings, name, fullName, directory, catalogueFile);
      }
    }
  }
  // Back by the full path rather than "..", which leads elsewhere when the name is a link.
  utlSetCurrentDirectory(theatersPath);
}

// A catalogue file whose settings file is found inside it while it is registered.
void terTheaterCatalogClass::AddCatalogueTheater(const char16_t* name, const char16_t* theatersPath,
                                                 const char16_t* cataloguePath) {
  if (IndexOf(name) >= 0) return;
  char16_t directory[pathSize];
  char16_t catalogueFile[pathSize];
  char16_t settingsName[pathSize];
  utlMakePath(directory, theatersPath, name, pathSize);
  utlMakeFileName(catalogueFile, cataloguePath, name, u"CAT", pathSize);
  utlMakeFileName(settingsName, directory, name, u"INI", pathSize);
  RegisterCatalogueFile(catalogueFile);
  {
    cfgConfigFileClass settings(settingsName, 0, 0, cfgDefaultSpareRoom);
    char16_t fullName[pathSize];
    if (settings.IsLoaded()) {
      ReadFullName(settings, fullName);
      if (fullName[0]) AddRecord(settings, name, fullName, directory, catalogueFile);
    } else {
      // A catalogue file is meant as a theater: one that cannot be read is not left out in silence.
      LogWarning(u"Unable to read settings file %s from catalogue file %s!", settingsName, catalogueFile);
    }
  }
  UnregisterCatalogueFile(catalogueFile);
}

int terTheaterCatalogClass::AddRecord(cfgConfigFileClass& settings, const char16_t* name, const char16_t* fullName,
                                      const char16_t* directory, const char16_t* catalogueFile) {
  terTheaterInfo* record = NewRecord();
  if (!record) return 0;
  record->shortName = utlDuplicate(name);
  record->fullName = utlDuplicate(fullName);
  record->directory = utlDuplicate(directory);
  record->catalogueFile = utlDuplicate(catalogueFile);
  if (record->shortName) utlToUpper(record->shortName);
  // A theater whose record could not be made whole is left out.
  const bool whole = record->shortName && record->fullName && record->directory && record->catalogueFile;
  if (!whole || !terReadTheaterSettings(&settings, record) || !Append(record)) {
    FreeRecord(record);
    return 0;
  }
  return 1;
}

// --- Clear and queries -------------------------------------------------------------------------

void terTheaterCatalogClass::Clear() {
  Unregister();
  for (int i = 0; i < count; ++i) FreeRecord(records[i]);
  MemFree(records);
  records = nullptr;
  count = 0;
  capacity = 0;
  fixedCapacity = 0;
  currentIndex = -1;
  selected = nullptr;
}

terTheaterInfo* terTheaterCatalogClass::At(int index) {
  if (index < 0 || index >= count) return nullptr;
  currentIndex = index;
  return records[index];
}

const char16_t* terTheaterCatalogClass::FullName(int index) {
  terTheaterInfo* record = At(index);
  return record ? record->fullName : nullptr;
}

const char16_t* terTheaterCatalogClass::ShortName(int index) {
  terTheaterInfo* record = At(index);
  return record ? record->shortName : nullptr;
}

int terTheaterCatalogClass::IsDogfightOnly(int index) {
  terTheaterInfo* record = At(index);
  return record ? record->dogfightOnly : 0;
}

// Short names are upper-cased with the module's case mapping, which reaches beyond A-Z; they
// are compared under the same mapping (the one the platform layer matches file names with), so
// that a theater is found by the name it is listed under and by its directory's name, in any
// case.
int terTheaterCatalogClass::IndexOf(const char16_t* name) {
  for (int i = 0; i < count; ++i) {
    currentIndex = i;
    if (utlEqualFileNames(records[i]->shortName, name)) return i;
  }
  return -1;
}

// --- Selection ---------------------------------------------------------------------------------

int terTheaterCatalogClass::Select(int index) {
  terTheaterInfo* record = At(index);
  if (!record) return 0;
  if (record == selected) return 1;
  Unregister();
  selected = record;
  utlCopy(registeredCatalogueFile, record->catalogueFile, pathSize);
  RegisterCatalogueFile(registeredCatalogueFile);
  return 1;
}

int terTheaterCatalogClass::SelectByName(const char16_t* name) {
  const int index = IndexOf(name);
  return index < 0 ? 0 : Select(index);
}

int terTheaterCatalogClass::SelectedDirectory(char16_t* buffer, int size) const {
  if (!selected || !buffer || size < 1) return 0;
  char16_t base[pathSize];
  char16_t path[pathSize];
  utlBaseNameOf(base, selected->shortName, pathSize);
  utlMakePath(path, theatersDirectory, base, pathSize);
  if (!utlDirectoryExists(path)) return 0;
  utlCopy(buffer, path, size);
  return 1;
}

int terTheaterCatalogClass::SelectedRecord(terTheaterInfo** record) const {
  if (record) *record = selected;
  return 1;
}

void terTheaterCatalogClass::ReleaseRegistration() { Unregister(); }

void terTheaterCatalogClass::Unregister() {
  UnregisterCatalogueFile(registeredCatalogueFile);
  utlClear(registeredCatalogueFile);
}

// --- Record array ------------------------------------------------------------------------------

namespace {

terTheaterInfo** NewSlots(int slots) {
  const unsigned int bytes = static_cast<unsigned int>(slots) * sizeof(terTheaterInfo*);
  void* block = MemAlloc(bytes);
  if (block) std::memset(block, 0, bytes);
  return static_cast<terTheaterInfo**>(block);
}

}  // namespace

int terTheaterCatalogClass::ReserveExactly(int n) {
  fixedCapacity = 1;
  if (records) return 1;
  if (n < 0 || n >= terCatalogueSlotLimit) return 0;
  if (n == 0) return 1;
  records = NewSlots(n);
  if (!records) return 0;
  capacity = n;
  return 1;
}

int terTheaterCatalogClass::Append(terTheaterInfo* record) {
  if (!record) return 0;
  if (!records) {
    records = NewSlots(8);
    if (!records) return 0;
    capacity = 8;
    fixedCapacity = 0;
  }
  if (count >= capacity) {
    const int grown = capacity * 2;
    if (fixedCapacity || grown >= terCatalogueSlotLimit) return 0;
    terTheaterInfo** slots = NewSlots(grown);
    if (!slots) return 0;
    std::memcpy(slots, records, static_cast<size_t>(count) * sizeof(terTheaterInfo*));
    MemFree(records);
    records = slots;
    capacity = grown;
  }
  records[count] = record;
  currentIndex = count;
  ++count;
  return 1;
}

terTheaterInfo* terTheaterCatalogClass::NewRecord() {
  void* block = MemAlloc(sizeof(terTheaterInfo));
  if (block) std::memset(block, 0, sizeof(terTheaterInfo));
  return static_cast<terTheaterInfo*>(block);
}

void terTheaterCatalogClass::FreeRecord(terTheaterInfo* record) {
  if (!record) return;
  char16_t** strings[] = {&record->shortName,      &record->fullName,      &record->directory,
                          &record->catalogueFile,  &record->dataFile,      &record->targetFile,
                          &record->targetTypeFile, &record->movementFile,  &record->nationsFile,
                          &record->briefingText,   &record->dogfightFile,  &record->environmentFile,
                          &record->locationMap,    &record->waterMap,      &record->mapFileNameFormat};
  for (char16_t** text : strings) utlRelease(text);
  // Every entry, not just the counted ones: the entries past the count are zero.
  for (terSeasonInfo& season : record->seasons) {
    utlRelease(&season.directory);
    utlRelease(&season.environmentFile);
  }
  MemFree(record);
}
