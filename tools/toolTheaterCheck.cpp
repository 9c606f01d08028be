/*
 * Checks a theater or a single settings file by following the steps the engine takes to find and
 * load it, and writes the findings into a report. CheckTheater finds the theater, fills a Context
 * and hands it to the season checks and then to CheckTerrain, which goes on to budgets, field
 * files and texture sets. CheckFile either redirects to CheckTheater or checks the file alone.
 * CheckSeasons has to come before CheckTextureSets, which uses the season directories it collects.
 * Relative names depend on the process's current directory, which these steps change and the
 * destructor restores. A false result means the check could not be made; findings still return
 * true.
 */
#include "toolTheaterCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "appServices.h"
#include "hstArchiveQuestions.h"
#include "cfgConfigFileClass.h"
#include "imgTargaImageClass.h"
#include "terTheaterCatalogClass.h"
#include "terTheaterSettings.h"
#include "toolFields.h"
#include "toolFiles.h"
#include "toolLibraries.h"
#include "toolSettingsKeys.h"
#include "toolSettingsScan.h"
#include "toolText.h"
#include "utlFiles.h"
#include "utlModule.h"
#include "utlPath.h"
#include "utlPlatform.h"
#include "utlString.h"

namespace {

constexpr int pathSize = 260;
// Entry 0 is a filler so that months index directly. February has 28 days, which makes the year
// 365 days long everywhere below.
constexpr int daysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // year 0

std::u16string MakePath(const std::u16string& base, const std::u16string& name) {
  char16_t buffer[pathSize];
  utlMakePath(buffer, base.c_str(), name.c_str(), pathSize);
  return buffer;
}

std::u16string ReplaceExtension(const std::u16string& name, const char16_t* extension) {
  char16_t buffer[pathSize];
  utlReplaceExtension(buffer, name.c_str(), extension, pathSize);
  return buffer;
}

std::u16string BaseName(const std::u16string& path) {
  char16_t buffer[pathSize];
  utlBaseNameOf(buffer, path.c_str(), pathSize);
  return buffer;
}

// The format must contain exactly one int conversion. "Season%03d" gives Season007 for 7 and
// Season1234 for 1234, as the width is a minimum. It goes through char because snprintf takes no
// UTF-16.
std::u16string NumberedName(const char16_t* format, int number) {
  char16_t buffer[32];
  const std::string narrow = toolUtf8(format);
  char text[32];
  std::snprintf(text, sizeof(text), narrow.c_str(), number);
  utlAnsiToUtf16(text, -1, buffer, 32);
  return buffer;
}

// Asks every source of the file manager, so a file inside a registered catalogue file counts.
// OnDisk below accepts only a real file. Without a file manager nothing exists.
bool Exists(const std::u16string& path) { return utlFiles() && utlFiles()->Exists(path.c_str(), fmgSourceAny); }
bool OnDisk(const std::u16string& path) { return utlFileExists(path.c_str(), fmgSourceDisk) != 0; }

std::string Quoted(const std::u16string& text) { return "'" + toolShownText(text) + "'"; }

// A missing section, a missing key and an empty value all come back as empty text. Callers that
// must tell them apart ask the scan.
std::u16string String(cfgConfigFileClass& file, const char16_t* section, const char16_t* key) {
  char16_t buffer[pathSize];
  file.GetString(section, key, u"", buffer, pathSize);
  return buffer;
}

// "03/21".
std::string MonthDay(int month, int day) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d/%02d", month, day);
  return text;
}

// The days of the year by number (0 = 1 January), as month and day.
struct toolDay {
  int month, day;
};
// The position in this list is the day number used by all the per-day vectors below: 0 is 01/01,
// 31 is 02/01 and 364 is 12/31.
std::vector<toolDay> DaysOfTheYear() {
  std::vector<toolDay> days;
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= daysInMonth[month]; ++day) days.push_back({month, day});
  return days;
}

// "01/01-01/31, 02/05".
std::string DayRanges(const std::vector<bool>& marked) {
  // marked needs one entry for each day of the list. With days 0 to 30 and day 35 marked, the
  // first run prints as 01/01-01/31 and the single day as 02/05. A run does not wrap round the new
  // year.
  const std::vector<toolDay> days = DaysOfTheYear();
  std::string text;
  for (size_t i = 0; i < days.size(); ++i) {
    if (!marked[i]) continue;
    size_t last = i;
    while (last + 1 < days.size() && marked[last + 1]) ++last;
    text += (text.empty() ? "" : ", ") + MonthDay(days[i].month, days[i].day);
    if (last > i) text += "-" + MonthDay(days[last].month, days[last].day);
    // The loop's own increment then steps past the run just printed.
    i = last;
  }
  return text;
}

// What the header of a field file says, and whether the file can be loaded.
struct toolFieldFile {
  // Turns true only at the end of ReadFieldFile, after every test of the header and the size has
  // passed.
  bool loadable = false;
  std::u16string path;  // the file the engine opens
  std::string shown;
  int columns = 0, rows = 0;  // as the engine keeps them: 16 bits
  double spacing = 0.0;
};

}  // namespace

// What the checks of one theater share.
struct toolTheaterCheck::Context {
  terTheaterInfo* record = nullptr;  // null when the engine does not list the theater
  std::u16string shortName, directory, catalogueFile, settingsPath;
  // True when the settings file lies in the theater's own directory on disk. It decides the
  // directory the settings are read from and whether season directories are looked for.
  bool disk = false;
  // entryScan stays null when the terrain load reads the same file as settingsScan.
  std::unique_ptr<toolSettingsScan> settingsScan, entryScan, dataScan;
  std::unique_ptr<cfgConfigFileClass> data;
  // The season directories the texture set-up may add, and whether some day has none.
  std::vector<std::pair<std::string, std::u16string>> seasonDirectories;  // section name, path
  // Starts as true for the sake of a data file checked alone: CheckSeasons does not run for it,
  // and a texture missing from its directory must still be reported.
  bool daysWithoutSeasonDirectory = true;
  std::u16string terrainDirectory;  // current while the terrain loads
  int textureCount = 0;
};

toolTheaterCheck::toolTheaterCheck(toolCheckReport& report, const toolCatalogueDirectories& directories)
    : report_(report), directories_(directories) {
  shownDirectories_ = {{directories.theatersModule, directories.theaters},
                       {directories.catalogueModule, directories.catalogue}};
  // Paired with the restore in the destructor, so the object's lifetime bounds every change of
  // directory made by the checks.
  utlSaveCurrentDirectory();
}

