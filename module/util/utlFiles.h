#pragma once
// File and directory operations. Paths are module paths (see utlPlatform.h). Operations through
// the host's file manager need the FMG service (utlFiles()); the others reach the operating
// system directly. None of them reports messages; every failure leaves the current directory
// as it was.

class utlStringPoolClass;

// Writes the current directory in module form (backslashes). Returns 1, or 0 when it could not
// be read (buffer = "") or was cut; nothing for a null buffer.
int utlCurrentDirectory(char16_t* buffer, int size);
// Makes path the current directory: through the file manager when it is held (its result),
// else the system's change of directory. 1 on success; 0 for an empty path.
int utlSetCurrentDirectory(const char16_t* path);
// Save and restore of the current directory by the file manager; always used as a pair.
// Save gives 0 without the service; restore then does nothing.
int utlSaveCurrentDirectory();
void utlRestoreCurrentDirectory();

// 1 when path is a directory that could be made current; the current directory is not touched.
int utlDirectoryExists(const char16_t* path);
// 1 when the directory was created; 0 for an empty path, an existing entry or another failure.
int utlCreateDirectory(const char16_t* path);

// The file manager's existence test and size (bytes) in the given source; 0 without the
// service or for an empty path.
int utlFileExists(const char16_t* path, int source);
int utlFileSize(const char16_t* path, int source);

// Listings of the current directory (or of the directory the pattern names), matching "*" and
// "?" without regard to case, in the order of utlListDirectory: sorted by name.
// The number of entries matching pattern that are not directories.
int utlCountFiles(const char16_t* pattern);
// Appends the names of those entries to pool, without their extensions when dropExtensions is
// set; names that no longer fit are dropped. Returns the number of names appended.
int utlListFiles(utlStringPoolClass* pool, const char16_t* pattern, int dropExtensions);
// The number of subdirectories (other than "." and "..").
int utlCountSubdirectories();
// Appends their names to pool; returns the number appended.
int utlListSubdirectories(utlStringPoolClass* pool);

// Removes a file (not a directory); non-zero on success.
int utlDeleteFile(const char16_t* path);
// Moves source to destination, replacing a destination that exists (also across file
// systems, by copying); non-zero on success.
int utlMoveFile(const char16_t* destination, const char16_t* source);
// Copies source to destination, overwriting it: a file on disk (file manager source 1) by the
// system, else a file the file manager reaches (source 2) by reading it whole and writing it
// through the file manager. 1 on success, 0 on failure or without the service.
int utlCopyFile(const char16_t* destination, const char16_t* source);
