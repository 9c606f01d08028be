#pragma once
// The tile field file (extension "TFD"): a 16-byte header (column count, row count, tile size)
// and the 12-byte tile records, row after row, stored exactly as in memory.

class terFieldFileWriterClass;
class terTileFieldClass;
class terTileMaterialSourceClass;

// Reads the tile field file of the base path (else of the fallback base path, when given) into
// the field, replacing its records and releasing its ranges. 1 on success; 0 (logged) with no
// records.
int terReadTileField(terTileFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath);
// Writes the field's records as they are in memory into the writer's temporary file for the
// tile field file of the base path (terCommitFieldFiles moves it into place); nothing, and the
// writer left unopened, when the field holds none. 1 when written (or nothing had to be); 0
// (logged) otherwise.
int terWriteTileField(const terTileFieldClass& field, const char16_t* basePath, terFieldFileWriterClass& writer);
// Checks every tile's material against the terrain materials: a material that names one marks
// it used; any other becomes material 0 and marks set 0 used, which draws it.
void terValidateTileMaterials(terTileFieldClass& field, terTileMaterialSourceClass& materials);
