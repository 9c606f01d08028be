#include "toolFields.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <cmath>
#include <ctime>
#include <vector>

#include "toolFiles.h"
#include "toolJson.h"
#include "toolText.h"
#include "utlPath.h"
#include "utlPlatform.h"

const toolOptionList& toolFieldSourceOptions() {
  static const toolOptionList options = toolOptionList{
      {"fields", "BASE", "the field files BASE.HFD and BASE.TFD to load (an extension of BASE is replaced)"},
      {"theater", "NAME", "the installed theater to load instead, with its terrain settings"},
  } + toolCatalogueOptions() + toolDateOption();
  return options;
}

const toolOptionList& toolDateOption() {
  static const toolOptionList options = {
      {"date", "MM/DD", "the day whose season the theater is loaded in (default: today)"},
  };
  return options;
}

namespace {

// "MM/DD" (or "M/D") of this year as a date; false when it is none.
bool ParseMonthDay(const std::string& text, int year, terDate* date) {
  static const int days[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash > 2 || text.size() - slash - 1 == 0 || text.size() - slash - 1 > 2 ||
      text.find_first_not_of("0123456789/") != std::string::npos || text.find('/', slash + 1) != std::string::npos)
    return false;
  const int month = std::stoi(text.substr(0, slash)), day = std::stoi(text.substr(slash + 1));
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > days[month] || (month == 2 && day == 29 && !leap)) return false;
  *date = terDate{year, month, day};
  return true;
}

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_year + 1900;
}

std::string MonthDay(int month, int day) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d/%02d", month, day);
  return text;
}

}  // namespace

int toolReadDate(const toolArguments& arguments, toolFieldSource* source) {
  if (!arguments.Has("date")) return 0;
  source->date = arguments.Value("date");
  terDate date;
  if (!ParseMonthDay(source->date, ThisYear(), &date))
    return arguments.UsageError("--date takes a day of this year as MM/DD: " + source->date);
  if (source->theater.empty()) return arguments.UsageError("--date picks a theater's season: it needs --theater NAME");
  return 0;
}

std::string toolSeasonText(const toolSession& session) {
  const toolSession::Season& s = session.LoadedSeason();
  if (!s.loaded) return "";
  const std::string date = MonthDay(s.date.month, s.date.day);
  if (!s.found) return date + ", no season (textures without a season directory)";
  return date + ", season " + (s.directory.empty() ? "without a directory" : s.directory) + " (" +
         MonthDay(s.startMonth, s.startDay) + "-" + MonthDay(s.endMonth, s.endDay) + ")";
}

toolJson toolSeasonJson(const toolSession& session) {
  const toolSession::Season& s = session.LoadedSeason();
  if (!s.loaded) return toolJson();
  const bool found = s.found;
  return toolJson::Object()
      .Set("date", MonthDay(s.date.month, s.date.day))
      .Set("season", found && !s.directory.empty() ? toolJson(s.directory) : toolJson())
      .Set("start", found ? toolJson(MonthDay(s.startMonth, s.startDay)) : toolJson())
      .Set("end", found ? toolJson(MonthDay(s.endMonth, s.endDay)) : toolJson());
}

void toolNoteSeason(const toolSession& session) {
  if (session.LoadedSeason().loaded && !toolQuiet())
    std::fprintf(stderr, "terrain: date %s\n", toolSeasonText(session).c_str());
}

int toolReadFieldSource(const toolArguments& arguments, const std::string& positionalBase, toolFieldSource* source) {
  source->fieldsBase = arguments.Value("fields", positionalBase);
  if (arguments.Has("theater")) {
    if (!source->fieldsBase.empty()) return arguments.UsageError("give either field files or --theater NAME, not both");
    source->theater = arguments.Value("theater");
    if (const int code = toolReadDate(arguments, source)) return code;
    std::string problem;
    if (!toolReadCatalogueDirectories(arguments, &source->directories, &problem)) return toolFail(problem);
    return 0;
  }
  if (const int code = toolReadDate(arguments, source)) return code;
  if (source->fieldsBase.empty()) return arguments.UsageError("no terrain given (--fields BASE or --theater NAME)");
  return 0;
}

