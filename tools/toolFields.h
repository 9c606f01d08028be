#pragma once
// What the field commands share: where the terrain comes from, loading it into the session's
// engine, and reading numbers from the command line.

#include <string>
#include <vector>

#include "toolCatalogue.h"
#include "toolCommand.h"
#include "toolSession.h"

// Where a command takes its terrain from: bare field files by base path (the height field
// BASE.HFD and the tile field BASE.TFD, loaded with engine operation 40), or an installed
// theater by name (found by the catalogue scan and loaded whole with engine operation 12).
struct toolFieldSource {
  std::string fieldsBase;  // system path of the base (an extension is replaced); empty for a theater
  std::string theater;     // the theater's name; empty for field files
  toolCatalogueDirectories directories;  // where the theater is looked for
  std::string date;        // --date MM/DD that picks a theater's season; empty: today
};

// --date MM/DD.
const toolOptionList& toolDateOption();
// The --date of a command that takes a theater into the source; 0, or 2 after a usage error.
int toolReadDate(const toolArguments& arguments, toolFieldSource* source);
// The date and season a theater load used, for the commands' output: "07/15, season summer
// (06/01-08/31)", and as a JSON object {"date", "season", "start", "end"}; empty / null before
// a theater load.
std::string toolSeasonText(const toolSession& session);
class toolJson;
toolJson toolSeasonJson(const toolSession& session);
// For a batch, whose standard output holds only answers: the date and season on stderr, once,
// unless --quiet; nothing before a theater load.
void toolNoteSeason(const toolSession& session);

// --fields BASE, --theater NAME, the catalogue options and --date.
const toolOptionList& toolFieldSourceOptions();

// The source of a command: --theater NAME (with --catalogue and --theaters), else --fields BASE,
// else the given positional base. 0, or the exit code after reporting the problem: 2 when none
// or both are given, 1 when a catalogue directory cannot be used.
int toolReadFieldSource(const toolArguments& arguments, const std::string& positionalBase, toolFieldSource* source);
// The settings the commands load a theater with (engine operation 12): full mesh and object
// detail, the highest water effect level, bump mapping.
terLoadSettings toolTheaterLoadSettings();
// Scans the catalogue, selects the source's theater and loads it with the settings and today's
// date (engine operations 2, 0, 9 and 12); false with a problem.
bool toolLoadTheater(toolSession& session, const toolFieldSource& source, const terLoadSettings& settings,
                     std::string* problem);
// Loads the source into the session's engine; false with a problem: the file that could not
// be read with the system's reason, else the module's message. A load that goes through tells
// on stderr, once, the warnings and errors the engine logged and (for a theater) what of the
// theater the engine passed over in silence (toolReportTheaterDamage); the session keeps them.
bool toolLoadFieldSource(toolSession& session, const toolFieldSource& source, std::string* problem);
// The same for commands that only ask questions of the ground (the batches): a theater loads
// without the graphics service and without tile objects, so that no patch ring, texture, material
// or object is built. The heights, normals, detail, segments and water are a drawing load's.
bool toolLoadForQueries(toolSession& session, const toolFieldSource& source, std::string* problem);

// A field file that engine operation 42 wrote: as the user named it, and the file written (the
// same unless the name matched an existing file of another case).
struct toolSavedField {
  std::string typed, written;
};
// Engine operation 42 for the base path as the user typed it: the height field, then the tile
// field. false with a problem (the file as typed and the system's reason) when one failed.
bool toolSaveFields(toolSession& session, const std::string& typedBase, std::vector<toolSavedField>* saved,
                    std::string* problem);
// "PATH", or "PATH (the name matched the existing OTHER, which was written)".
std::string toolShownField(const toolSavedField& field);

// An engine message with the module paths in it in the system's form ("C:\tmp\x" is /tmp/x
// outside Windows).
std::string toolShownMessage(const std::string& text);

// The errors `terrain check` finds in the loaded theater's files (textures, height maps, tile
// object files not where the engine looks) and a data file of no texture sets: what the engine
// loads past without a word. Noted in the session, on stderr once.
void toolReportTheaterDamage(toolSession& session, const toolFieldSource& source);

// A system path in the module's path form.
std::u16string toolModulePath(const std::string& systemPath);
// The file of a base path with the given extension, as the module names it (system form).
std::string toolFieldFileName(const std::string& base, const char* extension);

// A whole argument as a finite number; false when it is not one.
bool toolParseNumber(const std::string& text, double* value);

// Numbers in their shortest exact form, without an exponent from 1e-6 to 1e16 ("nan" and "inf"
// for those that are not finite).
std::string toolNumber(double value);
std::string toolNumber(float value);
