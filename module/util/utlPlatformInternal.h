#pragma once
// What the two system sides of the platform layer (utlPlatformPosix.cpp, utlPlatformWindows.cpp)
// share with its common part (utlPlatform.cpp). Not for use outside the platform layer.

#include <algorithm>
#include <cstring>

#include "utlModule.h"
#include "utlPlatform.h"

// Converts count UTF-16 units (count < 0: up to the terminator) to UTF-8 and appends them to out
// at *length. Returns false when they did not all fit; out stays terminated either way.
bool utlAppendUtf8(const char16_t* text, int count, char* out, int size, int* length);
// Compares a terminated name with a component of count units, without regard to case.
bool utlEqualNameAndComponent(const char16_t* name, const char16_t* component, int count);

// The entries of one directory listing, gathered before they are sorted and visited: each record
// is a directory flag followed by the terminated name; offsets index the records. Memory comes
// from MemAlloc.
template <class Char>
struct utlListing {
  Char* records = nullptr;
  unsigned int used = 0;
  unsigned int capacity = 0;
  unsigned int* offsets = nullptr;
  unsigned int count = 0;
  unsigned int offsetCapacity = 0;

  utlListing() = default;
  utlListing(const utlListing&) = delete;
  utlListing& operator=(const utlListing&) = delete;
  ~utlListing() {
    MemFree(records);
    MemFree(offsets);
  }

  // Grows a block to hold at least needed elements; false when memory cannot be had.
  template <class Element>
  static bool Grow(Element** block, unsigned int* capacity, unsigned int used, unsigned int needed) {
    if (needed <= *capacity) return true;
    const unsigned int limit = (1u << 30) / sizeof(Element);
    if (needed > limit) return false;
    unsigned int grown = *capacity ? *capacity : 64;
    while (grown < needed) grown = grown > limit / 2 ? limit : grown * 2;
    Element* larger = static_cast<Element*>(MemAlloc(grown * sizeof(Element)));
    if (!larger) return false;
    if (used) std::memcpy(larger, *block, used * sizeof(Element));
    MemFree(*block);
    *block = larger;
    *capacity = grown;
    return true;
  }

  // Adds a name of length characters; false when memory cannot be had.
  bool Add(const Char* name, unsigned int length, int isDirectory) {
    if (!Grow(&records, &capacity, used, used + length + 2) || !Grow(&offsets, &offsetCapacity, count, count + 1))
      return false;
    offsets[count++] = used;
    records[used] = static_cast<Char>(isDirectory);
    std::memcpy(records + used + 1, name, (length + 1) * sizeof(Char));
    used += length + 2;
    return true;
  }

  const Char* Name(unsigned int index) const { return records + offsets[index] + 1; }
  int IsDirectory(unsigned int index) const { return records[offsets[index]] != 0; }

  // Sorts the entries by name with less(a, b) on two names.
  template <class Less>
  void Sort(Less less) {
    const Char* base = records;
    std::sort(offsets, offsets + count,
              [base, less](unsigned int a, unsigned int b) { return less(base + a + 1, base + b + 1); });
  }

  // Visits the sorted entries, each converted into an entry by fill(name, entry); returns the
  // number visited.
  template <class Fill>
  int Visit(utlDirectoryVisitor visitor, void* context, Fill fill) const {
    int visited = 0;
    utlDirectoryEntry entry;
    for (unsigned int i = 0; i < count; ++i) {
      fill(Name(i), &entry);
      entry.isDirectory = IsDirectory(i);
      ++visited;
      if (visitor && !visitor(&entry, context)) break;
    }
    return visited;
  }
};
