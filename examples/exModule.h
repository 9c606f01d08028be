#pragma once
// The module as a host loads it: open the library, find InitDLL and ExitDLL, and between the two
// work with the engine that InitDLL registers with the shell under "TER".
//
// The log handler: the module's log operations do nothing unless a handler is installed. On
// Linux the module has an optional third export, SetLogHandler; on Windows TerrainEngine.dll
// exports only its two entry points, and a host program that wants the messages exports the
// handler itself, as TerrainEngineLogHandler (this program does, in exModule.cpp).

#include <string>

#include "terTerrainEngine.h"

class exModuleClass {
 public:
  exModuleClass() = default;
  exModuleClass(const exModuleClass&) = delete;
  exModuleClass& operator=(const exModuleClass&) = delete;
  ~exModuleClass();  // unloads the library (after ExitDLL)

  // Opens the library and finds its entry points; false with Error() set when it cannot.
  bool Load(const std::string& path);
  // Passes the module's messages to handler from the next InitDLL on (Windows) or at once.
  void SetLogHandler(terLogHandler handler);
  // InitDLL: the module acquires its services from the shell and registers its engine with it
  // under "TER" (as a void pointer holding a terITerrainEngineClass pointer). The host value
  // comes back unchanged as the third argument of that registration.
  void Initialise(int hostValue, appIApplicationShellClass& shell);
  // ExitDLL: the shell's answer to the release of DBG, 0 when the module refused to exit.
  int Exit();

  const std::string& Error() const { return error_; }

 private:
  void* library_ = nullptr;
  terInitFunction init_ = nullptr;
  terExitFunction exit_ = nullptr;
  terSetLogHandlerFunction setLogHandler_ = nullptr;
  std::string error_;
};
