/*
 * Sends each operation either to the utlSystem functions or to the file manager held in the module
 * state, which is looked up afresh on each call that needs it. Counting and listing share one
 * path: Gather fills a request, utlListDirectory passes the entries to GatherEntry, and the
 * request carries the tally back. Copying picks its route by the source in which the file manager
 * finds the file.
 */
#include "utlFiles.h"

#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"
#include "utlStringPoolClass.h"

int utlCurrentDirectory(char16_t* buffer, int size) { return utlSystemCurrentDirectory(buffer, size); }

int utlSetCurrentDirectory(const char16_t* path) {
  if (utlIsEmpty(path)) return 0;
  if (fmgIFileManagerClass* files = utlFiles()) return files->SetCurrentDirectory(path);
  return utlSystemSetCurrentDirectory(path);
}

int utlSaveCurrentDirectory() {
  fmgIFileManagerClass* files = utlFiles();
  return files ? files->SaveCurrentDirectory() : 0;
}

void utlRestoreCurrentDirectory() {
  if (fmgIFileManagerClass* files = utlFiles()) files->RestoreCurrentDirectory();
}

int utlDirectoryExists(const char16_t* path) { return utlSystemDirectoryExists(path); }

int utlCreateDirectory(const char16_t* path) { return utlSystemCreateDirectory(path); }

int utlFileExists(const char16_t* path, int source) {
  fmgIFileManagerClass* files = utlFiles();
  return files && !utlIsEmpty(path) ? files->Exists(path, source) : 0;
}

int utlFileSize(const char16_t* path, int source) {
  fmgIFileManagerClass* files = utlFiles();
  return files && !utlIsEmpty(path) ? files->Size(path, source) : 0;
}

// What a listing gathers: the entries of one kind, counted or appended to a pool.
struct utlListingRequest {
  // Compared with isDirectory by equality, not by truth, so it must hold the same value that the
  // entries use.
  int wantDirectories;
  utlStringPoolClass* pool;  // null: only count
  int dropExtensions;
  // A name the pool refuses is not counted here.
  int matched;
};

// Returns 1 for skipped entries and refused names too, so the outcome reaches Gather only through
// matched.
static int GatherEntry(const utlDirectoryEntry* entry, void* context) {
  utlListingRequest* request = static_cast<utlListingRequest*>(context);
  if (entry->isDirectory != request->wantDirectories) return 1;
  if (entry->isDirectory && (utlEqual(entry->name, u".", 0) || utlEqual(entry->name, u"..", 0))) return 1;
  if (!request->pool) {
    ++request->matched;
    return 1;
  }
  char16_t name[utlMaxEntryName];
  if (request->dropExtensions) utlWithoutExtension(name, entry->name, utlMaxEntryName);
  else utlCopy(name, entry->name, utlMaxEntryName);
  if (request->pool->Append(name)) ++request->matched;
  return 1;
}

static int Gather(const char16_t* pattern, int wantDirectories, utlStringPoolClass* pool, int dropExtensions) {
  utlListingRequest request{wantDirectories, pool, dropExtensions, 0};
  // A failed listing gives 0, the same as a pattern that matches nothing.
  if (utlListDirectory(pattern, GatherEntry, &request) < 0) return 0;
  return request.matched;
}

int utlCountFiles(const char16_t* pattern) { return Gather(pattern, 0, nullptr, 0); }

// A null pool has to be turned away here, because Gather takes null as a request to count only.
int utlListFiles(utlStringPoolClass* pool, const char16_t* pattern, int dropExtensions) {
  return pool ? Gather(pattern, 0, pool, dropExtensions) : 0;
}

int utlCountSubdirectories() { return Gather(u"*.*", 1, nullptr, 0); }

int utlListSubdirectories(utlStringPoolClass* pool) { return pool ? Gather(u"*.*", 1, pool, 0) : 0; }

int utlDeleteFile(const char16_t* path) { return utlSystemDeleteFile(path); }



int utlMoveFile(const char16_t* destination, const char16_t* source) { return utlSystemMoveFile(destination, source); }

// Reads a file whole through the file manager and writes it to destination through it.
static int CopyThroughFileManager(fmgIFileManagerClass* files, const char16_t* destination, const char16_t* source) {
  const int size = files->Size(source, 2);
  if (size < 0) return 0;
  // An empty file still gets a block of one byte, so a null buffer can only mean that the
  // allocation failed.
  void* buffer = MemAlloc(size > 0 ? static_cast<unsigned int>(size) : 1);
  if (!buffer) return 0;
  const int in = files->Open(source, 2);
  if (in == -1) {
    MemFree(buffer);
    return 0;
  }
  const int read = files->Read(in, buffer, size);
  files->Close(in);
  if (read != size) {  // a short read would write garbage as the file's end
    MemFree(buffer);
    return 0;
  }
  // The destination is created only once the whole source is in memory, so a failed open or read
  // leaves an existing destination as it was.
  const int out = files->Create(destination);
  if (out == -1) {
    MemFree(buffer);
    return 0;
  }
  const int written = size > 0 ? files->Write(out, buffer, size) : 0;
  // Closed before the length check, so the handle is no longer in use when a cut copy is deleted.
  files->Close(out);
  MemFree(buffer);
  if (written != size) {  // a cut copy is no copy
    utlDeleteFile(destination);
    return 0;
  }
  return 1;
}

int utlCopyFile(const char16_t* destination, const char16_t* source) {
  fmgIFileManagerClass* files = utlFiles();
  if (!files || utlIsEmpty(source) || utlIsEmpty(destination)) return 0;
  // Source 1 is asked first, so a file found in both sources is copied by the system.
  if (files->Exists(source, 1)) return utlSystemCopyFile(destination, source);
  if (files->Exists(source, 2)) return CopyThroughFileManager(files, destination, source);
  return 0;
}
