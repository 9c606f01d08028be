/*
 * Turns longitude and latitude into world coordinates through a transformation made once, at the
 * first point asked for. ToWorld calls Open, which needs the GDAL plug-in and then the
 * georeference of the fields; whatever stops it stays in problem_ and answers each later point.
 */
#include "toolLonLatPoints.h"

#include <cmath>
#include <string_view>

#include "toolBatch.h"
#include "toolGdalPlugin.h"
#include "toolGeoreference.h"

toolLonLatPoints::toolLonLatPoints(const toolFieldSource& source) : source_(source) {}

toolLonLatPoints::~toolLonLatPoints() {
  // A non-null transform_ implies gdal_, which Open sets first.
  if (transform_) gdal_->closeLonLat(transform_);
}

toolLonLatTransform* toolLonLatPoints::Open() {
  gdal_ = toolGdal(&problem_);
  if (!gdal_) return problem_ = "longitude and latitude need GDAL: " + problem_, nullptr;
  const std::string file = toolGeoreferenceFile(source_);
  toolGeoreference georeference;
  const toolGeoreferenceState state = toolReadGeoreference(file, &georeference, &problem_);
  if (state == toolGeoreferenceState::absent)
    problem_ = "the fields have no georeference (" + (file.empty() ? std::string("BASE.GEO") : file) +
               ", which terrain import writes) to place longitudes and latitudes";
  if (state != toolGeoreferenceState::read) return nullptr;
  return gdal_->openLonLat(georeference, &problem_);
}

bool toolLonLatPoints::ToWorld(double longitude, double latitude, double* x, double* y, std::string* problem) {
  if (!opened_) {
    // Set before the attempt, so a failed Open is not repeated for the next point.
    opened_ = true;
    transform_ = Open();
  }
  if (!transform_) return *problem = problem_, false;
  if (gdal_->lonLatToWorld(*transform_, longitude, latitude, x, y)) return true;
  *problem = "longitude " + toolNumber(longitude) + ", latitude " + toolNumber(latitude) + " has no place in the fields' projection";
  return false;
}

bool toolReadLonLat(const std::string& text, double* longitude, double* latitude) {
  std::string_view fields[2];
  // The limits are tested last: "200,95" fails on 95 > 90 with both outputs already written.
  return toolSplitFields(text, fields, 2) == 2 && toolParseCoordinate(fields[0], longitude) &&
         toolParseCoordinate(fields[1], latitude) && std::fabs(*longitude) <= 360.0 && std::fabs(*latitude) <= 90.0;
}
