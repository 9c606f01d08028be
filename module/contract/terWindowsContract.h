/*
 * Compares the shared interfaces and records with fixed types and numbers while the module
 * compiles, and adds no work at run time. The checks are active only where both _WIN32 and
 * __i386__ are defined; elsewhere just the includes remain, with the asserts those headers carry
 * themselves. A trait and a macro test the calling convention of the listed operations, type
 * comparisons test the export signatures, and sizeof and offsetof pin the records field by field.
 * The lists are kept by hand, so a new operation or field needs its own line here.
 */
#pragma once
// The binary contract as 32-bit Windows hosts see it, pinned at compile time in the Windows
// build: the hosts are built with the Microsoft compiler, so every interface is called with its
// member calling convention (thiscall: the object in ECX, the callee removes the arguments) and
// every shared record has its layout. MinGW uses thiscall for i686 member functions; a compiler
// or an option that changed that, a record whose field moved, a virtual destructor or an
// overloaded operation (the Microsoft compiler orders overloads differently in the table) fails
// the build here. Included by the module's entry and the reference host.

#include "appServices.h"
#include "gfxGraphics.h"
#include "gfxMaterialRecord.h"
#include "terRecords.h"
#include "terTerrainEngine.h"

#if defined(_WIN32) && defined(__i386__)

#include <cstddef>
#include <type_traits>

// The general case answers false, so a type passes only by matching the specialization below.
// Since const and noexcept are part of a member function's type in C++17, an operation declared
// with either would not match and would fail the check, even with the right convention.
template <class Operation>
constexpr bool terIsThiscall = false;
// The compiler deduces the three parts from the member pointer. For gfxICameraClass::GetPosition,
// Result is int, Class is gfxICameraClass and Arguments is the single type double*. With another
// convention the pointer has a different type, and the general case applies.
template <class Result, class Class, class... Arguments>
constexpr bool terIsThiscall<Result (__attribute__((thiscall)) Class::*)(Arguments...)> = true;

