/*
 * Wraps GDAL's process-wide state: the drivers are registered through a once flag, and the error
 * handler that a constructor pushes is popped by its destructor, so instances must nest.
 */
#include "toolGdal.h"

#include <mutex>

#include <cpl_error.h>

void toolGdalRegister() {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
}

toolGdalErrors::toolGdalErrors() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLErrorReset();
}

toolGdalErrors::~toolGdalErrors() { CPLPopErrorHandler(); }

std::string toolGdalErrors::LastError(const std::string& fallback) {
  // The text belongs to GDAL, so it is copied before the line breaks are replaced.
  const char* message = CPLGetLastErrorMsg();
  if (!message || !*message) return fallback;
  std::string text = message;
  // One line: GDAL's messages sometimes run over several.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

toolDataset toolMemoryDataset(int columns, int rows, GDALDataType type, int bands) {
  toolGdalRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
  if (!driver) return nullptr;
  return toolDataset(driver->Create("", columns, rows, bands, type, nullptr));
}
