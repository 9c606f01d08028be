#include "hstModuleClass.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

hstModuleClass::~hstModuleClass() {
  if (initialised_) Exit();
  Unload();
}

bool hstModuleClass::Load(const std::string& path) {
  Unload();
  library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    const char* reason = ::dlerror();
    error_ = reason ? reason : "cannot open " + path;
    return false;
  }
  init_ = reinterpret_cast<terInitFunction>(::dlsym(library_, terInitExportName));
  exit_ = reinterpret_cast<terExitFunction>(::dlsym(library_, terExitExportName));
  setLogHandler_ = reinterpret_cast<terSetLogHandlerFunction>(::dlsym(library_, terSetLogHandlerExportName));
  if (!init_ || !exit_) {
    error_ = path + " does not export InitDLL and ExitDLL";
    Unload();
    return false;
  }
  return true;
}

bool hstModuleClass::SetLogHandler(terLogHandler handler) {
  if (!setLogHandler_) return false;
  setLogHandler_(handler);
  return true;
}

bool hstModuleClass::Initialise(int hostValue, appApplicationShellClass& shell) {
  if (!init_) {
    error_ = "no module is loaded";
    return false;
  }
  init_(hostValue, &shell);
  initialised_ = true;
  const appApplicationShellClass::Registration* registration = shell.Find(terEngineTag);
  engine_ = registration ? static_cast<terITerrainEngineClass*>(registration->object) : nullptr;
  if (!engine_) error_ = "the module registered no engine under \"TER\"";
  return engine_ != nullptr;
}

int hstModuleClass::Exit() {
  if (!initialised_ || !exit_) return 0;
  initialised_ = false;
  engine_ = nullptr;
  return exit_();
}

void hstModuleClass::Unload() {
  if (library_) ::dlclose(library_);
  library_ = nullptr;
  init_ = nullptr;
  exit_ = nullptr;
  setLogHandler_ = nullptr;
  engine_ = nullptr;
}

std::string hstDefaultModulePath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "./TerrainEngine.so";
  std::string program(buffer, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + "TerrainEngine.so";
}