// decltype(&Class::Operation) also fails to compile when the operation is overloaded.
#define TER_THISCALL(Class, Operation) \
  static_assert(terIsThiscall<decltype(&Class::Operation)>, #Class "::" #Operation " must use thiscall")

// No interface has a virtual destructor: it would take slots of the table.
static_assert(!std::has_virtual_destructor_v<terITerrainEngineClass>);
// The two compilers would not even shift the table equally. The Microsoft compiler gives a virtual
// destructor one slot and MinGW gives it two, so with one declared first, operation 0 would land
// in slot 1 for the host and in slot 2 for the module.
static_assert(!std::has_virtual_destructor_v<appIApplicationShellClass>);
static_assert(!std::has_virtual_destructor_v<memIMemoryManagerClass>);
static_assert(!std::has_virtual_destructor_v<rndIRandomClass>);
static_assert(!std::has_virtual_destructor_v<fmgIFileManagerClass>);
static_assert(!std::has_virtual_destructor_v<appIApplicationClass>);
// The trait needs a complete class, so the header that defines each interface must be included; a
// forward declaration is not enough.
static_assert(!std::has_virtual_destructor_v<gfxIGraphicsClass>);
static_assert(!std::has_virtual_destructor_v<gfxICameraClass>);
static_assert(!std::has_virtual_destructor_v<gfxIMeshBufferClass>);

// The engine: every operation.
TER_THISCALL(terITerrainEngineClass, LoadCatalogue);
// The macro builds its message from the names, here "terITerrainEngineClass::ClearCatalogue must
// use thiscall". A line proves that the operation exists, is not overloaded and has the right
// convention. It does not test the slot number or the argument types, which rest on the
// declaration itself.
TER_THISCALL(terITerrainEngineClass, ClearCatalogue);
TER_THISCALL(terITerrainEngineClass, SetCatalogueDirectories);
TER_THISCALL(terITerrainEngineClass, GetTheaterCount);
TER_THISCALL(terITerrainEngineClass, GetTheaterFullName);
TER_THISCALL(terITerrainEngineClass, GetTheaterName);
TER_THISCALL(terITerrainEngineClass, FindTheater);
TER_THISCALL(terITerrainEngineClass, IsDogfightOnly);
TER_THISCALL(terITerrainEngineClass, SelectTheater);
TER_THISCALL(terITerrainEngineClass, SelectTheaterByName);
TER_THISCALL(terITerrainEngineClass, GetTheaterDirectory);
TER_THISCALL(terITerrainEngineClass, GetCurrentTheater);
TER_THISCALL(terITerrainEngineClass, LoadTerrain);
TER_THISCALL(terITerrainEngineClass, CloseTerrain);
TER_THISCALL(terITerrainEngineClass, GetViewRanges);
// Shows what is at stake: the two doubles take 16 bytes of stack, which the callee removes under
// thiscall. If the two sides disagreed, the stack would be 16 bytes off after the call and the
// object pointer would be sought in the wrong place.
TER_THISCALL(terITerrainEngineClass, GetBaseHeight);
TER_THISCALL(terITerrainEngineClass, GetSampleHeight);
TER_THISCALL(terITerrainEngineClass, GetDetailedHeight);
TER_THISCALL(terITerrainEngineClass, GetTileTop);
TER_THISCALL(terITerrainEngineClass, GetNormal);
TER_THISCALL(terITerrainEngineClass, GetFrame);
TER_THISCALL(terITerrainEngineClass, UpdateView);
TER_THISCALL(terITerrainEngineClass, DrawTerrain);
TER_THISCALL(terITerrainEngineClass, NoOperation);
TER_THISCALL(terITerrainEngineClass, DrawMap);
TER_THISCALL(terITerrainEngineClass, GetTerrainWidth);
TER_THISCALL(terITerrainEngineClass, GetTerrainDepth);
TER_THISCALL(terITerrainEngineClass, GetHeightFieldWidth);
TER_THISCALL(terITerrainEngineClass, GetHeightFieldDepth);
TER_THISCALL(terITerrainEngineClass, GetHeightFieldCellSize);
TER_THISCALL(terITerrainEngineClass, GetTileFieldWidth);
TER_THISCALL(terITerrainEngineClass, GetTileFieldDepth);
TER_THISCALL(terITerrainEngineClass, GetTileSize);
TER_THISCALL(terITerrainEngineClass, IntersectSegment);
TER_THISCALL(terITerrainEngineClass, IsLineOfSightClear);
TER_THISCALL(terITerrainEngineClass, IsWater);
TER_THISCALL(terITerrainEngineClass, GetGroundHeight);
TER_THISCALL(terITerrainEngineClass, TerrainToReference);
TER_THISCALL(terITerrainEngineClass, ReferenceToTerrain);
TER_THISCALL(terITerrainEngineClass, FindSeason);
TER_THISCALL(terITerrainEngineClass, LoadTerrainFields);
TER_THISCALL(terITerrainEngineClass, UnloadTerrain);
TER_THISCALL(terITerrainEngineClass, SaveTerrainFields);
TER_THISCALL(terITerrainEngineClass, GenerateTerrain);
TER_THISCALL(terITerrainEngineClass, RefineHeightField);
TER_THISCALL(terITerrainEngineClass, SetHeightField);
TER_THISCALL(terITerrainEngineClass, GetHeightSamples);
TER_THISCALL(terITerrainEngineClass, SetTileField);
TER_THISCALL(terITerrainEngineClass, GetTileRecords);
// The list follows slot order, 50 lines for slots 0 to 49, so it can be compared line by line with
// the interface declaration.
TER_THISCALL(terITerrainEngineClass, GetTextureCount);

// The host services: every operation the module calls, and the placeholders' form.
TER_THISCALL(appIApplicationShellClass, Register);
// From here on the calls run the other way: the module is the caller and the table belongs to the
// host, so a mismatch would break the module's own calls.
TER_THISCALL(appIApplicationShellClass, Unregister);
TER_THISCALL(appIApplicationShellClass, AcquireService);
TER_THISCALL(appIApplicationShellClass, ReleaseService);
TER_THISCALL(memIMemoryManagerClass, Allocate);
TER_THISCALL(memIMemoryManagerClass, Free);
TER_THISCALL(memIMemoryManagerClass, FreeAll);
TER_THISCALL(rndIRandomClass, Seed);
// One placeholder stands for the rest, since they all come from the same macro,
// TER_PLACEHOLDER_SLOT, and differ only in the number pasted into the name.
TER_THISCALL(rndIRandomClass, PlaceholderSlot1);
TER_THISCALL(rndIRandomClass, RandomReal);
TER_THISCALL(rndIRandomClass, RandomInteger);
TER_THISCALL(fmgIFileManagerClass, RegisterCatalogue);
TER_THISCALL(fmgIFileManagerClass, UnregisterCatalogue);
TER_THISCALL(fmgIFileManagerClass, Open);
TER_THISCALL(fmgIFileManagerClass, Close);
TER_THISCALL(fmgIFileManagerClass, Read);
TER_THISCALL(fmgIFileManagerClass, Seek);
TER_THISCALL(fmgIFileManagerClass, Create);
TER_THISCALL(fmgIFileManagerClass, Write);
TER_THISCALL(fmgIFileManagerClass, Exists);
TER_THISCALL(fmgIFileManagerClass, Size);
TER_THISCALL(fmgIFileManagerClass, SaveCurrentDirectory);
TER_THISCALL(fmgIFileManagerClass, RestoreCurrentDirectory);
TER_THISCALL(fmgIFileManagerClass, SetCurrentDirectory);
TER_THISCALL(appIApplicationClass, GetSecondWord);
TER_THISCALL(appIApplicationClass, GetFirstWord);
TER_THISCALL(appIApplicationClass, GetValueRecord);

// The graphics service, its camera and its mesh buffers.
TER_THISCALL(gfxIGraphicsClass, EndTextureLoading);
// These lines cover the 17 named operations of the graphics interface. When a placeholder there
// becomes a named operation, add it here as well.
TER_THISCALL(gfxIGraphicsClass, AddTexturePath);
TER_THISCALL(gfxIGraphicsClass, SetTextureDirectory);
TER_THISCALL(gfxIGraphicsClass, CreateMeshBuffer);
TER_THISCALL(gfxIGraphicsClass, ReleaseMeshBuffer);
TER_THISCALL(gfxIGraphicsClass, GetCamera);
TER_THISCALL(gfxIGraphicsClass, LoadTexture);
TER_THISCALL(gfxIGraphicsClass, ReleaseTexture);
TER_THISCALL(gfxIGraphicsClass, ReadMaterial);
TER_THISCALL(gfxIGraphicsClass, LoadEffect);
TER_THISCALL(gfxIGraphicsClass, BeginMapMaterial);
TER_THISCALL(gfxIGraphicsClass, EndMapMaterial);
TER_THISCALL(gfxIGraphicsClass, SetMapTexture);
TER_THISCALL(gfxIGraphicsClass, SetMapState);
TER_THISCALL(gfxIGraphicsClass, SetMapMode);
TER_THISCALL(gfxIGraphicsClass, DrawMapQuad);
TER_THISCALL(gfxIGraphicsClass, GetCapabilityLevel);
TER_THISCALL(gfxICameraClass, GetView);
TER_THISCALL(gfxICameraClass, GetPosition);
TER_THISCALL(gfxICameraClass, GetSector);
TER_THISCALL(gfxICameraClass, GetSectorVisibility);
TER_THISCALL(gfxICameraClass, Project);
TER_THISCALL(gfxICameraClass, TransformVector);
TER_THISCALL(gfxICameraClass, IsInView);
TER_THISCALL(gfxICameraClass, IsSphereVisible);
TER_THISCALL(gfxIMeshBufferClass, Lock);
TER_THISCALL(gfxIMeshBufferClass, Commit);
TER_THISCALL(gfxIMeshBufferClass, SetObjectMode);
TER_THISCALL(gfxIMeshBufferClass, EndObjectFill);
TER_THISCALL(gfxIMeshBufferClass, BeginBatch);
TER_THISCALL(gfxIMeshBufferClass, DrawAt);
TER_THISCALL(gfxIMeshBufferClass, DrawBatch);
TER_THISCALL(gfxIMeshBufferClass, CommitObjects);

#undef TER_THISCALL

// The exports: the C convention, the caller removes the arguments.
static_assert(std::is_same_v<terInitFunction, void(__attribute__((cdecl))*)(int, appIApplicationShellClass*)>);
// Comparing whole types also pins the result and the arguments, which the thiscall checks leave
// open. The init export takes an int and a pointer, so its caller removes 8 bytes; this one takes
// nothing.
static_assert(std::is_same_v<terExitFunction, int(__attribute__((cdecl))*)()>);

// ---- Records, in the Microsoft layout of 32-bit Windows -------------------------------------

static_assert(sizeof(terLoadSettings) == 32);
// The size alone would not notice two fields of equal width changing places. The offsets do: with
// meshLevel and objectRadius swapped the record would still be 32 bytes, but this group would
// fail.
static_assert(offsetof(terLoadSettings, viewDistance) == 0);
static_assert(offsetof(terLoadSettings, meshLevel) == 4);
static_assert(offsetof(terLoadSettings, objectRadius) == 8);
static_assert(offsetof(terLoadSettings, waterEffectLevel) == 12);
// The reserved field holds its place; without it bumpMapping would move from 20 to 16.
static_assert(offsetof(terLoadSettings, reserved) == 16);
static_assert(offsetof(terLoadSettings, bumpMapping) == 20);
static_assert(offsetof(terLoadSettings, detailLevel) == 24);
static_assert(offsetof(terLoadSettings, objectLimit) == 28);

static_assert(sizeof(terDate) == 12);
static_assert(offsetof(terDate, year) == 0);
static_assert(offsetof(terDate, month) == 4);
static_assert(offsetof(terDate, day) == 8);

// The point is 8-aligned in the Microsoft layout (doubles align to 8 in records).
static_assert(sizeof(terHitRecord) == 32 && alignof(terHitRecord) == 8);
static_assert(offsetof(terHitRecord, noContact) == 0);
static_assert(offsetof(terHitRecord, reserved) == 4);
// The two ints before the point fill exactly 8 bytes, so this offset and the size of 8 + 24 = 32
// come out the same whether doubles align to 4 or to 8. Only the alignof check above tells the two
// apart.
static_assert(offsetof(terHitRecord, point) == 8);

static_assert(sizeof(terTileRecord) == 12);
// This layout is also the file format of the tile field, so a moved field would break stored files
// as well as hosts.
static_assert(offsetof(terTileRecord, material) == 0);
static_assert(offsetof(terTileRecord, orientation) == 2);
static_assert(offsetof(terTileRecord, detailMode) == 4);
static_assert(offsetof(terTileRecord, edgeFlags) == 6);
static_assert(offsetof(terTileRecord, spare) == 8);

static_assert(sizeof(terWeatherChances) == 8);
// Four 16-bit values with an alignment of 2, which lets the record follow the four date bytes of a
// season directly, at offset 4.
static_assert(offsetof(terWeatherChances, scattered) == 0);
static_assert(offsetof(terWeatherChances, broken) == 2);
static_assert(offsetof(terWeatherChances, overcast) == 4);
static_assert(offsetof(terWeatherChances, inclement) == 6);

static_assert(sizeof(terSeasonInfo) == 20);
static_assert(offsetof(terSeasonInfo, startDay) == 0);
static_assert(offsetof(terSeasonInfo, startMonth) == 1);
static_assert(offsetof(terSeasonInfo, endDay) == 2);
static_assert(offsetof(terSeasonInfo, endMonth) == 3);
static_assert(offsetof(terSeasonInfo, weatherChances) == 4);
// The date bytes and the weather chances take 4 + 8 = 12 bytes, already a multiple of the pointer
// size here, so no padding is needed; two 4-byte pointers then complete the 20.
static_assert(offsetof(terSeasonInfo, directory) == 12);
static_assert(offsetof(terSeasonInfo, environmentFile) == 16);

static_assert(sizeof(terTheaterInfo) == 756);
static_assert(offsetof(terTheaterInfo, shortName) == 0);
// Each of the 15 string pointers is pinned here, whereas terTheaterRecords.h fixes only the second
// and the last. Exchanging locationMap and waterMap, for instance, would be noticed only by these
// lines.
static_assert(offsetof(terTheaterInfo, fullName) == 4);
static_assert(offsetof(terTheaterInfo, directory) == 8);
static_assert(offsetof(terTheaterInfo, catalogueFile) == 12);
static_assert(offsetof(terTheaterInfo, dataFile) == 16);
static_assert(offsetof(terTheaterInfo, targetFile) == 20);
static_assert(offsetof(terTheaterInfo, targetTypeFile) == 24);
static_assert(offsetof(terTheaterInfo, movementFile) == 28);
static_assert(offsetof(terTheaterInfo, nationsFile) == 32);
static_assert(offsetof(terTheaterInfo, briefingText) == 36);
static_assert(offsetof(terTheaterInfo, dogfightFile) == 40);
static_assert(offsetof(terTheaterInfo, environmentFile) == 44);
static_assert(offsetof(terTheaterInfo, locationMap) == 48);
static_assert(offsetof(terTheaterInfo, waterMap) == 52);
static_assert(offsetof(terTheaterInfo, mapFileNameFormat) == 56);
// The 15 pointers of 4 bytes end at 60, where the plain values begin.
static_assert(offsetof(terTheaterInfo, mapWidth) == 60);
static_assert(offsetof(terTheaterInfo, mapHeight) == 64);
static_assert(offsetof(terTheaterInfo, zoomLevels) == 68);
// The enumeration has int16_t as its fixed underlying type, so it shares four bytes with
// zoomLevels. As an ordinary 4-byte enumeration it would move to 72 and push everything after it
// along.
static_assert(offsetof(terTheaterInfo, gridType) == 70);
static_assert(offsetof(terTheaterInfo, gridScale) == 72);
static_assert(offsetof(terTheaterInfo, dogfightOnly) == 76);
// Two bytes of padding follow the 16-bit dogfightOnly at 76, because a float must start on a
// multiple of 4.
static_assert(offsetof(terTheaterInfo, longitude) == 80);
static_assert(offsetof(terTheaterInfo, latitude) == 84);
static_assert(offsetof(terTheaterInfo, weatherChances) == 88);
static_assert(offsetof(terTheaterInfo, averageHumidity) == 96);
static_assert(offsetof(terTheaterInfo, inversionFogAmount) == 100);
static_assert(offsetof(terTheaterInfo, inversionFogHeight) == 104);
static_assert(offsetof(terTheaterInfo, seasonCount) == 108);
static_assert(offsetof(terTheaterInfo, seasons) == 112);
// The seasons start at 112 and take 32 entries of 20 bytes, so 112 + 640 = 752. Changing
// terMaxSeasons or the size of a season therefore moves this field and changes the size of the
// record.
static_assert(offsetof(terTheaterInfo, flags) == 752);

static_assert(sizeof(gfxTextureStage) == 532);
static_assert(offsetof(gfxTextureStage, textureName) == 0);
// The name takes 260 characters of 2 bytes, with the terminator counted in, which gives 520. Two
// 4-byte fields and two 2-byte fields bring the stage to 532.
static_assert(offsetof(gfxTextureStage, textureHandle) == 520);
static_assert(offsetof(gfxTextureStage, stageFlags) == 524);
static_assert(offsetof(gfxTextureStage, colorOp) == 528);
static_assert(offsetof(gfxTextureStage, alphaOp) == 530);

static_assert(sizeof(gfxMaterialRecord) == 4852);
static_assert(offsetof(gfxMaterialRecord, flags) == 0);
static_assert(offsetof(gfxMaterialRecord, ambientColor) == 4);
static_assert(offsetof(gfxMaterialRecord, diffuseColor) == 16);
static_assert(offsetof(gfxMaterialRecord, specularColor) == 28);
static_assert(offsetof(gfxMaterialRecord, specularLevel) == 40);
static_assert(offsetof(gfxMaterialRecord, specularPower) == 44);
static_assert(offsetof(gfxMaterialRecord, reflectivity) == 48);
static_assert(offsetof(gfxMaterialRecord, transparency) == 52);
static_assert(offsetof(gfxMaterialRecord, bumpAmount) == 56);
// Four 16-bit fields occupy 60 to 67, so the stages can start at 68 without padding.
static_assert(offsetof(gfxMaterialRecord, zBufferOffset) == 60);
static_assert(offsetof(gfxMaterialRecord, cullMode) == 62);
static_assert(offsetof(gfxMaterialRecord, stageCount) == 64);
static_assert(offsetof(gfxMaterialRecord, blendOp) == 66);
static_assert(offsetof(gfxMaterialRecord, stages) == 68);
// All eight stages are stored whatever stageCount says: 68 + 8 * 532 = 4324.
static_assert(offsetof(gfxMaterialRecord, reservedHandle) == 4324);
static_assert(offsetof(gfxMaterialRecord, effectHandle) == 4328);
// The last field adds 520 bytes of characters to its offset, 4332 + 520 = 4852, so the record ends
// without padding.
static_assert(offsetof(gfxMaterialRecord, effectShaderName) == 4332);

static_assert(sizeof(terMeshHeader) == 40);
// The general header pins only the size of this record. These offsets also catch fields that
// change places within the same 40 bytes.
static_assert(offsetof(terMeshHeader, vertexCount) == 0);
static_assert(offsetof(terMeshHeader, indexCount) == 2);
// Directly after the two counts, because pointers here need only 4-byte alignment; with 8-byte
// pointers the field would start at 8.
static_assert(offsetof(terMeshHeader, vertices) == 4);
static_assert(offsetof(terMeshHeader, indices) == 8);
static_assert(offsetof(terMeshHeader, primitiveCount) == 12);
static_assert(offsetof(terMeshHeader, kind) == 14);
static_assert(offsetof(terMeshHeader, firstSwitch) == 16);
static_assert(offsetof(terMeshHeader, secondSwitch) == 18);
static_assert(offsetof(terMeshHeader, boundingSphere) == 20);
// The sphere's four singles run from 20 to 35, so the pointer ends the record at 36 + 4 = 40.
static_assert(offsetof(terMeshHeader, material) == 36);

static_assert(sizeof(gfxViewRecord) == 12);
// Three singles without pointers, so these offsets hold for either pointer width.
static_assert(offsetof(gfxViewRecord, fieldOfView) == 0);
static_assert(offsetof(gfxViewRecord, aspect) == 4);
static_assert(offsetof(gfxViewRecord, distance) == 8);

#endif
