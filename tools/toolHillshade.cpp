/*
 * Copies the height and tile fields out of the engine, shades the heights into an RGB picture, and
 * lays texture-set colours and a path over it. toolPixelToWorld and toolWorldToPixel undo each
 * other, and the drawing steps place things through one or the other, so the layers line up as
 * long as they are given the same grid. The order of calls matters: toolHillshade makes the
 * picture, toolTintByMaterial takes the shade from its red channel and so must run once, straight
 * after it, and toolDrawPath comes last. The engine is touched only by the two functions that read
 * the grids.
 */
#include "toolHillshade.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double degrees = 3.14159265358979323846 / 180.0;

double Clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

// Pixels outside the picture are dropped here, so callers may draw shapes that hang over its edge.
// A fourth channel, if there is one, keeps its value.
void Paint(toolPicture& picture, int x, int y, toolColour colour) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || picture.channels < 3) return;
  uint8_t* pixel = picture.At(x, y);
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
}

void PaintDisc(toolPicture& picture, double cx, double cy, double radius, toolColour colour) {
  const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
  const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // A pixel belongs to the disc when its centre, half a pixel in from its corner, does. A
      // radius of 1.5 around (10.5, 10.5) paints the 3 x 3 block of pixels 9 to 11; this is where
      // the path's width of 3 comes from.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= radius * radius) Paint(picture, x, y, colour);
    }
}

// The part t0 .. t1 of the segment from (ax, ay) to (bx, by) that lies within the picture and a
// margin of a few pixels around it; false when none does.
bool ClipToPicture(const toolPicture& picture, double ax, double ay, double bx, double by, double* t0, double* t1) {
  // Wider than the line's disc radius of 1.5, so a line running just outside the picture still
  // colours the edge pixels it covers.
  const double margin = 4.0;
  const double low[2] = {-margin, -margin}, high[2] = {picture.width + margin, picture.height + margin};
  const double start[2] = {ax, ay}, delta[2] = {bx - ax, by - ay};
  // Each axis narrows the range t0 .. t1 to where the segment lies between its two borders. The
  // range is only ever narrowed, so the caller must start it at 0 and 1.
  for (int axis = 0; axis < 2; ++axis) {
    if (!std::isfinite(start[axis]) || !std::isfinite(delta[axis])) return false;
    // A segment parallel to these borders would divide by zero below. It is either outside them
    // for its whole length or not limited by them at all.
    if (delta[axis] == 0.0) {
      if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
      continue;
    }
    // In a picture 100 wide the borders are -4 and 104. A segment from x = -50 to x = 150 enters
    // at 46 / 200 = 0.23 and leaves at 154 / 200 = 0.77. One running the other way gets the two
    // swapped.
    double enter = (low[axis] - start[axis]) / delta[axis], leave = (high[axis] - start[axis]) / delta[axis];
    if (enter > leave) std::swap(enter, leave);
    *t0 = std::max(*t0, enter);
    *t1 = std::min(*t1, leave);
  }
  return *t0 <= *t1;
}

}  // namespace

float toolHeightGrid::Interpolated(double u, double v) const {
  if (width <= 0 || depth <= 0) return 0.0f;
  // Clamping comes before the conversion to int, so the indices below stay within the grid however
  // far away the point is.
  u = Clamp(u, 0.0, width - 1.0);
  v = Clamp(v, 0.0, depth - 1.0);
  // The lower sample stops one short of the last, so the far edge falls in the last cell: with
  // width 5 and u = 4, i is 3, i1 is 4 and fu is 1, which gives sample 4. With a single sample, i
  // and i1 are both 0.
  const int i = std::min(static_cast<int>(u), std::max(width - 2, 0));
  const int j = std::min(static_cast<int>(v), std::max(depth - 2, 0));
  const int i1 = std::min(i + 1, width - 1), j1 = std::min(j + 1, depth - 1);
  const double fu = u - i, fv = v - j;
  const double bottom = At(i, j) + (At(i1, j) - At(i, j)) * fu;
  const double top = At(i, j1) + (At(i1, j1) - At(i, j1)) * fu;
  return static_cast<float>(bottom + (top - bottom) * fv);
}

