/*
 * Fills the record in two layers: the georeference file first, then, for a source that names a
 * theater, the values in the theater's data file, which replace the first ones. An invalid
 * georeference file ends the read with false, but a theater or data file that cannot be read
 * leaves the first layer standing.
 */
#include "toolSourceHeights.h"

#include "cfgConfigFileClass.h"
#include "toolLibraries.h"
#include "toolText.h"
#include "utlFiles.h"

namespace {

// A real key of the data file, kept in double precision (GetReal gives a single).
bool ReadReal(cfgConfigFileClass& data, const char16_t* key, double* value) {
  // On any failure *value is left alone, so the caller's earlier value stays.
  if (!data.HasKey(u"HeightField", key)) return false;
  char16_t text[64];
  data.GetString(u"HeightField", key, u"", text, 64);
  double read;
  if (!toolParseNumber(toolUtf8(text), &read)) return false;
  *value = read;
  return true;
}

// The theater's data file, read relative to its directory as the engine reads it.
void ReadDataFile(toolSession& session, toolSourceHeights* heights) {
  terTheaterInfo* theater = nullptr;
  if (!session.Engine().GetCurrentTheater(&theater) || !theater || !theater->dataFile) return;
  toolLibraries libraries;
  if (theater->catalogueFile) libraries.Files().RegisterCatalogue(theater->catalogueFile);
  utlSaveCurrentDirectory();
  if (theater->directory) utlSetCurrentDirectory(theater->directory);
  {
    // The inner block ends the loader's life before the directory and the catalogue registration
    // are undone.
    cfgConfigFileClass data(theater->dataFile);
    toolGeoreference& g = heights->georeference;
    if (data.IsLoaded()) {
      const bool shift = ReadReal(data, u"HeightShift", &g.heightShift);
      double scale = 0.0;
      // A scale of 0 or below is ignored and does not count as given.
      const bool scaled = ReadReal(data, u"VerticalScale", &scale) && scale > 0.0;
      if (scaled) g.verticalScale = scale;
      heights->hasShift = heights->hasShift || shift || scaled;
    }
  }
  utlRestoreCurrentDirectory();
  if (theater->catalogueFile) libraries.Files().UnregisterCatalogue(theater->catalogueFile);
}

}  // namespace

bool toolReadSourceHeights(toolSession& session, const toolFieldSource& source, toolSourceHeights* heights,
                           std::string* problem) {
  *heights = toolSourceHeights();
  heights->state = toolReadGeoreference(toolGeoreferenceFile(source), &heights->georeference, problem);
  if (heights->state == toolGeoreferenceState::invalid) return false;
  heights->hasShift = heights->state == toolGeoreferenceState::read;
  if (!source.theater.empty()) ReadDataFile(session, heights);
  return true;
}
