// terrain theaters / terrain theater NAME: the installed theaters as the engine's catalogue finds
// them, listed or one record in full.

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "toolCatalogue.h"
#include "toolFields.h"
#include "toolText.h"
#include "utlPlatform.h"

namespace {

#define TOOL_THEATER_DIRECTORIES \
  TOOL_CATALOGUE_USAGE "  --json           prints the same as one JSON object\n"

const char* const theatersUsage =
    "usage: terrain theaters [--catalogue DIR] [--theaters DIR] [--json] [--module PATH] [--verbose]\n"
    "\n"
    "Scans for theaters as the engine does: each subdirectory of the theaters directory whose\n"
    "settings file (NAME\\NAME.INI) names a TerrainFullName, then each catalogue file NAME.CAT not\n"
    "listed yet whose settings file is inside it. Prints every theater's short name, full name,\n"
    "directory, catalogue file, map and grid, position and seasons.\n"
    "\n" TOOL_THEATER_DIRECTORIES TOOL_SESSION_USAGE;

const char* const theaterUsage =
    "usage: terrain theater NAME [--catalogue DIR] [--theaters DIR] [--json] [--module PATH] [--verbose]\n"
    "\n"
    "Scans for theaters as 'terrain theaters' does and prints the record of the theater NAME\n"
    "(compared without regard to case) in full: its files, map, grid, position, weather, flags\n"
    "and every season.\n"
    "\n" TOOL_THEATER_DIRECTORIES TOOL_SESSION_USAGE;

// The record of a theater, by selecting it (engine operations 8 and 11).
const terTheaterInfo* TheaterRecord(toolSession& session, int index) {
  terTheaterInfo* record = nullptr;
  if (!session.Engine().SelectTheater(index) || !session.Engine().GetCurrentTheater(&record)) return nullptr;
  return record;
}

// --- Values as text ----------------------------------------------------------------------------

// A module path as the system names it.
std::string SystemPath(const char16_t* path) {
  if (!path) return std::string();
  char buffer[PATH_MAX];
  return utlSystemPath(path, buffer, sizeof(buffer)) ? std::string(buffer) : toolUtf8(path);
}

bool FileExists(const char16_t* path) {
  std::error_code error;
  return path && std::filesystem::is_regular_file(SystemPath(path), error);
}

std::string Text(const char16_t* text) { return text ? toolUtf8(text) : "(none)"; }
std::string Json(const char16_t* text) { return text ? toolJsonString(toolUtf8(text)) : "null"; }
std::string JsonPath(const char16_t* path) { return path ? toolJsonString(SystemPath(path)) : "null"; }
std::string JsonBool(bool value) { return value ? "true" : "false"; }
// A settings value may read as an infinity, which JSON has no number for.
std::string JsonNumber(float value) { return std::isfinite(value) ? toolNumber(value) : "null"; }

std::string GridName(int type) {
  if (type == terGridNone) return "NONE";
  if (type == terGridMGRS) return "MGRS";
  return std::to_string(type);
}

std::string MonthDay(int month, int day) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d/%02d", month, day);
  return text;
}

std::string SeasonDates(const terSeasonInfo& season) {
  return MonthDay(season.startMonth, season.startDay) + "-" + MonthDay(season.endMonth, season.endDay);
}

std::string Chances(const terWeatherChances& c) {
  return "scattered " + std::to_string(c.scattered) + "%, broken " + std::to_string(c.broken) + "%, overcast " +
         std::to_string(c.overcast) + "%, inclement " + std::to_string(c.inclement) + "%";
}

std::string MapLine(const terTheaterInfo& t) {
  return Text(t.mapFileNameFormat) + ", " + toolNumber(t.mapWidth) + " x " + toolNumber(t.mapHeight) + ", " +
         std::to_string(t.zoomLevels) + " zoom levels; grid " + GridName(t.gridType) + ", scale " +
         toolNumber(t.gridScale);
}

std::string PositionLine(const terTheaterInfo& t) {
  return "longitude " + toolNumber(t.longitude) + ", latitude " + toolNumber(t.latitude);
}

std::string CatalogueFileLine(const terTheaterInfo& t) {
  return SystemPath(t.catalogueFile) + (FileExists(t.catalogueFile) ? "" : " (not present)");
}

std::string FlagsLine(uint32_t flags) {
  std::string text;
  if (flags & terTheaterLimitedNations) text += ", limited nations";
  if (flags & terTheaterAllowedMissionTypes) text += ", allowed mission types";
  if (flags & terTheaterAllowedDates) text += ", allowed dates";
  return text.empty() ? "none" : text.substr(2);
}

