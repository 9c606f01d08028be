// The plug-in's one export: the table of the GDAL work the tool calls.

#include "toolExport.h"
#include "toolGdalPlugin.h"
#include "toolImport.h"
#include "toolLonLat.h"
#include "toolViewshedRaster.h"

namespace {

// The caller owns the returned transform and must hand it back to CloseLonLat; on failure the
// half-made one is already deleted.
toolLonLatTransform* OpenLonLat(const toolGeoreference& georeference, std::string* problem) {
  auto* transform = new toolLonLatTransform;
  if (transform->Open(georeference, problem)) return transform;
  delete transform;
  return nullptr;
}

void CloseLonLat(toolLonLatTransform* transform) { delete transform; }

bool LonLatToWorld(const toolLonLatTransform& transform, double longitude, double latitude, double* x, double* y) {
  return transform.ToWorld(longitude, latitude, x, y);
}

// Filled by position, so the order must follow the fields of toolGdalFunctions.
const toolGdalFunctions functions = {
    TERRAIN_VERSION, toolImportRaster, toolImportMaterials, toolExportFormat, toolExportFields,
    OpenLonLat,      CloseLonLat,      LonLatToWorld,       toolWriteViewshedRaster,
};

}  // namespace

// C linkage keeps the name unmangled for a lookup by name; the table is static, so nobody frees
// it.
extern "C" __attribute__((visibility("default"))) const toolGdalFunctions* terrainGdalFunctions() { return &functions; }
