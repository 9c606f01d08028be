#include "utlModule.h"

#include <cstdlib>

utlModuleState utlModule;

void utlSetModuleName(const char16_t* tag) {
  int length = 0;
  const int capacity = sizeof(utlModule.moduleName) / sizeof(utlModule.moduleName[0]);
  while (tag && tag[length] && length < capacity - 1) {
    utlModule.moduleName[length] = tag[length];
    ++length;
  }
  for (int i = length; i < capacity; ++i) utlModule.moduleName[i] = 0;
  utlModule.ownerTag = utlModule.moduleName;
}

void utlBindServices(const char16_t* ownerTag, memIMemoryManagerClass* memory, fmgIFileManagerClass* files,
                     rndIRandomClass* random) {
  utlSetModuleName(ownerTag);
  utlModule.memoryService = memory;
  utlModule.fileService = files;
  utlModule.randomService = random;
}

void utlUnbindServices() { utlModule = utlModuleState(); }

void* MemAlloc(unsigned int size) {
  memIMemoryManagerClass* memory = utlMemory();
  return memory ? memory->Allocate(size, 0, 0, utlModule.ownerTag) : nullptr;
}

void MemFree(void* block) {
  memIMemoryManagerClass* memory = utlMemory();
  if (memory && block) memory->Free(block);
}

void* MemAllocObject(unsigned int size) {
  // Objects may be created before the memory service is held (or after it was released);
  // those come from the C heap. MemFreeObject leaves them alone, like every block freed
  // without the service.
  return utlMemory() ? MemAlloc(size) : std::malloc(size);
}

void MemFreeObject(void* block) { MemFree(block); }
