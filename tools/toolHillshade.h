#pragma once
// Pictures of the fields without a graphics service: a hillshade of the height field, tinted by
// the tiles' texture sets, with a flight path drawn over it. Plain functions over data read out
// of the engine, so that a test can call them without the command line.
//
// A picture shows the whole height field with north (+y) up: pixel columns run along x, the top
// row is the last row of samples. Sample (i, j) stands at world point (i x cell, j x cell) and
// covers the square of one cell around it.

#include <cstdint>
#include <vector>

#include "terTerrainEngine.h"
#include "toolPng.h"

struct toolHeightGrid {
  int width = 0;  // samples along x
  int depth = 0;  // samples along y
  double cellSize = 0.0;
  std::vector<float> heights;  // row by row, y = 0 first

  float At(int i, int j) const { return heights[static_cast<size_t>(j) * width + i]; }
  // Bilinear between the samples, held to the grid at its edges; (u, v) in sample units.
  float Interpolated(double u, double v) const;
};

struct toolTileGrid {
  int width = 0, depth = 0;
  double tileSize = 0.0;
  std::vector<uint16_t> materials;  // each tile's texture set, row by row
};

// The light: azimuth in degrees clockwise from north (+y), altitude in degrees above the horizon.
struct toolSun {
  double azimuth = 315.0;
  double altitude = 45.0;
};

struct toolColour {
  uint8_t r, g, b;
};

// The height field and the tile field the engine has loaded (operations 46, 27 to 32, 48).
toolHeightGrid toolReadHeightGrid(terITerrainEngineClass& engine);
toolTileGrid toolReadTileGrid(terITerrainEngineClass& engine);

// The picture's size for a longest side of `longest` pixels, keeping the field's proportions.
void toolPictureSize(const toolHeightGrid& grid, int longest, int* width, int* height);
// Where world point (x, y) falls in a picture of the grid, in pixels (fractions kept).
void toolWorldToPixel(const toolHeightGrid& grid, int width, int height, double x, double y, double* px, double* py);
// The world point at the centre of pixel (px, py).
void toolPixelToWorld(const toolHeightGrid& grid, int width, int height, int px, int py, double* x, double* y);

// Grey levels of the lit surface (RGB): 255 x the cosine between the sun and the normal, 0 in
// the shade. The slopes are taken over the larger of one sample and one pixel.
toolPicture toolHillshade(const toolHeightGrid& grid, const toolSun& sun, int width, int height);
// Multiplies each pixel by the colour of the texture set of the tile under it; sets without a
// colour take one of a fixed palette by their number.
void toolTintByMaterial(toolPicture& picture, const toolHeightGrid& grid, const toolTileGrid& tiles,
                        const std::vector<toolColour>& setColours);
// The palette colour of texture set `index`.
toolColour toolPaletteColour(int index);
// Draws the polyline through the world points (x, y), 3 pixels wide, and a dot at its start.
void toolDrawPath(toolPicture& picture, const toolHeightGrid& grid, const std::vector<double>& xy, toolColour colour);
