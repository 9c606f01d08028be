#pragma once
// Calls a virtual operation through its slot number, the way a host compiled elsewhere reaches
// it: the object's first word points at its table of operations, and each operation takes the
// object as its first argument (the Itanium C++ ABI of this platform).

template <class Result, class... Arguments>
Result terCallSlot(const void* object, int slot, Arguments... arguments) {
  using Operation = Result (*)(const void*, Arguments...);
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Operation>(table[slot])(object, arguments...);
}
