/*
 * Fetches a key's text, finds its commas and turns the parts into numbers in place, without
 * cutting the text up.
 */
#include "gfxValueText.h"

#include "cfgNumberText.h"

void gfxReadKeyText(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, char16_t* text,
                    int size) {
  // Emptied first, so the caller has a terminated text without a file too.
  text[0] = 0;
  if (file) file->GetString(section, key, u"", text, size);
}

int gfxFindCommas(const char16_t* text, const char16_t** after, int max) {
  int found = 0;
  for (const char16_t* p = text; *p && found < max; ++p)
    if (*p == u',') after[found++] = p + 1;
  return found;
}

float gfxPartToReal(const char16_t* part) { return cfgRealToFloat(cfgTextToReal(part)); }

float gfxPartToUnitReal(const char16_t* part) {
  const float value = gfxPartToReal(part);
  if (value <= 0.0f) return 0.0f;
  if (value >= 1.0f) return 1.0f;
  return value;
}