terLoadSettings toolTheaterLoadSettings() {
  // The empty braces zero every setting that is not assigned below.
  terLoadSettings settings = {};
  settings.viewDistance = 3200.0f;
  settings.meshLevel = 2;
  settings.objectRadius = 3;
  settings.waterEffectLevel = 2;
  settings.bumpMapping = 1;
  settings.detailLevel = 3;
  return settings;
}

namespace {

// Today's date: it picks the theater's season.
terDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
#if defined(_WIN32)
  // Microsoft's function takes the result first, the reverse of localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 is held as 124, 2, 5 and becomes
  // 2024, 3, 5.
  return terDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

std::string toolShownMessage(const std::string& text) {
#if defined(_WIN32)
  return text;
#else
  // A path starts with a drive ("C:\\") or the current directory (".\\") after a blank or at
  // the start, and runs to the message's closing "!" or "...", or to its end.
  const auto startsPath = [&](size_t i) {
    const bool first = i == 0 || text[i - 1] == ' ';
    const bool drive = i + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && text[i + 1] == ':' &&
                       text[i + 2] == '\\';
    const bool current = i + 1 < text.size() && text[i] == '.' && text[i + 1] == '\\';
    return first && (drive || current);
  };
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    if (!startsPath(i)) {
      shown += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !(text[end] == '!' && (end + 1 == text.size() || text[end + 1] == ' ')) &&
           text.compare(end, 3, "...") != 0)
      ++end;
    const std::u16string path = toolUtf16(text.substr(i, end - i));
    char system[PATH_MAX];
    shown += utlSystemPath(path.c_str(), system, sizeof(system)) ? std::string(system) : toolUtf8(path);
    i = end;
  }
  return shown;
#endif
}

namespace {

// The warning of a theater whose terrain is all in its catalogue file: it has no directory, as
// such theaters are made.
bool ExpectedWarning(toolSession& session, const std::string& text) {
  terTheaterInfo* theater = nullptr;
  if (!session.Engine().GetCurrentTheater(&theater) || !theater || !theater->catalogueFile) return false;
  return text.rfind("terrain path ", 0) == 0 && text.size() > 11 && text.compare(text.size() - 11, 11, " not found!") == 0;
}

// The warnings and errors the engine logged during a load that went through, on stderr once and
// kept for the commands' JSON output; then what the load passed over in silence.
void ReportLoad(toolSession& session, size_t firstMessage) {
  const std::vector<toolSession::Message> messages(session.Messages().begin() + static_cast<long>(firstMessage),
                                                   session.Messages().end());
  for (const toolSession::Message& message : messages) {
    if (message.severity != terLogWarning && message.severity != terLogError) continue;
    if (ExpectedWarning(session, message.text)) continue;
    session.Note(message.severity, toolShownMessage(message.text));
  }
}

}  // namespace

// Engine operations 2, 0, 9 and 12.
bool toolLoadTheater(toolSession& session, const toolFieldSource& source, const terLoadSettings& settings,
                     std::string* problem) {
  terITerrainEngineClass& engine = session.Engine();
  toolScanCatalogue(session, source.directories);
  const int index = toolFindTheater(session, source.theater, source.directories, problem);
  if (index < 0) return false;
  if (!engine.SelectTheater(index)) return *problem = "the theater " + source.theater + " cannot be selected", false;
  terDate date = Today();
  if (!source.date.empty()) ParseMonthDay(source.date, date.year, &date);
  const size_t firstMessage = session.Messages().size();
  if (engine.LoadTerrain(&settings, &date)) {
    toolSession::Season used;
    used.loaded = true;
    used.date = date;
    if (const terSeasonInfo* season = engine.FindSeason(&date)) {
      used.found = true;
      used.directory = season->directory ? toolUtf8(season->directory) : "";
      used.startMonth = season->startMonth;
      used.startDay = season->startDay;
      used.endMonth = season->endMonth;
      used.endDay = season->endDay;
    }
    session.SetSeason(used);
    ReportLoad(session, firstMessage);
    toolReportTheaterDamage(session, source);
    return true;
  }
  const std::string reason = toolShownMessage(session.LastError());
  *problem = "cannot load the theater " + source.theater + (reason.empty() ? "" : ": " + reason);
  return false;
}

