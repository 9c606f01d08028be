/*
 * Opens an OpenGL 3.3 core context, headless through EGL or in a GLFW window, and gives it an
 * off-screen framebuffer that stands in for the picture. Both ways in first close what was open
 * and end in the same framebuffer set-up, so drawing, reading back and showing work alike for
 * either. The GL calls here act on whatever context is current, so the object's own context has to
 * stay current while it is used. Closing puts the handles and sizes back to zero, which lets the
 * object be opened again.
 */
#include "gfxGLContextClass.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

#include "gfxGLHeaders.h"

#if TERRAIN_HAVE_GLFW
#include <GLFW/glfw3.h>
#endif

namespace {

// The refusal messages below spell this number out, so the two have to change together.
constexpr int largestSide = 16384;

// Finds a name as a whole word in a space-separated list. A plain substring search would accept
// "EGL_EXT_platform" inside "EGL_EXT_platform_base"; here the character after the match is '_' and
// the search goes on one character further. A null list counts as having no extensions.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// The surfaceless platform of Mesa needs no display at all; without it, the default display
// with a pbuffer.
EGLDisplay HeadlessDisplay(bool* surfaceless) {
  // Asked without a display, EGL answers with its client extensions, or with null where it does
  // not support the question; HasExtension takes the null as "not there".
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  *surfaceless = false;
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    // An extension's entry point has to be fetched at run time, and a null result or a failed
    // display falls through to the default display.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display != EGL_NO_DISPLAY) {
        *surfaceless = true;
        return display;
      }
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

gfxGLContextClass::~gfxGLContextClass() { Close(); }

// The problem pointer is written on each failure and must not be null. Up to eglInitialize there
// is nothing to undo; once display_ is set, each failure goes through Close, which releases
// whatever part had been made.
bool gfxGLContextClass::OpenHeadless(int width, int height, bool debug, std::string* problem) {
  Close();
  if (width < 1 || height < 1 || width > largestSide || height > largestSide)
    return *problem = "the picture size must be 1 to 16384 pixels a side", false;
  bool surfaceless = false;
  EGLDisplay display = HeadlessDisplay(&surfaceless);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    return *problem = "no EGL display could be opened", false;
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) return Close(), *problem = "EGL offers no desktop OpenGL", false;
  // Left out, the surface type would default to window support, which a surfaceless display need
  // not offer; a mask of 0 asks for no kind of surface.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
    return Close(), *problem = "EGL has no configuration for OpenGL", false;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                      EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_CONTEXT_OPENGL_DEBUG, debug ? EGL_TRUE : EGL_FALSE,
                                      EGL_NONE};
  context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (!context_) return Close(), *problem = "EGL could not make an OpenGL 3.3 core context", false;
  if (!surfaceless) {
    // One pixel is enough: the pbuffer only gives eglMakeCurrent a surface, while the picture
    // lives in the framebuffer object.
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (!surface_) return Close(), *problem = "EGL could not make a pbuffer", false;
  }
  // In the surfaceless case surface_ is still null, which is EGL_NO_SURFACE, so the context
  // becomes current without a surface. This must precede MakeFramebuffer, whose GL calls need a
  // current context.
  if (!eglMakeCurrent(display, surface_, surface_, context_))
    return Close(), *problem = "the OpenGL context could not be made current", false;
  return MakeFramebuffer(width, height, problem);
}

bool gfxGLContextClass::CanOpenWindow(std::string* problem) {
#if TERRAIN_HAVE_GLFW
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as missing; either of the two is enough.
  if ((!display || !*display) && (!wayland || !*wayland))
    return *problem = "no display to open a window on (DISPLAY is not set)", false;
  return true;
#else
  return *problem = "this build has no window support (GLFW was not found)", false;
#endif
}

bool gfxGLContextClass::OpenWindow(int width, int height, const std::string& title, bool debug,
                                   std::string* problem) {
  Close();
  if (!CanOpenWindow(problem)) return false;
#if TERRAIN_HAVE_GLFW
  if (width < 1 || height < 1 || width > largestSide || height > largestSide)
    return *problem = "the window size must be 1 to 16384 pixels a side", false;
  // glfwInit returns at once when GLFW is already initialised, so a window can be opened again
  // after Close, which leaves GLFW running.
  if (!glfwInit()) return *problem = "GLFW could not reach the display", false;
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, debug ? GLFW_TRUE : GLFW_FALSE);
  // The framebuffer is made once at the size asked for and Present copies it one to one, so the
  // window must keep that size.
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!window_) {
    glfwTerminate();
    return *problem = "GLFW could not open an OpenGL 3.3 core window", false;
  }
  glfwMakeContextCurrent(window_);
  // With an interval of 0 glfwSwapBuffers does not wait for the screen's refresh, so the display
  // does not set the frame rate.
  glfwSwapInterval(0);
  return MakeFramebuffer(width, height, problem);
