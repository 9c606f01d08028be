/*
 * Declares, as slot-ordered abstract classes, the calls by which the terrain module has its host
 * draw. The graphics interface creates and releases mesh buffers, loads textures and effects and
 * hands out the camera. A mesh buffer's Lock leads to a terMeshHeader, through which vertices and
 * indices are reached, while the commit and draw operations sit on the buffer itself. The camera
 * answers questions of position, projection and visibility. Records are reached by address and
 * operations by their place in the class, so field order, field widths and declaration order are
 * all part of the contract.
 */
#pragma once
// The host's graphics service "GFX", its camera and its mesh buffers.

#include "terContract.h"

// These types appear here only behind pointers, so a name is enough and the header needs neither
// the layout of gfxMaterialRecord nor the definition of the configuration class.
class cfgConfigFileClass;
struct gfxMaterialRecord;
// Declared ahead because the graphics interface, which comes before both definitions, returns
// pointers to this class and to the camera.
class gfxIMeshBufferClass;
class gfxICameraClass;

// The description record of a mesh buffer, reached through the buffer's Lock operation.
struct terMeshHeader {
  // Signed 16-bit counts end at 32767, although CreateMeshBuffer takes its counts as int.
  int16_t vertexCount;
  int16_t indexCount;
  void* vertices;        // 32 bytes per vertex: position, normal, texture u and v (singles)
  uint16_t* indices;
  int16_t primitiveCount;
  uint16_t kind;         // 69 terrain batch, 71 object mesh, 5 patch grid
  uint16_t firstSwitch;
  uint16_t secondSwitch;
  // The four 16-bit fields before it fill exactly 8 bytes, so the singles start on a multiple of 4
  // without padding.
  float boundingSphere[4];  // centre x, y, z and radius
  void* material;
};
// The three pointers make the size depend on the platform. With 4-byte pointers the sum is 4
// (counts) + 8 (pointers) + 8 (16-bit fields) + 16 (sphere) + 4 (material) = 40. With 8-byte
// pointers 4 bytes of padding precede vertices, and 4 + 4 + 16 + 8 + 16 + 8 = 56.
static_assert(sizeof(terMeshHeader) == (sizeof(void*) == 8 ? 56 : 40));

// What the camera's GetView hands out.
struct gfxViewRecord {
  float fieldOfView;  // degrees
  float aspect;
  float distance;
};
static_assert(sizeof(gfxViewRecord) == 12);

