// terrain theaters / terrain theater NAME: the installed theaters as the engine's catalogue finds
// them, listed or one record in full.

#include <climits>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolCatalogue.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolText.h"
#include "utlPlatform.h"

namespace {

// The help text describes the scan that RunTheaters starts and the report on stderr. Change it
// together with SkipReason and PrintSummary when either prints something else.
const char* const theatersDescription =
    "Scans for theaters as the engine does: each subdirectory of the theaters directory whose\n"
    "settings file (NAME/NAME.INI) names a TerrainFullName, then each catalogue file NAME.CAT not\n"
    "listed yet whose settings file is inside it. Prints every theater's short name, full name,\n"
    "directory, catalogue file, map and grid, position and seasons. Catalogue files that are not\n"
    "readable archives are reported on stderr.";

const char* const theaterDescription =
    "Scans for theaters as 'terrain theaters' does and prints the record of the theater NAME in\n"
    "full: its files, map, grid, position, weather, flags and every season. NAME is the short\n"
    "name that 'terrain theaters' lists or the theater's directory name, in any case.";

// Both commands take the same options. The list stands above their registrations because objects
// in one source file are initialized in the order in which they are declared.
const toolOptionList theaterOptions = toolCatalogueOptions() + toolJsonOption() + toolSessionOptions();

// The record of a theater, by selecting it (engine operations 8 and 11).
const terTheaterInfo* TheaterRecord(toolSession& session, int index) {
  // Reading a record changes the engine's current theater, as there is no step here that reads one
  // by index without selecting it. The callers finish with a record before they select the next.
  // Null means that either the selection or the query failed.
  terTheaterInfo* record = nullptr;
  if (!session.Engine().SelectTheater(index) || !session.Engine().GetCurrentTheater(&record)) return nullptr;
  return record;
}

// --- Values as text ----------------------------------------------------------------------------

// A module path as the system names it.
std::string SystemPath(const char16_t* path) {
  // A null path gives an empty string. When the conversion fails, for instance because the result
  // does not fit the buffer, the module path itself is shown, so the output still names something.
  if (!path) return std::string();
  char buffer[PATH_MAX];
  return utlSystemPath(path, buffer, sizeof(buffer)) ? std::string(buffer) : toolUtf8(path);
}

// The null test comes first, so a theater without a catalogue file counts as not present and no
// empty path is looked up. A directory of that name does not count either.
bool FileExists(const char16_t* path) {
  return path && toolIsRegularFile(SystemPath(path));
}

// These three decide how a missing string looks: the text output says "(none)", while JSON gets a
// default toolJson value, so that a reader can tell a missing entry from one that really holds
// that text.
std::string Text(const char16_t* text) { return text ? toolUtf8(text) : "(none)"; }
toolJson Json(const char16_t* text) { return text ? toolJson(toolUtf8(text)) : toolJson(); }
// For paths only. Names that the settings give relative to the theater go through Json unchanged,
// since converting them would make them look like system paths.
toolJson JsonPath(const char16_t* path) { return path ? toolJson(SystemPath(path)) : toolJson(); }

// A type other than the two known ones is shown as its number. The result is a string in every
// case, so the JSON field gridType keeps one type.
std::string GridName(int type) {
  if (type == terGridNone) return "NONE";
  if (type == terGridMGRS) return "MGRS";
  return std::to_string(type);
}

// Gives the form the settings files use for dates: month 6 and day 1 become "06/01". The values
// are not checked, so an impossible date is shown as the record holds it.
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

// The record can name a catalogue file that is not on the disk, as a theater may be found by its
// directory alone. The suffix tells the two cases apart, and JSON has catalogueFilePresent for it.
std::string CatalogueFileLine(const terTheaterInfo& t) {
  return SystemPath(t.catalogueFile) + (FileExists(t.catalogueFile) ? "" : " (not present)");
}

// Every part begins with ", ", and the first two characters are cut off at the end. Limited
// nations and allowed dates give ", limited nations, allowed dates" and so "limited nations,
// allowed dates". Bits without a name here do not appear, but JSON also gives the whole value.
std::string FlagsLine(uint32_t flags) {
  std::string text;
  if (flags & terTheaterLimitedNations) text += ", limited nations";
  if (flags & terTheaterAllowedMissionTypes) text += ", allowed mission types";
  if (flags & terTheaterAllowedDates) text += ", allowed dates";
  return text.empty() ? "none" : text.substr(2);
}

// Limits the count to 0 through terMaxSeasons. Every loop over t.seasons here uses it in place of
// the raw field, so a bad count in a record cannot lead past the array.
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
  // Joins the seasons on one line, as in "06/01-08/31 summer, 09/01-11/30 autumn". A season
  // without a directory shows its dates alone, where Text would have added "(none)".
  for (int i = 0; i < SeasonCount(t); ++i)
    seasons += (i ? ", " : "") + SeasonDates(t.seasons[i]) +
               (t.seasons[i].directory ? " " + toolUtf8(t.seasons[i].directory) : "");
  std::printf("  seasons         %s\n", seasons.empty() ? "none" : seasons.c_str());
}

