#pragma once
// The height field file (extension "HFD"): a 16-byte header (column count, row count, sample
// spacing) and the unsigned 16-bit samples, row after row.

class cfgConfigFileClass;
class terHeightFieldClass;

// The height field's detail scale, kept module-wide for the terrain load and the texture sets.
extern float terModuleDetailScale;

// Reads the height field file of the base path (else of the fallback base path, when given) into
// the field, replacing its samples and releasing its detail data. The detail scale and frequency
// come from the terrain data file when one is given, else 0. 1 on success; 0 (logged) with no
// samples.
int terReadHeightField(terHeightFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath,
                       cfgConfigFileClass* dataFile);
// Writes the field's samples to the height field file of the base path; nothing when it holds
// none. 1 when the file was written (or nothing had to be); 0 (logged) when it could not be, with
// a previous file left as it was.
int terWriteHeightField(const terHeightFieldClass& field, const char16_t* basePath);
