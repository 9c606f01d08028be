/*
 * Converts points between WGS 84 degrees and world coordinates, which are projected coordinates
 * minus the georeference's origin. Open must succeed first: it builds one GDAL transformation for
 * each direction and keeps the georeference whose origin both conversions use. The object owns the
 * two transformations until it is destroyed.
 */
#include "toolLonLat.h"

#include <cmath>

#include <ogr_spatialref.h>


toolLonLatTransform::~toolLonLatTransform() {
  OGRCoordinateTransformation::DestroyCT(toProjected_);
  OGRCoordinateTransformation::DestroyCT(toGeographic_);
}

bool toolLonLatTransform::Open(const toolGeoreference& georeference, std::string* problem) {
  // The comma expression stores the message, then returns false.
  if (georeference.projection.empty()) return *problem = "the fields have no projection", false;
  OGRSpatialReference projected, geographic;
  if (projected.importFromWkt(georeference.projection.c_str()) != OGRERR_NONE)
    return *problem = "GDAL cannot read the fields' projection", false;
  geographic.SetWellKnownGeogCS("WGS84");
  // Longitude first, whatever the systems' own axis order.
  projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  toProjected_ = OGRCreateCoordinateTransformation(&geographic, &projected);
  toGeographic_ = OGRCreateCoordinateTransformation(&projected, &geographic);
  if (!toProjected_ || !toGeographic_)
    return *problem = "GDAL has no transformation between longitude and latitude and the fields' projection", false;
  georeference_ = georeference;
  return true;
}

bool toolLonLatTransform::ToWorld(double longitude, double latitude, double* x, double* y) const {
  double px = longitude, py = latitude;
  // The point is transformed in copies and tested for infinity and NaN, so x and y stay unwritten
  // when it fails. With originX 500000, a projected 500250 gives x = 250.
  if (!toProjected_ || !toProjected_->Transform(1, &px, &py) || !std::isfinite(px) || !std::isfinite(py)) return false;
  *x = px - georeference_.originX;
  *y = py - georeference_.originY;
  return true;
}

bool toolLonLatTransform::ToLonLat(double x, double y, double* longitude, double* latitude) const {
  // The inverse of ToWorld: the origin is added before the transformation, not subtracted after
  // it.
  double px = georeference_.originX + x, py = georeference_.originY + y;
  if (!toGeographic_ || !toGeographic_->Transform(1, &px, &py) || !std::isfinite(px) || !std::isfinite(py))
    return false;
  *longitude = px;
  *latitude = py;
  return true;
}
