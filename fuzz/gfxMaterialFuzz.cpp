// Material definitions: the input is two parts, cut at the part marker.
//
//   0  a.ini        a configuration file; each of its first 12 sections (and the five terrain
//                   material sections, and one that is missing) is read as a material, a text
//                   style with its alignment, a vertex list and, for each of its first 8 keys, a
//                   colour, a colour with alpha and a pair
//   1  input.bin    a binary definition file: material records read one after the other to its
//                   end, then from its start a colour, a colour with alpha, texture coordinates
//                   and a vertex list
//
// Every record must be one a graphics service can use: each handle -1, each name ending inside
// its 260 characters, table indices inside their tables, at most 8 stages, exactly one priority,
// colours within 0 to 1. A record read from a section, written as a binary record and read back
// is the same record; so is a binary record written and read again. A binary read answers 1
// exactly when the file held the whole block, and the vertex list allocates no more than the
// input justifies.
//
// Bound: the text pool of a.ini and the fixed slack.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "gfxBinaryReaders.h"
#include "gfxDefinitionReaders.h"
#include "gfxMaterialReader.h"
#include "fuzzSupport.h"
#include "utlModule.h"

namespace {

constexpr int sectionsRead = 12;
constexpr int keysRead = 8;
constexpr int nameSize = 256;

bool EndsInside(const char16_t* text, int size) {
  for (int i = 0; i < size; ++i)
    if (!text[i]) return true;
  return false;
}

bool IsUnit(float value) { return value >= 0.0f && value <= 1.0f; }

// NaN parts are what the C library's conversion gives for "nan"; everything else is clamped.
bool IsUnitOrNaN(float value) { return IsUnit(value) || std::isnan(value); }

void CheckColor(const float* color, int count, const char* what) {
  for (int i = 0; i < count; ++i)
    FUZZ_CHECK(IsUnitOrNaN(color[i]), "%s part %d is %g, outside 0 to 1", what, i, color[i]);
}

// fromSection: read from a section that exists (a binary record keeps its flags and colours as
// the file has them; a missing section gives the cleared record).
void CheckRecord(const gfxMaterialRecord& record, bool fromSection) {
  FUZZ_CHECK(record.reservedHandle == -1 && record.effectHandle == -1, "a record read with handles %d and %d",
             record.reservedHandle, record.effectHandle);
  FUZZ_CHECK(EndsInside(record.effectShaderName, gfxMaterialNameSize), "an effect name without its end");
  FUZZ_CHECK(record.stageCount <= gfxMaxTextureStages, "%u stages", record.stageCount);
  FUZZ_CHECK(record.cullMode < gfxCullModeTable.count, "cull mode %u", record.cullMode);
  FUZZ_CHECK(record.blendOp < gfxBlendOpTable.count, "blend operation %u", record.blendOp);
  for (const gfxTextureStage& stage : record.stages) {
    FUZZ_CHECK(stage.textureHandle == -1, "a stage read with texture handle %d", stage.textureHandle);
    FUZZ_CHECK(EndsInside(stage.textureName, gfxMaterialNameSize), "a texture name without its end");
    FUZZ_CHECK(stage.colorOp < gfxStageOpTable.count && stage.alphaOp < gfxStageOpTable.count,
               "stage operations %u and %u", stage.colorOp, stage.alphaOp);
  }
  if (!fromSection) return;
  const uint32_t priorities = record.flags & (gfxMaterialPriority0 | gfxMaterialPriority1 | gfxMaterialPriority3);
  FUZZ_CHECK(priorities == gfxMaterialPriority0 || priorities == gfxMaterialPriority1 ||
                 priorities == gfxMaterialPriority2 || priorities == gfxMaterialPriority3,
             "priority flags 0x%x", priorities);
  CheckColor(record.ambientColor, 3, "an ambient colour");
  CheckColor(record.diffuseColor, 3, "a diffuse colour");
  CheckColor(record.specularColor, 3, "a specular colour");
  for (int k = record.stageCount; k < gfxMaxTextureStages; ++k)
    FUZZ_CHECK(record.stages[k].textureName[0] == 0 && record.stages[k].stageFlags == 0,
               "stage %d beyond the stage count %u is filled", k + 1, record.stageCount);
}

// Writes the record as a binary file and reads it back: the same record.
void ExpectSameAfterBinaryRoundTrip(fuzzLibraries& libraries, const gfxMaterialRecord& record) {
  const int out = libraries.files.Create(u"record.bin");
  FUZZ_CHECK(out != -1, "cannot create record.bin");
  FUZZ_CHECK(libraries.files.Write(out, &record, sizeof(record)) == static_cast<int>(sizeof(record)),
             "cannot write record.bin");
  libraries.files.Close(out);
  const int in = libraries.files.Open(u"record.bin", 0);
  gfxMaterialRecord reread;
  FUZZ_CHECK(gfxReadBinaryMaterial(&reread, in) == 1, "a written record does not read back");
  libraries.files.Close(in);
  FUZZ_CHECK(gfxMaterialsEqual(&record, &reread) == 1, "a record written and read back is another record");
}

void ReadKeys(cfgConfigFileClass& file, const char16_t* section) {
  if (file.FirstKey(section) < 0) return;
  for (int k = 0; k < keysRead; ++k) {
    char16_t key[nameSize] = {};
    file.CurrentKeyName(section, key, nameSize);
    float color[4] = {0, 0, 0, 0};
    if (gfxReadColor(color, &file, section, key)) CheckColor(color, 3, "a colour");
    float withAlpha[4] = {0, 0, 0, 0};
    if (gfxReadColorWithAlpha(withAlpha, &file, section, key)) CheckColor(withAlpha, 4, "a colour with alpha");
    float pair[2];
    gfxReadPair(pair, &file, section, key);
    if (!file.NextKey(section)) break;
  }
}

void ReadSection(fuzzLibraries& libraries, cfgConfigFileClass& file, const char16_t* section, int vertexCount) {
  gfxMaterialRecord record;
  const int found = gfxReadMaterial(&record, &file, section);
  FUZZ_CHECK(found == file.HasSection(section), "a material section found %d, there %d", found,
             file.HasSection(section));
  CheckRecord(record, found == 1);
  if (!found) {
    gfxMaterialRecord cleared;
    gfxClearMaterial(&cleared);
    FUZZ_CHECK(std::memcmp(&record, &cleared, sizeof(record)) == 0, "a missing section leaves a record not cleared");
  }
  ExpectSameAfterBinaryRoundTrip(libraries, record);

  gfxTextStyle style;
  if (gfxReadTextStyle(&style, &file, section)) {
    FUZZ_CHECK(style.size >= 1 && EndsInside(style.fontName, gfxFontNameSize), "a text style of size %d",
               style.size);
    FUZZ_CHECK(!((style.styleFlags & gfxTextShadow) && (style.styleFlags & gfxTextOutline)),
               "a text style with both shadow and outline");
    CheckColor(style.effectColor, 3, "an effect colour");
  }
  uint32_t alignment = 0;
  gfxReadAlignment(&alignment, &file, section);
  const uint32_t horizontal = alignment & 0xF, vertical = alignment & 0xF0;
  FUZZ_CHECK((horizontal == gfxAlignLeft || horizontal == gfxAlignHorizontalCenter || horizontal == gfxAlignRight) &&
                 (vertical == gfxAlignTop || vertical == gfxAlignVerticalCenter || vertical == gfxAlignBottom) &&
                 (alignment & ~0xFFu) == 0,
             "alignment flags 0x%x", alignment);

  std::vector<gfxDefinitionVertex> vertices(static_cast<size_t>(vertexCount));
  gfxReadVertexList(vertices.data(), vertexCount, &file, section, u"Vertex%d");
  ReadKeys(file, section);
}

void ReadSections(fuzzLibraries& libraries, cfgConfigFileClass& file, int vertexCount) {
  static const char16_t* const fixed[] = {u"NormalTextureMaterial", u"WaterTextureMaterial",
                                          u"SolidObjectTextureMaterial", u"AlphaObjectTextureMaterial",
                                          u"BackgroundMaterial", u"NoSuchSection"};
  for (const char16_t* section : fixed) ReadSection(libraries, file, section, vertexCount);
  std::vector<std::u16string> names;
  if (file.FirstSection() >= 0) {
    do {
      char16_t name[nameSize] = {};
      file.CurrentSectionName(name, nameSize);
      names.emplace_back(name);
    } while (names.size() < sectionsRead && file.NextSection());
  }
  for (const std::u16string& name : names) ReadSection(libraries, file, name.c_str(), vertexCount);
}

// The binary readers over the file: each answers 1 exactly when its whole block was there.
void ReadBinary(fuzzLibraries& libraries, std::string_view bytes, size_t choice) {
  int file = libraries.files.Open(u"input.bin", 0);
  FUZZ_CHECK(file != -1, "cannot open input.bin");
  size_t left = bytes.size();
  gfxMaterialRecord record;
  while (true) {
    const int read = gfxReadBinaryMaterial(&record, file);
    FUZZ_CHECK(read == (left >= sizeof(record) ? 1 : 0), "a material record read %d with %zu bytes left", read, left);
    if (!read) break;
    left -= sizeof(record);
    CheckRecord(record, false);
    gfxMaterialRecord copy = record;
    FUZZ_CHECK(gfxMaterialsEqual(&record, &copy) == 1, "a record differs from its copy");
    ExpectSameAfterBinaryRoundTrip(libraries, record);
  }
  libraries.files.Close(file);

  file = libraries.files.Open(u"input.bin", 0);
  left = bytes.size();
  float values[4];
  const auto expect = [&](int read, size_t block, const char* what) {
    FUZZ_CHECK(read == (left >= block ? 1 : 0), "%s read %d with %zu bytes left", what, read, left);
    left = read ? left - block : 0;
  };
  expect(gfxReadBinaryColor(values, file), 12, "a colour");
  expect(gfxReadBinaryColorWithAlpha(values, file), 16, "a colour with alpha");
  expect(gfxReadBinaryTextureCoordinates(values, file), 8, "texture coordinates");
  // Fewer vertices than the rest holds, as many, or one more.
  const size_t held = left / sizeof(gfxDefinitionVertex);
  const size_t more = held + choice % 3;
  const size_t count = more > 0 ? more - 1 : 0;
  std::vector<gfxDefinitionVertex> vertices(count);
  const int read = gfxReadBinaryVertexList(vertices.data(), static_cast<int>(count), file);
  FUZZ_CHECK(read == (count <= held ? 1 : 0), "%zu vertices read %d with %zu bytes left", count, read, left);
  libraries.files.Close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzLibraries libraries;
  const std::vector<std::string_view> parts = fuzzSplitParts(data, size, 2);
  const size_t choice = fuzzHash(data, size);
  libraries.Begin();
  fuzzWriteFile("a.ini", parts[0]);
  fuzzWriteFile("input.bin", parts.size() > 1 ? parts[1] : std::string_view());
  libraries.memory.SetAllocationLimit(fuzzConfigPoolBytes(size) + fuzzFixedSlack, "definition files of this size");
  {
    cfgConfigFileClass file(u"a.ini");
    ReadSections(libraries, file, 1 + static_cast<int>(choice % 4));
  }
  ReadBinary(libraries, parts.size() > 1 ? parts[1] : std::string_view(), choice / 4);
  libraries.Finish();
  return 0;
}
