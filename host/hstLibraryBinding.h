#pragma once
// The module's libraries linked into the host (configuration files, images, materials) keep
// their memory and file services in one process-wide binding. A host service that uses them for
// a piece of work binds them to the host's own services under its own owner tag for that time,
// and puts back whatever binding there was before (a tool's, a test's, or none).

#include "utlModule.h"

class hstLibraryBinding {
 public:
  hstLibraryBinding(const char16_t* ownerTag, memIMemoryManagerClass* memory, fmgIFileManagerClass* files);
  ~hstLibraryBinding();
  hstLibraryBinding(const hstLibraryBinding&) = delete;
  hstLibraryBinding& operator=(const hstLibraryBinding&) = delete;

 private:
  utlModuleState previous_;
};