toolTheaterCheck::~toolTheaterCheck() {
  // Only a registration made through Register is taken back here. CheckTheater sets registered_
  // after Select without setting ownRegistration_.
  if (ownRegistration_ && utlFiles()) utlFiles()->UnregisterCatalogue(registered_.c_str());
  utlRestoreCurrentDirectory();
}

// --- Names for the user ------------------------------------------------------------------------

std::string toolTheaterCheck::Typed(const std::string& systemPath) const {
  // Turns a system path back into the form the user typed, using the longest known directory that
  // contains it. With /data/theaters typed as ../theaters, /data/theaters/demo/a.ini becomes
  // ../theaters/demo/a.ini. Typed as ".", it becomes demo/a.ini. A path below no known directory
  // is returned as it is.
  std::string best = systemPath;
  size_t longest = 0;
  for (const auto& [module, typed] : shownDirectories_) {
    char system[PATH_MAX];
    if (module.empty() || !utlSystemPath(module.c_str(), system, sizeof(system))) continue;
    const std::string prefix = system;
    // The character after the prefix must be a separator, or /data/theaters would also match
    // /data/theaters2/a.ini. With >= a later entry of equal length wins, so the directories
    // CheckFile adds take precedence over the first two.
    if (prefix.size() >= longest && systemPath.size() > prefix.size() && systemPath.compare(0, prefix.size(), prefix) == 0 &&
        toolIsPathSeparator(systemPath[prefix.size()])) {
      std::string shownPrefix = typed;
      while (shownPrefix.size() > 1 && toolIsPathSeparator(shownPrefix.back())) shownPrefix.pop_back();
      best = (shownPrefix == "." ? systemPath.substr(prefix.size() + 1) : shownPrefix + systemPath.substr(prefix.size()));
      longest = prefix.size();
    }
  }
  return best;
}

std::string toolTheaterCheck::Show(const std::u16string& modulePath) const {
  std::u16string absolute = modulePath;
  // A drive letter with a colon or a leading backslash makes a path absolute. Any other path is
  // completed from the directory current at this moment, so the same name can be shown differently
  // before and after a change of directory.
  if (!(modulePath.size() > 1 && modulePath[1] == u':') && !(modulePath.size() && modulePath[0] == u'\\')) {
    char16_t current[pathSize];
    if (utlCurrentDirectory(current, pathSize)) absolute = MakePath(current, modulePath);
  }
  char system[PATH_MAX];
  const std::string onDisk = utlSystemPath(absolute.c_str(), system, sizeof(system)) ? system : toolUtf8(absolute);
  // Absent from the disk but known to the file manager, the file is taken to be in the registered
  // catalogue file and is shown as the catalogue's path with the entry in brackets. onDisk is a
  // copy, so the system buffer can be reused here.
  if (!toolPathExists(onDisk) && !registered_.empty() && Exists(absolute)) {
    // Found by its file name in the registered catalogue file.
    const std::string catalogue = utlSystemPath(registered_.c_str(), system, sizeof(system)) ? system : "";
    const std::string asked = toolUtf8(utlFileNamePart(absolute.c_str()));
    // An empty entry name means the archive gave none, and the requested file name is shown
    // instead.
    const std::string entry = hstArchiveEntryName(catalogue, asked);
    return Typed(catalogue) + "(" + (entry.empty() ? asked : entry) + ")";
  }
  return Typed(onDisk);
}

void toolTheaterCheck::Register(const std::u16string& catalogueFile) {
  if (catalogueFile.empty() || !utlFiles()) return;
  utlFiles()->RegisterCatalogue(catalogueFile.c_str());
  registered_ = catalogueFile;
  ownRegistration_ = true;
}

// Keeps the order in which files were first met and drops repeats, since several scans can read
// the same include.
void toolTheaterCheck::AddFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files)
    if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
}

// --- Theaters ----------------------------------------------------------------------------------