class gfxIGraphicsClass {
 public:
  // The number in parentheses only forms the function's name; the position in the class decides
  // the slot. To bring another operation into use, replace the placeholder that stands in its
  // place. Adding or deleting a line instead would shift all later operations, and calls would
  // land in the wrong slot of the host's table.
  TER_PLACEHOLDER_SLOT(0)
  TER_PLACEHOLDER_SLOT(1)
  TER_PLACEHOLDER_SLOT(2)
  TER_PLACEHOLDER_SLOT(3)
  virtual int EndTextureLoading() = 0;                                                                // 4
  virtual int AddTexturePath(const char16_t* path) = 0;                                               // 5
  virtual int SetTextureDirectory(const char16_t* directory) = 0;                                   // 6: null clears it
  TER_PLACEHOLDER_SLOT(7)
  TER_PLACEHOLDER_SLOT(8)
  TER_PLACEHOLDER_SLOT(9)
  TER_PLACEHOLDER_SLOT(10)
  TER_PLACEHOLDER_SLOT(11)
  TER_PLACEHOLDER_SLOT(12)
  TER_PLACEHOLDER_SLOT(13)
  TER_PLACEHOLDER_SLOT(14)
  TER_PLACEHOLDER_SLOT(15)
  TER_PLACEHOLDER_SLOT(16)
  TER_PLACEHOLDER_SLOT(17)
  TER_PLACEHOLDER_SLOT(18)
  virtual gfxIMeshBufferClass* CreateMeshBuffer(int vertexCount, int indexCount, int dynamic) = 0;    // 19
  // Takes the address of the caller's pointer rather than the pointer itself, so the service can
  // reach the variable that holds the result of CreateMeshBuffer.
  virtual int ReleaseMeshBuffer(gfxIMeshBufferClass** buffer) = 0;                                    // 20
  TER_PLACEHOLDER_SLOT(21)
  TER_PLACEHOLDER_SLOT(22)
  TER_PLACEHOLDER_SLOT(23)
  TER_PLACEHOLDER_SLOT(24)
  TER_PLACEHOLDER_SLOT(25)
  virtual gfxICameraClass* GetCamera() = 0;                                                           // 26
  TER_PLACEHOLDER_SLOT(27)
  TER_PLACEHOLDER_SLOT(28)
  TER_PLACEHOLDER_SLOT(29)
  TER_PLACEHOLDER_SLOT(30)
  virtual int LoadTexture(const char16_t* path, int flags, int mipLevels, int usage) = 0;           // 31: a handle, -1 on failure
  TER_PLACEHOLDER_SLOT(32)
  TER_PLACEHOLDER_SLOT(33)
  virtual int ReleaseTexture(int texture) = 0;                                                        // 34
  TER_PLACEHOLDER_SLOT(35)
  TER_PLACEHOLDER_SLOT(36)
  TER_PLACEHOLDER_SLOT(37)
  TER_PLACEHOLDER_SLOT(38)
  TER_PLACEHOLDER_SLOT(39)
  TER_PLACEHOLDER_SLOT(40)
  TER_PLACEHOLDER_SLOT(41)
  TER_PLACEHOLDER_SLOT(42)
  virtual int ReadMaterial(gfxMaterialRecord* material, cfgConfigFileClass* file, const char16_t* section) = 0;  // 43
  TER_PLACEHOLDER_SLOT(44)
  TER_PLACEHOLDER_SLOT(45)
  TER_PLACEHOLDER_SLOT(46)
  virtual int LoadEffect(gfxMaterialRecord* material) = 0;                                            // 47
  TER_PLACEHOLDER_SLOT(48)
  TER_PLACEHOLDER_SLOT(49)
  virtual int BeginMapMaterial(int mode) = 0;                                                         // 50
  virtual int EndMapMaterial() = 0;                                                                   // 51
  TER_PLACEHOLDER_SLOT(52)
  virtual int SetMapTexture(int texture, int stage, int arg1, int arg2) = 0;                          // 53
  virtual int SetMapState(int state) = 0;                                                             // 54
  virtual int SetMapMode(int enabled) = 0;                                                            // 55
  TER_PLACEHOLDER_SLOT(56)
  TER_PLACEHOLDER_SLOT(57)
  TER_PLACEHOLDER_SLOT(58)
  TER_PLACEHOLDER_SLOT(59)
  TER_PLACEHOLDER_SLOT(60)
  virtual int DrawMapQuad(int count, const float* vertices) = 0;                                    // 61: four vertices of nine singles
  // The 68 placeholders from here to slot 129 are what puts GetCapabilityLevel at slot 130, which
  // is byte 520 of a table with 4-byte entries.
  TER_PLACEHOLDER_SLOT(62)
  TER_PLACEHOLDER_SLOT(63)
  TER_PLACEHOLDER_SLOT(64)
  TER_PLACEHOLDER_SLOT(65)
  TER_PLACEHOLDER_SLOT(66)
  TER_PLACEHOLDER_SLOT(67)
  TER_PLACEHOLDER_SLOT(68)
  TER_PLACEHOLDER_SLOT(69)
  TER_PLACEHOLDER_SLOT(70)
  TER_PLACEHOLDER_SLOT(71)
  TER_PLACEHOLDER_SLOT(72)
  TER_PLACEHOLDER_SLOT(73)
  TER_PLACEHOLDER_SLOT(74)
  TER_PLACEHOLDER_SLOT(75)
  TER_PLACEHOLDER_SLOT(76)
  TER_PLACEHOLDER_SLOT(77)
  TER_PLACEHOLDER_SLOT(78)
  TER_PLACEHOLDER_SLOT(79)
  TER_PLACEHOLDER_SLOT(80)
  TER_PLACEHOLDER_SLOT(81)
  TER_PLACEHOLDER_SLOT(82)
  TER_PLACEHOLDER_SLOT(83)
  TER_PLACEHOLDER_SLOT(84)
  TER_PLACEHOLDER_SLOT(85)
  TER_PLACEHOLDER_SLOT(86)
  TER_PLACEHOLDER_SLOT(87)
  TER_PLACEHOLDER_SLOT(88)
  TER_PLACEHOLDER_SLOT(89)
  TER_PLACEHOLDER_SLOT(90)
  TER_PLACEHOLDER_SLOT(91)
  TER_PLACEHOLDER_SLOT(92)
  TER_PLACEHOLDER_SLOT(93)
  TER_PLACEHOLDER_SLOT(94)
  TER_PLACEHOLDER_SLOT(95)
  TER_PLACEHOLDER_SLOT(96)
  TER_PLACEHOLDER_SLOT(97)
  TER_PLACEHOLDER_SLOT(98)
  TER_PLACEHOLDER_SLOT(99)
  TER_PLACEHOLDER_SLOT(100)
  TER_PLACEHOLDER_SLOT(101)
  TER_PLACEHOLDER_SLOT(102)
  TER_PLACEHOLDER_SLOT(103)
  TER_PLACEHOLDER_SLOT(104)
  TER_PLACEHOLDER_SLOT(105)
  TER_PLACEHOLDER_SLOT(106)
  TER_PLACEHOLDER_SLOT(107)
  TER_PLACEHOLDER_SLOT(108)
  TER_PLACEHOLDER_SLOT(109)
  TER_PLACEHOLDER_SLOT(110)
  TER_PLACEHOLDER_SLOT(111)
  TER_PLACEHOLDER_SLOT(112)
  TER_PLACEHOLDER_SLOT(113)
  TER_PLACEHOLDER_SLOT(114)
  TER_PLACEHOLDER_SLOT(115)
  TER_PLACEHOLDER_SLOT(116)
  TER_PLACEHOLDER_SLOT(117)
  TER_PLACEHOLDER_SLOT(118)
  TER_PLACEHOLDER_SLOT(119)
  TER_PLACEHOLDER_SLOT(120)
  TER_PLACEHOLDER_SLOT(121)
  TER_PLACEHOLDER_SLOT(122)
  TER_PLACEHOLDER_SLOT(123)
  TER_PLACEHOLDER_SLOT(124)
  TER_PLACEHOLDER_SLOT(125)
  TER_PLACEHOLDER_SLOT(126)
  TER_PLACEHOLDER_SLOT(127)
  TER_PLACEHOLDER_SLOT(128)
  TER_PLACEHOLDER_SLOT(129)
  virtual int GetCapabilityLevel() = 0;                                                               // 130
 protected:
  // Protected and not virtual: outside code cannot delete the object through an interface pointer,
  // and the table gains no entry. The camera and the mesh buffer follow the same rule.
  ~gfxIGraphicsClass() = default;
};

