#pragma once
// GDAL as the tool's commands use it: the drivers registered once, errors kept quiet and read
// back as one line for the failure message, and datasets closed when their owner goes.

#include <memory>
#include <string>

#include <gdal_priv.h>

// Registers GDAL's drivers (once).
void toolGdalRegister();

// While it lives, GDAL's errors are kept rather than printed; LastError() gives the last one.
class toolGdalErrors {
 public:
  toolGdalErrors();
  ~toolGdalErrors();
  toolGdalErrors(const toolGdalErrors&) = delete;
  toolGdalErrors& operator=(const toolGdalErrors&) = delete;
  // GDAL's last error message, or the fallback when it gave none.
  static std::string LastError(const std::string& fallback = "");
};

struct toolDatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using toolDataset = std::unique_ptr<GDALDataset, toolDatasetCloser>;

// A dataset of one Float64 band in memory.
toolDataset toolMemoryDataset(int columns, int rows, GDALDataType type = GDT_Float64, int bands = 1);
