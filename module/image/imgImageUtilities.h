#pragma once
// Whole-image utilities. They work on any image through its operations and make new images of
// the library's own classes (32-bit Targa images, 8-bit and 24-bit BMP images). They log nothing
// themselves; the constructors they call report their own failures. Every image they return is
// loaded and owned by the caller, who ends it with Release.

class imgIImageFileClass;
class imgTargaImageClass;

// A blank Targa image of 16, 24 or 32 bits (its pixels not cleared), or null.
imgTargaImageClass* imgCreateTargaImage(int width, int height, int depth);
imgTargaImageClass* imgCreateTargaImage(int size, int depth);

// Nearest-neighbour resize of a 32-bit (format code 10), 24-bit (9) or 8-bit palette (1) image;
// null for other formats or when the new image cannot be made.
imgIImageFileClass* imgResizeImage(imgIImageFileClass* image, int width, int height);

// A 32-bit Targa copy of an 8-bit palette or 24-bit image, with alpha 0 on pure black pixels and
// 255 elsewhere; null for other formats.
imgTargaImageClass* imgExpandTo32Bits(imgIImageFileClass* image);

// The part of an image from (left, top), width × height, cut to the image (negative left and
// top count as 0); null for other formats or when nothing is left.
imgIImageFileClass* imgCropImage(imgIImageFileClass* image, int left, int top, int width, int height);

// Copies a rectangle byte for byte between two images of the same format, 8-bit palette or
// 24-bit. Negative coordinates are clamped to 0 (the rectangle shrinks and its other corner
// moves along), and the rectangle is cut to both images. 1 when something was copied, else 0.
int imgCopyRectangle(imgIImageFileClass* source, imgIImageFileClass* destination, int sourceLeft, int sourceTop,
                     int destinationLeft, int destinationTop, int width, int height);
