#pragma once
// The host's graphics service, held from the start of a terrain load until the terrain is
// closed (the engine acquires and releases it); null while none is held. The drawing code below
// the engine (render meshes, tile object meshes) reaches it here.

#include "gfxGraphics.h"

extern void* terGraphicsService;
inline gfxIGraphicsClass* terGraphics() { return static_cast<gfxIGraphicsClass*>(terGraphicsService); }