namespace {

// What is wrong with the field file PATH that the engine could not read, as the user can mend
// it: empty, shorter than its header, or shorter than the records its header promises (each
// recordSize bytes); empty when the file looks whole or cannot be looked at.
std::string FieldFileProblem(const std::string& path, long long recordSize) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "";
  unsigned char header[16];
  const size_t got = std::fread(header, 1, sizeof(header), file);
  long long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fclose(file);
  if (size == 0) return path + " is empty";
  if (got < sizeof(header)) return path + " is too short for its header: " + std::to_string(got) + " of 16 bytes";
  // The engine keeps the low 16 bits of each size, as a signed number.
  const auto low16 = [&](int at) { return static_cast<int16_t>(header[at] | header[at + 1] << 8); };
  const long long columns = low16(0), rows = low16(4);
  if (columns < 1 || rows < 1 || size < 0) return "";
  const long long needed = 16 + recordSize * columns * rows;
  if (size >= needed) return "";
  return path + " is too short: " + std::to_string(size) + " bytes, where its " + std::to_string(columns) + " x " +
         std::to_string(rows) + " header needs " + std::to_string(needed);
}

}  // namespace

bool toolLoadFieldSource(toolSession& session, const toolFieldSource& source, std::string* problem) {
  if (!source.theater.empty()) return toolLoadTheater(session, source, toolTheaterLoadSettings(), problem);
  const std::u16string base = toolModulePath(source.fieldsBase);
  const size_t firstMessage = session.Messages().size();
  if (session.Engine().LoadTerrainFields(base.c_str())) {
    ReportLoad(session, firstMessage);
    return true;
  }
  if (!session.Files().LastFailedOpen().empty()) {
    *problem = "cannot read " + toolTypedPath(session.Files().LastFailedOpen()) + ": " + session.Files().LastOpenProblem();
    return false;
  }
  const std::string reason = toolShownMessage(session.LastError());
  std::string file = FieldFileProblem(toolFieldFileName(source.fieldsBase, "HFD"), 2);
  if (file.empty()) file = FieldFileProblem(toolFieldFileName(source.fieldsBase, "TFD"), 12);
  if (!file.empty()) file += reason.empty() ? "" : " (" + reason + ")";
  else file = reason;
  *problem = "cannot load the fields at " + source.fieldsBase + (file.empty() ? "" : ": " + file);
  return false;
}

bool toolLoadForQueries(toolSession& session, const toolFieldSource& source, std::string* problem) {
  if (source.theater.empty()) return toolLoadFieldSource(session, source, problem);
  // The module takes the graphics service at the load: without one it builds nothing to draw.
  session.Host().shell.WithdrawService(u"GFX");
  // The detail level picks only the tile objects a frame draws; the mesh level stays, as it sets
  // the detail grids and the segments' sampling step.
  terLoadSettings settings = toolTheaterLoadSettings();
  settings.detailLevel = 0;
  return toolLoadTheater(session, source, settings, problem);
}