int SeasonCount(const terTheaterInfo& t) {
  return t.seasonCount < 0 ? 0 : (t.seasonCount > terMaxSeasons ? terMaxSeasons : t.seasonCount);
}

// --- Text output -------------------------------------------------------------------------------

void PrintSummary(const terTheaterInfo& t) {
  std::printf("%s  %s\n", Text(t.shortName).c_str(), Text(t.fullName).c_str());
  std::printf("  directory       %s\n", SystemPath(t.directory).c_str());
  std::printf("  catalogue file  %s\n", CatalogueFileLine(t).c_str());
  std::printf("  map             %s\n", MapLine(t).c_str());
  std::printf("  position        %s\n", PositionLine(t).c_str());
  std::string seasons;
  for (int i = 0; i < SeasonCount(t); ++i)
    seasons += (i ? ", " : "") + SeasonDates(t.seasons[i]) +
               (t.seasons[i].directory ? " " + toolUtf8(t.seasons[i].directory) : "");
  std::printf("  seasons         %s\n", seasons.empty() ? "none" : seasons.c_str());
}

void PrintRecord(const terTheaterInfo& t) {
  const struct {
    const char* label;
    const char16_t* value;
  } files[] = {{"Data file", t.dataFile},           {"Target file", t.targetFile},
               {"Target type file", t.targetTypeFile}, {"Movement file", t.movementFile},
               {"Nations file", t.nationsFile},     {"Briefing text", t.briefingText},
               {"Dogfight file", t.dogfightFile},   {"Environment file", t.environmentFile},
               {"Location map", t.locationMap},     {"Water map", t.waterMap}};
  std::printf("Theater:            %s\n", Text(t.shortName).c_str());
  std::printf("Full name:          %s\n", Text(t.fullName).c_str());
  std::printf("Directory:          %s\n", SystemPath(t.directory).c_str());
  std::printf("Catalogue file:     %s\n", CatalogueFileLine(t).c_str());
  for (const auto& file : files) std::printf("%-19s %s\n", (std::string(file.label) + ":").c_str(), Text(file.value).c_str());
  std::printf("Map:                %s\n", MapLine(t).c_str());
  std::printf("Position:           %s\n", PositionLine(t).c_str());
  std::printf("Dogfight only:      %s\n", t.dogfightOnly ? "yes" : "no");
  std::printf("Weather chances:    %s\n", Chances(t.weatherChances).c_str());
  std::printf("Weather data:       average humidity %s, inversion fog amount %s, inversion fog height %s\n",
              toolNumber(t.averageHumidity).c_str(), toolNumber(t.inversionFogAmount).c_str(),
              toolNumber(t.inversionFogHeight).c_str());
  std::printf("Flags:              %s\n", FlagsLine(t.flags).c_str());
  std::printf("Seasons:            %d\n", SeasonCount(t));
  for (int i = 0; i < SeasonCount(t); ++i) {
    const terSeasonInfo& s = t.seasons[i];
    std::printf("  %2d  %s  directory %s, environment file %s\n", i + 1, SeasonDates(s).c_str(),
                Text(s.directory).c_str(), Text(s.environmentFile).c_str());
    std::printf("      weather: %s\n", Chances(s.weatherChances).c_str());
  }
}

// --- JSON output -------------------------------------------------------------------------------

std::string JsonChances(const terWeatherChances& c) {
  return "{\"scattered\": " + std::to_string(c.scattered) + ", \"broken\": " + std::to_string(c.broken) +
         ", \"overcast\": " + std::to_string(c.overcast) + ", \"inclement\": " + std::to_string(c.inclement) + "}";
}

