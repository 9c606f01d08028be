#include "hstHostClass.h"

hstHostClass::hstHostClass() {
  memory.SetJournal(&journal);
  // The graphics service reads material sections with the module's libraries, on the host's own memory.
  graphics.UseServices(&memory, &files);
  // Each service is handed out as a pointer to its interface.
  shell.ProvideService(u"MEM", static_cast<memIMemoryManagerClass*>(&memory));
  shell.ProvideService(u"RND", static_cast<rndIRandomClass*>(&random));
  shell.ProvideService(u"FMG", static_cast<fmgIFileManagerClass*>(&files));
  shell.ProvideService(u"APP", static_cast<appIApplicationClass*>(&application));
  shell.ProvideService(u"DLL", static_cast<dllIDLLManagerClass*>(&dllManager));
  shell.ProvideService(u"DBG", static_cast<dbgIDebugClass*>(&debug));
  shell.ProvideService(u"GFX", static_cast<gfxIGraphicsClass*>(&graphics));
}