bool toolSaveFields(toolSession& session, const std::string& typedBase, std::vector<toolSavedField>* saved,
                    std::string* problem) {
  const std::u16string base = toolModulePath(typedBase);
  if (base.empty()) return *problem = "the path is too long: " + typedBase, false;
  // The session may already hold messages and file records from earlier work. These two counts
  // limit the search below to what this save adds.
  const size_t messagesBefore = session.Messages().size();
  const size_t writtenBefore = session.Files().Written().size();
  // Success is not read from this call. It is judged by the error messages logged since the count
  // above and by the records of the files written.
  session.Engine().SaveTerrainFields(base.c_str());
  bool failed = false;
  for (size_t i = messagesBefore; i < session.Messages().size(); ++i) failed = failed || session.Messages()[i].severity == terLogError;

  saved->clear();
  for (const char* extension : {"HFD", "TFD"}) {
    char16_t target[PATH_MAX];
    utlReplaceExtension(target, base.c_str(), toolUtf16(extension).c_str(), PATH_MAX);
    char system[PATH_MAX];
    // An empty written path means that the name has no system form. toolWriteTargetProblem later
    // reports that as a name too long.
    const std::string written = utlSystemPath(target, system, sizeof(system)) ? system : "";
    const std::string typed = toolFieldFileName(typedBase, extension);
    // The engine writes each file under a temporary name first: its record names the reason.
    const std::u16string prefix(target);
    const std::vector<toolWrittenFile>& files = session.Files().Written();
    // rfind with position 0 tests only the start of the path, so a record whose name goes on after
    // "map.HFD" still counts for that target.
    for (size_t i = writtenBefore; i < files.size(); ++i)
      if (files[i].error && files[i].modulePath.rfind(prefix, 0) == 0)
        return *problem = "cannot write " + typed + ": " + std::strerror(files[i].error), false;
    // When the tile field fails, the height field is already in the list, so the list is complete
    // only after a true result.
    saved->push_back({typed, written});
  }
  if (!failed) return true;
  // An error was logged but no file record explains it. The targets are probed for a cause, such
  // as a missing directory, before the engine's message is used.
  for (const toolSavedField& field : *saved)
    if (const std::string reason = toolWriteTargetProblem(field.written); !reason.empty())
      return *problem = "cannot write " + field.typed + ": " + reason, false;
  return *problem = session.LastError(), false;
}

std::string toolShownField(const toolSavedField& field) {
  if (field.written.empty() || field.written == field.typed) return field.typed;
  return field.typed + " (the name matched the existing " + field.written + ", which was written)";
}

std::u16string toolModulePath(const std::string& systemPath) {
  // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count bounds the text. The
  // extra 8 leave room for the terminator and a little more.
  std::vector<char16_t> buffer(systemPath.size() + 8);
  if (!utlModulePath(systemPath.c_str(), buffer.data(), static_cast<int>(buffer.size()))) return u"";
  return buffer.data();
}

std::string toolFieldFileName(const std::string& base, const char* extension) {
  // The module's rule on the file name part; the directory part stays as the user wrote it.
  const size_t slash = base.find_last_of(toolPathSeparators);
  // Splitting off the directory first keeps a dot in it from being taken for an extension:
  // "v1.2/map" gives "v1.2/map.HFD".
  const std::string directory = slash == std::string::npos ? "" : base.substr(0, slash + 1);
  const std::u16string name = toolUtf16(base.substr(directory.size()));
  char16_t replaced[PATH_MAX];
  utlReplaceExtension(replaced, name.c_str(), toolUtf16(extension).c_str(), PATH_MAX);
  return directory + toolUtf8(replaced);
}

bool toolParseNumber(const std::string& text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, *value);
  // The end test refuses trailing text as in "12m", and isfinite refuses "inf" and "nan", which
  // from_chars accepts. In these cases value has been overwritten although the result is false.
  return error == std::errc() && end == last && first != last && std::isfinite(*value);
}

namespace {

// The shortest exact text, without an exponent where a plain number of a reasonable length
// says the same (1000000, not 1e+06; 0.00025, not 0.00025 as 2.5e-04).
template <typename Real>
std::string PlainNumber(Real value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  const std::string shortest(buffer, result.ptr);
  const Real magnitude = std::fabs(value);
  if (shortest.find('e') == std::string::npos || !(magnitude >= Real(1e-6) && magnitude < Real(1e16))) return shortest;
  result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string toolNumber(double value) { return PlainNumber(value); }

std::string toolNumber(float value) { return PlainNumber(value); }
