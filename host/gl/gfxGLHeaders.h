#pragma once
// The OpenGL 3.3 core interface with its prototypes: the GL vendor library (libOpenGL) exports
// every core function, so no loader is needed.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
