/*
 * Runs an engine session that draws through an OpenGL renderer, and parses picture sizes. Open
 * starts the renderer before the session and then registers its service with the host. LoadTheater
 * follows, and takes the scene from what the engine has loaded. Finish closes everything in a
 * fixed order and turns leftovers into warnings and an exit code.
 */
#include "toolPictures.h"

#include <cstdio>
#include <cstdlib>

// The trailing %c catches extra text: "800x600" converts two fields and passes, "800x600p"
// converts three and fails. The outputs are written only on success.
bool toolParseSize(const std::string& text, int* width, int* height) {
  int w = 0, h = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &end) != 2) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  *width = w;
  *height = h;
  return true;
}

int toolNoRenderer(const std::string& command) {
  return toolFail(command + " needs the OpenGL renderer, which this build of terrain does not have "
                            "(it is built where EGL, OpenGL and libpng are found)");
}

#if TERRAIN_HAVE_GL

bool toolPictureSession::Open(const toolArguments& arguments, const gfxGLRendererOptions& options) {
  std::string problem;
  if (!renderer_.Open(options, &problem)) {
    toolFail("cannot start the OpenGL renderer: " + problem);
    return false;
  }
  session_ = std::make_unique<toolSession>();
  if (!session_->Open(arguments)) return false;
  hstHostClass& host = session_->Host();
  gfxGLGraphicsClass& service = renderer_.Service();
  service.UseServices(&host.memory, &session_->Files());
  service.SetWarningHandler([](const std::string& message) { toolWarn(message); });
  host.shell.ProvideService(u"GFX", static_cast<gfxIGraphicsClass*>(&service));
  return true;
}

bool toolPictureSession::LoadTheater(const toolFieldSource& source, const terLoadSettings& settings,
                                     std::string* problem) {
  // The load must come first, because the current theater and the season date read below are its
  // results.
  if (!toolLoadTheater(*session_, source, settings, problem)) return false;
  terTheaterInfo* theater = nullptr;
  Engine().GetCurrentTheater(&theater);
  const terDate& date = session_->LoadedSeason().date;
  renderer_.Service().SetScene(gfxSceneFor(theater, date.month, date.day, settings.viewDistance));
  return true;
}

// A repeated call does nothing and returns 0, even if the first returned 1.
int toolPictureSession::Finish() {
  if (finished_) return 0;
  finished_ = true;
  // The terrain closes while the service is still open, so it can give its buffers back before
  // they are counted.
  Engine().CloseTerrain();
  gfxGLGraphicsClass& service = renderer_.Service();
  service.Close();
  int result = 0;
  if (service.LeftAtClose()) {
    toolWarn(std::to_string(service.LeftAtClose()) + " mesh buffers and textures were not given back at the close");
    result = 1;
  }
  if (service.LiveGLObjects()) {
    toolWarn(std::to_string(service.LiveGLObjects()) + " GL objects were left after the renderer closed");
    result = 1;
  }
  if (service.GLErrors()) {
    toolWarn(std::to_string(service.GLErrors()) + " GL errors, the first: " + service.FirstGLError());
    result = 1;
  }
  session_->Close();
  renderer_.Close();
  return result;
}

#endif
