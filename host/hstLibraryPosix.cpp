/*
 * Wraps the dynamic loader's calls, passes its error text on, and finds the program's directory
 * through the /proc link to the running executable.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "hstLibrary.h"

void* hstOpenLibrary(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here, with a reason, rather than at their first call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = ::dlerror();
    *error = reason ? reason : "cannot open " + path;
  }
  return library;
}

void* hstFindExport(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void hstCloseLibrary(void* library) {
  if (library) ::dlclose(library);
}

std::string hstProgramDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "./";
  // readlink writes no terminator, so the string takes its length from the result.
  const std::string program(buffer, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

const char* hstModuleFileName() { return "TerrainEngine.so"; }

bool hstSetProgramLogHandler(terLogHandler) { return false; }
