/*
 * Turns sections of a configuration file into text styles, alignment flags, colours with alpha,
 * pairs of reals and vertices. Alignments, colours and pairs are fetched as text into a local
 * buffer, then matched against words or split at commas; booleans and integers come straight from
 * the file object. A vertex list goes through ReadVertex once per vertex, which builds the key
 * names and uses gfxReadPair for the texture coordinates. The readers keep no state between calls:
 * results go into the caller's records.
 */
#include "gfxDefinitionReaders.h"

#include <cstring>

#include "cfgConfigFileClass.h"
#include "cfgValueFormats.h"
#include "gfxMaterialReader.h"
#include "gfxValueText.h"
#include "utlFormat.h"
#include "utlLog.h"
#include "utlString.h"

namespace {

struct StyleFlagKey {
  const char16_t* key;
  uint32_t bit;
};

constexpr StyleFlagKey plainStyleFlags[] = {
    {u"TextBold", gfxTextBold},
    {u"TextItalic", gfxTextItalic},
    {u"TextUnderline", gfxTextUnderline},
    {u"TextStrikeOut", gfxTextStrikeOut},
};

// The shadow or the outline: its flag, colour and size.
void ReadTextEffect(gfxTextStyle* style, cfgConfigFileClass* file, const char16_t* section, uint32_t flag,
                    const char16_t* colorKey, const char16_t* sizeKey) {
  // The colour key may be missing or malformed: the colour then stays black from the clearing in
  // gfxReadTextStyle, because gfxReadColor stores nothing.
  style->styleFlags |= flag;
  gfxReadColor(style->effectColor, file, section, colorKey);
  style->effectSize = file->GetInteger(section, sizeKey, 1);
}

// Builds each key in two steps, the prefix from the caller's format and then a point and the name.
// With the format "Vertex%d", number 2 and j 1 the last key is "Vertex2.UV[1]", read into
// coordinates[0].
void ReadVertex(gfxDefinitionVertex* vertex, int number, cfgConfigFileClass* file, const char16_t* section,
                const char16_t* keyFormat) {
  char16_t prefix[gfxKeyTextSize];
  utlFormat(prefix, gfxKeyTextSize, keyFormat, number);
  char16_t key[gfxKeyTextSize];
  utlFormat(key, gfxKeyTextSize, u"%s.%s", prefix, u"Position");
  cfgReadVector3(file, section, key, vertex->position);
  utlFormat(key, gfxKeyTextSize, u"%s.%s", prefix, u"Normal");
  cfgReadVector3(file, section, key, vertex->normal);
  utlFormat(key, gfxKeyTextSize, u"%s.%s", prefix, u"NumCoordinates");
  int pairs = file->GetInteger(section, key, 0);
  if (pairs < 0 || pairs > gfxVertexCoordinatePairs) {
    LogWarning(u"Vertex %d in %s has invalid texture coordinate count %d!", number, section, pairs);
    // An invalid count reads no pairs at all instead of being cut to the limit, which also keeps
    // the loop below inside the array.
    pairs = 0;
  }
  for (int j = 1; j <= pairs; ++j) {
    char16_t name[gfxKeyTextSize];
    utlFormat(name, gfxKeyTextSize, u"UV[%d]", j);
    utlFormat(key, gfxKeyTextSize, u"%s.%s", prefix, name);
    gfxReadPair(vertex->coordinates[j - 1], file, section, key);
  }
}

}  // namespace

int gfxReadTextStyle(gfxTextStyle* style, cfgConfigFileClass* file, const char16_t* section) {
  if (!style) return 0;
  std::memset(style, 0, sizeof(*style));
  if (!file) return 0;
  file->GetString(section, u"TextFontName", u"", style->fontName, gfxFontNameSize);
  style->size = file->GetInteger(section, u"TextSize", 0);
  // The name and the size are already stored here, while flags and effect are still zero from the
  // memset.
  if (style->size < 1) return 0;
  for (const StyleFlagKey& flag : plainStyleFlags)
    if (file->GetBoolean(section, flag.key, 0)) style->styleFlags |= flag.bit;
  // Both effects share effectColor and effectSize, so at most one is read; a set shadow keeps the
  // outline keys from being looked at.
  if (file->GetBoolean(section, u"TextShadow", 0))
    ReadTextEffect(style, file, section, gfxTextShadow, u"ShadowColor", u"ShadowOffset");
  else if (file->GetBoolean(section, u"TextOutline", 0))
    ReadTextEffect(style, file, section, gfxTextOutline, u"OutlineColor", u"OutlineSize");
  return 1;
}

int gfxReadAlignment(uint32_t* flags, cfgConfigFileClass* file, const char16_t* section) {
  if (!flags) return 0;
  char16_t text[gfxKeyTextSize];
  *flags = 0;
  gfxReadKeyText(file, section, u"HorizontalAlignment", text, gfxKeyTextSize);
  *flags |= gfxHorizontalAlignment(text);
  gfxReadKeyText(file, section, u"VerticalAlignment", text, gfxKeyTextSize);
  *flags |= gfxVerticalAlignment(text);
  return 1;
}

uint32_t gfxHorizontalAlignment(const char16_t* text) {
  if (utlEqual(text, u"CENTER", 0)) return gfxAlignHorizontalCenter;
  if (utlEqual(text, u"RIGHT", 0)) return gfxAlignRight;
  return gfxAlignLeft;
}

uint32_t gfxVerticalAlignment(const char16_t* text) {
  if (utlEqual(text, u"CENTER", 0)) return gfxAlignVerticalCenter;
  if (utlEqual(text, u"BOTTOM", 0)) return gfxAlignBottom;
  return gfxAlignTop;
}

int gfxReadColorWithAlpha(float color[4], cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[gfxKeyTextSize];
  gfxReadKeyText(file, section, key, text, gfxKeyTextSize);
  const char16_t* after[3];
  const int commas = gfxFindCommas(text, after, 3);
  if (commas < 2) return 0;
  color[0] = gfxPartToUnitReal(text);
  color[1] = gfxPartToUnitReal(after[0]);
  color[2] = gfxPartToUnitReal(after[1]);
  // With two commas after[2] was not set, so it must not be read: "1,0.5,0" gives alpha 1,
  // "1,0.5,0,0.25" gives 0.25.
  color[3] = commas == 3 ? gfxPartToUnitReal(after[2]) : 1.0f;
  return 1;
}

int gfxReadPair(float pair[2], cfgConfigFileClass* file, const char16_t* section, const char16_t* key) {
  char16_t text[gfxKeyTextSize];
  gfxReadKeyText(file, section, key, text, gfxKeyTextSize);
  const char16_t* after[1];
  if (gfxFindCommas(text, after, 1) < 1) return 0;
  pair[0] = gfxPartToReal(text);
  pair[1] = gfxPartToReal(after[0]);
  return 1;
}

int gfxReadVertexList(gfxDefinitionVertex* vertices, int count, cfgConfigFileClass* file, const char16_t* section,
                      const char16_t* keyFormat) {
  if (!vertices || !file || !keyFormat || count < 1 || !file->HasSection(section)) return 0;
  for (int k = 1; k <= count; ++k) ReadVertex(&vertices[k - 1], k, file, section, keyFormat);
  return 1;
}
