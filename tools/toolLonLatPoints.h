#pragma once
// Points given as longitude and latitude (WGS 84, degrees) for the commands that take them: the
// world coordinates through the georeference kept beside the fields. Without GDAL in the build
// every point is refused with the reason.

#include <memory>
#include <string>

#include "toolFields.h"

class toolLonLatTransform;

class toolLonLatPoints {
 public:
  explicit toolLonLatPoints(const toolFieldSource& source);
  ~toolLonLatPoints();
  toolLonLatPoints(const toolLonLatPoints&) = delete;
  toolLonLatPoints& operator=(const toolLonLatPoints&) = delete;

  // The world point of a longitude and latitude; false with a problem (the fields have no
  // georeference, GDAL cannot transform the point, the build has no GDAL).
  bool ToWorld(double longitude, double latitude, double* x, double* y, std::string* problem);

 private:
  toolFieldSource source_;
  std::unique_ptr<toolLonLatTransform> transform_;  // made at the first point
  std::string problem_;                             // why it could not be made
  bool opened_ = false;
};

// "LON,LAT" as two finite numbers within -360..360 and -90..90.
bool toolReadLonLat(const std::string& text, double* longitude, double* latitude);
