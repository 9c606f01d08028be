#pragma once
// The reference host: the shell with every service a module asks for, wired together.

#include "appApplicationShellClass.h"
#include "fmgFileManagerClass.h"
#include "gfxRecordingGraphicsClass.h"
#include "hstCallJournalClass.h"
#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"

class hstHostClass {
 public:
  hstHostClass();
  hstHostClass(const hstHostClass&) = delete;
  hstHostClass& operator=(const hstHostClass&) = delete;

  hstCallJournalClass journal;
  memMemoryManagerClass memory;
  rndRandomClass random;
  fmgFileManagerClass files;
  appApplicationClass application{journal};
  dllDLLManagerClass dllManager;
  dbgDebugClass debug;
  gfxRecordingGraphicsClass graphics;
  appApplicationShellClass shell{journal};
};