void PrintRecord(const terTheaterInfo& t) {
  // The table keeps the labels and values of the plain file entries together, so a further file
  // needs one more row here and one more Set in JsonRecord.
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
  // The colon is added before padding, so label and colon fill 19 columns and the space makes 20,
  // the column where the values of the other lines begin.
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
    // Seasons are numbered from 1, as their sections in the settings file are. The JSON array
    // carries no number, only the order.
    std::printf("  %2d  %s  directory %s, environment file %s\n", i + 1, SeasonDates(s).c_str(),
                Text(s.directory).c_str(), Text(s.environmentFile).c_str());
    std::printf("      weather: %s\n", Chances(s.weatherChances).c_str());
  }
}

// --- JSON output -------------------------------------------------------------------------------

toolJson JsonChances(const terWeatherChances& c) {
  return toolJson::Object()
      .Set("scattered", c.scattered)
      .Set("broken", c.broken)
      .Set("overcast", c.overcast)
      .Set("inclement", c.inclement);
}

// Holds the same facts as PrintRecord, but keeps numbers and flags as values where the text has
// formatted lines. The dates remain "MM/DD" strings. Both commands use it, so a theater has the
// same fields in the list and alone.
toolJson JsonRecord(const terTheaterInfo& t) {
  toolJson seasons = toolJson::Array();
  for (int i = 0; i < SeasonCount(t); ++i) {
    const terSeasonInfo& s = t.seasons[i];
    seasons.Add(toolJson::Object()
                    .Set("start", MonthDay(s.startMonth, s.startDay))
                    .Set("end", MonthDay(s.endMonth, s.endDay))
                    .Set("directory", Json(s.directory))
                    .Set("environmentFile", Json(s.environmentFile))
                    .Set("weatherChances", JsonChances(s.weatherChances)));
  }
  return toolJson::Object()
      .Set("shortName", Json(t.shortName))
      .Set("fullName", Json(t.fullName))
      .Set("directory", JsonPath(t.directory))
      .Set("catalogueFile", JsonPath(t.catalogueFile))
      .Set("catalogueFilePresent", FileExists(t.catalogueFile))
      .Set("dataFile", Json(t.dataFile))
      .Set("targetFile", Json(t.targetFile))
      .Set("targetTypeFile", Json(t.targetTypeFile))
      .Set("movementFile", Json(t.movementFile))
      .Set("nationsFile", Json(t.nationsFile))
      .Set("briefingText", Json(t.briefingText))
      .Set("dogfightFile", Json(t.dogfightFile))
      .Set("environmentFile", Json(t.environmentFile))
      .Set("locationMap", Json(t.locationMap))
      .Set("waterMap", Json(t.waterMap))
      .Set("map", toolJson::Object()
                      .Set("fileNameFormat", Json(t.mapFileNameFormat))
                      .Set("width", t.mapWidth)
                      .Set("height", t.mapHeight)
                      .Set("zoomLevels", t.zoomLevels)
                      .Set("gridType", GridName(t.gridType))
                      .Set("gridScale", t.gridScale))
      .Set("dogfightOnly", t.dogfightOnly != 0)
      .Set("longitude", t.longitude)
      .Set("latitude", t.latitude)
      .Set("weatherChances", JsonChances(t.weatherChances))
      .Set("averageHumidity", t.averageHumidity)
      .Set("inversionFogAmount", t.inversionFogAmount)
      .Set("inversionFogHeight", t.inversionFogHeight)
      .Set("flags", toolJson::Object()
                        .Set("value", t.flags)
                        .Set("limitedNations", (t.flags & terTheaterLimitedNations) != 0)
                        .Set("allowedMissionTypes", (t.flags & terTheaterAllowedMissionTypes) != 0)
                        .Set("allowedDates", (t.flags & terTheaterAllowedDates) != 0))
      .Set("seasons", seasons);
}

