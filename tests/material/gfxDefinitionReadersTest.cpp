// Text styles, alignment, colours with alpha, pairs and vertex lists read from sections.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfxDefinitionReaders.h"
#include "gfxMaterialTestSupport.h"
#include "utlLog.h"

namespace {

using gfxDefinitionReadersTest = gfxMaterialTest;

// Writes small configuration sections and checks what the text readers make of them: the return
// value, the fields and, for vertices, the warnings. Outputs start with marker values such as 9 or
// 42, so a part the reader left alone can be told from one it set to a default. The readers differ
// in how they treat absent or malformed text: alignment falls back to defaults and succeeds,
// whereas colours and pairs fail and keep the old values.
TEST_F(gfxDefinitionReadersTest, ATextStyleNeedsASizeOfOneOrMore) {
  gfxTextStyle style;
  std::memset(&style, 0x5A, sizeof(style));
  cfgConfigFileClass& small = Section({"TextFontName=Courier New", "TextSize=0", "TextBold=TRUE"});
  EXPECT_EQ(gfxReadTextStyle(&style, &small, u"M"), 0);
  EXPECT_EQ(terNarrow(style.fontName), "Courier New");
  // The font name is stored before the size is refused, but the flags come out as 0 although the
  // section asks for bold.
  EXPECT_EQ(style.styleFlags, 0u);

  cfgConfigFileClass& file = Section({"TextFontName=Courier New", "TextSize=12", "TextBold=TRUE", "TextItalic=1",
                                      "TextUnderline=TRUE", "TextStrikeOut=TRUE"});
  EXPECT_EQ(gfxReadTextStyle(&style, &file, u"M"), 1);
  EXPECT_EQ(style.size, 12);
  // TRUE and 1 both switch a style on; the four flags are separate bits and add up to 0x72.
  EXPECT_EQ(style.styleFlags, 0x2u | 0x10u | 0x20u | 0x40u);
  // Without alignment keys the style holds 0 here, not the left and top flags that
  // gfxReadAlignment gives by default.
  EXPECT_EQ(style.alignment, 0u);
  EXPECT_EQ(style.effectSize, 0);
}

TEST_F(gfxDefinitionReadersTest, ShadowAndOutlineExcludeEachOtherAndShadowWins) {
  // The colours and sizes differ between shadow and outline so that the result shows whose keys
  // were read: in the first case red 0.5 and size 3 come from the shadow, where the outline would
  // give 1 and 5. Colour and offset keys have no effect unless one of the two is switched on.
  const struct {
    std::vector<std::string> keys;
    uint32_t effectFlag;
    float red;
    int size;
  } cases[] = {
      {{"TextShadow=TRUE", "TextOutline=TRUE", "ShadowColor=0.5,0,0", "OutlineColor=1,1,1", "ShadowOffset=3",
        "OutlineSize=5"},
       gfxTextShadow, 0.5f, 3},
      {{"TextOutline=TRUE", "ShadowColor=0.5,0,0", "OutlineColor=0.25,1,1", "OutlineSize=5"}, gfxTextOutline, 0.25f, 5},
      {{"TextShadow=TRUE"}, gfxTextShadow, 0.0f, 1},   // offset 1 by default, black
      {{"TextOutline=TRUE"}, gfxTextOutline, 0.0f, 1},
      {{"ShadowColor=1,1,1", "ShadowOffset=4"}, 0, 0.0f, 0},
  };
  for (const auto& c : cases) {
    // A size of at least one is needed, or the reader fails before it reaches the effect keys.
    std::vector<std::string> keys = {"TextSize=10"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    cfgConfigFileClass& file = Section(keys);
    gfxTextStyle style;
    ASSERT_EQ(gfxReadTextStyle(&style, &file, u"M"), 1);
    EXPECT_EQ(style.styleFlags, c.effectFlag) << c.keys[0];
    EXPECT_EQ(style.effectColor[0], c.red) << c.keys[0];
    EXPECT_EQ(style.effectSize, c.size) << c.keys[0];
  }
}

TEST_F(gfxDefinitionReadersTest, AlignmentTakesOneHorizontalAndOneVerticalFlag) {
  // The low digit holds the horizontal flag (1 centre, 2 left, 4 right) and the next one the
  // vertical (1 centre, 2 top, 4 bottom). Case does not matter, and an unknown word such as
  // middle, or RIGHT as a vertical value, gives the default of left or top.
  const struct {
    std::vector<std::string> keys;
    uint32_t flags;
  } cases[] = {
      {{"HorizontalAlignment=right"}, 0x4 | 0x20},
      {{"HorizontalAlignment=CENTER", "VerticalAlignment=center"}, 0x1 | 0x10},
      {{"VerticalAlignment=Bottom"}, 0x2 | 0x40},
      {{"HorizontalAlignment=middle", "VerticalAlignment=TOP"}, 0x2 | 0x20},
      {{"HorizontalAlignment=LEFT", "VerticalAlignment=RIGHT"}, 0x2 | 0x20},
      {{}, 0x2 | 0x20},
  };
  for (const auto& c : cases) {
    cfgConfigFileClass& file = Section(c.keys);
    // Starting with many bits set shows that the flags are assigned and not merely added to what
    // was there.
    uint32_t flags = 0xFFFF;
    EXPECT_EQ(gfxReadAlignment(&flags, &file, u"M"), 1);
    EXPECT_EQ(flags, c.flags) << (c.keys.empty() ? "no keys" : c.keys[0]);
  }
  EXPECT_EQ(gfxHorizontalAlignment(nullptr), 0x2u);
  EXPECT_EQ(gfxVerticalAlignment(u""), 0x20u);
}

TEST_F(gfxDefinitionReadersTest, AColourWithAlphaHasAlphaOneUnlessAFourthPartFollows) {
  // Parts are clamped to the range 0 to 1, so 2,-1,0.5,-3 gives 1, 0, 0.5 and 0. A trailing comma
  // counts as an empty fourth part, which reads as alpha 0 instead of the default 1.
  const struct {
    const char* text;
    int result;
    float color[4];
  } cases[] = {
      {"0.5,0.5,0.5", 1, {0.5f, 0.5f, 0.5f, 1.0f}},
      {"0.5,0.5,0.5,2", 1, {0.5f, 0.5f, 0.5f, 1.0f}},
      {"0.2,0.4,0.6,0.8", 1, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"2,-1,0.5,-3", 1, {1.0f, 0.0f, 0.5f, 0.0f}},
      {"0.5,0.5,0.5,", 1, {0.5f, 0.5f, 0.5f, 0.0f}},
      {"0.5,0.5", 0, {9.0f, 9.0f, 9.0f, 9.0f}},
      {"", 0, {9.0f, 9.0f, 9.0f, 9.0f}},
  };
  for (const auto& c : cases) {
    cfgConfigFileClass& file = Section({std::string("C=") + c.text});
    float color[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(gfxReadColorWithAlpha(color, &file, u"M", u"C"), c.result) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(color[i], c.color[i]) << c.text << " part " << i;
  }
}

TEST_F(gfxDefinitionReadersTest, APairNeedsAComma) {
  // Pairs are not clamped: 1e3 stays 1000 and -2 stays negative. A lone comma is enough for
  // success, with both empty parts read as 0.
  const struct {
    const char* text;
    int result;
    float u, v;
  } cases[] = {
      {"0.5,0.25", 1, 0.5f, 0.25f}, {"1e3, -2", 1, 1000.0f, -2.0f}, {",", 1, 0.0f, 0.0f},
      {"0.5", 0, 9.0f, 9.0f},       {"0.5 0.25", 0, 9.0f, 9.0f},
  };
  for (const auto& c : cases) {
    cfgConfigFileClass& file = Section({std::string("P=") + c.text});
    float pair[2] = {9.0f, 9.0f};
    EXPECT_EQ(gfxReadPair(pair, &file, u"M", u"P"), c.result) << c.text;
    EXPECT_EQ(pair[0], c.u) << c.text;
    EXPECT_EQ(pair[1], c.v) << c.text;
  }
}

TEST_F(gfxDefinitionReadersTest, AVertexListReadsEachVertexAndTheCoordinatePairsItNames) {
  cfgConfigFileClass& file = File({"[Quad]", "V1.Position=1,2,3", "V1.Normal=0,0,1", "V1.NumCoordinates=2",
                                   "V1.UV[1]=0.5,0.25", "V1.UV[2]=0.75,1", "V2.Position=4,5", "V2.NumCoordinates=1",
                                   "V2.UV[1]=no comma", "V3.NumCoordinates=9", "V3.UV[1]=0.1,0.2", "V4.NumCoordinates=-1"});
  gfxDefinitionVertex vertices[5];
  for (gfxDefinitionVertex& vertex : vertices)
    for (auto& pair : vertex.coordinates) pair[0] = pair[1] = 42.0f;
  // The format is filled with numbers from 1, so V1 goes to vertices[0]. The bad coordinate counts
  // of V3 and V4 cost those vertices their pairs but do not make the call fail.
  ASSERT_EQ(gfxReadVertexList(vertices, 4, &file, u"Quad", u"V%d"), 1);

  EXPECT_EQ(vertices[0].position[2], 3.0f);
  EXPECT_EQ(vertices[0].normal[2], 1.0f);
  EXPECT_EQ(vertices[0].coordinates[0][0], 0.5f);  // UV[1] is the first pair
  EXPECT_EQ(vertices[0].coordinates[0][1], 0.25f);
  EXPECT_EQ(vertices[0].coordinates[1][0], 0.75f);
  EXPECT_EQ(vertices[0].coordinates[2][0], 42.0f);  // pairs not named keep what they held
  EXPECT_EQ(vertices[1].position[1], 5.0f);
  // A position with two parts is accepted and its third becomes 0, unlike a colour, which needs
  // three.
  EXPECT_EQ(vertices[1].position[2], 0.0f);
  EXPECT_EQ(vertices[1].coordinates[0][0], 42.0f);  // a text without a comma writes nothing
  EXPECT_EQ(vertices[2].coordinates[0][0], 42.0f);  // an invalid count reads no pair
  EXPECT_EQ(vertices[4].coordinates[0][0], 42.0f);  // only count vertices are read

  EXPECT_EQ(terLogCapture::Texts(terLogWarning),
            (std::vector<std::u16string>{u"Vertex 3 in Quad has invalid texture coordinate count 9!",
                                         u"Vertex 4 in Quad has invalid texture coordinate count -1!"}));

  // A count of zero fails here, whereas gfxReadBinaryVertexList succeeds with it.
  EXPECT_EQ(gfxReadVertexList(vertices, 0, &file, u"Quad", u"V%d"), 0);
  EXPECT_EQ(gfxReadVertexList(vertices, 2, &file, u"Missing", u"V%d"), 0);
}

}  // namespace
