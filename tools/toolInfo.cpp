// terrain info: what a terrain's field files hold, as the engine loads them.

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolFields.h"
#include "toolJson.h"
#include "toolSourceHeights.h"
#include "toolText.h"
#include "toolTextureSets.h"

namespace {

// Loads an installed theater or a pair of field files through a toolSession, copies the figures of
// interest out of the engine into a toolFieldsSummary, and prints them as text or JSON. RunInfo
// sets the order: the load must come first because Summarise and Theater ask the engine about what
// is loaded, and printing comes last because the JSON includes the warnings noted on the way.
// Theater-only parts hang on the record that Theater returns, which is null for field files.
// Texture sets or source heights that cannot be read cost a warning, not the whole report.
const char* const infoDescription =
    "Loads the height field BASE.HFD and the tile field BASE.TFD with the engine's bare load, or\n"
    "the installed theater NAME with the engine's terrain load (its terrain settings, texture\n"
    "sets and the build of the tile field's detail modes and height ranges), and prints the\n"
    "sizes, spacings and extents, the height range, how many tiles use each material and each\n"
    "detail mode. For a theater also the effects of its terrain materials and each texture set:\n"
    "its tiles, texture, colour, water (none, everywhere, or by its water image), height map and\n"
    "tile objects, as the engine's texture set-up makes them (a set no tile uses gets nothing).\n"
    "Fields that terrain import made also show what their samples stand for (the shift and the\n"
    "vertical scale) and where they lie (the projection and the origin of BASE.GEO).\n"
    "Warnings (such as fields that do not cover the same ground) go to stderr, and with --json\n"
    "also into the object. An extension of BASE is replaced.";

// Filled once by Summarise, so the printers need not ask the engine for these figures again. The
// lowest and highest values are raw samples; PrintHeights turns them into the source's heights
// where a shift is known. They stay 0 when the engine gives no samples.
struct toolFieldsSummary {
  int heightWidth = 0, heightDepth = 0;
  double cellSize = 0.0;
  int tileWidth = 0, tileDepth = 0;
  double tileSize = 0.0;
  float extentWidth = 0.0f, extentDepth = 0.0f;  // the terrain's, from the height field
  float tileExtentWidth = 0.0f, tileExtentDepth = 0.0f;
  int lowest = 0, highest = 0;
  std::map<int, int> materials;    // material -> tiles
  std::map<int, int> detailModes;  // mode -> tiles
  int textureSets = 0;
};

// Every mode other than 0 and 1 gets the last name, so the number printed beside it is what tells
// such modes apart.
const char* DetailModeName(int mode) {
  if (mode == 0) return "none";
  if (mode == 1) return "noise";
  return "height map";
}

// Needs a loaded source. Besides gathering figures it may add a warning to the session, so it has
// to run before PrintJson reads the notes.
toolFieldsSummary Summarise(toolSession& session, const toolFieldSource& source) {
  terITerrainEngineClass& engine = session.Engine();
  toolFieldsSummary s;
  s.heightWidth = engine.GetHeightFieldWidth();
  s.heightDepth = engine.GetHeightFieldDepth();
  s.cellSize = engine.GetHeightFieldCellSize();
  s.tileWidth = engine.GetTileFieldWidth();
  s.tileDepth = engine.GetTileFieldDepth();
  s.tileSize = engine.GetTileSize();
  s.extentWidth = engine.GetTerrainWidth();
  s.extentDepth = engine.GetTerrainDepth();
  // Both factors are made float before the product, so the result is of the same kind as the
  // engine's extents that it is compared with below. 64 tiles of size 128 give 8192.
  s.tileExtentWidth = static_cast<float>(s.tileWidth) * static_cast<float>(s.tileSize);
  s.tileExtentDepth = static_cast<float>(s.tileDepth) * static_cast<float>(s.tileSize);
  s.textureSets = engine.GetTextureCount();

  const uint16_t* samples = engine.GetHeightSamples();
  const long count = static_cast<long>(s.heightWidth) * s.heightDepth;
  // Without samples the range stays 0 to 0, and samples[0] is not touched.
  if (samples && count > 0) {
    // Starting from the first sample, not from 0, keeps the lowest right when no sample is 0: 40,
    // 12, 90 gives 12 to 90. The loop can then begin at the second sample.
    s.lowest = s.highest = samples[0];
    for (long k = 1; k < count; ++k) {
      s.lowest = samples[k] < s.lowest ? samples[k] : s.lowest;
      s.highest = samples[k] > s.highest ? samples[k] : s.highest;
    }
  }
  const terTileRecord* tiles = engine.GetTileRecords();
  const long tileCount = static_cast<long>(s.tileWidth) * s.tileDepth;
  // The pointer is tested in the loop condition, so without tile records both counts stay empty.
  for (long k = 0; tiles && k < tileCount; ++k) {
    // The map makes a missing entry with the count 0 before adding to it. So just the materials
    // and modes that occur are listed, in rising order of their number.
    ++s.materials[tiles[k].material];
    ++s.detailModes[tiles[k].detailMode];
  }

  // The theater load reports fields that cover other ground itself; the bare load does not.
  const bool bare = source.theater.empty();
  // The comparison is exact and one differing side is enough: 8192 x 8192 against 8192 x 8064
  // gives the warning.
  if (bare && (s.extentWidth != s.tileExtentWidth || s.extentDepth != s.tileExtentDepth)) {
    std::ostringstream text;
    text << "height map (" << toolNumber(s.extentWidth) << " x " << toolNumber(s.extentDepth) << ") and tile map ("
         << toolNumber(s.tileExtentWidth) << " x " << toolNumber(s.tileExtentDepth) << ") sizes do not match";
    session.Note(terLogWarning, text.str());
  }
  return s;
}

// The file a field came from, for field files; nothing for a theater.
std::string FileNote(const toolFieldSource& source, const char* extension) {
  // The leading space and the brackets belong to the result, so it can be put straight after the
  // spacing and an empty one leaves no trace.
  return source.theater.empty() ? " (" + toolFieldFileName(source.fieldsBase, extension) + ")" : "";
}

// The selected theater's record (engine operation 11); null for field files.
const terTheaterInfo* Theater(toolSession& session, const toolFieldSource& source) {
  terTheaterInfo* theater = nullptr;
  // A failed engine call gives null as well, so callers cannot tell it from field files; RunInfo
  // then leaves out the theater-only parts.
  if (source.theater.empty() || !session.Engine().GetCurrentTheater(&theater)) return nullptr;
  return theater;
}

// A null name becomes an empty string, and toolUtf8 is not called with null.
std::string Text(const char16_t* text) { return text ? toolUtf8(text) : ""; }

// The projection's name in its WKT (the text of its first quotes).
std::string ProjectionName(const std::string& wkt) {
  // PROJCS["WGS 84 / UTM zone 33N", ... gives WGS 84 / UTM zone 33N. Without a first quote the
  // second search must be skipped: npos + 1 wraps round to 0 and would search from the start. A
  // text without two quotes is returned whole.
  const size_t open = wkt.find('"'), close = open == std::string::npos ? open : wkt.find('"', open + 1);
  return close == std::string::npos ? wkt : wkt.substr(open + 1, close - open - 1);
}

// The two parts are independent: the height line needs a known shift, the lines after it a
// georeference that was read. So a shift can be shown without a georeference.
void PrintHeights(const toolSourceHeights& h, const toolFieldsSummary& s) {
  const toolGeoreference& g = h.georeference;
  if (h.hasShift)
    std::printf("Source heights: %s to %s (shift %s, %s sample%s a unit)\n",
                toolNumber(toolSourceHeight(g, s.lowest)).c_str(), toolNumber(toolSourceHeight(g, s.highest)).c_str(),
                toolNumber(g.heightShift).c_str(), toolNumber(g.verticalScale).c_str(), g.verticalScale == 1.0 ? "" : "s");
  if (h.state != toolGeoreferenceState::read) return;
  std::printf("Georeference:  %s, world (0, 0) at (%s, %s)\n",
              g.projection.empty() ? "no projection" : ProjectionName(g.projection).c_str(), toolNumber(g.originX).c_str(),
              toolNumber(g.originY).c_str());
  // The end is inclusive, hence the - 1: data from column 1 with 100 columns ends at column 100.
  // The line is left out when no data columns are recorded.
  if (g.dataColumns > 0)
    std::printf("Source data:   samples (%d, %d) to (%d, %d)\n", g.dataColumn, g.dataRow, g.dataColumn + g.dataColumns - 1,
                g.dataRow + g.dataRows - 1);
}

// The keys shift, verticalScale and georeference are written in all cases, with an empty
// toolJson() where the value is unknown, so a reader of the JSON finds the same keys whatever the
// source.
toolJson JsonHeights(const toolSourceHeights& h) {
  const toolGeoreference& g = h.georeference;
  toolJson json = toolJson::Object();
  json.Set("shift", h.hasShift ? toolJson(g.heightShift) : toolJson())
      .Set("verticalScale", h.hasShift ? toolJson(g.verticalScale) : toolJson());
  if (h.state != toolGeoreferenceState::read) return json.Set("georeference", toolJson());
  // Gives the first column and row and the counts, where PrintHeights prints the first and the
  // last sample.
  toolJson data = g.dataColumns > 0 ? toolJson::Object()
                                          .Set("column", g.dataColumn)
                                          .Set("row", g.dataRow)
                                          .Set("columns", g.dataColumns)
                                          .Set("rows", g.dataRows)
                                    : toolJson();
  return json.Set("georeference", toolJson::Object()
                                      .Set("projection", g.projection.empty() ? toolJson() : toolJson(g.projection))
                                      .Set("origin", toolJson::Array().Add(g.originX).Add(g.originY))
                                      .Set("data", data));
}

// The theater record picks the heading: names, texture set count and date with one, the base of
// the field files without. The file names beside the two fields are decided by FileNote from the
// source itself.
void PrintText(const toolSession& session, const toolFieldSource& source, const terTheaterInfo* theater,
               const toolFieldsSummary& s) {
  if (theater) {
    std::printf("Theater:       %s  %s\n", Text(theater->shortName).c_str(), Text(theater->fullName).c_str());
    std::printf("Texture sets:  %d\n", s.textureSets);
    std::printf("Date:          %s\n", toolSeasonText(session).c_str());
  } else {
    std::printf("Fields:        %s\n", source.fieldsBase.c_str());
  }
  std::printf("Height field:  %d x %d samples, spacing %s m%s\n", s.heightWidth, s.heightDepth,
              toolNumber(s.cellSize).c_str(), FileNote(source, "HFD").c_str());
  std::printf("Tile field:    %d x %d tiles, tile size %s m%s\n", s.tileWidth, s.tileDepth,
              toolNumber(s.tileSize).c_str(), FileNote(source, "TFD").c_str());
  std::printf("Extent:        %s x %s m (tile field: %s x %s m)\n", toolNumber(s.extentWidth).c_str(),
              toolNumber(s.extentDepth).c_str(), toolNumber(s.tileExtentWidth).c_str(),
              toolNumber(s.tileExtentDepth).c_str());
  std::printf("Heights:       %d to %d m\n", s.lowest, s.highest);
  std::printf("Materials:\n");
  for (const auto& [material, tiles] : s.materials) std::printf("  %5d  %d tiles\n", material, tiles);
  std::printf("Detail modes:\n");
  for (const auto& [mode, tiles] : s.detailModes)
    std::printf("  %5d  %d tiles (%s)\n", mode, tiles, DetailModeName(mode));
}

std::string Effect(const std::string& name) { return name.empty() ? "(none)" : name; }

// The size and the bits are shown for a loaded image alone; otherwise the file name is given with
// the remark that it is not loaded.
std::string ImageText(const toolImageInfo& image) {
  if (!image.loaded) return image.file + " (not loaded)";
  return image.file + ", " + std::to_string(image.width) + " x " + std::to_string(image.height) + ", " +
         std::to_string(image.bits) + " bits";
}

// The water image is described for the value 1 and not looked at for the others. Values other than
// 0, 1 and 2 fall through to the last line, which shows the number.
std::string WaterText(const toolTextureSetInfo& set) {
  if (set.hasWater == 0) return "none";
  if (set.hasWater == 1) return "by its water image: " + ImageText(set.waterImage);
  if (set.hasWater == 2) return "everywhere";
  return "by the detail at each point (HasWater " + std::to_string(set.hasWater) + ")";
}

// A negative image index means the set has no height map. JsonTextureSets makes the same test, so
// the two outputs agree.
std::string HeightMapText(const toolTextureSetInfo& set) {
  if (set.heightMapImage < 0) return "none";
  return ImageText(set.heightMap) + ", scale " + toolNumber(set.heightMapScale) + ", image " +
         std::to_string(set.heightMapImage);
}

std::string ObjectsText(int count, const std::string& texture, const char* kind) {
  return std::to_string(count) + " " + kind + (texture.empty() ? " (no texture)" : " (" + texture + ")");
}

// Wants a toolTextureSetsInfo that was read successfully; RunInfo calls it under withSets for that
// reason.
void PrintTextureSets(const toolTextureSetsInfo& info) {
  const toolTerrainMaterialsInfo& m = info.materials;
  std::printf("Terrain materials (effects):\n");
  std::printf("  normal       %s\n  water        %s\n  background   %s\n", Effect(m.normal).c_str(),
              Effect(m.water).c_str(), Effect(m.background).c_str());
  std::printf("  solid        %s\n  alpha        %s\n", Effect(m.solidObject).c_str(), Effect(m.alphaObject).c_str());
  for (const toolTextureSetInfo& set : info.sets) {
    // The engine sets nothing up for a set without tiles, so there is no texture, colour or water
    // to show. The text counts sets from 1: index 0 prints as "Texture set 1", while the JSON
    // keeps 0.
    if (set.tiles == 0) {
      std::printf("Texture set %d (%s): no tiles, not set up\n", set.index + 1, set.section.c_str());
      continue;
    }
    std::printf("Texture set %d (%s): %d tiles\n", set.index + 1, set.section.c_str(), set.tiles);
    // The joined string is a temporary that lasts until printf returns, which is what lets its
    // c_str() stand in the same expression as the literal "none".
    std::printf("  texture      %s\n", set.texture.empty() ? "none"
                                                          : (set.texture + " (mip levels " +
                                                             std::to_string(set.mipLevels) + ")").c_str());
    std::printf("  colour       %s, %s, %s\n", toolNumber(set.color[0]).c_str(), toolNumber(set.color[1]).c_str(),
                toolNumber(set.color[2]).c_str());
    std::printf("  water        %s\n", WaterText(set).c_str());
    std::printf("  height map   %s\n", HeightMapText(set).c_str());
    // When a set has objects of one kind, both kinds are still printed, for example "3 solid
    // (a.dds), 0 alpha (no texture)".
    if (set.solidObjects + set.alphaObjects == 0) {
      std::printf("  objects      none\n");
      continue;
    }
    std::printf("  objects      %s, %s\n", ObjectsText(set.solidObjects, set.solidTexture, "solid").c_str(),
                ObjectsText(set.alphaObjects, set.alphaTexture, "alpha").c_str());
  }
}

// Three outcomes: no file name gives an empty toolJson(), an image that did not load gives its
// file and loaded as false, and a loaded one also has width, height and bits. A reader should test
// loaded before using the size.
toolJson JsonImage(const toolImageInfo& image) {
  if (image.file.empty()) return toolJson();
  toolJson json = toolJson::Object().Set("file", image.file).Set("loaded", image.loaded);
  if (image.loaded) json.Set("width", image.width).Set("height", image.height).Set("bits", image.bits);
  return json;
}

toolJson JsonObjects(int count, const std::string& texture) {
  return toolJson::Object().Set("count", count).Set("texture", texture.empty() ? toolJson() : toolJson(texture));
}

// Sets without tiles stay in the array, with index, section and a tile count of 0 but none of the
// other keys. Positions in the array therefore still follow info.sets, and a reader should test
// tiles first.
toolJson JsonTextureSets(const toolTextureSetsInfo& info) {
  toolJson sets = toolJson::Array();
  for (const toolTextureSetInfo& set : info.sets) {
    toolJson json = toolJson::Object().Set("index", set.index).Set("section", set.section).Set("tiles", set.tiles);
    if (set.tiles > 0) {
      json.Set("texture", set.texture.empty() ? toolJson()
                                              : toolJson::Object().Set("file", set.texture).Set("mipLevels", set.mipLevels))
          .Set("color", toolJson::Array().Add(set.color[0]).Add(set.color[1]).Add(set.color[2]))
          .Set("hasWater", set.hasWater)
          .Set("waterImage", JsonImage(set.waterImage))
          .Set("heightMap", set.heightMapImage < 0 ? toolJson()
                                                   : JsonImage(set.heightMap)
                                                         .Set("scale", set.heightMapScale)
                                                         .Set("image", set.heightMapImage))
          .Set("solidObjects", JsonObjects(set.solidObjects, set.solidTexture))
          .Set("alphaObjects", JsonObjects(set.alphaObjects, set.alphaTexture));
    }
    sets.Add(json);
  }
  return sets;
}

toolJson JsonMaterials(const toolTerrainMaterialsInfo& m) {
  // An effect without a name becomes an empty toolJson() here, where the text output prints
  // "(none)".
  const auto effect = [](const std::string& name) { return name.empty() ? toolJson() : toolJson(name); };
  return toolJson::Object()
      .Set("normal", effect(m.normal))
      .Set("water", effect(m.water))
      .Set("background", effect(m.background))
      .Set("solidObject", effect(m.solidObject))
      .Set("alphaObject", effect(m.alphaObject));
}

// Gives an array of objects, such as {"material": 3, "tiles": 120}, not one object keyed by
// number. The map keeps them in rising order, and key names the first field.
toolJson JsonCounts(const std::map<int, int>& counts, const char* key) {
  toolJson array = toolJson::Array();
  for (const auto& [value, tiles] : counts) array.Add(toolJson::Object().Set(key, value).Set("tiles", tiles));
  return array;
}

// The counterpart of FileNote: the bare file name for field files, an empty toolJson() for a
// theater, so the "file" key is there in both cases.
toolJson JsonFile(const toolFieldSource& source, const char* extension) {
  return source.theater.empty() ? toolJson(toolFieldFileName(source.fieldsBase, extension)) : toolJson();
}

// A null textureSets leaves out terrainMaterials, sets and hasObjects altogether, so their absence
// means that they were not read, not that the theater has none.
void PrintJson(const toolSession& session, const toolFieldSource& source, const terTheaterInfo* theater,
               const toolFieldsSummary& s, const toolSourceHeights& heights,
               const toolTextureSetsInfo* textureSets) {
  toolJson json = toolJson::Object();
  if (theater) {
    json.Set("theater", toolJson::Object()
                            .Set("shortName", Text(theater->shortName))
                            .Set("fullName", Text(theater->fullName)))
        .Set("textureSets", s.textureSets);
  } else {
    json.Set("base", source.fieldsBase);
  }
  toolJson warnings = toolJson::Array();
  // The notes are copied at this point, so a warning noted after this call would be missing from
  // the object.
  for (const toolSession::Message& note : session.Notes())
    warnings.Add(toolJson::Object().Set("severity", toolSeverityName(note.severity)).Set("message", note.text));
  json.Set("heightField", toolJson::Object()
                              .Set("file", JsonFile(source, "HFD"))
                              .Set("width", s.heightWidth)
                              .Set("depth", s.heightDepth)
                              .Set("cellSize", s.cellSize))
      .Set("tileField", toolJson::Object()
                            .Set("file", JsonFile(source, "TFD"))
                            .Set("width", s.tileWidth)
                            .Set("depth", s.tileDepth)
                            .Set("tileSize", s.tileSize))
      .Set("extent", toolJson::Object().Set("width", s.extentWidth).Set("depth", s.extentDepth))
      .Set("tileExtent", toolJson::Object().Set("width", s.tileExtentWidth).Set("depth", s.tileExtentDepth))
      .Set("heightRange", toolJson::Object().Set("lowest", s.lowest).Set("highest", s.highest))
      .Set("source", JsonHeights(heights))
      .Set("materials", JsonCounts(s.materials, "material"))
      .Set("detailModes", JsonCounts(s.detailModes, "mode"))
      .Set("warnings", warnings);
  if (theater) json.Set("season", toolSeasonJson(session));
  if (textureSets)
    json.Set("terrainMaterials", JsonMaterials(textureSets->materials))
        .Set("sets", JsonTextureSets(*textureSets))
        .Set("hasObjects", textureSets->hasObjects);
  toolPrintJson(json);
}

int RunInfo(const toolArguments& arguments) {
  const std::vector<std::string>& words = arguments.Positional();
  toolFieldSource source;
  // A code other than 0 ends the command and is passed on as the exit code. BASE may be missing,
  // because --theater can name the source instead, so the first word is looked at only when there
  // is one.
  if (const int code = toolReadFieldSource(arguments, words.empty() ? "" : words[0], &source)) return code;
  std::string problem;
  toolSession session;
  // The session has to be open before anything is loaded, and it lives until RunInfo returns, so
  // the engine stays available to the printers.
  if (!session.Open(arguments)) return 1;
  if (!toolLoadFieldSource(session, source, &problem)) return toolFail(problem);
  const toolFieldsSummary summary = Summarise(session, source);
  const terTheaterInfo* theater = Theater(session, source);
  toolTextureSetsInfo textureSets;
  // The && skips the read for field files, so withSets is false both without a theater and after a
  // failed read. The next line tells the two apart, and warns in the second case alone.
  const bool withSets = theater && toolReadTextureSets(session, toolTheaterLoadSettings(), &textureSets, &problem);
  if (theater && !withSets) session.Note(terLogWarning, problem);
  toolSourceHeights heights;
  // A failure here is noted and the report goes on. PrintHeights and JsonHeights go by hasShift
  // and state to decide what there is to show.
  if (!toolReadSourceHeights(session, source, &heights, &problem)) session.Note(terLogWarning, problem);
  if (arguments.Has("json")) {
    // The JSON replaces the text output entirely. The pointer to the sets is null unless they were
    // read, so a failed read is not shown as an empty result.
    PrintJson(session, source, theater, summary, heights, withSets ? &textureSets : nullptr);
    return 0;
  }
  PrintText(session, source, theater, summary);
  PrintHeights(heights, summary);
  if (withSets) PrintTextureSets(textureSets);
  return 0;
}

}  // namespace

// The least number of positional words is 0, as the source may come from --theater alone; RunInfo
// therefore tests for an empty word list.
TOOL_COMMAND("info", "sizes, extents, heights and tiles of a theater's terrain or of field files",
             "BASE [--json] [--module PATH] [--verbose]\n"
             "--theater NAME [--catalogue DIR] [--theaters DIR] [--json] [--module PATH]\n"
             "    [--verbose]",
             infoDescription, toolFieldSourceOptions() + toolJsonOption() + toolSessionOptions(), {"BASE"}, 0, RunInfo);