bool toolTheaterCheck::CheckTheater(const std::string& name, std::string* problem) {
  const std::u16string wide = toolUtf16(name);
  terTheaterCatalogClass catalogue;
  catalogue.SetDirectories(directories_.catalogueModule.c_str(), directories_.theatersModule.c_str());
  catalogue.Scan();
  Context c;
  // The short name is tried first. The loop after it runs only while index is negative, so a full
  // name cannot override a short name that matched, and the first full name that matches wins.
  int index = catalogue.IndexOf(wide.c_str());
  // Or by its full name ("Demo Island"), in any case.
  for (int i = 0; index < 0 && i < catalogue.Count(); ++i)
    if (catalogue.records[i]->fullName && utlEqual(catalogue.records[i]->fullName, wide.c_str(), 0)) index = i;
  const std::u16string theaters = directories_.theatersModule;
  if (index >= 0) {
    c.record = catalogue.records[index];
    c.shortName = c.record->shortName;
    c.directory = c.record->directory;
    c.catalogueFile = c.record->catalogueFile;
    const std::u16string listed = utlFileNamePart(c.directory.c_str());
    // The settings file carries the name of its directory: a theater directory ending in DEMO is
    // expected to hold DEMO.INI.
    const std::u16string onDisk = MakePath(c.directory, ReplaceExtension(listed, u"INI"));
    c.disk = utlDirectoryExists(c.directory.c_str()) && OnDisk(onDisk);
    if (c.disk) {
      c.settingsPath = onDisk;
    } else {
      char16_t path[pathSize];
      // Away from the disk the path is still formed the same way, because the file manager looks
      // the file up under it in the catalogue file.
      utlMakeFileName(path, c.directory.c_str(), listed.c_str(), u"INI", pathSize);
      c.settingsPath = path;
    }
    // Selected as the engine selects it: its catalogue file registered.
    catalogue.Select(index);
    registered_ = catalogue.registeredCatalogueFile;
  } else {
    // Not listed: what there is under the name says why.
    c.shortName = wide;
    utlToUpper(c.shortName.data());
    // The paths are built from the name as typed; the upper-case form serves only as the short
    // name.
    const std::u16string directory = MakePath(theaters, wide);
    const std::u16string settings = MakePath(directory, ReplaceExtension(wide, u"INI"));
    char16_t catalogueFile[pathSize];
    utlMakeFileName(catalogueFile, directories_.catalogueModule.c_str(), wide.c_str(), u"CAT", pathSize);
    // A directory with a settings file is preferred to a catalogue file of the same name. Both
    // branches leave c.record null, which is reported further down once the settings have been
    // read.
    if (utlDirectoryExists(directory.c_str()) && OnDisk(settings)) {
      c.disk = true;
      c.directory = directory;
      c.settingsPath = settings;
    } else if (OnDisk(catalogueFile)) {
      c.directory = directory;
      c.catalogueFile = catalogueFile;
      char16_t path[pathSize];
      utlMakeFileName(path, directory.c_str(), wide.c_str(), u"INI", pathSize);
      c.settingsPath = path;
      // Select was not called for this theater, so the catalogue file has to be registered here
      // before the settings inside it can be read.
      Register(c.catalogueFile);
    } else {
      *problem = "no theater named '" + name + "' in " + directories_.theaters + " (catalogue files in " +
                 directories_.catalogue + ")";
      return false;
    }
  }
  theater_ = toolUtf8(c.shortName);

  // The settings file, read where the catalogue reads it.
  utlSetCurrentDirectory(c.disk ? c.directory.c_str() : theaters.c_str());
  c.settingsScan = std::make_unique<toolSettingsScan>(report_, [this](const std::u16string& p) { return Show(p); });
  const bool read = c.settingsScan->Scan(c.settingsPath.c_str());
  AddFiles(c.settingsScan->Files());
  // Scan has already reported why the file cannot be read, so this counts as a finished check.
  if (!read) return true;
  // The file is read twice on purpose: the scan knows the file and line of each key, and the
  // loader gives the values as the engine sees them.
  cfgConfigFileClass settings(c.settingsPath.c_str());
  const std::string settingsShown = c.settingsScan->Files().front();
  // Tested before c.record because a missing TerrainFullName is itself a reason for the theater
  // not being listed, and the more exact message.
  if (String(settings, u"Terrain", u"TerrainFullName").empty()) {
    report_.Error(c.settingsScan->FileOf(u"Terrain"), c.settingsScan->LineOf(u"Terrain"),
                  std::string(settings.HasSection(u"Terrain") ? "[Terrain] names no TerrainFullName"
                                                              : "the file has no section [Terrain] with a TerrainFullName") +
                      ": the engine does not list the theater");
    return true;
  }
  // Past this point c.record is not null, which CheckSeasonDates and CheckSeasons rely on when
  // they read it without a test.
  if (!c.record) {
    report_.Error(settingsShown, 0, "the engine does not list the theater: its settings file is not where it looks");
    return true;
  }
  toolCheckKeySpelling(report_, *c.settingsScan);
  CheckSeasonDates(c, settings);
  CheckSeasons(c);
  CheckTerrain(c);
  return true;
}

bool toolTheaterCheck::CheckFile(const std::string& path, std::string* problem) {
  char16_t modulePath[pathSize];
  std::error_code ignored;
  if (!utlModulePath(path.c_str(), modulePath, pathSize)) return *problem = "the path is too long: " + path, false;
  // Read from its own directory, as the engine reads a settings file, so that includes are
  // found where the engine finds them.
  const std::filesystem::path full = std::filesystem::absolute(toolPath(path), ignored).lexically_normal();
  char16_t absolute[pathSize];
  if (!utlModulePath(toolPathText(full.parent_path()).c_str(), absolute, pathSize))
    return *problem = "the path is too long: " + path, false;
  const std::u16string name = utlFileNamePart(modulePath);
  const std::u16string directoryName = utlFileNamePart(absolute);

  // Names below the file's directory are shown from the directory as the user wrote it.
  const std::filesystem::path typedDirectory = toolPath(path).parent_path();
  const auto typedOrCurrent = [](const std::filesystem::path& p) { return p.empty() ? std::string(".") : toolPathText(p); };
  // Added to the list Typed searches, so that files beside this one are shown the way the user
  // wrote the path.
  shownDirectories_.emplace_back(absolute, typedOrCurrent(typedDirectory));

  // The settings of the theater in its directory are checked as that theater.
  if (!utlSetCurrentDirectory(absolute)) return *problem = "cannot enter the directory of " + path, false;
  bool theaterSettings = false, dataFile = false, namedByTheater = false;
  const std::u16string theaterSettingsName = ReplaceExtension(directoryName, u"INI");
  {
    cfgConfigFileClass file(name.c_str());
    theaterSettings = !String(file, u"Terrain", u"TerrainFullName").empty();
    // Either section is enough to treat the file as a terrain data file, so one without
    // [TerrainMesh] is still recognised by its first texture set.
    dataFile = file.HasSection(u"TerrainMesh") || file.HasSection(u"Texture001");
  }
  if (!theaterSettings && OnDisk(theaterSettingsName)) {
    // A data file that the theater of this directory names is checked with that theater.
    cfgConfigFileClass settings(theaterSettingsName.c_str());
    const std::u16string named = String(settings, u"Terrain", u"DataFile");
    // Both names get the extension INI before they are compared, so a DataFile value written
    // without an extension still matches the file on disk.
    namedByTheater = !String(settings, u"Terrain", u"TerrainFullName").empty() && !named.empty() &&
                     utlEqualFileNames(ReplaceExtension(named, u"INI").c_str(), ReplaceExtension(name, u"INI").c_str());
  }
  // From here the check is that of a whole theater, with the parent of the file's directory as the
  // theaters directory. For Theaters/Demo/Demo.ini the theater is Demo and the theaters directory
  // is shown as Theaters.
  if ((theaterSettings && utlEqualFileNames(name.c_str(), theaterSettingsName.c_str())) || namedByTheater) {
    char16_t parent[pathSize];
    utlDirectoryOf(parent, absolute, pathSize);
    directories_.theatersModule = parent;
    // A file typed without a directory has no parent to cut from the text, so the theaters
    // directory is written as "..". For Demo/Demo.ini the parent is empty and is shown as ".".
    const bool here = typedDirectory.empty() || typedDirectory == ".";
    directories_.theaters = here ? std::string("..") : typedOrCurrent(typedDirectory.parent_path());
    shownDirectories_.emplace_back(parent, directories_.theaters);
    return CheckTheater(toolUtf8(directoryName), problem);
  }
  auto scanned = std::make_unique<toolSettingsScan>(report_, [this](const std::u16string& p) { return Show(p); });
  // The reference stays good after the pointer is moved into the Context, since the scan object
  // itself does not move.
  toolSettingsScan& scan = *scanned;
  const bool read = scan.Scan(name.c_str());
  AddFiles(scan.Files());
  // Runs even after a failed scan, on whatever sections the scan kept.
  toolCheckKeySpelling(report_, scan);
  if (read && dataFile && !theaterSettings) {
    // A terrain data file alone: its budgets and the files its texture sets name, in its directory.
    Context c;
    // The record stays null and there are no season directories. CheckTextureSets therefore looks
    // only in this directory and leaves seasons out of its messages.
    c.directory = absolute;
    c.dataScan = std::move(scanned);
    c.data = std::make_unique<cfgConfigFileClass>(name.c_str());
    CheckBudgets(c);
    CheckTextureSets(c);
    return true;
  }
  if (theaterSettings)
    report_.Warning(scan.Files().empty() ? path : scan.Files().front(), 0,
                    "this file names a TerrainFullName, but the engine reads " +
                        toolShownText(ReplaceExtension(directoryName, u"INI")) +
                        " as the settings of the theater in this directory, not this file");
  return true;
}