toolHeightGrid toolReadHeightGrid(terITerrainEngineClass& engine) {
  toolHeightGrid grid;
  const uint16_t* samples = engine.GetHeightSamples();
  const int width = engine.GetHeightFieldWidth(), depth = engine.GetHeightFieldDepth();
  // Without a loaded field the grid stays empty, with width 0. toolPictureSize then answers 0 by 0
  // and toolHillshade leaves its picture unshaded.
  if (!samples || width <= 0 || depth <= 0) return grid;
  grid.width = width;
  grid.depth = depth;
  grid.cellSize = engine.GetHeightFieldCellSize();
  // The samples are copied and widened to float, so the grid no longer depends on the engine's
  // memory.
  grid.heights.assign(samples, samples + static_cast<size_t>(width) * depth);
  return grid;
}

toolTileGrid toolReadTileGrid(terITerrainEngineClass& engine) {
  toolTileGrid tiles;
  const terTileRecord* records = engine.GetTileRecords();
  const int width = engine.GetTileFieldWidth(), depth = engine.GetTileFieldDepth();
  if (!records || width <= 0 || depth <= 0) return tiles;
  tiles.width = width;
  tiles.depth = depth;
  tiles.tileSize = engine.GetTileSize();
  tiles.materials.resize(static_cast<size_t>(width) * depth);
  for (size_t k = 0; k < tiles.materials.size(); ++k) tiles.materials[k] = records[k].material;
  return tiles;
}

// The longer side gets all of `longest`, the other its share, but at least 1 pixel. A field of 403
// x 344 samples with longest 800 gives 800 x 683.
void toolPictureSize(const toolHeightGrid& grid, int longest, int* width, int* height) {
  const int across = std::max(grid.width, grid.depth);
  if (across <= 0 || longest <= 0) {
    *width = *height = 0;
    return;
  }
  *width = std::max(1, static_cast<int>(std::lround(static_cast<double>(longest) * grid.width / across)));
  *height = std::max(1, static_cast<int>(std::lround(static_cast<double>(longest) * grid.depth / across)));
}

void toolWorldToPixel(const toolHeightGrid& grid, int width, int height, double x, double y, double* px, double* py) {
  // The half sample is there because a sample sits in the middle of its square. With 4 samples
  // across 8 pixels, x = 0 becomes u = 0.5 and lands on pixel position 1, the middle of the two
  // pixels of the first sample.
  const double u = x / grid.cellSize + 0.5, v = y / grid.cellSize + 0.5;  // in samples from the grid's corner
  *px = u * width / grid.width;
  *py = (grid.depth - v) * height / grid.depth;
}

void toolPixelToWorld(const toolHeightGrid& grid, int width, int height, int px, int py, double* x, double* y) {
  // The centres of border pixels can lie up to half a cell outside the outermost samples: pixel 0
  // of 8 over 4 samples gives u = -0.25. Callers must therefore expect slightly negative points
  // and hold them to the field.
  const double u = (px + 0.5) * grid.width / width - 0.5;
  const double v = grid.depth - (py + 0.5) * grid.depth / height - 0.5;
  *x = u * grid.cellSize;
  *y = v * grid.cellSize;
}

toolPicture toolHillshade(const toolHeightGrid& grid, const toolSun& sun, int width, int height) {
  toolPicture picture(width, height, 3);
  if (grid.width <= 0 || grid.depth <= 0 || !(grid.cellSize > 0.0)) return picture;
  // Unit vector towards the sun, as x east, y north and z up. The default sun, 315 and 45 degrees,
  // gives about (-0.5, 0.5, 0.707), so flat ground comes out as grey 180.
  const double light[3] = {std::sin(sun.azimuth * degrees) * std::cos(sun.altitude * degrees),
                           std::cos(sun.azimuth * degrees) * std::cos(sun.altitude * degrees),
                           std::sin(sun.altitude * degrees)};
  // When 1000 samples shrink to 500 pixels, the slope is taken 2 samples to each side, so that
  // detail finer than a pixel does not turn into noise. Enlarged pictures stay at 1.
  const double span = std::max(1.0, static_cast<double>(grid.width) / width);  // in samples
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      double x, y;
      toolPixelToWorld(grid, width, height, px, py, &x, &y);
      const double u = x / grid.cellSize, v = y / grid.cellSize;
      const double dzdx =
          (grid.Interpolated(u + span, v) - grid.Interpolated(u - span, v)) / (2.0 * span * grid.cellSize);
      const double dzdy =
          (grid.Interpolated(u, v + span) - grid.Interpolated(u, v - span)) / (2.0 * span * grid.cellSize);
      // The surface normal is (-dzdx, -dzdy, 1); dividing its product with the light by its length
      // gives the cosine. It is negative on slopes facing away from the sun, which the clamp below
      // turns to black.
      const double cosine =
          (-dzdx * light[0] - dzdy * light[1] + light[2]) / std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
      const uint8_t grey = static_cast<uint8_t>(std::lround(255.0 * Clamp(cosine, 0.0, 1.0)));
      uint8_t* pixel = picture.At(px, py);
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  return picture;
}

