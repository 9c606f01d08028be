/*
 * Loads a terrain engine module at run time and forwards calls to the functions it exports. Load
 * comes first, since it finds the entry points that the other methods call through; Initialise
 * then hands over the host's shell, and Exit ends the module's work before the destructor unloads
 * the library. Small wrappers hide the difference between the Windows and dlopen loaders.
 */
#include "exModule.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)

terLogHandler programLogHandler = nullptr;

void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) *error = path + ": cannot load the library (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void* OpenLibrary(const std::string& path, std::string* error) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps
  // the module's symbols from other libraries.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Kept in a variable because dlerror clears its message once read.
    const char* reason = dlerror();
    *error = reason ? reason : path + ": cannot load the library";
  }
  return library;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

#endif

template <class Function>
Function As(void* address) {
  // The address becomes a function pointer first and only then takes its real signature.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

#if defined(_WIN32)
// TerrainEngine.dll looks for this export in the program that loaded it, once, in InitDLL.
extern "C" __declspec(dllexport) void TerrainEngineLogHandler(int severity, const char16_t* message) {
  // The module finds this function just once, so the handler behind it stays replaceable through
  // the pointer.
  if (programLogHandler) programLogHandler(severity, message);
}
#endif

exModuleClass::~exModuleClass() {
  // Does not call Exit, which must already have run while the module's code was still mapped.
  if (library_) CloseLibrary(library_);
}

bool exModuleClass::Load(const std::string& path) {
  library_ = OpenLibrary(path, &error_);
  if (!library_) return false;
  init_ = As<terInitFunction>(FindExport(library_, terInitExportName));
  exit_ = As<terExitFunction>(FindExport(library_, terExitExportName));
  setLogHandler_ = As<terSetLogHandlerFunction>(FindExport(library_, terSetLogHandlerExportName));
  // The log handler export is optional; without it SetLogHandler skips the direct call.
  if (init_ && exit_) return true;
  error_ = path + ": not a terrain engine module (InitDLL or ExitDLL is missing)";
  CloseLibrary(library_);
  library_ = nullptr;
  return false;
}

void exModuleClass::SetLogHandler(terLogHandler handler) {
#if defined(_WIN32)
  programLogHandler = handler;
#endif
  if (setLogHandler_) setLogHandler_(handler);
}

void exModuleClass::Initialise(int hostValue, appIApplicationShellClass& shell) {
  if (init_) init_(hostValue, &shell);
}

int exModuleClass::Exit() { return exit_ ? exit_() : 0; }
