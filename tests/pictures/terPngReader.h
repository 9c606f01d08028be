#pragma once
// PNG pictures read back for comparison (libpng), as RGBA.

#include <string>

#include "gfxGLRendererClass.h"

// False with the reason.
bool terReadPng(const std::string& path, gfxPicture* picture, std::string* problem);
