/*
 * Reads and writes the small text file that ties a terrain's field files to projected coordinates,
 * and converts between the two. The file's path comes from the fields' base name or from the
 * theater's directory. Reading starts from default values, takes one "Key = value" line at a time
 * and tells an absent file from an invalid one. Writing produces the same keys, so what is written
 * can be read back. The last two functions apply the values: one places a raster on the map, the
 * other turns a sample into a height.
 */
#include "toolGeoreference.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "toolBatch.h"
#include "toolFiles.h"
#include "toolText.h"
#include "utlPlatform.h"

namespace {

// The system path that a module path reaches (components matched without regard to case).
std::string Resolved(const std::u16string& modulePath) {
  char system[PATH_MAX];
  // An empty result means the path could not be resolved; callers test for that.
  return utlSystemPath(modulePath.c_str(), system, sizeof(system)) ? system : "";
}

bool ReadOrigin(std::string_view text, toolGeoreference* georeference) {
  std::string_view fields[2];
  return toolSplitFields(text, fields, 2) == 2 && toolParseCoordinate(fields[0], &georeference->originX) &&
         toolParseCoordinate(fields[1], &georeference->originY);
}

// All four values are checked before any is stored, so a bad window leaves the georeference's
// window as it was. "12,0,100,80" is taken; a fraction, a negative number or anything above 32767
// is refused.
bool ReadData(std::string_view text, toolGeoreference* g) {
  std::string_view fields[4];
  double values[4];
  if (toolSplitFields(text, fields, 4) != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!toolParseCoordinate(fields[i], &values[i]) || values[i] != std::floor(values[i]) || values[i] < 0.0 ||
        values[i] > 32767.0)
      return false;
  g->dataColumn = static_cast<int>(values[0]);
  g->dataRow = static_cast<int>(values[1]);
  g->dataColumns = static_cast<int>(values[2]);
  g->dataRows = static_cast<int>(values[3]);
  return true;
}

// One "Key = value" line into the georeference; false when the key is unknown or the value bad.
bool ReadLine(std::string_view key, std::string_view value, toolGeoreference* georeference, std::string* what) {
  // Keys are compared exactly, case included, and a repeated key replaces the earlier value. A
  // projection is taken as it stands, even when empty.
  if (key == "Projection") {
    georeference->projection = std::string(value);
    return true;
  }
  // On failure the comma expression stores what was expected and then yields false; the other keys
  // work the same way.
  if (key == "Origin") return ReadOrigin(value, georeference) || (*what = "an origin \"x,y\" of finite numbers", false);
  if (key == "HeightShift")
    return toolParseCoordinate(value, &georeference->heightShift) || (*what = "a finite height shift", false);
  // Zero is refused because toolSourceHeight divides by this scale.
  if (key == "VerticalScale")
    return (toolParseCoordinate(value, &georeference->verticalScale) && georeference->verticalScale > 0.0) ||
           (*what = "a positive vertical scale", false);
  if (key == "Data")
    return ReadData(value, georeference) || (*what = "a window \"column,row,columns,rows\" of whole numbers", false);
  *what = "one of the keys Projection, Origin, HeightShift, VerticalScale and Data";
  return false;
}

}  // namespace

std::string toolGeoreferenceFile(const std::string& fieldsBase) { return toolFieldFileName(fieldsBase, "GEO"); }

std::string toolGeoreferenceFile(const toolFieldSource& source) {
  if (source.theater.empty()) {
    const std::string typed = toolGeoreferenceFile(source.fieldsBase);
    // When nothing on disk matches, the name as typed is returned, so that the caller still has a
    // path to use. The theater branch returns an empty path in that case, which
    // toolReadGeoreference takes as absent.
    const std::string resolved = Resolved(toolModulePath(typed));
    return resolved.empty() ? typed : resolved;
  }
  const std::u16string name = toolUtf16(source.theater);
  return Resolved(source.directories.theatersModule + u"\\" + name + u"\\" + name + u".GEO");
}