#else
  (void)width, (void)height, (void)title, (void)debug;
  return false;
#endif
}

// Needs a current context. Renderbuffers suffice because the picture is only blitted and read
// back, not sampled as a texture. On success the framebuffer stays bound; on failure Close takes
// the whole context down, not just the framebuffer.
bool gfxGLContextClass::MakeFramebuffer(int width, int height, std::string* problem) {
  width_ = width;
  height_ = height;
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colorBuffer_);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Close();
    return *problem = "the off-screen framebuffer is not complete", false;
  }
  glViewport(0, 0, width, height);
  return true;
}

void gfxGLContextClass::BindFramebuffer() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> gfxGLContextClass::ReadPixels() const {
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  // OpenGL delivers the bottom row first, so the rows are copied in reverse: with a height of 3,
  // output row 0 comes from row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < height_; ++y)
    std::memcpy(topDown.data() + static_cast<size_t>(y) * row,
                bottomUp.data() + static_cast<size_t>(height_ - 1 - y) * row, row);
  return topDown;
}

void gfxGLContextClass::Present() const {
#if TERRAIN_HAVE_GLFW
  if (!window_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glfwSwapBuffers(window_);
  // Both targets go back to the off-screen framebuffer; otherwise later drawing would land in the
  // window's own buffer.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
#endif
}

gfxGLWindowInput gfxGLContextClass::PollWindow() {
  gfxGLWindowInput input;
#if TERRAIN_HAVE_GLFW
  if (!window_) return input;
  glfwPollEvents();
  const auto down = [this](int key) { return glfwGetKey(window_, key) == GLFW_PRESS; };
  input.closed = glfwWindowShouldClose(window_) || down(GLFW_KEY_ESCAPE);
  // Each bracket is a truth value, so the difference is -1, 0 or 1, and holding both directions
  // cancels to 0.
  input.turn = (down(GLFW_KEY_D) || down(GLFW_KEY_RIGHT)) - (down(GLFW_KEY_A) || down(GLFW_KEY_LEFT));
  input.climb = (down(GLFW_KEY_R) || down(GLFW_KEY_PAGE_UP)) - (down(GLFW_KEY_F) || down(GLFW_KEY_PAGE_DOWN));
  input.pitch = down(GLFW_KEY_UP) - down(GLFW_KEY_DOWN);
  input.throttle = down(GLFW_KEY_W) - down(GLFW_KEY_S);
  const bool space = down(GLFW_KEY_SPACE);
  // Toggles only on the change from up to down. Without spaceWasDown_ a held key would flip the
  // pause at each poll. paused_ outlives the call, so the state is reported until the next press.
  if (space && !spaceWasDown_) paused_ = !paused_;
  spaceWasDown_ = space;
  input.paused = paused_;
  double x = 0.0, y = 0.0;
  glfwGetCursorPos(window_, &x, &y);
  const bool held = glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
  // The first poll that sees the button down only records the cursor; movement counts from the
  // second. Otherwise the distance moved since the previous poll, before the drag began, would
  // turn into a jump.
  if (held && dragging_) input.dragX = x - lastCursor_[0], input.dragY = y - lastCursor_[1];
  dragging_ = held;
  lastCursor_[0] = x;
  lastCursor_[1] = y;
#endif
  return input;
}

void gfxGLContextClass::SetWindowTitle(const std::string& title) const {
#if TERRAIN_HAVE_GLFW
  if (window_) glfwSetWindowTitle(window_, title.c_str());
#else
  (void)title;
#endif
}

std::string gfxGLContextClass::Description() const {
  const auto text = [](GLenum name) {
    const GLubyte* value = glGetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
  };
  return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

// Can be called at any time, also twice or before anything was opened, since each handle is tested
// and then zeroed. The GL objects go first, while their context still exists; the window or the
// EGL context follows.
void gfxGLContextClass::Close() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
  if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
  framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
#if TERRAIN_HAVE_GLFW
  if (window_) {
    // GLFW stays initialised (see the EGL display below: glfwTerminate would end its display).
    glfwDestroyWindow(window_);
    window_ = nullptr;
  }
#endif
  if (display_) {
    // The context is released from the thread first, because EGL puts off destroying a context
    // that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    // The display stays initialised until the process ends (a display is one per process, and
    // the next context takes it up again): Mesa unloads its driver at eglTerminate while blocks
    // of the driver's are still held through the driver's own data, which the leak checker of
    // the sanitizer builds then reports as leaks of the process.
  }
  display_ = context_ = surface_ = nullptr;
  width_ = height_ = 0;
}