toolColour toolPaletteColour(int index) {
  static const toolColour palette[] = {{70, 110, 190}, {110, 170, 80}, {150, 130, 100}, {235, 235, 240},
                                       {200, 180, 90}, {60, 130, 90},  {180, 100, 80},  {130, 130, 150}};
  // The cast to unsigned keeps a negative index from giving a negative remainder, so the entry is
  // within the table for every index. Index 9 takes entry 1 of the 8.
  return palette[static_cast<unsigned>(index) % (sizeof(palette) / sizeof(palette[0]))];
}

void toolTintByMaterial(toolPicture& picture, const toolHeightGrid& grid, const toolTileGrid& tiles,
                        const std::vector<toolColour>& setColours) {
  if (tiles.width <= 0 || tiles.depth <= 0 || !(tiles.tileSize > 0.0) || picture.channels < 3) return;
  for (int py = 0; py < picture.height; ++py)
    for (int px = 0; px < picture.width; ++px) {
      double x, y;
      toolPixelToWorld(grid, picture.width, picture.height, px, py, &x, &y);
      // Points beyond the tile field, such as the centres of border pixels, take the nearest tile
      // at its edge.
      const int column = static_cast<int>(Clamp(std::floor(x / tiles.tileSize), 0.0, tiles.width - 1.0));
      const int row = static_cast<int>(Clamp(std::floor(y / tiles.tileSize), 0.0, tiles.depth - 1.0));
      const int set = tiles.materials[static_cast<size_t>(row) * tiles.width + column];
      const toolColour colour = set < static_cast<int>(setColours.size()) ? setColours[set] : toolPaletteColour(set);
      uint8_t* pixel = picture.At(px, py);
      // Lit by the shade, with a quarter of the colour in the shadows, so that the sets stay
      // apart where the sun does not reach.
      const double lit = 0.25 + 0.75 * pixel[0] / 255.0;
      // The shade was read from pixel[0] before this line overwrites it. A colour value of 200
      // becomes 50 where the grey is 0 and stays 200 where it is 255.
      pixel[0] = static_cast<uint8_t>(std::lround(colour.r * lit));
      pixel[1] = static_cast<uint8_t>(std::lround(colour.g * lit));
      pixel[2] = static_cast<uint8_t>(std::lround(colour.b * lit));
    }
}

void toolDrawPath(toolPicture& picture, const toolHeightGrid& grid, const std::vector<double>& xy, toolColour colour) {
  if (xy.size() < 2) return;
  double px, py;
  toolWorldToPixel(grid, picture.width, picture.height, xy[0], xy[1], &px, &py);
  PaintDisc(picture, px, py, 3.5, colour);
  // xy holds x and y in turn, so the step is 2, and a last x without its y is ignored. A path of
  // one point leaves just the dot at its start.
  for (size_t k = 2; k + 1 < xy.size(); k += 2) {
    double qx, qy;
    toolWorldToPixel(grid, picture.width, picture.height, xy[k], xy[k + 1], &qx, &qy);
    double t0 = 0.0, t1 = 1.0;
    if (ClipToPicture(picture, px, py, qx, qy, &t0, &t1)) {
      // Discs every half pixel along the part that crosses the picture.
      const double ax = px + (qx - px) * t0, ay = py + (qy - py) * t0;
      const double bx = px + (qx - px) * t1, by = py + (qy - py) * t1;
      // Counted on the clipped part, so a path far outside the picture costs no more discs than
      // the picture can show. A part 10 pixels long takes 20 steps, hence 21 discs.
      const int steps = static_cast<int>(std::ceil(std::hypot(bx - ax, by - ay) * 2.0));
      for (int s = 0; s <= steps; ++s) {
        // Two equal points give 0 steps and one disc; the test avoids dividing 0 by 0.
        const double t = steps ? static_cast<double>(s) / steps : 0.0;
        PaintDisc(picture, ax + (bx - ax) * t, ay + (by - ay) * t, 1.5, colour);
      }
    }
    // Moves on even when the segment was not drawn, so the next one starts from its true point and
    // not from the last visible one.
    px = qx;
    py = qy;
  }
}
