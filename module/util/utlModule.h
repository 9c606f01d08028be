#pragma once
// Module-wide state shared by every library of the module: the host shell, the held host services
// and the owner tag under which memory is taken. Inside the module InitDLL fills it and ExitDLL
// empties it; host-side code that uses the module's libraries binds it to the host's own services
// with utlBindServices.

#include <new>

#include "appServices.h"

struct utlModuleState {
  appIApplicationShellClass* shell = nullptr;
  char16_t moduleName[8] = {};        // a copy of the module tag, at most 7 characters
  const char16_t* ownerTag = nullptr; // points at moduleName; passed with every memory request
  // Each service variable is handed by address to the shell's acquire and release operations.
  void* debugService = nullptr;
  void* memoryService = nullptr;
  void* applicationService = nullptr;
  void* dllService = nullptr;
  void* fileService = nullptr;
  void* randomService = nullptr;
};

extern utlModuleState utlModule;

inline memIMemoryManagerClass* utlMemory() { return static_cast<memIMemoryManagerClass*>(utlModule.memoryService); }
inline fmgIFileManagerClass* utlFiles() { return static_cast<fmgIFileManagerClass*>(utlModule.fileService); }
inline rndIRandomClass* utlRandom() { return static_cast<rndIRandomClass*>(utlModule.randomService); }
inline appIApplicationClass* utlApplication() { return static_cast<appIApplicationClass*>(utlModule.applicationService); }

// Binds the module libraries to services outside the module (a host or a test), under the
// given owner tag. Null services are left unbound.
void utlBindServices(const char16_t* ownerTag, memIMemoryManagerClass* memory, fmgIFileManagerClass* files,
                     rndIRandomClass* random);
void utlUnbindServices();

// Copies a tag into the module-name buffer (truncating to 7 characters) and points the owner tag at it.
void utlSetModuleName(const char16_t* tag);

// Allocation: every heap block of the module goes through these.
void* MemAlloc(unsigned int size);        // null on failure or without the memory service
void MemFree(void* block);                // nothing without the memory service
void* MemAllocObject(unsigned int size);  // falls back to the C heap without the memory service
void MemFreeObject(void* block);          // same as MemFree

// Constructs an object in a block from MemAllocObject; null when the block could not be had.
template <class Object, class... Arguments>
Object* utlNewObject(Arguments&&... arguments) {
  void* block = MemAllocObject(sizeof(Object));
  return block ? new (block) Object(static_cast<Arguments&&>(arguments)...) : nullptr;
}

// Destroys an object made by utlNewObject and frees its block; sets the pointer to null.
template <class Object>
void utlDeleteObject(Object*& object) {
  if (!object) return;
  object->~Object();
  MemFreeObject(object);
  object = nullptr;
}
