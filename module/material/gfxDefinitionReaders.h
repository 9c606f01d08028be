#pragma once
// Definitions written as sections of a configuration file besides materials: text styles with
// their alignment, colours with alpha, pairs of reals and vertex lists.
//
//   [Label]
//   TextFontName = Arial          TextSize = 12 (below 1 the style is not read)
//   TextBold = TRUE               TextItalic, TextUnderline, TextStrikeOut
//   TextShadow = TRUE             ShadowColor = 0,0,0     ShadowOffset = 2 (default 1)
//   TextOutline = TRUE            OutlineColor = 1,1,1    OutlineSize = 1  (shadow wins)
//   HorizontalAlignment = RIGHT   LEFT (any other text), CENTER, RIGHT
//   VerticalAlignment = BOTTOM    TOP (any other text), CENTER, BOTTOM
//
//   [Quad]                        vertex keys of the format "Vertex%d", for vertex 1, 2, ...
//   Vertex1.Position = 0,0,0      three reals
//   Vertex1.Normal = 0,0,1
//   Vertex1.NumCoordinates = 1    texture coordinate pairs, 0 to 8
//   Vertex1.UV[1] = 0.5,0.25      u and v of the first pair

#include <cstdint>

class cfgConfigFileClass;

constexpr int gfxFontNameSize = 260;

// Bits of gfxTextStyle::styleFlags.
enum gfxTextStyleFlag : uint32_t {
  gfxTextBold = 0x2,
  gfxTextItalic = 0x10,
  gfxTextUnderline = 0x20,
  gfxTextStrikeOut = 0x40,
  gfxTextShadow = 0x100,
  gfxTextOutline = 0x200,
};

// Alignment flags: one horizontal and one vertical.
enum gfxAlignmentFlag : uint32_t {
  gfxAlignHorizontalCenter = 0x1,
  gfxAlignLeft = 0x2,
  gfxAlignRight = 0x4,
  gfxAlignVerticalCenter = 0x10,
  gfxAlignTop = 0x20,
  gfxAlignBottom = 0x40,
};

struct gfxTextStyle {
  char16_t fontName[gfxFontNameSize];
  int32_t size;             // below 1 the style is invalid
  uint32_t styleFlags;      // gfxTextStyleFlag bits
  uint32_t alignment;       // gfxAlignmentFlag bits
  float effectColor[3];     // the shadow's or the outline's colour
  int32_t effectSize;       // the shadow's offset or the outline's size
};
static_assert(sizeof(gfxTextStyle) == 548);

constexpr int gfxVertexCoordinatePairs = 8;

// A vertex of a definition: 88 bytes.
struct gfxDefinitionVertex {
  float position[3];
  float normal[3];
  float coordinates[gfxVertexCoordinatePairs][2];  // u and v of each texture coordinate pair
};
static_assert(sizeof(gfxDefinitionVertex) == 88);

// Fills the style from the section: 1, or 0 when "TextSize" is below 1 (the record is then
// cleared but for the font name and the size). The alignment is left 0: gfxReadAlignment reads it.
int gfxReadTextStyle(gfxTextStyle* style, cfgConfigFileClass* file, const char16_t* section);
// The horizontal flag of "HorizontalAlignment" and the vertical flag of "VerticalAlignment".
int gfxReadAlignment(uint32_t* flags, cfgConfigFileClass* file, const char16_t* section);
// "CENTER" 0x1, "RIGHT" 0x4, any other text (also empty) 0x2; any case.
uint32_t gfxHorizontalAlignment(const char16_t* text);
// "CENTER" 0x10, "BOTTOM" 0x40, any other text (also empty) 0x20; any case.
uint32_t gfxVerticalAlignment(const char16_t* text);

// "red,green,blue[,alpha]", each clamped to 0..1; alpha 1 without a third comma. 1 when the text
// held at least two commas, else 0 with nothing stored.
int gfxReadColorWithAlpha(float color[4], cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// "u,v": 1 when the text holds a comma, else 0 with nothing stored.
int gfxReadPair(float pair[2], cfgConfigFileClass* file, const char16_t* section, const char16_t* key);
// Vertex k (1 to count) from the keys named keyFormat formatted with k, a point and the key name.
// Only the pairs that a vertex names are written; the others keep what they held. 1, or 0 when
// the section is missing or count is below 1.
int gfxReadVertexList(gfxDefinitionVertex* vertices, int count, cfgConfigFileClass* file, const char16_t* section,
                      const char16_t* keyFormat);
