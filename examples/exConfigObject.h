#pragma once
// The configuration file object that the module hands to the graphics service's ReadMaterial
// (slot 43), laid out as the module lays it out, so that a host can read a material section
// from it without the module's sources. The contract headers only name the class
// (cfgConfigFileClass); its fields, in order, with natural alignment:
//
//   configuration file  fileName (260 UTF-16 units), sections (list), text pool, writeDefaults,
//                       notLoaded (32-bit each), emptyText, trueText, falseText (pointers)
//   list                cursor, head, tail (node pointers), count, cursorIndex (32-bit each)
//   list node           next, previous, element (pointers)
//   section             name (pointer), keys (list of key records)
//   key                 name (pointer), kind (32-bit: 0 text, 1 integer, 2 real), text (pointer,
//                       null for an empty value), integer (32-bit), real (32-bit float)
//   text pool           base, writePosition, cursor (pointers), capacity (32-bit)
//
// Every key holds its value three ways: the text as written, its leading decimal integer and its
// leading real number. Names compare without regard to the case of A-Z. Read the object, never
// change it: it is the module's, and lives only for the call.

#include <cstddef>
#include <cstdint>

#include "exText.h"

struct exListNode {
  exListNode* next;
  exListNode* previous;
  void* element;
};

struct exList {
  exListNode* cursor;
  exListNode* head;
  exListNode* tail;
  int32_t count;
  int32_t cursorIndex;
};

struct exKeyRecord {
  const char16_t* name;
  int32_t kind;
  const char16_t* text;
  int32_t integer;
  float real;
};

struct exSectionRecord {
  const char16_t* name;
  exList keys;
};

struct exTextPool {
  char16_t* base;
  char16_t* writePosition;
  char16_t* cursor;
  uint32_t capacity;
};

struct exConfigObject {
  char16_t fileName[260];
  exList sections;
  exTextPool textPool;
  int32_t writeDefaults;
  int32_t notLoaded;
  char16_t* emptyText;
  char16_t* trueText;
  char16_t* falseText;
};

// The sizes the module's own build pins, for 64-bit and 32-bit hosts.
static_assert(sizeof(exKeyRecord) == (sizeof(void*) == 8 ? 32 : 20));
static_assert(sizeof(exSectionRecord) == (sizeof(void*) == 8 ? 40 : 24));
static_assert(offsetof(exConfigObject, sections) == 520);
static_assert(sizeof(exConfigObject) == (sizeof(void*) == 8 ? 616 : 576));

// The section of that name, or null.
inline const exSectionRecord* exFindSection(const void* file, const char16_t* name) {
  const exConfigObject* object = static_cast<const exConfigObject*>(file);
  for (const exListNode* node = object ? object->sections.head : nullptr; node; node = node->next) {
    const exSectionRecord* section = static_cast<const exSectionRecord*>(node->element);
    if (section && exSameName(section->name, name)) return section;
  }
  return nullptr;
}

// The key of that name in the section, or null.
inline const exKeyRecord* exFindKey(const exSectionRecord* section, const char16_t* name) {
  for (const exListNode* node = section ? section->keys.head : nullptr; node; node = node->next) {
    const exKeyRecord* key = static_cast<const exKeyRecord*>(node->element);
    if (key && exSameName(key->name, name)) return key;
  }
  return nullptr;
}
