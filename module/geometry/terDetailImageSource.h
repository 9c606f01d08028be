#pragma once
// What the detail build reads of the terrain's height-map images: their number and their 8-bit
// values. The texture list, which loads the images, provides it; the geometry code never sees
// the image files.

class terDetailImageSourceClass {
 public:
  // The number of height-map images, in the order the materials' "HeightMap" indices count.
  virtual int DetailImageCount() const = 0;
  // 1 when image `image` holds pixels; an image that did not load counts as no image.
  virtual int DetailImageLoaded(int image) const = 0;
  // The 8-bit value of image `image` nearest (s, t), both from 0 to 1, t = 0 the top row of the
  // picture: the pixel in column round((width - 1) x s) and row round((height - 1) x t), halves
  // rounded away from zero, in single precision. -1 when there is no such pixel.
  virtual int DetailImageSample(int image, float s, float t) const = 0;

 protected:
  ~terDetailImageSourceClass() = default;
};
