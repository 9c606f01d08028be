// terrain check THEATER | FILE: a theater (or one settings file) read as the engine will read
// it, with what its author most likely did not mean reported by file and line.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "toolCatalogue.h"
#include "toolCheckReport.h"
#include "toolFiles.h"
#include "toolJson.h"
#include "toolLibraries.h"
#include "toolTheaterCheck.h"

namespace {

// The help prints this text line for line without wrapping it, so the line breaks have to be kept
// by hand.
const char* const checkDescription =
    "Reads a theater as the engine will read it and reports, by file and line, what its author\n"
    "most likely did not mean: settings files whose lines end with LF alone (the engine ends\n"
    "lines only at CR LF), a UTF-8 byte-order mark or UTF-8 text in a Windows-1252 file, lines\n"
    "starting with '#' that end a section's keys, duplicate sections and keys that are dropped,\n"
    "includes that are missing or do not fit into the room they share, numbered sections the\n"
    "engine does not count (a gap ends Texture001, Texture002, ... and Season001, ...), seasons\n"
    "that overlap or leave days uncovered, textures, water images, height maps and tile object\n"
    "files that are not where the engine looks (with the season directories), height and tile\n"
    "fields that cannot be loaded or do not cover the same ground, tiles that name texture sets\n"
    "that do not exist, misspelt keys of the sections the engine reads, season dates that are\n"
    "not dates, mesh budgets of 0 (nothing drawn) and height samples far above all the others\n"
    "(what a wrong conversion of signed or void heights leaves).\n"
    "\n"
    "THEATER is a theater's short name or directory name, in any case; FILE (a path) is a\n"
    "settings file: the settings of a theater in its directory are checked as that theater,\n"
    "and so is the terrain data file that they name; another terrain data file is checked with\n"
    "the files its texture sets name; any other file alone with its includes. DIR (a path) is a\n"
    "theater's directory, checked as that theater. Each finding is an error (the engine fails or\n"
    "loses what was meant) or a warning. Exits 1 when an error was found, 0 otherwise.";

// A word with a separator is a path even when nothing exists there, which gives a read error
// instead of a search for a theater. A bare word is a file only if such a regular file exists, so
// the bare name of a directory is taken as a theater's name.
bool IsFileArgument(const std::string& word) {
  return word.find_first_of(toolPathSeparators) != std::string::npos || toolIsRegularFile(word);
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 can be where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The settings file of the theater in a directory: the directory's name with ".INI", in any
// case, as the engine finds it; empty when there is none.
std::string TheaterSettingsIn(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Made absolute and normal so that "." also yields a directory name.
  const fs::path path = fs::absolute(toolPath(directory), error).lexically_normal();
  // A path that ends in a separator has an empty filename: for "Theaters/Demo/" the name comes
  // from the parent path, "Theaters/Demo", and is "Demo".
  fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
  const std::string wanted = Lower(toolPathText(name) + ".ini");
  // A directory that cannot be listed ends the loop and gives the same empty result as one without
  // a match. The result is built on the directory as it was given, not on the absolute path, so
  // messages show the path the user typed.
  for (auto it = fs::directory_iterator(toolPath(directory), error); !error && it != fs::directory_iterator();
       it.increment(error))
    if (Lower(toolPathText(it->path().filename())) == wanted && it->is_regular_file(error))
      return toolPathText(toolPath(directory) / it->path().filename());
  return "";
}

void PrintText(const toolCheckReport& report, const std::string& subject) {
  for (const toolFinding& f : report.Findings()) {
    std::string where = f.file.empty() ? "" : f.file + (f.line ? ":" + std::to_string(f.line) : "") + ": ";
    std::printf("%s%s: %s\n", where.c_str(), f.severity == toolFinding::error ? "error" : "warning", f.message.c_str());
  }
  const int errors = report.Count(toolFinding::error), warnings = report.Count(toolFinding::warning);
  if (!errors && !warnings) {
    std::printf("%s: no problems found\n", subject.c_str());
    return;
  }
  std::printf("%s: %d error%s, %d warning%s\n", subject.c_str(), errors, errors == 1 ? "" : "s", warnings,
              warnings == 1 ? "" : "s");
}

// Where there is no theater, file or line, a default toolJson() is set in place of "" or 0, so
// that every key is present in the object whatever was checked.
void PrintJson(const toolCheckReport& report, const toolTheaterCheck& check, const std::string& file) {
  toolJson findings = toolJson::Array();
  for (const toolFinding& f : report.Findings())
    findings.Add(toolJson::Object()
                     .Set("severity", f.severity == toolFinding::error ? "error" : "warning")
                     .Set("file", f.file.empty() ? toolJson() : toolJson(f.file))
                     .Set("line", f.line ? toolJson(f.line) : toolJson())
                     .Set("message", f.message));
  toolJson files = toolJson::Array();
  for (const std::string& checked : check.Files()) files.Add(checked);
  toolPrintJson(toolJson::Object()
                    .Set("theater", check.Theater().empty() ? toolJson() : toolJson(check.Theater()))
                    .Set("file", file.empty() ? toolJson() : toolJson(file))
                    .Set("files", files)
                    .Set("errors", report.Count(toolFinding::error))
                    .Set("warnings", report.Count(toolFinding::warning))
                    .Set("findings", findings));
}

// Returns 0 without errors, 1 when an error was found or the check could not be done, and 2 for a
// usage error.
int RunCheck(const toolArguments& arguments) {
  // Relies on the one required word declared with the command below.
  const std::string& target = arguments.Positional()[0];
  if (target.empty()) return arguments.UsageError("THEATER is empty: give a theater's name or a settings file");
  toolCatalogueDirectories directories;
  std::string problem;
  // Both directories are read before the target is looked at, so an unusable one ends the command
  // even when a single file is to be checked.
  if (!toolReadCatalogueDirectories(arguments, &directories, &problem)) return toolFail(problem);

  toolLibraries libraries(arguments.Has("verbose"));
  toolCheckReport report;
  bool checked;
  std::string file;
  {
    // The inner block ends the life of check before the count of outstanding memory blocks below;
    // without it, blocks that check still holds could be counted as left behind.
    toolTheaterCheck check(report, directories);
    if (IsFileArgument(target)) {
      file = target;
      if (toolIsDirectory(target)) {
        // From here a directory is handled as its settings file, which is also the "file" of the
        // JSON output.
        file = TheaterSettingsIn(target);
        if (file.empty())
          return toolFail("cannot check " + target + ": it is no theater's directory (a theater's directory holds "
                          "its settings file, the directory's name with .INI)");
      }
      // Tested before the check so that the message can carry the reason the file cannot be read.
      if (const std::string reason = toolReadProblem(file); !reason.empty())
        return toolFail("cannot read " + file + ": " + reason);
      checked = check.CheckFile(file, &problem);
    } else {
      checked = check.CheckTheater(target, &problem);
    }
    // False means that the check itself could not be done; what it finds wrong in a theater goes
    // into the report instead.
    if (!checked) return toolFail(problem);
    // Printed as warnings on stderr but not added to the report, so they change neither the counts
    // nor the exit code.
    for (const std::string& line : libraries.Files().UnreadableCatalogues()) toolWarn(line);
    if (arguments.Has("json")) PrintJson(report, check, file);
    else PrintText(report, check.Theater().empty() ? target : check.Theater());
  }
  // Comes after the findings have been printed, so they are not lost when this fails.
  if (libraries.Host().memory.BlocksOutstanding(u"HST") != 0) return toolFail("internal error: memory left behind");
  // Warnings alone still give 0.
  return report.Count(toolFinding::error) ? 1 : 0;
}

}  // namespace

// "json" and "verbose" must be declared here because Has() aborts the program when asked for an
// undeclared option.
TOOL_COMMAND("check", "report what the engine will read differently than a theater's author meant",
             "THEATER [--catalogue DIR] [--theaters DIR] [--json] [--verbose]\n"
             "FILE [--json] [--verbose]\n"
             "DIR [--catalogue DIR] [--json] [--verbose]",
             checkDescription,
             toolCatalogueOptions() + toolOptionList{{"json", nullptr,
                                                    "print the findings as one JSON object: {\"theater\", \"file\",\n"
                                                    "\"files\", \"errors\", \"warnings\", \"findings\": [{\"severity\",\n"
                                                    "\"file\", \"line\", \"message\"}]}"},
                                                   {"verbose", nullptr, "print the libraries' messages on stderr"}},
             {"THEATER"}, 1, RunCheck);
