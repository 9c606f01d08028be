/*
 * Reads arrays out of NumPy archives and writes small rasters for tests to open. Reading goes from
 * the ZIP entry's bytes through the .npy text header, which gives element type and shape, to the
 * values widened to double. The reader returns a value, so it reports problems with EXPECT and
 * hands back what it has; the writers return void and stop at a failed ASSERT. Each writer
 * registers GDAL's drivers before it looks one up by name.
 */
#include "gdalTestRasters.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include <ogr_spatialref.h>

namespace {

// An archive that does not open, a missing entry, an unknown size and a short read all give an
// empty string, so callers need only look at the length.
std::string EntryBytes(const std::string& npzPath, const std::string& entry) {
  int error = 0;
  zip_t* archive = zip_open(npzPath.c_str(), ZIP_RDONLY, &error);
  if (!archive) return "";
  std::string bytes;
  zip_stat_t stat;
  if (zip_stat(archive, entry.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    if (zip_file_t* file = zip_fopen(archive, entry.c_str(), 0)) {
      bytes.resize(stat.size);
      if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) bytes.clear();
      zip_fclose(file);
    }
  }
  zip_close(archive);
  return bytes;
}

// The text after 'key': in a .npy header, up to the next comma outside parentheses.
std::string HeaderValue(const std::string& header, const std::string& key) {
  // For 'shape': (344, 403), the depth count keeps the comma inside the parentheses, giving "
  // (344, 403)". Leading blanks and quotes stay in the value, so callers search it instead of
  // comparing it whole.
  size_t at = header.find("'" + key + "'");
  if (at == std::string::npos) return "";
  at = header.find(':', at) + 1;
  int depth = 0;
  std::string value;
  for (; at < header.size(); ++at) {
    const char c = header[at];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if ((c == ',' && depth == 0) || c == '}') break;
    value += c;
  }
  return value;
}

}  // namespace

gdalTestArray gdalReadNpzArray(const std::string& npzPath, const std::string& name) {
  gdalTestArray array;
  const std::string bytes = EntryBytes(npzPath, name + ".npy");
  EXPECT_GT(bytes.size(), 10u) << "cannot read " << name << " of " << npzPath
                               << " (scripts/setup installs python-matplotlib-data)";
  if (bytes.size() < 10 || bytes.compare(1, 5, "NUMPY") != 0) return array;
  const bool wideHeader = bytes[6] >= 2;
  // The length is little-endian: two bytes in format version 1, four from version 2 on, which
  // moves the header's start from 10 to 12. The unsigned casts keep a byte of 128 or more from
  // turning negative and spoiling the sum.
  size_t headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  size_t start = 10;
  if (wideHeader) {
    headerLength |= static_cast<size_t>(static_cast<unsigned char>(bytes[10])) << 16 |
                    static_cast<size_t>(static_cast<unsigned char>(bytes[11])) << 24;
    start = 12;
  }
  const std::string header = bytes.substr(start, headerLength);
  const std::string descr = HeaderValue(header, "descr");
  EXPECT_EQ(HeaderValue(header, "fortran_order").find("True"), std::string::npos);
  std::string shape = HeaderValue(header, "shape");
  // With the punctuation blanked, strtol picks out the numbers: (344, 403) gives 344 and 403. A
  // scalar's () gives none, so count stays 1 for its single value.
  for (char& c : shape)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  size_t count = 1;
  for (size_t at = 0; at < shape.size();) {
    char* end = nullptr;
    const long n = std::strtol(shape.c_str() + at, &end, 10);
    if (end == shape.c_str() + at) {
      ++at;
      continue;
    }
    array.shape.push_back(n);
    count *= static_cast<size_t>(n);
    at = static_cast<size_t>(end - shape.c_str());
  }
  const char* data = bytes.data() + start + headerLength;
  // Any type other than f8, f4 and i4 is taken as a 2-byte signed integer; the size check below
  // turns away data of another width.
  const size_t size = descr.find("f8") != std::string::npos ? 8 : descr.find("f4") != std::string::npos || descr.find("i4") != std::string::npos ? 4 : 2;
  EXPECT_EQ(bytes.size(), start + headerLength + count * size) << descr;
  // EXPECT does not leave the function, so the test is repeated to return before the loop could
  // read past the bytes. The shape is then set but the values are empty.
  if (bytes.size() != start + headerLength + count * size) return array;
  for (size_t k = 0; k < count; ++k) {
    const char* p = data + k * size;
    if (descr.find("f8") != std::string::npos) {
      double v;
      // Copied because the data need not be aligned for a double.
      std::memcpy(&v, p, 8);
      array.values.push_back(v);
    } else if (descr.find("f4") != std::string::npos) {
      float v;
      std::memcpy(&v, p, 4);
      array.values.push_back(v);
    } else if (descr.find("i4") != std::string::npos) {
      int32_t v;
      std::memcpy(&v, p, 4);
      array.values.push_back(v);
    } else {
      int16_t v;
      std::memcpy(&v, p, 2);
      array.values.push_back(v);
    }
  }
  return array;
}

void gdalWriteTiff(const std::filesystem::path& path, int columns, int rows, const std::vector<double>& values,
                   GDALDataType type, const double* transform, int epsg, bool hasNoData, double noData) {
  toolGdalRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  ASSERT_NE(driver, nullptr);
  toolDataset dataset(driver->Create(path.string().c_str(), columns, rows, 1, type, nullptr));
  ASSERT_NE(dataset, nullptr);
  if (transform) dataset->SetGeoTransform(const_cast<double*>(transform));
  if (epsg) {
    OGRSpatialReference reference;
    reference.importFromEPSG(epsg);
    dataset->SetSpatialRef(&reference);
  }
  GDALRasterBand* band = dataset->GetRasterBand(1);
  if (hasNoData) band->SetNoDataValue(noData);
  // GDAL converts from double to the band's type as it writes. The values must number at least
  // columns times rows; the cast only suits RasterIO's signature, as writing does not change them.
  ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, columns, rows, const_cast<double*>(values.data()), columns, rows, GDT_Float64,
                           0, 0, nullptr),
            CE_None);
}

void gdalWriteContainer(const std::filesystem::path& path) {
  toolGdalRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
  ASSERT_NE(driver, nullptr);
  toolDataset dataset(driver->CreateMultiDimensional(path.string().c_str(), nullptr, nullptr));
  ASSERT_NE(dataset, nullptr);
  std::shared_ptr<GDALGroup> root = dataset->GetRootGroup();
  const std::vector<std::shared_ptr<GDALDimension>> dimensions = {root->CreateDimension("y", "", "", 2),
                                                                  root->CreateDimension("x", "", "", 3)};
  // Two arrays are needed: the netCDF driver opens a file with a single 2-D variable directly as a
  // raster.
  for (const char* name : {"a", "b"})
    ASSERT_NE(root->CreateMDArray(name, dimensions, GDALExtendedDataType::Create(GDT_Int16)), nullptr);
}
