#pragma once
// terrain import as a library: a raster that GDAL reads becomes an installed theater.
//
// The raster is resampled to square cells by GDAL's warper (a projected raster keeps its
// system and units; a geographic one is reprojected to a transverse Mercator centred on it),
// its no-data cells are filled from their neighbours by GDAL, and its heights become whole
// samples from 0 (the lowest) up, with the shift kept. The field gets a border of one cell on
// each side, copied from the edge, since the engine answers its first and last rows of cells
// as 0, and grows on the north and east to whole tiles. World x runs east, y north.

#include <string>
#include <vector>

// A texture set's material: its name, colour and whether it is water.
struct toolImportMaterial {
  const char* name;
  unsigned char rgb[3];
  bool water;
};
// The materials import knows, by name.
const std::vector<toolImportMaterial>& toolImportMaterials();
const toolImportMaterial* toolFindImportMaterial(const std::string& name);

// Tiles whose mean height is at or below `top` (in the source's heights) take the material.
struct toolHeightBand {
  double top;
  std::string material;
};

struct toolImportOptions {
  std::string raster;          // what GDAL opens
  std::string directory;       // the installation: DIR/catalogue and DIR/theaters/NAME
  std::string theater;         // NAME: letters, digits, '_' and '-'
  std::string fullName;        // empty: the raster's file name without its extension
  double cellSize = 0.0;       // 0: the raster's own (the smaller side, in metres when geographic)
  int tileCells = 4;           // cells per tile side
  std::vector<toolHeightBand> bands;  // empty: three bands over the land's heights
  double slopeDegrees = 0.0;   // tiles at least this steep take slopeMaterial (empty: none)
  std::string slopeMaterial;
  double seaLevel = 0.0;       // tiles at or below it are water
  bool refuseNoData = false;   // else no-data cells are filled
  bool hasNoDataValue = false; // the raster's no-data value, where it does not say itself
  double noDataValue = 0.0;
  double verticalScale = 0.0;  // samples per unit of height; 0: 1, and heights must fit 16 bits
  bool force = false;          // replace the files of an existing theater of that name
  std::string modulePath;
  bool verbose = false;
};

struct toolImportResult {
  std::string theaterDirectory;
  int sourceColumns = 0, sourceRows = 0;  // the raster's pixels
  int dataColumns = 0, dataRows = 0;      // the resampled grid
  int columns = 0, rows = 0;              // the height field, border included
  double cellSize = 0.0;
  int tileColumns = 0, tileRows = 0;
  double tileSize = 0.0;
  double heightShift = 0.0, verticalScale = 1.0;
  double lowest = 0.0, highest = 0.0;     // source heights
  int highestSample = 0;
  long long filledCells = 0;              // no-data cells filled
  bool reprojected = false;
  std::string projection;                 // the system's name; empty when none
  double longitude = 0.0, latitude = 0.0; // the centre (WGS 84); 0 without a projection
  bool hasLonLat = false;
  struct Band {
    std::string material;
    int tiles = 0;
  };
  std::vector<Band> textureSets;          // in the order of the texture sections
  double seconds = 0.0;
};

// Imports the raster; false with a problem (one line) and nothing written.
bool toolImportRaster(const toolImportOptions& options, toolImportResult* result, std::string* problem);
