#pragma once
// What the image targets share: the converting copies and the whole-image utilities over a
// loaded image, and the comparison of an image with the one its saved file loads back to.

class fuzzMemoryClass;
class imgIImageFileClass;

// Copies the image into buffers of every pixel format and back, copies a part of it to a point,
// and runs the expansion to 32 bits, a resize and a crop; the images they make are released.
// Allocations are bounded by four bytes a pixel of the image, which the input justified.
void fuzzExerciseImage(imgIImageFileClass& image, fuzzMemoryClass& memory);

// Checks that two images hold the same pixels: size, depth, format, rows and (for palette
// images) the palette.
void fuzzExpectSameImage(imgIImageFileClass& saved, imgIImageFileClass& loaded);

// Checks that an image that did not load refuses every operation that needs pixels, saving
// included, and describes no pixels.
void fuzzExpectNotLoaded(imgIImageFileClass& image);

// Ends an image made with utlNewObject whether or not it loaded.
void fuzzReleaseImage(imgIImageFileClass* image);
