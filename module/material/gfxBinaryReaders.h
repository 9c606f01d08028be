#pragma once
// Definitions kept in binary files as fixed-size blocks, read through the host's file manager
// from an open file handle, and the comparison of two material records.
//
// Each reader takes its block in one read at the file's position: a colour is 12 bytes, a colour
// with alpha 16, a texture coordinate pair 8, a vertex 88 (gfxDefinitionVertex), a material
// record 4852 (gfxMaterialRecord). A block that does not arrive whole is reported with an error
// and leaves the output as it was.

#include "gfxDefinitionReaders.h"
#include "gfxMaterialRecord.h"

// 1, or 0 after "Error while reading color data!".
int gfxReadBinaryColor(float color[3], int file);
int gfxReadBinaryColorWithAlpha(float color[4], int file);
// 1, or 0 after "Error while reading texture coordinates!".
int gfxReadBinaryTextureCoordinates(float pair[2], int file);
// 1, or 0 after "Error while reading vertex list!" (also for a negative count, or one whose
// bytes do not fit one read). A count of 0 reads nothing and gives 1.
int gfxReadBinaryVertexList(gfxDefinitionVertex* vertices, int count, int file);

// 1, or 0 after "Error while reading material data!". The record read is made safe to use: its
// reserved handle, effect handle and every stage's texture handle are -1; each name ends within
// its 260 characters; a cull mode, blend operation or stage operation outside its table reads as
// 0; a stage count above 8 is logged ("Error while rading material data, it has invalid element
// count %d!") and read as 0. The flags are kept as read.
int gfxReadBinaryMaterial(gfxMaterialRecord* material, int file);

// 1 when the two records hold the same 4852 bytes, the reserved handles aside.
int gfxMaterialsEqual(const gfxMaterialRecord* first, const gfxMaterialRecord* second);
