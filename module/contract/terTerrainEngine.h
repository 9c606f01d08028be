/*
 * Fixes the table through which a host drives the terrain engine, and the names and function types
 * by which the two sides find each other. The host passes its shell to the init export, the engine
 * is registered there under terEngineTag, and work then goes through the numbered operations.
 * These run from the theater catalogue through loading, height queries, drawing, field sizes and
 * segment tests to loading, generating and editing the fields. The operations are all pure virtual
 * and there are no placeholders, so declaration order alone yields slots 0 to 49.
 */
#pragma once
// The engine object's interface: the 50 operations a host calls, in slot order.

#include "terRecords.h"

class terITerrainEngineClass {
 public:
  virtual void LoadCatalogue() = 0;                                                                                     // 0
  virtual void ClearCatalogue() = 0;                                                                                    // 1
  virtual void SetCatalogueDirectories(const char16_t* catalogueDirectory, const char16_t* theatersDirectory) = 0;      // 2
  virtual int GetTheaterCount() = 0;                                                                                    // 3
  virtual const char16_t* GetTheaterFullName(int index) = 0;                                                            // 4
  virtual const char16_t* GetTheaterName(int index) = 0;                                                                // 5
  virtual int FindTheater(const char16_t* name) = 0;                                                                    // 6
  virtual int IsDogfightOnly(int index) = 0;                                                                            // 7
  virtual int SelectTheater(int index) = 0;                                                                             // 8
  virtual int SelectTheaterByName(const char16_t* name) = 0;                                                            // 9
  // Writes into a buffer the caller supplies, hence the capacity; GetTheaterFullName and
  // GetTheaterName return a pointer instead.
  virtual int GetTheaterDirectory(char16_t* buffer, int capacity) = 0;                                                  // 10
  // Hands out the record's address. The strings in it belong to the record, so a host must not
  // free them, and it has to expect null where the settings file gave no text.
  virtual int GetCurrentTheater(terTheaterInfo** theater) = 0;                                                          // 11
  // The settings are copied whole, so the caller's record need not outlive the call. As an example
  // of a derived value, a meshLevel of 3 divides each tile side into 2^(3 + 2) = 32 cells. The
  // year of the date has no effect.
  virtual int LoadTerrain(const terLoadSettings* settings, const terDate* date) = 0;                                    // 12
  virtual void CloseTerrain() = 0;                                                                                      // 13
  virtual void GetViewRanges(float* ranges) = 0;                                                                        // 14
  // This operation and the next three share one signature, two doubles in and a float out.
  // Swapping two of them would still compile, yet a host built against the old order would
  // silently get the other height, so the order must stay as it is.
  virtual float GetBaseHeight(double x, double y) = 0;                                                                  // 15
  virtual float GetSampleHeight(double x, double y) = 0;                                                                // 16
  virtual float GetDetailedHeight(double x, double y) = 0;                                                              // 17
  virtual float GetTileTop(double x, double y) = 0;                                                                     // 18
  virtual void GetNormal(double x, double y, float* normal) = 0;                                                        // 19
  virtual void GetFrame(double x, double y, float* frame) = 0;                                                          // 20
  virtual void UpdateView(float visibilityDistance) = 0;                                                                // 21
  virtual void DrawTerrain() = 0;                                                                                       // 22
  // The slot has to remain whatever the operation does: without it DrawMap would move from 24 to
  // 23, and every operation after it would move too.
  virtual void NoOperation() = 0;                                                                                       // 23
  virtual void DrawMap() = 0;                                                                                           // 24
  virtual float GetTerrainWidth() = 0;                                                                                  // 25
  virtual float GetTerrainDepth() = 0;                                                                                  // 26
  virtual int GetHeightFieldWidth() = 0;                                                                                // 27
  virtual int GetHeightFieldDepth() = 0;                                                                                // 28
  virtual double GetHeightFieldCellSize() = 0;                                                                          // 29
  virtual int GetTileFieldWidth() = 0;                                                                                  // 30
  virtual int GetTileFieldDepth() = 0;                                                                                  // 31
  virtual double GetTileSize() = 0;                                                                                     // 32
  // The outcome is in the hit record as well as in the result. Its noContact is 0 both when the
  // segment meets the ground and when it leaves the terrain, so 0 alone does not prove that the
  // ground was hit.
  virtual int IntersectSegment(const double* a, const double* b, terHitRecord* hit) = 0;                                // 33
  virtual int IsLineOfSightClear(const double* a, const double* b) = 0;                                                 // 34
  virtual int IsWater(double x, double y) = 0;                                                                          // 35
  virtual float GetGroundHeight(double x, double y) = 0;                                                                // 36
  virtual void TerrainToReference(double x, double y, double* reference) = 0;                                           // 37
  // The two conversions pass their results differently: TerrainToReference writes both through one
  // array, while this one takes u and v by value and writes x and y through separate pointers.
  virtual void ReferenceToTerrain(double u, double v, double* x, double* y) = 0;                                        // 38
  // A season may run over the new year: one from December to February includes January, although
  // its end month is smaller than its start month. The returned record is const, for reading only.
  virtual const terSeasonInfo* FindSeason(const terDate* date) = 0;                                                     // 39
  virtual int LoadTerrainFields(const char16_t* path) = 0;                                                              // 40
  virtual void UnloadTerrain() = 0;                                                                                     // 41
  virtual void SaveTerrainFields(const char16_t* basePath) = 0;                                                         // 42
  virtual int GenerateTerrain(float width, float depth, float cellSize, float heightScale, float frequency) = 0;        // 43
  virtual void RefineHeightField() = 0;                                                                                 // 44
  // The samples are const here, while GetHeightSamples returns a pointer that can be written
  // through. SetTileField and GetTileRecords form the same kind of pair.
  virtual int SetHeightField(int width, int depth, float cellSize, float detailScale, const uint16_t* samples) = 0;     // 45
  virtual uint16_t* GetHeightSamples() = 0;                                                                             // 46
  virtual int SetTileField(int width, int depth, float tileSize, const terTileRecord* records) = 0;                     // 47
  virtual terTileRecord* GetTileRecords() = 0;                                                                          // 48
  // The last slot. A further operation can only be added after it, as slot 50; anywhere earlier it
  // would renumber operations that existing hosts call by position.
  virtual int GetTextureCount() = 0;                                                                                    // 49

