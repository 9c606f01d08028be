// What a theater load passes over in silence, told once after the load: the errors `terrain check`
// finds in the theater's files, and a data file of no texture sets.

#include <algorithm>
#include <cctype>
#include <string>

#include "toolCheckReport.h"
#include "toolFields.h"
#include "toolLibraries.h"
#include "toolText.h"
#include "toolTheaterCheck.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The file a finding names in quotes ("the texture 'rock.tga' is not found"), or empty.
std::string QuotedName(const std::string& message) {
  const size_t open = message.find('\'');
  const size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
  return close == std::string::npos ? "" : message.substr(open + 1, close - open - 1);
}

// Whether the engine's own messages of the load name the file already.
bool Told(const toolSession& session, const std::string& name) {
  if (name.empty()) return false;
  for (const toolSession::Message& note : session.Notes())
    if (Lower(note.text).find(Lower(name)) != std::string::npos) return true;
  return false;
}

}  // namespace

void toolReportTheaterDamage(toolSession& session, const toolFieldSource& source) {
  if (session.Engine().GetTextureCount() == 0)
    session.Note(terLogWarning, "the theater's data file gives 0 texture sets: the terrain has no textures");
  terTheaterInfo* theater = nullptr;
  if (!session.Engine().GetCurrentTheater(&theater) || !theater || !theater->shortName) return;
  const std::string name = toolUtf8(theater->shortName);
  toolLibraries libraries;
  toolCheckReport report;
  std::string problem;
  {
    toolTheaterCheck check(report, source.directories);
    if (!check.CheckTheater(name, &problem)) return;
  }
  int errors = 0;
  for (const toolFinding& finding : report.Findings()) {
    if (finding.severity != toolFinding::error) continue;
    ++errors;
    if (Told(session, QuotedName(finding.message))) continue;
    const std::string where = finding.file.empty() ? "" : finding.file + (finding.line ? ":" + std::to_string(finding.line) : "") + ": ";
    session.Note(terLogWarning, where + finding.message);
  }
  if (errors)
    session.Note(terLogWarning, "the theater has " + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") +
                                    " that the engine loads past ('terrain check " + name + "' tells more)");
}
