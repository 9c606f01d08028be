/*
 * Defines the shared pointer that terGraphics() casts, null until set.
 */
#include "utlGraphicsService.h"

void* terGraphicsService = nullptr;