// --- Seasons -----------------------------------------------------------------------------------

namespace {

// Sections named like the numbered ones the engine counts ("Season%03d" from 1 on, a gap ends
// the count) that it does not read.
void CheckNumberedSections(toolCheckReport& report, const toolSettingsScan& scan, const char16_t* prefix,
                           const char16_t* format, int counted, int limit) {
  const size_t length = std::char_traits<char16_t>::length(prefix);
  for (const toolScannedSection& section : scan.Sections()) {
    const std::u16string& name = section.name;
    if (name.size() <= length || !utlEqualFirst(name.c_str(), prefix, static_cast<int>(length), 0)) continue;
    bool digits = true;
    for (size_t i = length; i < name.size(); ++i) digits = digits && name[i] >= u'0' && name[i] <= u'9';
    // At most six digits are accepted, which keeps std::stoi within int.
    if (!digits || name.size() - length > 6) continue;
    const int number = std::stoi(toolUtf8(name.substr(length)));
    const std::string shown = "[" + toolShownText(name) + "]";
    const std::string file = scan.Files()[section.file];
    // The number is formatted again and compared with the name, so [Season1] is caught: 1 gives
    // Season001. Only names that pass reach the tests on the limit and on gaps. With Season001,
    // Season002 and Season004 the count is 2, so 004 is reported with Season003 as the missing
    // one.
    if (!utlEqual(name.c_str(), NumberedName(format, number).c_str(), 0))
      report.Warning(file, section.line,
                     shown + " is never read: the engine reads the sections " + toolUtf8(NumberedName(format, 1)) + ", " +
                         toolUtf8(NumberedName(format, 2)) + ", ... by these names");
    else if (number > limit)
      report.Warning(file, section.line,
                     shown + " is not read: the engine reads at most " + std::to_string(limit) + " of these sections");
    else if (number > counted + 1 || (number > counted && number != counted + 1))
      report.Warning(file, section.line,
                     shown + " is not read: the numbers stop at " +
                         (counted ? toolUtf8(NumberedName(format, counted)) : std::string("the first")) + " (" +
                         toolUtf8(NumberedName(format, counted + 1)) + " is missing)");
  }
}

}  // namespace

void toolTheaterCheck::CheckSeasons(Context& c) {
  const terTheaterInfo& t = *c.record;
  // Held between 0 and terMaxSeasons, since it sizes the vectors below and bounds the index into
  // t.seasons.
  const int count = t.seasonCount < 0 ? 0 : std::min(t.seasonCount, terMaxSeasons);
  const toolSettingsScan& scan = *c.settingsScan;
  CheckNumberedSections(report_, scan, u"Season", u"Season%03d", count, terMaxSeasons);
  if (count == 0) {
    c.daysWithoutSeasonDirectory = true;
    return;
  }

  // Which season the engine takes on each day: the first that contains it.
  const std::vector<toolDay> days = DaysOfTheYear();
  // The season that wins each day, or -1 while no season covers it.
  std::vector<int> taken(days.size(), -1);
  std::vector<std::vector<bool>> shadowed(count, std::vector<bool>(days.size()));  // [season][day]
  std::vector<std::vector<int>> shadowedBy(count);
  std::vector<bool> covers(count);
  for (size_t d = 0; d < days.size(); ++d)
    for (int s = 0; s < count; ++s) {
      if (!terSeasonContains(t.seasons[s], days[d].month, days[d].day)) continue;
      covers[s] = true;
      // Seasons are tried in ascending order, so the first to contain a day keeps it and later
      // ones are only marked as shadowed. With Season001 on 01/01-03/20 and Season002 on
      // 03/01-06/30, 03/10 goes to Season001 and is marked shadowed for Season002.
      if (taken[d] < 0) taken[d] = s;
      else shadowed[s][d] = true;
    }
  // Seasons are indexed from 0 here but their sections are numbered from 1, hence the + 1 in each
  // of these helpers.
  const auto sectionName = [](int s) { return toolUtf8(NumberedName(u"Season%03d", s + 1)); };
  const auto sectionLine = [&](int s) { return scan.LineOf(NumberedName(u"Season%03d", s + 1).c_str()); };
  const auto sectionFile = [&](int s) { return scan.FileOf(NumberedName(u"Season%03d", s + 1).c_str()); };
  const auto dates = [&](int s) {
    return MonthDay(t.seasons[s].startMonth, t.seasons[s].startDay) + "-" +
           MonthDay(t.seasons[s].endMonth, t.seasons[s].endDay);
  };

  std::vector<bool> uncovered(days.size());
  bool anyUncovered = false;
  // The assignment stands to the left of || so that it runs for every day. The other way round,
  // the first uncovered day would stop the rest from being marked.
  for (size_t d = 0; d < days.size(); ++d) anyUncovered = (uncovered[d] = taken[d] < 0) || anyUncovered;
  if (anyUncovered)
    report_.Warning(sectionFile(0), sectionLine(0),
                    "no season covers " + DayRanges(uncovered) +
                        ": on those days the engine loads the textures without a season directory");
  for (int s = 0; s < count; ++s) {
    if (!covers[s]) {
      report_.Warning(sectionFile(s), sectionLine(s),
                      "[" + sectionName(s) + "] (" + dates(s) + ") covers no day of the year");
      // A season without a day cannot overlap another, so the comparison below is skipped.
      continue;
    }
    for (int first = 0; first < s; ++first) {
      std::vector<bool> overlap(days.size());
      bool any = false;
      // A day is charged only to the season that won it. If three seasons share a day, the second
      // and third are each reported against the first, not against each other.
      for (size_t d = 0; d < days.size(); ++d) any = (overlap[d] = shadowed[s][d] && taken[d] == first) || any;
      if (any)
        report_.Warning(sectionFile(s), sectionLine(s),
                        "[" + sectionName(s) + "] (" + dates(s) + ") overlaps [" + sectionName(first) + "] (" +
                            dates(first) + ") on " + DayRanges(overlap) + ": the engine takes [" + sectionName(first) +
                            "] on those days");
    }
  }

  // Becomes false only when each day has a season; the loop below sets it again if a season that
  // wins some day names no directory.
  c.daysWithoutSeasonDirectory = anyUncovered;
  for (int s = 0; s < count; ++s) {
    bool used = false;
    for (size_t d = 0; d < days.size(); ++d) used = used || taken[d] == s;
    // A season whose days all went to earlier ones is never chosen, so its directory is neither
    // collected nor looked for.
    if (!used) continue;
    if (!t.seasons[s].directory) {
      c.daysWithoutSeasonDirectory = true;
      continue;
    }
    const std::u16string directory = MakePath(c.directory, t.seasons[s].directory);
    c.seasonDirectories.emplace_back(sectionName(s), directory);
    // Only a theater read from the disk is expected to have the directory there; for any other the
    // path is collected without this test.
    if (c.disk && !utlDirectoryExists(directory.c_str())) {
      const std::u16string section = NumberedName(u"Season%03d", s + 1);
      report_.Warning(scan.FileOf(section.c_str(), u"Directory"), scan.LineOf(section.c_str(), u"Directory"),
                      "the season directory " + Quoted(t.seasons[s].directory) + " does not exist (" + Show(directory) +
                          ")");
    }
  }
}

