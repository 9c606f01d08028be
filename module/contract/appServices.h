#pragma once
// The host's application shell and the services the module fetches from it by tag.
// Texts are zero-terminated UTF-16; a service is handed over as a void pointer holding the
// interface pointer (the host converts its object to the interface type, then to void*).

#include "terContract.h"

class appIApplicationShellClass {
 public:
  virtual int Register(const char16_t* tag, void* object, int hostValue) = 0;        // 0
  virtual int Unregister(const char16_t* tag) = 0;                                    // 1
  virtual int AcquireService(const char16_t* tag, void** service) = 0;               // 2
  virtual int ReleaseService(const char16_t* tag, void** service) = 0;               // 3

 protected:
  ~appIApplicationShellClass() = default;
};

// "MEM": memory kept per owner tag.
class memIMemoryManagerClass {
 public:
  virtual void* Allocate(unsigned int size, int flags, int alignment, const char16_t* owner) = 0;  // 0
  virtual int Free(void* block) = 0;                                                               // 1
  virtual int FreeAll(const char16_t* owner) = 0;                                                  // 2

 protected:
  ~memIMemoryManagerClass() = default;
};

// "RND": the random numbers behind the noise table and the generated tiles.
class rndIRandomClass {
 public:
  virtual int Seed(int seed) = 0;  // 0
  TER_PLACEHOLDER_SLOT(1)
  virtual float RandomReal(float bound) = 0;   // 2: from 0 up to (not including) the bound
  virtual int RandomInteger(int bound) = 0;    // 3: from 0 to bound - 1

 protected:
  ~rndIRandomClass() = default;
};

// Source selectors of the file manager.
enum fmgSource : int {
  fmgSourceAny = 0,       // disk first, then the registered catalogue files
  fmgSourceDisk = 1,      // a file the operating system can reach directly
  fmgSourceManaged = 2,   // a file that must be read through the file manager
};

// "FMG": file access, catalogue file registration and the current directory.
// Handles are 32-bit; -1 means failure.
class fmgIFileManagerClass {
 public:
  TER_PLACEHOLDER_SLOT(0)
  TER_PLACEHOLDER_SLOT(1)
  virtual int RegisterCatalogue(const char16_t* path) = 0;                   // 2
  virtual int UnregisterCatalogue(const char16_t* path) = 0;                 // 3
  virtual int Open(const char16_t* path, int source) = 0;                    // 4
  virtual int Close(int handle) = 0;                                         // 5
  virtual int Read(int handle, void* buffer, int count) = 0;                 // 6
  virtual int Seek(int handle, int position, int origin) = 0;                // 7
  virtual int Create(const char16_t* path) = 0;                              // 8
  virtual int Write(int handle, const void* buffer, int count) = 0;          // 9
  virtual int Exists(const char16_t* path, int source) = 0;                  // 10
  virtual int Size(const char16_t* path, int source) = 0;                    // 11
  TER_PLACEHOLDER_SLOT(12)
  TER_PLACEHOLDER_SLOT(13)
  virtual int SaveCurrentDirectory() = 0;                                    // 14
  virtual int RestoreCurrentDirectory() = 0;                                 // 15
  virtual int SetCurrentDirectory(const char16_t* path) = 0;                 // 16

 protected:
  ~fmgIFileManagerClass() = default;
};

// "APP": three values the module keeps at initialisation.
class appIApplicationClass {
 public:
  TER_PLACEHOLDER_SLOT(0)
  TER_PLACEHOLDER_SLOT(1)
  TER_PLACEHOLDER_SLOT(2)
  TER_PLACEHOLDER_SLOT(3)
  TER_PLACEHOLDER_SLOT(4)
  TER_PLACEHOLDER_SLOT(5)
  TER_PLACEHOLDER_SLOT(6)
  TER_PLACEHOLDER_SLOT(7)
  TER_PLACEHOLDER_SLOT(8)
  TER_PLACEHOLDER_SLOT(9)
  TER_PLACEHOLDER_SLOT(10)
  TER_PLACEHOLDER_SLOT(11)
  TER_PLACEHOLDER_SLOT(12)
  TER_PLACEHOLDER_SLOT(13)
  TER_PLACEHOLDER_SLOT(14)
  TER_PLACEHOLDER_SLOT(15)
  TER_PLACEHOLDER_SLOT(16)
  TER_PLACEHOLDER_SLOT(17)
  TER_PLACEHOLDER_SLOT(18)
  TER_PLACEHOLDER_SLOT(19)
  TER_PLACEHOLDER_SLOT(20)
  TER_PLACEHOLDER_SLOT(21)
  TER_PLACEHOLDER_SLOT(22)
  virtual int GetSecondWord() = 0;            // 23
  virtual int GetFirstWord() = 0;             // 24
  virtual const int* GetValueRecord() = 0;    // 25: four 32-bit words

 protected:
  ~appIApplicationClass() = default;
};

// "DLL" and "DBG": held from InitDLL to ExitDLL; the module calls none of their operations.
class dllIDLLManagerClass {
 protected:
  ~dllIDLLManagerClass() = default;
};

class dbgIDebugClass {
 protected:
  ~dbgIDebugClass() = default;
};
