/*
 * Holds the known section and key names and turns near misses in a scanned settings file into
 * warnings. toolCheckKeySpelling looks up each scanned section with KnownSection, passes its keys
 * to Intended, and reports a key when a suggestion comes back; a section that is not in the table
 * is skipped with all its keys. Comparisons are made in lower case, while a suggestion carries the
 * table's own spelling. toolSeasonDateProblem stands apart from the tables: it parses a month and
 * a day and returns a sentence fragment for the caller to put after the value's name.
 */
#include "toolSettingsKeys.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "toolCommand.h"
#include "toolText.h"

namespace {

// Absence from a table is not reported by itself, only when a listed name is close. A key the
// engine does read must therefore be listed, or it can be reported as a misspelling of its
// neighbour.
const char* const theaterKeys[] = {"TerrainFullName", "CatFile",       "DataFile",      "TargetFile",  "TargetTypeFile",
                                   "MovementFile",    "NationsFile",   "BriefingText",  "DogfightFile", "EnvironmentFile",
                                   "LocationMap",     "WaterMap",      "DogfightOnly",  "Longitude",   "Latitude",
                                   "LimitedNations"};
const char* const mapKeys[] = {"FilenameFormat", "Width", "Height", "NumZoomLevels", "GridType", "GridScale"};
const char* const weatherChanceKeys[] = {"ScatteredChance", "BrokenChance", "OvercastChance", "InclementChance"};
const char* const weatherDataKeys[] = {"AverageHumidity", "InversionFogHeight", "InversionFogAmount"};
const char* const seasonKeys[] = {"Directory", "EnvironmentFile", "StartDate", "EndDate"};
const char* const meshKeys[] = {"LowDetailMeshThreshold", "TileToHeightGridRatio",  "RenderMeshVertexCount",
                                "RenderMeshIndexCount",   "SolidObjectVertexCount", "SolidObjectIndexCount",
                                "AlphaObjectVertexCount", "AlphaObjectIndexCount"};
const char* const heightOffsetKeys[] = {"LowDetailMesh", "BumpAmount"};
// With the keys the engine passes over and the tools read (the import's shift and scale).
const char* const heightFieldKeys[] = {"DetailScale", "DetailFrequency", "HeightShift", "VerticalScale"};
const char* const textureKeys[] = {"Filename",       "MipMapLevels",       "HasWater",          "Color",
                                   "HeightMap",      "HeightMapScale",     "SolidObjectTexture", "AlphaObjectTexture"};
// Intended recognises a material section by this table's length and first entry, so no other table
// may share both.
const char* const materialKeys[] = {"EffectShaderName", "DepthBufferCheck", "DepthBufferWrite", "LightEnabled",
                                    "UseLightLevel",    "SpecularEnabled",  "FogEnabled",       "PriorityLevel",
                                    "PostProcessing",   "RenderToBrightness", "AmbientColor",   "DiffuseColor",
                                    "SpecularColor",    "SpecularLevel",    "SpecularPower",    "Transparency",
                                    "Reflectivity",     "ZBufferOffset",    "CullMode",         "BlendOp",
                                    "BumpAmount",       "NumTextureStages"};
// After "TextureStage[NN].".
const char* const stageKeys[] = {"TextureName", "FilterEnabled",     "MipMap",        "TileU",        "TileV",
                                 "MirrorU",     "MirrorV",           "ReflectionMapping", "NormalMapping", "StageColorOp",
                                 "StageAlphaOp"};

struct toolKnownSection {
  const char* name;  // a numbered section's prefix ends with '#': "Season#" is Season001, ...
  std::vector<std::string> keys;
};

// Taking the array by reference lets the compiler deduce count; a plain pointer parameter would
// lose the length.
template <size_t count>
std::vector<std::string> List(const char* const (&keys)[count]) {
  return std::vector<std::string>(keys, keys + count);
}

const std::vector<toolKnownSection>& KnownSections() {
  // Built on the first call and not changed afterwards, so the pointers KnownSection returns into
  // it stay valid.
  static const std::vector<toolKnownSection> sections = {
      {"Terrain", List(theaterKeys)},
      {"Map", List(mapKeys)},
      {"WeatherChance", List(weatherChanceKeys)},
      {"WeatherData", List(weatherDataKeys)},
      {"Season#", List(seasonKeys)},
      {"TerrainMesh", List(meshKeys)},
      {"HeightOffset", List(heightOffsetKeys)},
      {"HeightField", List(heightFieldKeys)},
      {"Texture#", List(textureKeys)},
      {"NormalTextureMaterial", List(materialKeys)},
      {"WaterTextureMaterial", List(materialKeys)},
      {"SolidObjectTextureMaterial", List(materialKeys)},
      {"AlphaObjectTextureMaterial", List(materialKeys)},
      {"BackgroundMaterial", List(materialKeys)},
  };
  return sections;
}

std::string Lower(std::string text) {
  // The unsigned char parameter matters: UTF-8 bytes above 127 may be negative as char, and
  // std::tolower is undefined for such values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool AllDigits(const std::string& text) {
  // Empty text is refused, because all_of alone would be true for it.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Returns the table entry for a section name, or null. "season12" matches "Season#": the stem
// takes six characters and "12" is all digits. How many digits there are is not tested, so the
// keys of [Season1] are checked too.
const toolKnownSection* KnownSection(const std::string& name) {
  for (const toolKnownSection& known : KnownSections()) {
    const std::string prefix = known.name;
    if (prefix.back() == '#') {
      const std::string stem = prefix.substr(0, prefix.size() - 1);
      if (name.size() > stem.size() && Lower(name.substr(0, stem.size())) == Lower(stem) &&
          AllDigits(name.substr(stem.size())))
        return &known;
    } else if (Lower(name) == Lower(prefix)) {
      return &known;
    }
  }
  return nullptr;
}

// "TextureStage[01].MipMap" as its prefix and the stage key; false for any other key.
bool SplitStageKey(const std::string& key, std::string* prefix, std::string* rest) {
  const std::string stem = "texturestage[";
  const size_t close = key.find("].");
  // substr stops at the end of a short key, so the comparison just fails there. The text between
  // the brackets is not examined. "TextureStage[01].MipMpa" gives the prefix "TextureStage[01]."
  // and the rest "MipMpa".
  if (Lower(key.substr(0, stem.size())) != stem || close == std::string::npos) return false;
  *prefix = key.substr(0, close + 2);
  *rest = key.substr(close + 2);
  return true;
}

// The key the engine reads that a key it does not read misspells, or empty.
std::string Intended(const toolKnownSection& section, const std::string& key) {
  // Compares the text of the first key, not its address, since the section holds string copies.
  const bool material = section.keys.size() == std::size(materialKeys) && section.keys[0] == materialKeys[0];
  std::string prefix, rest;
  if (material && SplitStageKey(key, &prefix, &rest)) {
    std::vector<std::string> lower;
    for (const char* known : stageKeys) {
      // An exact match in any case has to leave before toolClosest is asked, or a correct key
      // could be offered as its own correction.
      if (Lower(known) == Lower(rest)) return "";
      lower.push_back(Lower(known));
    }
    // The search runs on lower-case names, so the loop below finds the table entry again to
    // recover its capitals. The prefix goes back in front as the user typed it.
    const std::string closest = toolClosest(Lower(rest), lower);
    for (const char* known : stageKeys)
      if (!closest.empty() && Lower(known) == closest) return prefix + known;
    // A stage key that resembles nothing ends here and is not compared with the plain material
    // keys.
    return "";
  }
  std::vector<std::string> lower;
  for (const std::string& known : section.keys) {
    if (Lower(known) == Lower(key)) return "";
    lower.push_back(Lower(known));
  }
  const std::string closest = toolClosest(Lower(key), lower);
  for (const std::string& known : section.keys)
    if (!closest.empty() && Lower(known) == closest) return known;
  return "";
}

// The whole text as a number of one or two digits, or -1.
int SmallNumber(const std::string& text) {
  // The two-digit limit also keeps std::stoi from overflowing. Signs and inner spaces are not
  // digits, so "-1", "3 " and "003" all give -1.
  if (!AllDigits(text) || text.size() > 2) return -1;
  return std::stoi(text);
}

}  // namespace

void toolCheckKeySpelling(toolCheckReport& report, const toolSettingsScan& scan) {
  for (const toolScannedSection& section : scan.Sections()) {
    const toolKnownSection* known = KnownSection(toolUtf8(section.name));
    if (!known) continue;
    for (const toolScannedKey& key : section.keys) {
      const std::string name = toolUtf8(key.name);
      const std::string intended = Intended(*known, name);
      // Empty means either a key the engine reads or one that resembles none; both stay
      // unreported.
      if (intended.empty()) continue;
      report.Warning(scan.Files()[section.file], key.line,
                     name + ": did you mean " + intended + "? The engine does not read " + name + " in [" +
                         toolUtf8(section.name) + "]");
    }
  }
}

std::string toolSeasonDateProblem(const std::u16string& wide) {
  static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // the engine's year 0
  std::string text = toolUtf8(wide);
  // Text of spaces alone is emptied here, since npos erases everything. The next line then adds 1
  // to npos, which wraps to 0 and erases nothing more. The empty text fails as a month below.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  const size_t slash = text.find('/');
  const int month = SmallNumber(text.substr(0, slash));
  // " 3/21 " gives month 3 and day 21, and "3" alone gives day 1. "3/" has a slash but no day, so
  // it gives -1.
  const int day = slash == std::string::npos ? 1 : SmallNumber(text.substr(slash + 1));
  if (month < 0 || day < 0) return "is not a date: the engine reads a month and a day as MM/DD, or a month alone";
  // The month must be proved to lie in 1 to 12 before the next test uses it as an index into days.
  if (month < 1 || month > 12) return "is not a date: there is no month " + std::to_string(month);
  if (day < 1 || day > days[month])
    return "is not a date: month " + std::to_string(month) + " has no day " + std::to_string(day) +
           (month == 2 && day == 29 ? " in the engine's calendar, whose year has 28 days in February" : "");
  return "";
}
