#pragma once
// What the picture commands (render, map, fly's frames and window) share: a session whose
// graphics service is the OpenGL renderer, the theater loaded on a date, and the checks after the
// close (every buffer and texture given back, no GL error).

#include <memory>
#include <string>

#include "toolCommand.h"
#include "toolFields.h"
#include "toolSession.h"

// "WxH" of 1 to 16384 each; false when it is not.
bool toolParseSize(const std::string& text, int* width, int* height);

#if TERRAIN_HAVE_GL
#include "gfxGLRendererClass.h"

class toolPictureSession {
 public:
  // Opens the renderer (headless, or in a window), loads the module and puts the renderer in
  // place of the recording graphics service; false after reporting the problem.
  bool Open(const toolArguments& arguments, const gfxGLRendererOptions& options);
  // Loads the theater on the source's date and sets the scene's light and air for that date
  // and the view distance.
  bool LoadTheater(const toolFieldSource& source, const terLoadSettings& settings, std::string* problem);
  terITerrainEngineClass& Engine() { return session_->Engine(); }
  gfxGLRendererClass& Renderer() { return renderer_; }
  toolSession& Session() { return *session_; }
  // Closes the terrain and the renderer; warns of a buffer or texture not given back and of GL
  // errors. 0, or 1 when there was anything to warn of.
  int Finish();

 private:
  gfxGLRendererClass renderer_;  // outlives the module, which draws through it
  std::unique_ptr<toolSession> session_;
  bool finished_ = false;
};
#endif

// The reason the picture commands are missing from this build.
int toolNoRenderer(const std::string& command);
