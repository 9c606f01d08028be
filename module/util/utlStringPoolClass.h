#pragma once
// A block of wide characters holding zero-terminated strings one after the other. Strings are
// never removed one by one: the pool is cleared or released as a whole. The addresses of the
// strings stay valid until then, and callers keep them.
//
// The fields are shared with the host (they are part of the configuration file object), so
// their order and widths stay as they are.

#include <cstdint>

class utlStringPoolClass {
 public:
  char16_t* base = nullptr;           // start of the block (MemAlloc); null when there is none
  char16_t* writePosition = nullptr;  // where the next string goes; everything before is in use
  char16_t* cursor = nullptr;         // the current string: the last added, or the one walked to
  uint32_t capacity = 0;              // size of the block in characters

  utlStringPoolClass() = default;
  explicit utlStringPoolClass(unsigned int characters) { Reserve(characters); }
  ~utlStringPoolClass() { Release(); }
  utlStringPoolClass(const utlStringPoolClass&) = delete;
  utlStringPoolClass& operator=(const utlStringPoolClass&) = delete;

  // Replaces the block by one of characters + 1 zero characters. Returns 0, leaving the pool
  // without a block, when it cannot be allocated.
  int Reserve(unsigned int characters);
  // Copies s with its terminator to the write position and makes the copy current; 0 when it
  // does not fit (a pool without a block is full). A null s is added as "".
  int Append(const char16_t* s);

  char16_t* Current() const { return cursor; }
  // Moves the cursor past the terminator of the current string.
  void Advance();
  void Rewind() { cursor = base; }
  int HasCurrent() const { return base && cursor < writePosition; }
  // Walks from the start, string by string, to the string at position: 1 when it is found, 0
  // (with the cursor at the write position) when the strings in use end first.
  int Seek(const char16_t* position);

  unsigned int CharactersUsed() const { return base ? static_cast<unsigned int>(writePosition - base) : 0; }
  unsigned int FreeCharacters() const { return base ? capacity - CharactersUsed() : 0; }
  char16_t* WritePosition() const { return writePosition; }
  // For callers that fill the free space themselves; never moves past the end of the block.
  void AdvanceWritePosition(unsigned int characters);

  // Takes block (from MemAlloc, at least characters characters, its content the caller's) as the
  // pool's block in place of the old one, with the write position and cursor at its start. For
  // a block that was filled before its size was known.
  void Adopt(char16_t* block, unsigned int characters);

  // Zeroes the block and moves the write position and cursor back to the start; the capacity stays.
  void Clear();
  // Frees the block.
  void Release();
};
