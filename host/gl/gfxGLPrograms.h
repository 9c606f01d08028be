#pragma once
// The renderer's GLSL programs. The world programs share one vertex stage and one set of
// uniforms; each draws one kind of surface.

#include <string>

#include "gfxGLHeaders.h"

enum class gfxGLProgramKind {
  terrain,     // textured, lit, fogged ground with the bump amount
  background,  // distant ground: textured, lit as its material says, fogged; no bump
  water,       // water by effect level: 0 flat, 1 with the sun's glint, 2 also with moving waves
  object,      // solid and alpha objects (alpha objects are drawn after everything else, sorted)
  sky,         // the sky behind everything, from horizon to zenith
  map,         // flat textured quads in screen pixels
};
constexpr int gfxGLProgramKinds = 6;

// The uniform locations of a program (-1 where it does not use one).
struct gfxGLUniforms {
  GLint projection, view, offset;
  GLint texture, hasTexture, colorMode, alphaMode, alphaCut;
  GLint ambient, diffuse, specular, specularPower, specularLevel, opacity, reflectivity, bump;
  GLint lighting, specularOn, fog, waterLevel, time;
  GLint sunDirection, sunColor, ambientLight, fogColor, skyColor, zenithColor;
  GLint fogStart, fogEnd, viewer, inversionHeight, inversionAmount;
  GLint inverseViewProjection, screenSize;
};

struct gfxGLProgram {
  GLuint id = 0;
  gfxGLUniforms uniforms = {};
};

// Compiles and links the program of a kind; 0 with the compiler's log on failure.
GLuint gfxBuildProgram(gfxGLProgramKind kind, std::string* problem);
gfxGLUniforms gfxFindUniforms(GLuint program);