// Obtained through the graphics interface's GetCamera. GetSector's results, 0 to 7, have the same
// range as the indices of the eight flags that GetSectorVisibility returns.
class gfxICameraClass {
 public:
  // The caller passes the address of a pointer and gets back the address of a record, not a filled
  // copy; Lock of the mesh buffer has the same form.
  virtual int GetView(gfxViewRecord** view) = 0;                                                      // 0
  TER_PLACEHOLDER_SLOT(1)
  TER_PLACEHOLDER_SLOT(2)
  virtual int GetPosition(double* position) = 0;                                                      // 3
  TER_PLACEHOLDER_SLOT(4)
  TER_PLACEHOLDER_SLOT(5)
  TER_PLACEHOLDER_SLOT(6)
  TER_PLACEHOLDER_SLOT(7)
  TER_PLACEHOLDER_SLOT(8)
  TER_PLACEHOLDER_SLOT(9)
  TER_PLACEHOLDER_SLOT(10)
  virtual int GetSector(double i, double j) = 0;                                                    // 11: 0 to 7
  TER_PLACEHOLDER_SLOT(12)
  virtual const int* GetSectorVisibility() = 0;                                                     // 13: eight flags
  TER_PLACEHOLDER_SLOT(14)
  virtual int Project(float* screen, const double* world) = 0;                                        // 15
  // Works in single precision, whereas GetPosition and Project use doubles for world positions.
  // Around one million units neighbouring singles lie 0.0625 apart, so a world position narrowed
  // to float loses detail that a short vector keeps.
  virtual int TransformVector(float* view, const float* vector) = 0;                                  // 16
  TER_PLACEHOLDER_SLOT(17)
  TER_PLACEHOLDER_SLOT(18)
  TER_PLACEHOLDER_SLOT(19)
  virtual int IsInView(const float* view) = 0;                                                        // 20
  TER_PLACEHOLDER_SLOT(21)
  TER_PLACEHOLDER_SLOT(22)
  TER_PLACEHOLDER_SLOT(23)
  virtual int IsSphereVisible(const float* sphere, const float* position) = 0;                        // 24
 protected:
  ~gfxICameraClass() = default;
};

// The host creates these objects in CreateMeshBuffer and takes them back in ReleaseMeshBuffer.
// Both committing and drawing come in two forms: Commit takes nothing while CommitObjects takes a
// bounding sphere, and DrawAt takes a position while DrawBatch takes none.
class gfxIMeshBufferClass {
 public:
  virtual int Lock(terMeshHeader** header) = 0;                                                       // 0
  TER_PLACEHOLDER_SLOT(1)
  virtual int Commit() = 0;                                                                           // 2
  virtual int SetObjectMode(float distance, int solid, int sorted) = 0;                               // 3
  virtual int EndObjectFill() = 0;                                                                    // 4
  virtual int BeginBatch(const float* offset) = 0;                                                  // 5: the render mesh set; its first three singles
  TER_PLACEHOLDER_SLOT(6)
  TER_PLACEHOLDER_SLOT(7)
  virtual int DrawAt(const float* position) = 0;                                                      // 8
  TER_PLACEHOLDER_SLOT(9)
  TER_PLACEHOLDER_SLOT(10)
  TER_PLACEHOLDER_SLOT(11)
  TER_PLACEHOLDER_SLOT(12)
  TER_PLACEHOLDER_SLOT(13)
  TER_PLACEHOLDER_SLOT(14)
  virtual int DrawBatch() = 0;                                                                        // 15
  virtual int CommitObjects(const float* boundingSphere) = 0;                                         // 16
 protected:
  ~gfxIMeshBufferClass() = default;
};
