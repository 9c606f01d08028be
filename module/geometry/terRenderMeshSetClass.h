#pragma once
// The batches the terrain pass draws through: one full-detail and one low-detail batch per
// terrain material. During a frame each visible tile mesh is appended to the batch of its
// material and level; a batch that would overflow is drawn on the spot, and FlushAll draws the
// rest at the end of the frame.
//
// The drawing offset is the set's first member: a batch hands the set's address to its buffer
// when it opens, and the graphics service reads the offset's three singles from there.

#include <cstddef>

#include "gfxGraphics.h"
#include "terRenderMeshClass.h"
#include "utlPointerArrayClass.h"

// The level argument of AppendToBatch that selects the low-detail batches; any other value
// selects the full-detail ones.
constexpr int terLowDetailLevel = 1;

class terRenderMeshSetClass {
 public:
  terRenderMeshSetClass() = default;
  terRenderMeshSetClass(const terRenderMeshSetClass&) = delete;
  terRenderMeshSetClass& operator=(const terRenderMeshSetClass&) = delete;
  // Frees the blocks only (FreeBlocks), and only while a memory service is held: the set
  // outlives the terrain and is destroyed when the module is unloaded, after the host has taken
  // back every block. It never calls the graphics service; Clear gives the buffers back.
  ~terRenderMeshSetClass();

  // Replaces the batches by one full-detail and one low-detail batch per material, each with the
  // two budgets. A batch that cannot be allocated stays a null entry.
  void Build(int materialCount, int vertexBudget, int indexBudget);
  void SetOffset(const float* newOffset);
  // Appends a tile mesh of material m to the batch of its level (terLowDetailLevel or full),
  // opening the batch first when it is closed. Nothing happens for an m outside the materials,
  // a batch that was not allocated or a batch without buffer. indices: as for Append.
  void AppendToBatch(int material, gfxIMeshBufferClass* source, int level, const float* meshOffset,
                     const uint16_t* indices = nullptr);
  // The same for a grid the module keeps itself.
  void AppendGridToBatch(int material, const terModuleGrid& grid, int level, const float* meshOffset);
  // Flushes every full-detail batch in order, then every low-detail batch.
  void FlushAll();
  // Gives every buffer back and destroys every batch: the full-detail ones in order, then the
  // low-detail ones. The set is empty afterwards.
  void Clear();
  // Destroys every batch and frees the blocks without giving the buffers back (the graphics
  // service is not called). The set is empty afterwards.
  void FreeBlocks();

  int MaterialCount() const { return fullBatches.Count(); }

  float offset[3] = {};  // the drawing offset; must stay the first member
  utlPointerArrayClass<terRenderMeshClass> fullBatches;  // entry m for terrain material m; owned
  utlPointerArrayClass<terRenderMeshClass> lowBatches;

 private:
  // Appends a new batch (or null when it cannot be had) to batches.
  static void AppendBatch(utlPointerArrayClass<terRenderMeshClass>& batches, int vertexBudget, int indexBudget);
  static void ReleaseBatches(utlPointerArrayClass<terRenderMeshClass>& batches);
  static void FlushBatches(utlPointerArrayClass<terRenderMeshClass>& batches);
  // The open batch of material m and the level, or null when there is none to append to.
  terRenderMeshClass* OpenBatch(int material, int level);
};

static_assert(offsetof(terRenderMeshSetClass, offset) == 0, "the graphics service reads the offset at the set's address");
