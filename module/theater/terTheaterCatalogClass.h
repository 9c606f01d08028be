#pragma once
// The catalogue of installed theaters.
//
// A theater is either a subdirectory of the theaters directory holding its settings file
// (<name>\<name>.INI) and its files, or a catalogue file <name>.CAT in the catalogue directory,
// an archive that the host's file manager reads once it is registered. A scan finds the disk
// theaters first, in listing order, then the catalogue files not yet listed by name; each
// theater whose settings name a TerrainFullName gets one record; a catalogue file whose settings
// file cannot be read is left out with a warning that names it. One theater at a time is
// selected: its catalogue file stays registered with the file manager, so that the terrain
// loader finds the files inside it.
//
// The fields keep the order the engine's users rely on.

#include "terRecords.h"

class cfgConfigFileClass;
class utlStringPoolClass;

// The record array never grows to this many slots.
constexpr int terCatalogueSlotLimit = 65535;
// Size of the path fields, in characters with the terminator.
constexpr int terCataloguePathSize = 260;

class terTheaterCatalogClass {
 public:
  int currentIndex = -1;      // the record last addressed by index or name; -1 when none
  int count = 0;
  int capacity = 0;           // slots in records
  int fixedCapacity = 0;      // set when the array was sized exactly for a scan: it is not grown
  terTheaterInfo** records = nullptr;   // owned, MemAlloc; each record owned with its strings
  terTheaterInfo* selected = nullptr;   // one of the records, or null
  char16_t registeredCatalogueFile[terCataloguePathSize] = {};  // registered for the selection
  char16_t catalogueDirectory[terCataloguePathSize] = u".\\";
  char16_t theatersDirectory[terCataloguePathSize] = u".\\";

  terTheaterCatalogClass() = default;
  terTheaterCatalogClass(const terTheaterCatalogClass&) = delete;
  terTheaterCatalogClass& operator=(const terTheaterCatalogClass&) = delete;
  ~terTheaterCatalogClass() { Clear(); }

  // Each is copied (at most 259 characters); an empty or null one stands for ".\".
  void SetDirectories(const char16_t* catalogue, const char16_t* theaters);
  // Finds every theater. A catalogue that holds records is cleared first. Relative directories
  // are taken from the current directory at the start of the scan.
  void Scan();
  // Unregisters the selection's catalogue file and frees every record: empty, nothing selected.
  void Clear();

  int Count() const { return count; }
  // By index: null, or 0 for IsDogfightOnly, when the index is outside 0 ... count - 1; a
  // valid index becomes the current index.
  const char16_t* FullName(int index);
  const char16_t* ShortName(int index);
  int IsDogfightOnly(int index);
  // The first record whose short name equals name without regard to case, or -1. The current
  // index ends on the record found, or on the last record.
  int IndexOf(const char16_t* name);

  // Selects a theater: its catalogue file is registered in place of the previous selection's.
  // Selecting the selected theater again changes nothing. 0 for an unknown index or name, which
  // leaves the selection as it is.
  int Select(int index);
  int SelectByName(const char16_t* name);
  // The theaters directory joined with the selected short name: 1 and the path in buffer when
  // that directory exists; else 0 and the buffer untouched.
  int SelectedDirectory(char16_t* buffer, int size) const;
  // Writes the selected record (null when none); returns 1.
  int SelectedRecord(terTheaterInfo** record) const;
  terTheaterInfo* Current() const { return selected; }
  const char16_t* SelectedShortName() const { return selected ? selected->shortName : nullptr; }
  const char16_t* TheatersDirectory() const { return theatersDirectory; }
  // Unregisters the selection's catalogue file; the selection stays.
  void ReleaseRegistration();

  // The record array. ReserveExactly fixes the capacity and, without an array, allocates n
  // slots: 0 when n is out of range or memory runs out (no array then). Append adds at index
  // count (which becomes the current index), first making 8 slots without an array, doubling
  // a full array unless its capacity is fixed or would reach the slot limit: 0 when the record
  // could not be added, and the caller keeps it.
  int ReserveExactly(int n);
  int Append(terTheaterInfo* record);

  // A zero-filled record (MemAlloc), or null.
  static terTheaterInfo* NewRecord();
  // Frees a record with every string it holds; nothing for null.
  static void FreeRecord(terTheaterInfo* record);

 private:
  terTheaterInfo* At(int index);
  void AddDiskTheater(const char16_t* name, const char16_t* theatersPath, const char16_t* cataloguePath);
  void AddCatalogueTheater(const char16_t* name, const char16_t* theatersPath, const char16_t* cataloguePath);
  int AddRecord(cfgConfigFileClass& settings, const char16_t* name, const char16_t* fullName,
                const char16_t* directory, const char16_t* catalogueFile);
  void Unregister();
};
