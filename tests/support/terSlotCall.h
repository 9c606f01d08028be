#pragma once
// Calls a virtual operation through its slot number, the way a host compiled elsewhere reaches
// it: the object's first word points at its table of operations. On 32-bit Windows each
// operation is called with the Microsoft member convention (thiscall: the object in ECX, the
// callee removes the arguments); elsewhere it takes the object as its first argument (the
// Itanium C++ ABI).

#if defined(_WIN32) && defined(__i386__)
#define TER_SLOT_CONVENTION __attribute__((thiscall))
#else
#define TER_SLOT_CONVENTION
#endif

template <class Result, class... Arguments>
Result terCallSlot(const void* object, int slot, Arguments... arguments) {
  using Operation = Result(TER_SLOT_CONVENTION*)(const void*, Arguments...);
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Operation>(table[slot])(object, arguments...);
}
