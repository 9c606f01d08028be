#include "toolLonLatPoints.h"

#include <cmath>
#include <string_view>

#include "toolBatch.h"
#include "toolGeoreference.h"
#if TERRAIN_HAVE_GDAL
#include "toolLonLat.h"
#else
class toolLonLatTransform {};
#endif

toolLonLatPoints::toolLonLatPoints(const toolFieldSource& source) : source_(source) {}
toolLonLatPoints::~toolLonLatPoints() = default;

bool toolLonLatPoints::ToWorld(double longitude, double latitude, double* x, double* y, std::string* problem) {
#if TERRAIN_HAVE_GDAL
  if (!opened_) {
    opened_ = true;
    const std::string file = toolGeoreferenceFile(source_);
    toolGeoreference georeference;
    const toolGeoreferenceState state = toolReadGeoreference(file, &georeference, &problem_);
    if (state == toolGeoreferenceState::absent)
      problem_ = "the fields have no georeference (" + (file.empty() ? std::string("BASE.GEO") : file) +
                 ", which terrain import writes) to place longitudes and latitudes";
    if (state == toolGeoreferenceState::read) {
      transform_ = std::make_unique<toolLonLatTransform>();
      if (!transform_->Open(georeference, &problem_)) transform_.reset();
    }
  }
  if (!transform_) return *problem = problem_, false;
  if (transform_->ToWorld(longitude, latitude, x, y)) return true;
  *problem = "longitude " + toolNumber(longitude) + ", latitude " + toolNumber(latitude) + " has no place in the fields' projection";
  return false;
#else
  (void)longitude, (void)latitude, (void)x, (void)y;
  *problem = "longitude and latitude need GDAL, and this terrain was built without it";
  return false;
#endif
}

bool toolReadLonLat(const std::string& text, double* longitude, double* latitude) {
  std::string_view fields[2];
  return toolSplitFields(text, fields, 2) == 2 && toolParseCoordinate(fields[0], longitude) &&
         toolParseCoordinate(fields[1], latitude) && std::fabs(*longitude) <= 360.0 && std::fabs(*latitude) <= 90.0;
}
