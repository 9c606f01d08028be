#pragma once
// Longitude and latitude (WGS 84, degrees) to the world coordinates of georeferenced fields and
// back, through GDAL's coordinate transformations.

#include <string>

#include "toolGeoreference.h"

class OGRCoordinateTransformation;

class toolLonLatTransform {
 public:
  toolLonLatTransform() = default;
  ~toolLonLatTransform();
  toolLonLatTransform(const toolLonLatTransform&) = delete;
  toolLonLatTransform& operator=(const toolLonLatTransform&) = delete;

  // Prepares the transformations of the georeference; false with a problem when it has no
  // projection or GDAL cannot use it.
  bool Open(const toolGeoreference& georeference, std::string* problem);
  // false when the point has no image in the other system.
  bool ToWorld(double longitude, double latitude, double* x, double* y) const;
  bool ToLonLat(double x, double y, double* longitude, double* latitude) const;

 private:
  toolGeoreference georeference_;
  OGRCoordinateTransformation* toProjected_ = nullptr;
  OGRCoordinateTransformation* toGeographic_ = nullptr;
};
