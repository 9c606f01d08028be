#pragma once
// Points given as longitude and latitude (WGS 84, degrees) for the commands that take them: the
// world coordinates through the georeference kept beside the fields. Without GDAL in the build
// every point is refused with the reason.

#include <string>

#include "toolFields.h"

class toolLonLatTransform;
struct toolGdalFunctions;

class toolLonLatPoints {
 public:
  explicit toolLonLatPoints(const toolFieldSource& source);
  ~toolLonLatPoints();
  toolLonLatPoints(const toolLonLatPoints&) = delete;
  toolLonLatPoints& operator=(const toolLonLatPoints&) = delete;

  // The world point of a longitude and latitude; false with a problem (the fields have no
  // georeference, GDAL cannot transform the point, the GDAL plug-in is missing).
  bool ToWorld(double longitude, double latitude, double* x, double* y, std::string* problem);

 private:
  // The transformation of the fields' georeference; null with problem_.
  toolLonLatTransform* Open();

  toolFieldSource source_;
  const toolGdalFunctions* gdal_ = nullptr;  // the GDAL plug-in, opened at the first point
  toolLonLatTransform* transform_ = nullptr;  // made by the plug-in at the first point
  std::string problem_;                       // why it could not be made
  bool opened_ = false;
};

// "LON,LAT" as two finite numbers within -360..360 and -90..90.
bool toolReadLonLat(const std::string& text, double* longitude, double* latitude);
