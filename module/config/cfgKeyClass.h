#pragma once
// One key of a configuration file section: a name and a value held three ways at once (text,
// integer, real). The kind says which of them counts when the file is written back; the
// getters of cfgConfigFileClass change it to the kind they read.
//
// The record is shared with the host (its graphics service reads material sections from the
// file object), so its fields keep their order and widths.

#include <cstddef>
#include <cstdint>

enum cfgValueKind : int32_t {
  cfgValueText = 0,
  cfgValueInteger = 1,
  cfgValueReal = 2,
};

class cfgKeyClass {
 public:
  const char16_t* name = nullptr;  // in the file's text pool; not owned
  cfgValueKind kind = cfgValueText;
  const char16_t* text = nullptr;  // in the text pool or one of the file's own strings; null for an empty value
  int32_t integer = 0;
  float real = 0.0f;

  // Fills all three values from a text as the loader reads a value: kind Text, the text itself,
  // its leading decimal integer and its leading real. An empty or null text gives a null text
  // and zeros.
  void SetFromText(const char16_t* value);
  // Copies the text into buffer (at most size - 1 characters; "" for a null text) and makes the
  // key a Text key. Nothing for a null buffer.
  void CopyText(char16_t* buffer, int size);
};

static_assert(offsetof(cfgKeyClass, name) == 0, "lists find records by the name pointer they begin with");
static_assert(offsetof(cfgKeyClass, kind) == sizeof(void*));
static_assert(offsetof(cfgKeyClass, text) == 2 * sizeof(void*));
static_assert(offsetof(cfgKeyClass, integer) == 3 * sizeof(void*));
static_assert(offsetof(cfgKeyClass, real) == 3 * sizeof(void*) + 4);
static_assert(sizeof(cfgKeyClass) == (sizeof(void*) == 8 ? 32 : 20));
