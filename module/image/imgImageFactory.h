#pragma once
// Creating an image from a file by the file's extension.

class imgIImageFileClass;

// Loads the file with the class its extension names (BMP, TGA, JPG or JPEG, DDS, ICO; any case).
// Returns the loaded image, which the caller ends with Release, or null: for another extension
// (without a message), when the object cannot be allocated, or when the file did not load.
imgIImageFileClass* CreateImageFile(const char16_t* path);