toolGeoreferenceState toolReadGeoreference(const std::string& path, toolGeoreference* georeference,
                                           std::string* problem) {
  *georeference = toolGeoreference();
  if (path.empty() || !toolIsRegularFile(path)) return toolGeoreferenceState::absent;
  toolInputFile input(path);
  if (!input.file) {
    *problem = "cannot read " + path + ": " + std::strerror(errno);
    return toolGeoreferenceState::invalid;
  }
  toolLineReader reader(input.file);
  std::string_view line;
  long number = 0;
  bool hasOrigin = false;
  while (reader.Next(&line)) {
    ++number;
    line = toolTrim(line);
    if (line.empty() || line.front() == '#') continue;
    // Only the first equals sign splits the line, so a projection's text may contain more of them.
    const size_t equals = line.find('=');
    const std::string_view key = toolTrim(line.substr(0, equals));
    // Stands for a line without an equals sign; ReadLine replaces it with the expectation for the
    // key.
    std::string what = "\"Key = value\"";
    if (equals == std::string_view::npos || !ReadLine(key, toolTrim(line.substr(equals + 1)), georeference, &what)) {
      *problem = path + ":" + std::to_string(number) + ": expected " + what + ", found \"" + toolPrintable(line) + "\"";
      return toolGeoreferenceState::invalid;
    }
    hasOrigin = hasOrigin || key == "Origin";
  }
  // The loop also ends on an overlong line or a read error, so without this test a file read in
  // part would pass as whole.
  if (reader.TooLong() || reader.Failed()) {
    *problem = "cannot read " + path + (reader.TooLong() ? ": line too long" : std::string(": ") + std::strerror(errno));
    return toolGeoreferenceState::invalid;
  }
  // Only the origin is compulsory; other missing keys keep their defaults.
  if (!hasOrigin) {
    *problem = path + ": no Origin";
    return toolGeoreferenceState::invalid;
  }
  return toolGeoreferenceState::read;
}

bool toolWriteGeoreference(const std::string& path, const toolGeoreference& georeference, std::string* problem) {
  // The format holds one value a line, so a line end inside the projection would be read back as a
  // separate, broken line.
  if (georeference.projection.find_first_of("\r\n") != std::string::npos)
    return *problem = "the projection's text holds a line end", false;
  const std::string text = "# Georeference of the field files beside this one: world point (x, y) is the\n"
                           "# projected point (origin x + x, origin y + y); a sample s stands for the height\n"
                           "# HeightShift + s / VerticalScale.\n"
                           "Projection = " + georeference.projection + "\n" +
                           "Origin = " + toolNumber(georeference.originX) + "," + toolNumber(georeference.originY) +
                           "\n" + "HeightShift = " + toolNumber(georeference.heightShift) + "\n" +
                           "VerticalScale = " + toolNumber(georeference.verticalScale) + "\n" + "Data = " +
                           std::to_string(georeference.dataColumn) + "," + std::to_string(georeference.dataRow) + "," +
                           std::to_string(georeference.dataColumns) + "," + std::to_string(georeference.dataRows) + "\n";
  // The text goes to a neighbouring file that is renamed at the end, so a failed write leaves an
  // existing georeference untouched.
  const std::string temporary = path + "~";
  std::FILE* file = toolOpenFile(temporary, "wb");
  if (!file) return *problem = "cannot write " + path + ": " + std::strerror(errno), false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved at once, because fclose may change errno.
  const int writeError = errno;
  // fclose stands first so that the file is closed in every case; it can fail itself when it
  // flushes buffered text.
  if (std::fclose(file) != 0 || !written) {
    *problem = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code error;
  std::filesystem::rename(toolPath(temporary), toolPath(path), error);
  if (error) {
    std::filesystem::remove(toolPath(temporary), error);
    return *problem = "cannot write " + path + ": " + error.message(), false;
  }
  return true;
}

void toolRasterTransform(const toolGeoreference& georeference, int rows, double cellSize, double transform[6]) {
  // Samples lie at cell centres while the transform names the raster's outer corner, hence the
  // half cells. With origin (1000, 2000), 4 rows and cell 10 the corner is (995, 2035).
  transform[0] = georeference.originX - 0.5 * cellSize;
  transform[1] = cellSize;
  transform[2] = 0.0;
  transform[3] = georeference.originY + (rows - 0.5) * cellSize;
  transform[4] = 0.0;
  // Negative because raster rows run down from the top while y grows upwards: in that example the
  // last row's centre is back at y 2000.
  transform[5] = -cellSize;
}

double toolSourceHeight(const toolGeoreference& georeference, double sample) {
  // With a shift of -100 and a scale of 10, sample 1500 stands for height 50.
  return georeference.heightShift + sample / georeference.verticalScale;
}
