#pragma once
// Where the OpenGL renderer draws: an OpenGL 3.3 core context made through EGL without a display
// (Mesa's surfaceless platform, else a small pbuffer), or through GLFW in a window. Either way
// every frame is drawn into the same off-screen framebuffer of the picture's size; a window only
// shows it (Present), so the pictures are the same with and without a display.

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

// What the user does in the window between two frames.
struct gfxGLWindowInput {
  bool closed = false;      // the window was closed, or Escape pressed
  int turn = 0;             // -1 left (A, Left), 1 right (D, Right)
  int climb = 0;            // -1 down (F, Page Down), 1 up (R, Page Up)
  int pitch = 0;            // -1 nose down (Down), 1 nose up (Up)
  int throttle = 0;         // -1 slower (S), 1 faster (W)
  bool paused = false;      // Space toggles a pause
  double dragX = 0.0;       // mouse movement with the left button held, in pixels
  double dragY = 0.0;
};

class gfxGLContextClass {
 public:
  gfxGLContextClass() = default;
  ~gfxGLContextClass();
  gfxGLContextClass(const gfxGLContextClass&) = delete;
  gfxGLContextClass& operator=(const gfxGLContextClass&) = delete;

  // Makes the context and the framebuffer of width x height and makes them current; false with
  // the reason. With debug set the context is a debug context.
  bool OpenHeadless(int width, int height, bool debug, std::string* problem);
  bool OpenWindow(int width, int height, const std::string& title, bool debug, std::string* problem);
  // False with the reason when this build has no window support or no display is there.
  static bool CanOpenWindow(std::string* problem);
  void Close();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsWindow() const { return window_ != nullptr; }
  GLFWwindow* Window() const { return window_; }

  // Binds the off-screen framebuffer for drawing.
  void BindFramebuffer() const;
  // The framebuffer's pixels, RGBA, top row first.
  std::vector<uint8_t> ReadPixels() const;
  // Copies the framebuffer into the window and shows it (nothing without a window).
  void Present() const;
  // Handles the window's events; the keys held and the mouse dragged since the last call.
  gfxGLWindowInput PollWindow();
  void SetWindowTitle(const std::string& title) const;
  // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)"
  std::string Description() const;

 private:
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  void* surface_ = nullptr;  // EGLSurface of the pbuffer, when there is one
  GLFWwindow* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  unsigned framebuffer_ = 0;
  unsigned colorBuffer_ = 0;
  unsigned depthBuffer_ = 0;
  bool paused_ = false;
  bool spaceWasDown_ = false;
  double lastCursor_[2] = {0.0, 0.0};
  bool dragging_ = false;

  bool MakeFramebuffer(int width, int height, std::string* problem);
};
