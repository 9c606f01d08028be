#pragma once
// The height field file (extension "HFD"): a 16-byte header (column count, row count, sample
// spacing) and the unsigned 16-bit samples, row after row.

class cfgConfigFileClass;
class terFieldFileWriterClass;
class terHeightFieldClass;

// The height field's detail scale, kept module-wide for the terrain load and the texture sets.
extern float terModuleDetailScale;

// Reads the height field file of the base path (else of the fallback base path, when given) into
// the field, replacing its samples and releasing its detail data. The detail scale and frequency
// come from the terrain data file when one is given, else 0. 1 on success; 0 (logged) with no
// samples.
int terReadHeightField(terHeightFieldClass& field, const char16_t* basePath, const char16_t* fallbackBasePath,
                       cfgConfigFileClass* dataFile);
// Writes the field's samples into the writer's temporary file for the height field file of the
// base path (terCommitFieldFiles moves it into place); nothing, and the writer left unopened,
// when the field holds none. 1 when written (or nothing had to be); 0 (logged) otherwise.
int terWriteHeightField(const terHeightFieldClass& field, const char16_t* basePath, terFieldFileWriterClass& writer);