void toolTheaterCheck::CheckSeasonDates(Context& c, cfgConfigFileClass& settings) {
  const toolSettingsScan& scan = *c.settingsScan;
  const int count = c.record->seasonCount < 0 ? 0 : std::min(c.record->seasonCount, terMaxSeasons);
  for (int s = 1; s <= count; ++s) {
    const std::u16string section = NumberedName(u"Season%03d", s);
    for (const char16_t* key : {u"StartDate", u"EndDate"}) {
      // A date key that is absent is passed over; only text that was written is judged.
      if (!scan.FindKey(section.c_str(), key)) continue;
      const std::u16string text = String(settings, section.c_str(), key);
      const std::string problem = toolSeasonDateProblem(text);
      if (!problem.empty())
        report_.Warning(scan.FileOf(section.c_str(), key), scan.LineOf(section.c_str(), key),
                        toolUtf8(key) + " " + Quoted(text) + " of [" + toolUtf8(section) + "] " + problem);
    }
  }
}

// --- The terrain -------------------------------------------------------------------------------

void toolTheaterCheck::CheckTerrain(Context& c) {
  // As the terrain load goes: the theaters directory, then the terrain's own directory.
  const std::u16string theaters = directories_.theatersModule;
  const std::u16string terrainDirectory = MakePath(theaters, BaseName(c.shortName));
  // A theater without a directory of its own, such as one held in a catalogue file, is loaded with
  // the theaters directory current.
  c.terrainDirectory = utlDirectoryExists(terrainDirectory.c_str()) ? terrainDirectory : theaters;
  utlSetCurrentDirectory(c.terrainDirectory.c_str());

  const std::u16string entryName = ReplaceExtension(c.shortName, u"INI");
  char16_t entryFileName[pathSize];
  utlMakeFileName(entryFileName, nullptr, entryName.c_str(), u"INI", pathSize);
  const toolSettingsScan* entryScan = c.settingsScan.get();
  // The terrain load finds its settings by short name from the directory just set. If that leads
  // to the file already scanned, it is not scanned again, which would report the same findings
  // twice.
  if (Show(entryFileName) != c.settingsScan->Files().front()) {
    c.entryScan = std::make_unique<toolSettingsScan>(report_, [this](const std::u16string& p) { return Show(p); });
    const bool read = c.entryScan->Scan(entryName.c_str());
    AddFiles(c.entryScan->Files());
    if (!read) return;
    entryScan = c.entryScan.get();
    toolCheckKeySpelling(report_, *entryScan);
  }
  // Loaded after the change of directory, so the name leads to the same file as the scan that
  // entryScan points to.
  cfgConfigFileClass entry(entryName.c_str());
  const std::u16string dataName = String(entry, u"Terrain", u"DataFile");
  if (dataName.empty()) {
    report_.Error(entryScan->FileOf(u"Terrain"), entryScan->LineOf(u"Terrain"),
                  "[Terrain] names no DataFile: the terrain has no data file and does not load");
    return;
  }
  char16_t dataFileName[pathSize];
  utlMakeFileName(dataFileName, nullptr, dataName.c_str(), u"INI", pathSize);
  // Tested before the scan so that the error can point at the line of the DataFile key that names
  // the missing file.
  if (!Exists(dataFileName)) {
    report_.Error(entryScan->FileOf(u"Terrain", u"DataFile"), entryScan->LineOf(u"Terrain", u"DataFile"),
                  "the terrain data file " + Quoted(dataName) + " is not found (" + Show(dataFileName) +
                      "): the terrain does not load");
    return;
  }
  c.dataScan = std::make_unique<toolSettingsScan>(report_, [this](const std::u16string& p) { return Show(p); });
  const bool read = c.dataScan->Scan(dataName.c_str());
  AddFiles(c.dataScan->Files());
  if (!read) return;
  // Set only once the scan has succeeded. The three checks below use both c.data and c.dataScan
  // without testing them for null.
  c.data = std::make_unique<cfgConfigFileClass>(dataName.c_str());
  toolCheckKeySpelling(report_, *c.dataScan);
  CheckBudgets(c);
  CheckFields(c);
  CheckTextureSets(c);
}

namespace {

// Whether some texture set names a texture for its objects under the key.
bool SomeSetNames(cfgConfigFileClass& data, const char16_t* key) {
  // Sections count from 1, and the count comes from the loader, so a set after a gap in the
  // numbers is not considered.
  const int sets = data.CountNumberedSections(u"Texture%03d");
  for (int i = 1; i <= sets; ++i)
    if (!String(data, NumberedName(u"Texture%03d", i).c_str(), key).empty()) return true;
  return false;
}

}  // namespace