// --- Theaters the scan passes over ------------------------------------------------------------

std::string Lower(std::string text) {
  // tolower is defined only for values an unsigned char can hold, and a byte of a UTF-8 name may
  // be negative as a plain char. Hence the cast before the call.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Why the engine does not list the theater whose settings file this is.
std::string SkipReason(const std::filesystem::path& settings) {
  // Guesses the cause from the file's first 64 KB, testing the more particular causes first. The
  // last return is what remains when none of them applies, so it is also the answer for a file
  // that is empty or cannot be read.
  std::error_code error;
  // Has to come before the stream is opened, since a directory has no bytes to judge and would end
  // up with the last reason.
  if (std::filesystem::is_directory(settings, error)) return "its settings file is a directory";
  std::ifstream in(settings, std::ios::binary);
  std::string bytes(1 << 16, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was really read. Without this the zero bytes after a short file would
  // be examined as if they belonged to it.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return "its settings file begins with a UTF-8 byte-order mark, which hides the first section";
  // A UTF-16 little-endian mark makes the loop step by two bytes, so that only whole characters
  // are compared and a 0x0A in the upper half of one is not taken for a line end.
  const bool wide = bytes.compare(0, 2, "\xFF\xFE") == 0;
  const size_t unit = wide ? 2 : 1;
  // One LF without a CR before it is enough. In the single-byte text "[Terrain]" followed by LF,
  // the LF is at index 9 and index 8 holds "]", so the reason applies. With CR LF the byte before
  // is the CR and the search goes on. An LF at the very start has nothing before it and counts
  // too.
  for (size_t i = 0; i + unit <= bytes.size(); i += unit)
    if (bytes[i] == '\n' && (!wide || bytes[i + 1] == 0) && (i < unit || bytes[i - unit] != '\r'))
      return "its settings file's lines end with LF alone (the engine ends lines only at CR LF)";
  return "its settings file names no TerrainFullName in [Terrain]";
}

// Says on stderr which directories of the theaters directory hold a theater's settings file
// (the directory's name with .INI) that the scan did not list, and why.
void ReportSkippedTheaters(toolSession& session, const toolCatalogueDirectories& directories) {
  // Needs a finished scan, because it asks the engine which theaters are listed. It only warns: an
  // unreadable theaters directory gives no subdirectories and so no output, and the exit status is
  // not affected.
  std::error_code error;
  std::vector<std::filesystem::path> subdirectories;
  for (auto it = std::filesystem::directory_iterator(toolPath(directories.theaters), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    if (it->is_directory(error)) subdirectories.push_back(it->path());
  // Directory iteration has no defined order, so sorting keeps the warnings the same from run to
  // run.
  std::sort(subdirectories.begin(), subdirectories.end());
  for (const std::filesystem::path& directory : subdirectories) {
    const std::string name = toolPathText(directory.filename());
    std::filesystem::path settings;
    // The name is compared without regard to case, as the disk may tell "Name.ini" and "NAME.INI"
    // apart. If several entries match, the last one met is used.
    for (auto entry = std::filesystem::directory_iterator(directory, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
      if (Lower(toolPathText(entry->path().filename())) == Lower(name + ".ini")) settings = entry->path();
    error.clear();
    // A directory without such a file is not taken for a theater and is passed over without a
    // word. One whose name the engine finds was listed and needs no explanation.
    if (settings.empty() || session.Engine().FindTheater(toolUtf16(name).c_str()) >= 0) continue;
    toolWarn("skipped the theater " + name + ": " + SkipReason(settings) + " ('terrain check " +
             toolPathText(directory) + "' tells more)");
  }
}

// --- Commands ----------------------------------------------------------------------------------

int RunTheaters(const toolArguments& arguments) {
  // The directories are read before the session is opened, so a mistake in the options is reported
  // without loading the module. The scan must come before the report and the count, which both
  // read its result.
  toolCatalogueDirectories directories;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &directories, &problem)) return toolFail(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  toolScanCatalogue(session, directories);
  ReportSkippedTheaters(session, directories);

  const int count = session.Engine().GetTheaterCount();
  const bool json = arguments.Has("json");
  toolJson records = toolJson::Array();
  for (int i = 0; i < count; ++i) {
    const terTheaterInfo* record = TheaterRecord(session, i);
    // One theater that cannot be selected ends the command. The text of those before it is printed
    // by then, whereas JSON has printed nothing, so no partial document appears.
    if (!record) return toolFail("theater " + std::to_string(i) + " cannot be selected");
    if (json) {
      // JSON records are collected and printed once after the loop, which makes the output a
      // single document. With no theaters it is an empty array, while the text output says so in a
      // sentence.
      records.Add(JsonRecord(*record));
    } else {
      if (i) std::printf("\n");
      PrintSummary(*record);
    }
  }
  if (json)
    toolPrintJson(toolJson::Object()
                      .Set("catalogueDirectory", directories.catalogue)
                      .Set("theatersDirectory", directories.theaters)
                      .Set("theaters", records));
  else if (count == 0)
    std::printf("No theaters in %s (catalogue files in %s).\n", directories.theaters.c_str(),
                directories.catalogue.c_str());
  return 0;
}

int RunTheater(const toolArguments& arguments) {
  const std::vector<std::string>& words = arguments.Positional();
  toolCatalogueDirectories directories;
  std::string problem;
  if (!toolReadCatalogueDirectories(arguments, &directories, &problem)) return toolFail(problem);
  toolSession session;
  if (!session.Open(arguments)) return 1;
  toolScanCatalogue(session, directories);

  // The index is valid only for the scan just made in this session. words[0] relies on the
  // registration below, which asks for one NAME.
  const int index = toolFindTheater(session, words[0], directories, &problem);
  if (index < 0) return toolFail(problem);
  const terTheaterInfo* record = TheaterRecord(session, index);
  if (!record) return toolFail("theater '" + words[0] + "' cannot be selected");
  if (arguments.Has("json")) toolPrintJson(JsonRecord(*record));
  else PrintRecord(*record);
  return 0;
}

}  // namespace

TOOL_COMMAND("theaters", "the installed theaters: names, directories, catalogue files, maps and seasons",
             "[--catalogue DIR] [--theaters DIR] [--json] [--module PATH] [--verbose]", theatersDescription,
             theaterOptions, {}, 0, RunTheaters);
// The 1 matches the single name in {"NAME"}, where the command above has an empty list and 0.
// RunTheater reads the first word without testing for it, so these must stay in step.
TOOL_COMMAND("theater", "one theater's record in full",
             "NAME [--catalogue DIR] [--theaters DIR] [--json] [--module PATH] [--verbose]", theaterDescription,
             theaterOptions, {"NAME"}, 1, RunTheater);
