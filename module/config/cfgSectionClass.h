#pragma once
// One section of a configuration file: a name and its keys in file order. The section owns its
// key records (made with utlNewObject) and frees them when it is destroyed.
//
// The record is shared with the host, so its fields keep their order and widths.

#include <cstddef>

#include "cfgKeyClass.h"
#include "utlPtrListClass.h"

class cfgSectionClass {
 public:
  const char16_t* name = nullptr;  // in the file's text pool; not owned
  utlPtrListClass keys;            // of cfgKeyClass*

  cfgSectionClass() = default;
  ~cfgSectionClass() { DestroyKeys(); }
  cfgSectionClass(const cfgSectionClass&) = delete;
  cfgSectionClass& operator=(const cfgSectionClass&) = delete;

  int KeyCount() const { return keys.Count(); }
  // Key cursor: 0 with the cursor on the first key, or -1 when there is none.
  int FirstKey() { return keys.First(); }
  // Moves the cursor to the next key: its node, or null past the end.
  utlPtrListNode* NextKey() { return keys.Next(); }
  cfgKeyClass* CurrentKey() const { return static_cast<cfgKeyClass*>(keys.CurrentElement()); }
  // Copies the name of the key under the cursor; nothing when the cursor is clear.
  void CurrentKeyName(char16_t* buffer, int size) const;

  // Looks a key up without regard to case, starting at the key cursor and wrapping around; the
  // cursor stays on the key found, or is cleared. An empty name is never found.
  cfgKeyClass* FindKey(const char16_t* keyName);
  int HasKey(const char16_t* keyName) { return FindKey(keyName) ? 1 : 0; }

  // Appends a key record: 1, or 0 when the section holds a key of that name already or the list
  // node cannot be had. The section owns the record only when it was added.
  int AddKey(cfgKeyClass* key);
  // Frees every key record.
  void DestroyKeys();
};

static_assert(offsetof(cfgSectionClass, name) == 0, "lists find records by the name pointer they begin with");
static_assert(offsetof(cfgSectionClass, keys) == sizeof(void*));
static_assert(sizeof(utlPtrListClass) == (sizeof(void*) == 8 ? 32 : 20));
static_assert(sizeof(cfgSectionClass) == sizeof(void*) + sizeof(utlPtrListClass));