void toolTheaterCheck::CheckBudgets(Context& c) {
  cfgConfigFileClass& data = *c.data;
  const toolSettingsScan& scan = *c.dataScan;
  const struct {
    const char16_t* key;
    const char16_t* objectsKey;  // the texture sets' key of these objects; null for the terrain
    const char* drawn;
  } budgets[] = {
      {u"RenderMeshVertexCount", nullptr, "the engine draws no terrain"},
      {u"RenderMeshIndexCount", nullptr, "the engine draws no terrain"},
      {u"SolidObjectVertexCount", u"SolidObjectTexture", "the engine draws no solid tile objects"},
      {u"SolidObjectIndexCount", u"SolidObjectTexture", "the engine draws no solid tile objects"},
      {u"AlphaObjectVertexCount", u"AlphaObjectTexture", "the engine draws no alpha tile objects"},
      {u"AlphaObjectIndexCount", u"AlphaObjectTexture", "the engine draws no alpha tile objects"},
  };
  // Returns after one warning, since otherwise every budget in the table would be reported for the
  // same cause.
  if (!scan.FindSection(u"TerrainMesh")) {
    report_.Warning(scan.Files().front(), 0,
                    "the data file has no section [TerrainMesh]: every mesh budget is 0 and the engine draws no terrain");
    return;
  }
  for (const auto& b : budgets) {
    // Object budgets below 1 are held to 0; the render mesh budgets are taken as they are.
    if (data.GetInteger(u"TerrainMesh", b.key, 0) >= 1) continue;
    // A missing object budget is harmless while no set names a texture for that kind of object, so
    // it is not mentioned. The terrain's own budgets have a null objectsKey and are always
    // reported.
    if (b.objectsKey && !SomeSetNames(data, b.objectsKey)) continue;
    const std::string key = toolUtf8(b.key);
    // Tells a budget written as 0 or less from one left out. For the latter, LineOf falls back to
    // the line of the section.
    const bool given = scan.FindKey(u"TerrainMesh", b.key) != nullptr;
    report_.Warning(scan.FileOf(u"TerrainMesh", b.key), scan.LineOf(u"TerrainMesh", b.key),
                    (given ? "the budget " + key + " is " + std::to_string(data.GetInteger(u"TerrainMesh", b.key, 0))
                           : "[TerrainMesh] gives no " + key + " (0)") +
                        ": " + b.drawn);
  }
}

namespace {

// The header of a field file where the engine opens it: the terrain name with the extension,
// else the catalogue file's path with it. Reported when the engine cannot load it.
toolFieldFile ReadFieldFile(toolCheckReport& report, const std::function<std::string(const std::u16string&)>& show,
                            const std::u16string& base, const std::u16string& fallback, const char16_t* extension,
                            int elementSize, const char* what) {
  toolFieldFile field;
  fmgIFileManagerClass* files = utlFiles();
  const std::u16string primary = ReplaceExtension(base, extension);
  const std::u16string second = fallback.empty() ? std::u16string() : ReplaceExtension(fallback, extension);
  field.path = primary;
  // A handle of -1 means the file could not be opened. The second path is tried only then, and
  // field.path keeps the one that was used so that later reads open the same file.
  int handle = files->Open(primary.c_str(), fmgSourceAny);
  if (handle == -1 && !second.empty()) {
    field.path = second;
    handle = files->Open(second.c_str(), fmgSourceAny);
  }
  field.shown = show(field.path);
  if (handle == -1) {
    report.Error(show(primary), 0,
                 std::string("the ") + what + " file is not found" +
                     (second.empty() ? "" : " (nor " + show(second) + ")") + ": the terrain does not load");
    return field;
  }
  int32_t sizes[2] = {0, 0};
  double spacing = 0.0;
  // The header is 16 bytes: two 32-bit counts, columns then rows, and a double for the spacing. A
  // short first read skips the second.
  const bool header = files->Read(handle, sizes, 8) == 8 && files->Read(handle, &spacing, 8) == 8;
  files->Close(handle);
  const long long size = files->Size(field.path.c_str(), fmgSourceAny);
  if (!header) {
    report.Error(field.shown, 0, "the file is shorter than its 16-byte header: the terrain does not load");
    return field;
  }
  // Only the low 16 bits count: 70000 becomes 4464, and 40000 becomes -25536, which the test for
  // positive counts then rejects. The comparison below reports the loss in either case.
  field.columns = static_cast<int16_t>(sizes[0]);
  field.rows = static_cast<int16_t>(sizes[1]);
  field.spacing = spacing;
  for (int i = 0; i < 2; ++i)
    if (sizes[i] != static_cast<int16_t>(sizes[i]))
      report.Error(field.shown, 0,
                   std::string("the header's ") + (i ? "row" : "column") + " count " + std::to_string(sizes[i]) +
                       " does not fit in 16 bits: the engine reads it as " + std::to_string(static_cast<int16_t>(sizes[i])));
  if (field.columns <= 0 || field.rows <= 0) {
    report.Error(field.shown, 0,
                 "the header gives " + std::to_string(field.columns) + " x " + std::to_string(field.rows) +
                     " elements: the terrain does not load");
    return field;
  }
  if (!std::isfinite(spacing) || !(spacing > 0.0)) {
    report.Error(field.shown, 0, "the header's spacing " + toolNumber(spacing) + " is not a number above 0");
    return field;
  }
  // Worked out in 64 bits, because 32767 x 32767 elements of 12 bytes need about 12.9 billion
  // bytes. A height field of 1025 x 1025 needs 16 + 1025 x 1025 x 2 = 2101266.
  const long long needed = 16 + static_cast<long long>(field.columns) * field.rows * elementSize;
  if (size < needed) {
    report.Error(field.shown, 0,
                 "the file holds " + std::to_string(size) + " bytes, but its " + std::to_string(field.columns) + " x " +
                     std::to_string(field.rows) + " elements need " + std::to_string(needed) + ": the terrain does not load");
    return field;
  }
  // Surplus bytes are only a warning, and the field still counts as loadable.
  if (size > needed)
    report.Warning(field.shown, 0,
                   "the " + std::to_string(size - needed) + " bytes after the " + std::to_string(field.columns) + " x " +
                       std::to_string(field.rows) + " elements are not read");
  field.loadable = true;
  return field;
}

// Samples far above all the others, as a wrong conversion leaves them (a negative or void value
// read as unsigned, centimetres wrapped at 65536): the values above the widest gap in the
// samples' heights, when that gap is wider than any real slope between two samples and few
// samples lie above it.
void ReportHeightOutliers(toolCheckReport& report, const toolFieldFile& field) {
  constexpr int outlierGap = 8192;
  constexpr long long chunkSamples = 1 << 16;
  fmgIFileManagerClass* files = utlFiles();
  const int handle = files->Open(field.path.c_str(), fmgSourceAny);
  if (handle == -1) return;
  // One slot for each 16-bit value: how often it occurs, and the index of the first sample that
  // has it. This avoids holding or sorting the whole field.
  std::vector<long long> counts(65536, 0), firstAt(65536, -1);
  std::vector<uint16_t> chunk(chunkSamples);
  const long long total = static_cast<long long>(field.columns) * field.rows;
  unsigned char header[16];
  bool read = files->Read(handle, header, 16) == 16;
  for (long long index = 0; read && index < total;) {
    const long long batch = std::min(chunkSamples, total - index);
    // A short read makes read false, which ends both loops; the function then leaves without a
    // report, as a partial count would mislead.
    read = files->Read(handle, chunk.data(), static_cast<int>(batch * 2)) == batch * 2;
    for (long long k = 0; read && k < batch; ++k, ++index) {
      const uint16_t value = chunk[k];  // little-endian in the file, as on the machines the engine runs on
      if (counts[value]++ == 0) firstAt[value] = index;
    }
  }
  files->Close(handle);
  if (!read) return;
  // The lowest gap wide enough that few samples lie above it.
  long long above = total, first = -1;
  int below = -1, gapStart = -1, gapEnd = -1, highest = 0;
  for (int value = 0; value < 65536; ++value) {
    if (!counts[value]) continue;
    highest = value;
    // Few means at most one in twenty. With 10000 samples, 9990 of them up to 3000 and ten from
    // 65000 on, the test succeeds at 65000: the gap is 62000 and 10 x 20 is below 10000. Values
    // that do not occur were skipped, so below is the last height really present.
    if (gapEnd < 0 && below >= 0 && value - below >= outlierGap && above * 20 <= total) gapStart = below, gapEnd = value;
    if (gapEnd < 0) above -= counts[value];
    below = value;
  }
  if (gapEnd < 0) return;
  above = 0;
  for (int value = gapEnd; value <= highest; ++value) {
    above += counts[value];
    // Of all the outlying values, the one that appears earliest in the file gives the position in
    // the message.
    if (counts[value] && (first < 0 || firstAt[value] < first)) first = firstAt[value];
  }
  report.Warning(field.shown, 0,
                 std::to_string(above) + " of " + std::to_string(total) + " samples are " + std::to_string(gapEnd) +
                     " to " + std::to_string(highest) + ", at least " + std::to_string(gapEnd - gapStart) +
                     " above all the others (which reach " + std::to_string(gapStart) + "; the first is column " +
                     std::to_string(first % field.columns) + ", row " + std::to_string(first / field.columns) +
                     "): heights a wrong conversion leaves (a negative or void value read as unsigned, a wrapped value)?");
}

}  // namespace

