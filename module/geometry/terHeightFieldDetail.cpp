// The detail data of the height structure: the detail grids, their selection and lookups, and the
// tile patch from which a full-detail tile mesh takes its vertex heights and normals.

#include <cstring>

#include "terDetailImageSource.h"
#include "terHeightFieldClass.h"
#include "terTileFieldClass.h"
#include "terTileMaterialSource.h"
#include "terVectorMath.h"
#include "utlLog.h"
#include "utlModule.h"

namespace {

// The first texture set (lowest index) whose height map is the image, or -1.
int FirstSetWithImage(const terTileMaterialSourceClass& materials, int image) {
  const int count = materials.MaterialCount();
  for (int set = 0; set < count; ++set) {
    terTileMaterial material;
    // The call's result is tested first, so a material that could not be read is never examined.
    if (materials.Material(set, &material) && terHeightMapImage(material) == image) return set;
  }
  return -1;
}

// A block of count singles, or null when it cannot be had.
float* AllocateSingles(int count) {
  // Computed in 64 bits so that the product cannot wrap before it is compared with the 32-bit
  // limit MemAlloc takes.
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(float);
  if (count <= 0 || bytes > UINT32_MAX) return nullptr;
  return static_cast<float*>(MemAlloc(static_cast<unsigned int>(bytes)));
}

}  // namespace

// --- Build -------------------------------------------------------------------------------------

int terHeightFieldClass::BuildDetail(int newLevels, float tileSize, const terNoiseClass& noise,
                                     const terTileMaterialSourceClass& materials,
                                     const terDetailImageSourceClass& images) {
  if (newLevels < 1) newLevels = 1;
  int complete = 1;

  // The tile patch, made anew when L changed.
  if (patchStride != newLevels + 3) {
    MemFree(patchBase);
    MemFree(patchWork);
    patchBase = nullptr;
    patchWork = nullptr;
  }
  // A tile of L cells has L + 1 samples per side, and one more beyond each edge gives L + 3. L =
  // 16 makes rows of 19.
  patchStride = newLevels + 3;
  levels = static_cast<float>(newLevels);
  // The limit keeps the square within an int and its bytes within 32 bits. A larger stride asks
  // for 0 elements, which AllocateSingles refuses, so the build is reported incomplete.
  const int patchElements = patchStride <= 32767 ? patchStride * patchStride : 0;
  if (!patchBase) patchBase = AllocateSingles(patchElements);
  if (!patchWork) patchWork = AllocateSingles(patchElements);
  if (!patchBase || !patchWork) complete = 0;
  // It may point into a grid layer about to be remade or a patchWork just freed; null also forces
  // the next BuildDetailPatch to start afresh.
  patchDetail = nullptr;

  detailCellSize = tileSize / levels;
  inverseTileSize = 1.0f / tileSize;

  // detailScale and detailFrequency are read here, so both must be set before the build.
  if (noiseGrid.Init(tileSize, newLevels)) noiseGrid.FillNoise(noise, detailScale, detailFrequency);
  else complete = 0;

  // One grid per image, in image order; a grid that cannot be filled stays in its place, empty.
  for (int i = 0; i < imageGrids.Count(); ++i) {
    terDetailGridClass* grid = imageGrids.At(i);
    utlDeleteObject(grid);
  }
  imageGrids.Free();
  const int imageCount = images.DetailImageCount();
  if (imageCount > 0 && !imageGrids.Reserve(imageCount)) complete = 0;
  for (int image = 0; image < imageCount; ++image) {
    terDetailGridClass* grid = utlNewObject<terDetailGridClass>();
    if (!grid || !grid->Init(tileSize, newLevels)) {
      complete = 0;
    } else {
      const int set = FirstSetWithImage(materials, image);
      if (set >= 0) grid->FillFromImage(materials, images, set);
    }
    // Appended even when null or empty, because a tile's mode n is looked up at position n - 2;
    // dropping a failed grid would shift every later image.
    if (imageGrids.Append(grid) < 0) {
      // The list did not take the grid, so nothing else owns it.
      utlDeleteObject(grid);
      complete = 0;
    }
  }

  sampleCount = samples ? width * depth : 0;
  // The selection and the last patch may refer to grids deleted above. SelectDetailGrid has to be
  // called again before detail is read.
  currentGrid = nullptr;
  lastPatchFlags = 0;
  lastPatchLayer = -1;
  lastPatchGrid = nullptr;
  if (!complete) LogError(u"Unable to allocate memory for the detail grids (L = %d)!", newLevels);
  return complete;
}

