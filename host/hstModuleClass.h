#pragma once
// A terrain engine module loaded the way a real host loads it: open the library, call InitDLL
// with a host value and the shell, take the engine from the registration under "TER", and at
// the end call ExitDLL and unload the library.

#include <string>

#include "appApplicationShellClass.h"
#include "terTerrainEngine.h"

class hstModuleClass {
 public:
  hstModuleClass() = default;
  hstModuleClass(const hstModuleClass&) = delete;
  hstModuleClass& operator=(const hstModuleClass&) = delete;
  ~hstModuleClass();  // exits and unloads what is still loaded

  // Opens the library and finds its exports; false with Error() set on failure.
  bool Load(const std::string& path);
  // Installs the module's log handler: through its export where it has one, else (on Windows)
  // as the handler the program exports to it. False when the messages cannot be had.
  bool SetLogHandler(terLogHandler handler);
  // InitDLL, then the engine registered under "TER"; false when none was registered.
  bool Initialise(int hostValue, appApplicationShellClass& shell);
  // ExitDLL's result.
  int Exit();
  void Unload();

  terITerrainEngineClass* Engine() const { return engine_; }
  bool IsLoaded() const { return library_ != nullptr; }
  bool IsInitialised() const { return initialised_; }
  const std::string& Error() const { return error_; }

 private:
  void* library_ = nullptr;
  terInitFunction init_ = nullptr;
  terExitFunction exit_ = nullptr;
  terSetLogHandlerFunction setLogHandler_ = nullptr;
  terITerrainEngineClass* engine_ = nullptr;
  bool initialised_ = false;
  std::string error_;
};

// The module beside the running program (the build directory or the install directory).
std::string hstDefaultModulePath();
