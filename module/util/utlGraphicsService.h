#pragma once
// The host's graphics service for the module's drawing code below the engine (render meshes,
// tile object meshes). The engine acquires it at the start of a terrain load and releases it
// when the terrain is closed; while none is held the pointer is null.
//
// terGraphicsService is defined with the engine object. terTerrainEngineClass.h still carries the
// same two declarations; until it includes this header instead, include this header only from
// source files that do not include the engine's header.

#include "gfxGraphics.h"

extern void* terGraphicsService;
inline gfxIGraphicsClass* terGraphics() { return static_cast<gfxIGraphicsClass*>(terGraphicsService); }