// --- Selection and lookups ---------------------------------------------------------------------

const terDetailGridClass* terHeightFieldClass::GridForMode(unsigned mode) const {
  const terDetailGridClass* grid = nullptr;
  if (mode == 1) grid = &noiseGrid;
  else if (mode >= 2) grid = imageGrids.At(static_cast<int>(mode - 2));
  // Empty grids are reported as null, so a caller needs only one test.
  return grid && grid->HoldsValues() ? grid : nullptr;
}

int terHeightFieldClass::HoldsDetail() const {
  if (noiseGrid.HoldsValues()) return 1;
  for (int i = 0; i < imageGrids.Count(); ++i)
    if (GridForMode(static_cast<unsigned>(i) + 2)) return 1;
  return 0;
}

float terHeightFieldClass::DetailNearest(float u, float v) {
  if (!currentGrid) return 0.0f;
  // The selected grid's own cell count, which hides the member of the same name that belongs to
  // the patch.
  const float levels = currentGrid->levels;
  const int i = terDetailGridClass::NearestIndex(u, levels);
  const int j = terDetailGridClass::NearestIndex(v, levels);
  return currentGrid->SampleCell(i, j, static_cast<unsigned>(currentLayer));
}

float terHeightFieldClass::NoiseNearest(float u, float v) {
  const float levels = noiseGrid.levels;
  // Reads the noise grid whatever is selected, and its layer 0, since noise is never turned.
  return noiseGrid.SampleCell(terDetailGridClass::NearestIndex(u, levels), terDetailGridClass::NearestIndex(v, levels),
                              0);
}

// --- Tile patch --------------------------------------------------------------------------------

void terHeightFieldClass::FillTilePatch(double x0, double y0) {
  if (!patchBase) return;
  const int n = patchStride;
  for (int j = 0; j < n; ++j) {
    // Index 0 stands one detail cell before the tile. With detailCellSize 2, y0 = 100 and a cell
    // size of 10, row 0 is at 98, so gy is 9.8: cell 9, fraction 0.8.
    const double gy = (static_cast<float>(j - 1) * detailCellSize + y0) * inverseCellSize;
    for (int i = 0; i < n; ++i) {
      const double gx = (static_cast<float>(i - 1) * detailCellSize + x0) * inverseCellSize;
      float height = 0.0f;
      // Points too far out for an integer cell index, and NaN, keep the height 0 set above.
      if (std::fabs(gx) < terCellCoordinateLimit && std::fabs(gy) < terCellCoordinateLimit) {
        const int ix = static_cast<int>(gx);
        const int iy = static_cast<int>(gy);
        height = HeightInCell(ix, iy, static_cast<float>(gx - ix), static_cast<float>(gy - iy));
      }
      patchBase[j * n + i] = height;
    }
  }
}