std::string JsonRecord(const terTheaterInfo& t) {
  std::string seasons;
  for (int i = 0; i < SeasonCount(t); ++i) {
    const terSeasonInfo& s = t.seasons[i];
    seasons += std::string(i ? ", " : "") + "{\"start\": " + toolJsonString(MonthDay(s.startMonth, s.startDay)) +
               ", \"end\": " + toolJsonString(MonthDay(s.endMonth, s.endDay)) + ", \"directory\": " +
               Json(s.directory) + ", \"environmentFile\": " + Json(s.environmentFile) +
               ", \"weatherChances\": " + JsonChances(s.weatherChances) + "}";
  }
  return "{\"shortName\": " + Json(t.shortName) + ", \"fullName\": " + Json(t.fullName) +
         ", \"directory\": " + JsonPath(t.directory) + ", \"catalogueFile\": " + JsonPath(t.catalogueFile) +
         ", \"catalogueFilePresent\": " + JsonBool(FileExists(t.catalogueFile)) +
         ", \"dataFile\": " + Json(t.dataFile) + ", \"targetFile\": " + Json(t.targetFile) +
         ", \"targetTypeFile\": " + Json(t.targetTypeFile) + ", \"movementFile\": " + Json(t.movementFile) +
         ", \"nationsFile\": " + Json(t.nationsFile) + ", \"briefingText\": " + Json(t.briefingText) +
         ", \"dogfightFile\": " + Json(t.dogfightFile) + ", \"environmentFile\": " + Json(t.environmentFile) +
         ", \"locationMap\": " + Json(t.locationMap) + ", \"waterMap\": " + Json(t.waterMap) +
         ", \"map\": {\"fileNameFormat\": " + Json(t.mapFileNameFormat) + ", \"width\": " + JsonNumber(t.mapWidth) +
         ", \"height\": " + JsonNumber(t.mapHeight) + ", \"zoomLevels\": " + std::to_string(t.zoomLevels) +
         ", \"gridType\": " + toolJsonString(GridName(t.gridType)) + ", \"gridScale\": " + JsonNumber(t.gridScale) +
         "}, \"dogfightOnly\": " + JsonBool(t.dogfightOnly != 0) + ", \"longitude\": " + JsonNumber(t.longitude) +
         ", \"latitude\": " + JsonNumber(t.latitude) + ", \"weatherChances\": " + JsonChances(t.weatherChances) +
         ", \"averageHumidity\": " + JsonNumber(t.averageHumidity) +
         ", \"inversionFogAmount\": " + JsonNumber(t.inversionFogAmount) +
         ", \"inversionFogHeight\": " + JsonNumber(t.inversionFogHeight) +
         ", \"flags\": {\"value\": " + std::to_string(t.flags) +
         ", \"limitedNations\": " + JsonBool(t.flags & terTheaterLimitedNations) +
         ", \"allowedMissionTypes\": " + JsonBool(t.flags & terTheaterAllowedMissionTypes) +
         ", \"allowedDates\": " + JsonBool(t.flags & terTheaterAllowedDates) + "}, \"seasons\": [" + seasons + "]}";
}

std::string JsonDirectories(const toolCatalogueDirectories& directories) {
  return "\"catalogueDirectory\": " + toolJsonString(directories.catalogue) +
         ", \"theatersDirectory\": " + toolJsonString(directories.theaters);
}

// --- Commands ----------------------------------------------------------------------------------

int RunTheaters(const toolArguments& arguments) {
  if (!arguments.Positional().empty()) return toolFail("theaters takes no names (see 'terrain theaters --help')");
  toolCatalogueDirectories directories;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &directories, &problem)) return toolFail(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  toolScanCatalogue(session, directories);

  const int count = session.Engine().GetTheaterCount();
  const bool json = arguments.Has("json");
  std::string records;
  for (int i = 0; i < count; ++i) {
    const terTheaterInfo* record = TheaterRecord(session, i);
    if (!record) return toolFail("theater " + std::to_string(i) + " cannot be selected");
    if (json) {
      records += (i ? ", " : "") + JsonRecord(*record);
    } else {
      if (i) std::printf("\n");
      PrintSummary(*record);
    }
  }
  if (json) std::printf("{%s, \"theaters\": [%s]}\n", JsonDirectories(directories).c_str(), records.c_str());
  else if (count == 0)
    std::printf("No theaters in %s (catalogue files in %s).\n", directories.theaters.c_str(),
                directories.catalogue.c_str());
  return 0;
}

int RunTheater(const toolArguments& arguments) {
  const std::vector<std::string>& words = arguments.Positional();
  if (words.size() != 1) return toolFail("theater takes one theater name (see 'terrain theater --help')");
  toolCatalogueDirectories directories;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &directories, &problem)) return toolFail(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  toolScanCatalogue(session, directories);

  const std::u16string name = toolUtf16(words[0]);
  const int index = session.Engine().FindTheater(name.c_str());
  if (index < 0) return toolFail("no theater named '" + words[0] + "' in " + directories.theaters);
  const terTheaterInfo* record = TheaterRecord(session, index);
  if (!record) return toolFail("theater '" + words[0] + "' cannot be selected");
  if (arguments.Has("json")) std::printf("%s\n", JsonRecord(*record).c_str());
  else PrintRecord(*record);
  return 0;
}

}  // namespace

TOOL_COMMAND("theaters", "the installed theaters: names, directories, catalogue files, maps and seasons",
             theatersUsage, {"json", "verbose"}, RunTheaters);
TOOL_COMMAND("theater", "one theater's record in full", theaterUsage, {"json", "verbose"}, RunTheater);
