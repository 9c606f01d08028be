#pragma once
// One render mesh batch: a dynamic mesh buffer of the graphics service into which the terrain
// pass copies tile meshes of one material and one level of detail, translated to their places.
// A batch that would reach its budget is drawn and emptied on the spot; Flush draws the rest.
//
// The counts of a mesh header are signed 16 bits, so the budgets are held to 0..32767 for the
// overflow test; the buffer itself is asked for with the budgets as given. A batch whose buffer
// the graphics service did not give is unusable: it is never locked, filled, drawn or released.

#include "gfxGraphics.h"
#include "terMeshVertex.h"

// The header kind of a terrain batch, and the bounding radius written into every batch.
constexpr uint16_t terBatchKind = 69;
constexpr float terBatchRadius = 60000.0f;

class terRenderMeshSetClass;

class terRenderMeshClass {
 public:
  // Asks the graphics service for a buffer of the two budgets (as given) and marks its header as
  // a terrain batch. The batch is closed afterwards.
  terRenderMeshClass(int vertexBudget, int indexBudget);
  terRenderMeshClass(const terRenderMeshClass&) = delete;
  terRenderMeshClass& operator=(const terRenderMeshClass&) = delete;

  // Gives the buffer back to the graphics service (when there is one to give and a service to
  // take it); the batch is unusable afterwards.
  void ReleaseBuffer();

  // Opens the batch: hands the owner's drawing offset to the buffer and empties the header.
  // 1 when the batch is open afterwards.
  int Begin(terRenderMeshSetClass& owner);
  // Copies the source's vertices (moved by offset, three singles) and indices (rebased) behind
  // the batch's, drawing and emptying the batch first when the sum would reach a budget. A
  // source that alone exceeds a budget, or whose header is unusable, is skipped. A caller that
  // holds a copy of the source's indices (grids of one kind all have the same) passes it as
  // indices, so that the copy reads it instead of the source's.
  void Append(gfxIMeshBufferClass* source, const float* offset, const uint16_t* indices = nullptr);
  // The same for a grid the module keeps itself: its vertices are put together from the grid's
  // parts as they are copied, the same vertices a buffer of that grid would hold.
  void AppendGrid(const terModuleGrid& grid, const float* offset);
  // Draws what the batch holds (when it holds primitives and a material) and closes it.
  void Flush();

  int IsUsable() const { return buffer != nullptr; }
  int IsOpen() const { return header != nullptr; }

  int vertexBudget = 0;                  // the budgets as given
  int indexBudget = 0;
  gfxIMeshBufferClass* buffer = nullptr; // owned; null when the service gave none
  terMeshHeader* header = nullptr;       // the locked header while the batch is open; null when closed

 private:
  int vertexLimit = 0;                   // the budgets held to 0..32767
  int indexLimit = 0;

  // Draws the batch when it holds primitives and a material, then empties it.
  void DrawAndEmpty();
  // Makes room for a source of these counts (drawing and emptying the batch when the sum would
  // reach a budget); false when the source cannot be appended at all.
  bool MakeRoomFor(int vertexCount, int indexCount, int primitiveCount);
  // Counts a source in that was copied behind the batch's contents.
  void AddSource(int vertexCount, int indexCount, int primitiveCount, void* material);
};