// Works on the grid and orientation left by SelectDetailGrid, so that call comes first. Base
// heights are no part of the reuse test, because FillTilePatch keeps them in a block of their own.
void terHeightFieldClass::BuildDetailPatch(terTileFieldClass& tiles, uint32_t flags) {
  const int n = patchStride;
  const unsigned layerIndex = static_cast<unsigned>(currentLayer);
  // A layer of another size than the patch (or none) gives no detail.
  float* layer = currentGrid && currentGrid->stride == n ? currentGrid->Layer(layerIndex) : nullptr;
  // A null patchDetail never counts as unchanged, so a rebuilt grid set or an earlier failure
  // leads to a new attempt.
  const bool unchanged = patchDetail && currentLayer == lastPatchLayer && currentGrid == lastPatchGrid &&
                         flags == lastPatchFlags;
  if (!unchanged) {
    if (flags == 0 && layer) {
      // From here patchDetail aliases the grid's own values, which other tiles read too; nothing
      // may be written through it.
      patchDetail = layer;  // used in place
    } else if (!patchWork) {
      patchDetail = nullptr;
    } else {
      patchDetail = patchWork;
      const size_t bytes = static_cast<size_t>(n) * n * sizeof(float);
      // Blending happens on a copy so that the grid's layer stays whole for the next tile. Without
      // a layer the patch starts at 0, and noise from neighbours can still be added to it.
      if (layer) std::memcpy(patchWork, layer, bytes);
      else std::memset(patchWork, 0, bytes);
      if (flags != 0) {
        // One detail cell as a fraction of the tile, that is 1 / L. For L = 4 the seven samples
        // run from s = -0.25 to 1.25, the outer ones being there for the normals at the edge.
        const float g = inverseTileSize * detailCellSize;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            const float s = static_cast<float>(i - 1) * g;
            const float t = static_cast<float>(j - 1) * g;
            // Where this returns 0 the copied value stays as it is.
            if (!tiles.EdgeWeights(s, t)) continue;
            float& value = patchWork[j * n + i];
            // The tile's own detail is scaled before the noise is added, so the two weights act
            // separately: detail 6 at 0.5 plus noise 4 at 0.25 gives 3 + 1 = 4.
            value *= tiles.DetailWeight(s, t);
            // Only flags in bits 8 to 15 bring in noise; other flags just scale the tile's own
            // detail.
            if (flags & 0xFF00u) {
              const int column = terDetailGridClass::NearestIndex(s, levels);
              const int row = terDetailGridClass::NearestIndex(t, levels);
              value += noiseGrid.SampleCell(column, row, 0) * tiles.NoiseWeight(s, t);
            }
          }
      }
    }
  }
  lastPatchFlags = flags;
  lastPatchLayer = currentLayer;
  lastPatchGrid = currentGrid;
}

float terHeightFieldClass::PatchVertex(float u, float v, float* normal) const {
  if (!patchBase) {
    terWriteUp(normal);
    return 0.0f;
  }
  const int n = patchStride;
  // PatchElement keeps off the outer ring, so the reads one element and one row to each side stay
  // in the block.
  const float* p = patchBase + PatchElement(u, v);
  normal[0] = p[-1] - p[1];
  normal[1] = p[-n] - p[n];
  normal[2] = 2.0f * detailCellSize;
  terNormalise(normal);
  return *p;
}

float terHeightFieldClass::PatchVertexWithDetail(float u, float v, float* normal) const {
  if (!patchBase) {
    terWriteUp(normal);
    return 0.0f;
  }
  const int n = patchStride;
  const int element = PatchElement(u, v);
  const float* b = patchBase + element;
  // Only the detail that raises the ground counts.
  float raised[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // the element, left, right, below, above
  if (patchDetail) {
    const float* e = patchDetail + element;
    const float values[5] = {e[0], e[-1], e[1], e[-n], e[n]};
    // Clipped before the differences are taken, so the normal fits the surface actually raised.
    // Level base heights with detail 3 on the left and -2 on the right give normal[0] = 3, not 5.
    for (int k = 0; k < 5; ++k) raised[k] = values[k] > 0.0f ? values[k] : 0.0f;
  }
  normal[0] = (b[-1] - b[1]) + raised[1] - raised[2];
  normal[1] = (b[-n] - b[n]) + raised[3] - raised[4];
  normal[2] = 2.0f * detailCellSize;
  terNormalise(normal);
  return b[0] + raised[0];
}

int terHeightFieldClass::PatchElement(float u, float v) const {
  const int last = patchStride - 3;  // L
  int i = terDetailGridClass::NearestIndex(u, levels);
  int j = terDetailGridClass::NearestIndex(v, levels);
  // Holding the index to 0 to L leaves the outer ring for neighbours only. With L = 4 and a stride
  // of 7, the far corner is element 40, whose neighbours 41 and 47 still lie among the 49.
  i = i < 0 ? 0 : i > last ? last : i;
  j = j < 0 ? 0 : j > last ? last : j;
  return (j + 1) * patchStride + i + 1;
}
