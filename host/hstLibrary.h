#pragma once
// The system's side of loading a module: opening a library, finding its exports, and where the
// running program lies. POSIX systems use dlopen (hstLibraryPosix.cpp), Windows LoadLibraryW
// (hstLibraryWindows.cpp). Paths are UTF-8.

#include <string>

#include "terTerrainEngine.h"

// The opened library, or null with the system's reason in *error.
void* hstOpenLibrary(const std::string& path, std::string* error);
// The address of an export, or null.
void* hstFindExport(void* library, const char* name);
void hstCloseLibrary(void* library);

// The directory of the running program, with its trailing separator ("" when unknown).
std::string hstProgramDirectory();
// The file name of the module on this system: TerrainEngine.so, or TerrainEngine.dll.
const char* hstModuleFileName();

// On Windows the module exports no log-handler setter; instead the program exports the handler
// (terHostLogHandlerExportName) and the module installs it at InitDLL. This sets where that
// exported handler passes the messages (null: nowhere). False on the other systems.
bool hstSetProgramLogHandler(terLogHandler handler);
