#include "hstLibraryBinding.h"

hstLibraryBinding::hstLibraryBinding(const char16_t* ownerTag, memIMemoryManagerClass* memory,
                                     fmgIFileManagerClass* files)
    : previous_(utlModule) {
  utlBindServices(ownerTag, memory, files, utlRandom());
}

// The saved owner tag points at the process-wide module-name buffer, which gets its saved
// contents back with the rest.
hstLibraryBinding::~hstLibraryBinding() { utlModule = previous_; }
