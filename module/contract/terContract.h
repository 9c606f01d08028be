#pragma once
// Conventions shared by every interface that crosses the module boundary.
//
// Interfaces are abstract classes whose virtual operations stand in slot order, so that a host
// compiled elsewhere reaches operation N through slot N. Slots the module never calls are
// placeholders: they keep the later operations in place and answer 0 if anyone calls them.
// No interface has a virtual destructor, which would take slots of its own.

#include <cstdint>

#define TER_PLACEHOLDER_SLOT(n) \
  virtual int PlaceholderSlot##n() { return 0; }

#if defined(_WIN32)
#define TER_EXPORT __declspec(dllexport)
#define TER_CDECL __cdecl
#else
#define TER_EXPORT __attribute__((visibility("default")))
#define TER_CDECL
#endif