void toolTheaterCheck::CheckFields(Context& c) {
  const auto show = [this](const std::u16string& p) { return Show(p); };
  // The element sizes, 2 bytes for a height and 12 for a tile record, decide how long each file
  // has to be.
  const toolFieldFile heights = ReadFieldFile(report_, show, c.shortName, c.catalogueFile, u"HFD", 2, "height field");
  const toolFieldFile tiles = ReadFieldFile(report_, show, c.shortName, c.catalogueFile, u"TFD", 12, "tile field");
  if (heights.loadable) AddFiles({heights.shown});
  if (heights.loadable) ReportHeightOutliers(report_, heights);
  if (tiles.loadable) AddFiles({tiles.shown});
  if (heights.loadable && tiles.loadable) {
    // In single precision, as the load compares them.
    const float cell = static_cast<float>(heights.spacing), tile = static_cast<float>(tiles.spacing);
    // Ground covered is the count times the spacing: 1024 heights at 100 and 256 tiles at 400 both
    // give 102400. The comparison is exact, with no tolerance.
    const float width = static_cast<float>(heights.columns) * cell, depth = static_cast<float>(heights.rows) * cell;
    const float tileWidth = static_cast<float>(tiles.columns) * tile, tileDepth = static_cast<float>(tiles.rows) * tile;
    if (width != tileWidth || depth != tileDepth)
      report_.Warning(tiles.shown, 0,
                      "the tile field covers " + toolNumber(tileWidth) + " x " + toolNumber(tileDepth) +
                          ", the height field " + heights.shown + " " + toolNumber(width) + " x " +
                          toolNumber(depth) + ": the fields do not cover the same ground");
  }
  // The tile test needs only the tile field, so it still runs when the height field failed.
  if (!tiles.loadable) return;

  // Tiles whose texture set does not exist show the first set instead.
  const int sets = c.data->CountNumberedSections(u"Texture%03d");
  fmgIFileManagerClass* files = utlFiles();
  const int handle = files->Open(tiles.path.c_str(), fmgSourceAny);
  if (handle == -1) return;
  std::vector<unsigned char> chunk(12 * 4096);
  long long strays = 0, index = 0, first = -1;
  int highest = -1;
  const long long total = static_cast<long long>(tiles.columns) * tiles.rows;
  std::vector<unsigned char> header(16);
  // Read only to move past the header to the first record.
  files->Read(handle, header.data(), 16);
  while (index < total) {
    const long long batch = std::min<long long>(4096, total - index);
    // A short read ends the count, but tiles already found are still reported.
    if (files->Read(handle, chunk.data(), static_cast<int>(batch * 12)) != batch * 12) break;
    for (long long k = 0; k < batch; ++k, ++index) {
      // The set number is the first two bytes of the record, low byte first: 2 and 1 give 258. It
      // counts from 0, so with two sets the number 2, which would be Texture003, is a stray. The
      // message adds 1 for the same reason.
      const int material = chunk[k * 12] | chunk[k * 12 + 1] << 8;
      if (material < sets) continue;
      ++strays;
      highest = std::max(highest, material);
      if (first < 0) first = index;
    }
  }
  files->Close(handle);
  if (strays)
    report_.Warning(tiles.shown, 0,
                    std::to_string(strays) + " of " + std::to_string(total) + " tiles name texture sets that do not exist " +
                        "(the data file has " + std::to_string(sets) + ", the highest named is " +
                        std::to_string(highest + 1) + "; the first such tile is column " +
                        std::to_string(first % tiles.columns) + ", row " + std::to_string(first / tiles.columns) +
                        "): the engine shows them with the first texture set");
}

