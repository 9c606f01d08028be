/*
 * Manages one block of UTF-16 characters that is filled from the front: Reserve or Adopt supplies
 * it, Append copies strings to the write position, and Advance and Seek walk them by their
 * terminators. Whatever lies before the write position must therefore be terminated strings.
 * Without a block, additions fail and walks end at once.
 */
#include "utlStringPoolClass.h"

#include <cstring>

#include "utlModule.h"
#include "utlString.h"

int utlStringPoolClass::Reserve(unsigned int characters) {
  Release();
  // The block size in bytes must fit the allocation's 32-bit size.
  if (characters >= 0x7FFFFFFFu / sizeof(char16_t)) return 0;
  const unsigned int total = characters + 1;
  base = static_cast<char16_t*>(MemAlloc(total * sizeof(char16_t)));
  if (!base) return 0;
  std::memset(base, 0, total * sizeof(char16_t));
  capacity = total;
  writePosition = base;
  cursor = base;
  return 1;
}

int utlStringPoolClass::Append(const char16_t* s) {
  if (!base) return 0;
  const unsigned int length = static_cast<unsigned int>(utlLength(s));
  // Summed in 64 bits so that a long string cannot wrap the total. With capacity 11 and 8 used, 2
  // characters fit (8 + 2 + 1 = 11), 3 do not.
  if (static_cast<uint64_t>(CharactersUsed()) + length + 1 > capacity) return 0;
  if (length) std::memcpy(writePosition, s, length * sizeof(char16_t));
  writePosition[length] = 0;
  cursor = writePosition;
  writePosition += length + 1;
  return 1;
}

void utlStringPoolClass::Advance() {
  if (!HasCurrent()) return;
  while (cursor < writePosition && *cursor) ++cursor;
  if (cursor < writePosition) ++cursor;
}

int utlStringPoolClass::Seek(const char16_t* position) {
  if (!base) return 0;
  cursor = base;
  while (cursor < writePosition) {
    // Compares addresses, not text: a position inside a string is not found.
    if (cursor == position) return 1;
    Advance();
  }
  return 0;
}

void utlStringPoolClass::AdvanceWritePosition(unsigned int characters) {
  if (!base) return;
  const unsigned int room = capacity - CharactersUsed();
  writePosition += characters < room ? characters : room;
}

void utlStringPoolClass::Adopt(char16_t* block, unsigned int characters) {
  Release();
  if (!block) return;
  base = block;
  capacity = characters;
  writePosition = base;
  cursor = base;
}

void utlStringPoolClass::Clear() {
  if (!base) return;
  std::memset(base, 0, capacity * sizeof(char16_t));
  writePosition = base;
  cursor = base;
}

void utlStringPoolClass::Release() {
  MemFree(base);
  base = nullptr;
  writePosition = nullptr;
  cursor = nullptr;
  capacity = 0;
}
