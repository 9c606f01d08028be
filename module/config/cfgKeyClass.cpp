/*
 * Parses one string into a key's text, integer and real, and copies the text back out.
 */
#include "cfgKeyClass.h"

#include "cfgNumberText.h"
#include "utlString.h"

void cfgKeyClass::SetFromText(const char16_t* value) {
  kind = cfgValueText;
  if (utlIsEmpty(value)) {
    text = nullptr;
    integer = 0;
    real = 0.0f;
    return;
  }
  // Only the pointer is kept, so value must outlive the key.
  text = value;
  integer = cfgTextToInteger(value);
  real = cfgRealToFloat(cfgTextToReal(value));
}

void cfgKeyClass::CopyText(char16_t* buffer, int size) {
  if (!buffer) return;
  kind = cfgValueText;
  utlCopy(buffer, text ? text : u"", size);
}