void toolTheaterCheck::CheckTextureSets(Context& c) {
  cfgConfigFileClass& data = *c.data;
  const toolSettingsScan& scan = *c.dataScan;
  c.textureCount = data.CountNumberedSections(u"Texture%03d");
  CheckNumberedSections(report_, scan, u"Texture", u"Texture%03d", c.textureCount, 65535);
  const std::string dataShown = scan.Files().front();
  if (c.textureCount == 0)
    report_.Warning(dataShown, 0, "the data file has no texture sections (Texture001, Texture002, ...): the terrain has no textures");
  // The object materials matter only when some set has objects of their kind.
  const struct {
    const char16_t* section;
    bool used;
  } materials[] = {{u"NormalTextureMaterial", true},
                   {u"WaterTextureMaterial", true},
                   {u"SolidObjectTextureMaterial", SomeSetNames(data, u"SolidObjectTexture")},
                   {u"AlphaObjectTextureMaterial", SomeSetNames(data, u"AlphaObjectTexture")}};
  for (const auto& [material, used] : materials)
    if (used && !data.HasSection(material))
      report_.Warning(dataShown, 0, "the data file has no section [" + toolUtf8(material) +
                                        "]: the engine's material from it has every value 0");

  // Files of the texture set-up, which makes the theater's directory current and adds the
  // season's directory to where textures are looked for.
  const std::u16string theater = c.directory;
  const std::string theaterShown = Show(theater);
  // A texture in the theater's own directory serves every day of the year. Otherwise it has to be
  // in each season directory in use, and no day may be without one. If one of two season
  // directories lacks it, the error names that one only.
  const auto checkTexture = [&](const std::u16string& section, const char16_t* key, const std::u16string& name,
                                const char* what) {
    if (Exists(MakePath(theater, name))) return;
    std::vector<std::string> missing;
    for (const auto& [season, directory] : c.seasonDirectories)
      if (!Exists(MakePath(directory, name))) missing.push_back(season + " (" + Show(directory) + ")");
    if (missing.empty() && !c.daysWithoutSeasonDirectory) return;
    std::string where = "not in the theater's directory (" + theaterShown + ")";
    // This branch is empty on purpose: it keeps the wording about seasons out of the message for a
    // file checked alone.
    if (!c.record) {
      // A data file alone: its theater's seasons are not known.
    } else if (!missing.empty()) {
      where += ", nor in the season directory of ";
      for (size_t i = 0; i < missing.size(); ++i) where += (i ? ", " : "") + missing[i];
    } else {
      where += "; on the days without a season directory the engine finds it nowhere";
    }
    report_.Error(scan.FileOf(section.c_str(), key), scan.LineOf(section.c_str(), key),
                  std::string(what) + " " + Quoted(name) + " is not found: " + where);
  };
  // For files that the season directories cannot supply. The result tells the caller whether there
  // is a file to open.
  const auto checkInTheater = [&](const std::u16string& section, const char16_t* key, const std::u16string& name,
                                  const std::string& what, const std::string& consequence) {
    if (Exists(MakePath(theater, name))) return true;
    report_.Error(scan.FileOf(section.c_str(), key), scan.LineOf(section.c_str(), key),
                  what + " " + Quoted(name) + " is not found in the theater's directory (" + theaterShown + ")" +
                      consequence);
    return false;
  };

  for (int i = 1; i <= c.textureCount; ++i) {
    const std::u16string section = NumberedName(u"Texture%03d", i);
    const std::u16string file = String(data, section.c_str(), u"Filename");
    if (file.empty()) {
      report_.Error(scan.FileOf(section.c_str()), scan.LineOf(section.c_str()),
                    "[" + toolUtf8(section) + "] names no Filename: the set has no texture");
      // The rest of the set is skipped because its water image and tile object file are both found
      // through Filename.
      continue;
    }
    checkTexture(section, u"Filename", file, "the texture");
    // Only the low byte of HasWater is compared, so 257 counts as 1 too. checkInTheater stands
    // second so that it reports only for sets that use a water image.
    if ((data.GetInteger(section.c_str(), u"HasWater", 0) & 0xFF) == 1 &&
        checkInTheater(section, u"HasWater", file, "the water image (HasWater=1)",
                       ", where the engine reads water images")) {
      // The image is held by a reference that the Release below gives back, whether it loaded or
      // not. A null result is passed over without a report.
      imgTargaImageClass* image = utlNewObject<imgTargaImageClass>(MakePath(theater, file).c_str());
      if (image && !image->IsLoaded())
        report_.Error(scan.FileOf(section.c_str(), u"HasWater"), scan.LineOf(section.c_str(), u"HasWater"),
                      "the water image " + Quoted(file) + " (HasWater=1) is no Targa file the engine can read" +
                          (toolLibraries::LastError().empty() ? "" : ": " + toolLibraries::LastError()));
      else if (image && image->GetBitsPerPixel() != 32)
        report_.Warning(scan.FileOf(section.c_str(), u"HasWater"), scan.LineOf(section.c_str(), u"HasWater"),
                        "the water image " + Quoted(file) + " (HasWater=1) has " +
                            std::to_string(image->GetBitsPerPixel()) +
                            " bits per pixel: the water test reads the alpha channel of a 32-bit image");
      if (image) image->Release();
    }
    const std::u16string heightMap = String(data, section.c_str(), u"HeightMap");
    if (!heightMap.empty()) checkInTheater(section, u"HeightMap", heightMap, "the height map", "");
    const std::u16string solid = String(data, section.c_str(), u"SolidObjectTexture");
    const std::u16string alpha = String(data, section.c_str(), u"AlphaObjectTexture");
    // Both kinds of object share one file, named after the set's texture: grass.tga leads to
    // grass.TOD. It is therefore tested once, and the solid key is given as the place when both
    // are present.
    if (!solid.empty() || !alpha.empty())
      checkInTheater(section, solid.empty() ? u"AlphaObjectTexture" : u"SolidObjectTexture",
                     ReplaceExtension(file, u"TOD"), "the tile object file", ": the set shows no objects");
    // Object textures follow the same rule as the set's own texture and may come from the season
    // directories.
    if (!solid.empty()) checkTexture(section, u"SolidObjectTexture", solid, "the object texture");
    if (!alpha.empty()) checkTexture(section, u"AlphaObjectTexture", alpha, "the object texture");
  }
}
