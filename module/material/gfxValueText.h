#pragma once
// The pieces the material and definition readers share to take a key's text apart.

#include "cfgConfigFileClass.h"

// Texts of keys are read into buffers of this many characters.
constexpr int gfxKeyTextSize = 260;

// The key's text, "" when the file, the section or the key is missing.
void gfxReadKeyText(cfgConfigFileClass* file, const char16_t* section, const char16_t* key, char16_t* text,
                    int size);
// Finds up to max commas in text; after[i] points just past the i-th one. Returns how many.
int gfxFindCommas(const char16_t* text, const char16_t** after, int max);
// A part of a value text read as a C decimal number (leading blanks, trailing text ignored).
float gfxPartToReal(const char16_t* part);
// The same, clamped to 0..1: at or below 0 gives 0, at or above 1 gives 1.
float gfxPartToUnitReal(const char16_t* part);
