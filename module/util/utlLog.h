#pragma once
// The log operations. They have no effect unless a handler is installed: only then is the
// message formatted (wide printf style; %s takes a UTF-16 text) and passed on.

#include "terTerrainEngine.h"

void LogInfo(const char16_t* format, ...);
void LogNotice(const char16_t* format, ...);
void LogWarning(const char16_t* format, ...);
void LogError(const char16_t* format, ...);

void utlSetLogHandler(terLogHandler handler);
terLogHandler utlLogHandler();