 protected:
  ~terITerrainEngineClass() = default;
};

// The tag under which the module registers its engine with the shell.
inline constexpr char16_t terEngineTag[] = u"TER";

// The module's exports. The log handler is optional: without one, the module's log
// operations do nothing at all. TerrainEngine.dll exports only InitDLL and ExitDLL: on Windows a
// host program that wants the messages exports a terLogHandler itself, under the name
// terHostLogHandlerExportName, and InitDLL installs it.
enum terLogSeverity : int { terLogInfo = 0, terLogNotice = 1, terLogWarning = 2, terLogError = 3 };
using terLogHandler = void (*)(int severity, const char16_t* message);

using terInitFunction = void(TER_CDECL*)(int hostValue, class appIApplicationShellClass* shell);
using terExitFunction = int(TER_CDECL*)();
using terSetLogHandlerFunction = void(TER_CDECL*)(terLogHandler handler);

// Plain char rather than char16_t, because the platform lookups, GetProcAddress and dlsym, take
// narrow names. The spelling must match the exported symbol exactly, including case.
inline constexpr char terInitExportName[] = "InitDLL";
inline constexpr char terExitExportName[] = "ExitDLL";
// A lookup of this name may find nothing, since TerrainEngine.dll does not export it; a host has
// to accept a null result.
inline constexpr char terSetLogHandlerExportName[] = "SetLogHandler";
// The direction is reversed here: the host exports this function and the module looks for it, so
// it must already be available when InitDLL runs.
inline constexpr char terHostLogHandlerExportName[] = "TerrainEngineLogHandler";
