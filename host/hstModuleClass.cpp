/*
 * Keeps the library handle, the function pointers taken from it and the engine pointer in step.
 * Load fills the first two, Initialise finds the engine, and Unload clears them all together,
 * because none may be used once the library is closed.
 */
#include "hstModuleClass.h"

#include "hstLibrary.h"

hstModuleClass::~hstModuleClass() {
  // Exit comes first because exit_ points into the library that Unload closes.
  if (initialised_) Exit();
  Unload();
}

bool hstModuleClass::Load(const std::string& path) {
  Unload();
  library_ = hstOpenLibrary(path, &error_);
  if (!library_) return false;
  init_ = reinterpret_cast<terInitFunction>(hstFindExport(library_, terInitExportName));
  exit_ = reinterpret_cast<terExitFunction>(hstFindExport(library_, terExitExportName));
  setLogHandler_ = reinterpret_cast<terSetLogHandlerFunction>(hstFindExport(library_, terSetLogHandlerExportName));
  // A missing log handler export is no failure: SetLogHandler then turns to the program's own
  // handler.
  if (!init_ || !exit_) {
    error_ = path + " does not export InitDLL and ExitDLL";
    Unload();
    return false;
  }
  return true;
}

bool hstModuleClass::SetLogHandler(terLogHandler handler) {
  if (!setLogHandler_) return hstSetProgramLogHandler(handler);
  setLogHandler_(handler);
  return true;
}

bool hstModuleClass::Initialise(int hostValue, appApplicationShellClass& shell) {
  if (!init_) {
    error_ = "no module is loaded";
    return false;
  }
  init_(hostValue, &shell);
  // Set before the engine is looked up, so that Exit still calls exit_ when no engine was
  // registered.
  initialised_ = true;
  const appApplicationShellClass::Registration* registration = shell.Find(terEngineTag);
  engine_ = registration ? static_cast<terITerrainEngineClass*>(registration->object) : nullptr;
  if (!engine_) error_ = "the module registered no engine under \"TER\"";
  return engine_ != nullptr;
}

int hstModuleClass::Exit() {
  if (!initialised_ || !exit_) return 0;
  // Cleared before the call, so that a second Exit returns 0 without entering the module again.
  initialised_ = false;
  engine_ = nullptr;
  return exit_();
}

void hstModuleClass::Unload() {
  hstCloseLibrary(library_);
  library_ = nullptr;
  init_ = nullptr;
  exit_ = nullptr;
  setLogHandler_ = nullptr;
  engine_ = nullptr;
}

std::string hstDefaultModulePath() { return hstProgramDirectory() + hstModuleFileName(); }
