/*
 * Keeps two parallel arrays of batches, indexed by terrain material, and routes each appended mesh
 * or grid to one of them by its level. Until Build has filled the arrays, appends are dropped. A
 * batch is opened by the first append that reaches it, collects further meshes while open and is
 * closed again by FlushAll. Both append calls go through OpenBatch, whose null result means the
 * mesh is skipped without notice.
 */
#include "terRenderMeshSetClass.h"

#include <initializer_list>

#include "utlLog.h"
#include "utlModule.h"

terRenderMeshSetClass::~terRenderMeshSetClass() {
  // At module unload the host has already taken back every block of the module and no memory
  // service is held: the blocks are then not touched.
  if (utlMemory()) FreeBlocks();
}

void terRenderMeshSetClass::FreeBlocks() {
  for (utlPointerArrayClass<terRenderMeshClass>* batches : {&fullBatches, &lowBatches}) {
    for (int m = 0; m < batches->Count(); ++m) utlDeleteObject(batches->elements[m]);
    batches->Free();
  }
}

void terRenderMeshSetClass::Build(int materialCount, int vertexBudget, int indexBudget) {
  Clear();
  if (materialCount < 1) return;
  // Both arrays get their room before any batch is made, so a failure here leaves the set empty,
  // never half built.
  if (!fullBatches.Reserve(materialCount) || !lowBatches.Reserve(materialCount)) {
    LogError(u"Unable to allocate the render mesh batches of %d materials!", materialCount);
    Clear();
    return;
  }
  // The arrays grow in step, null entries included, so an index is the material number: 3
  // materials give 6 batches, with material 2 at index 2 of both.
  for (int m = 0; m < materialCount; ++m) {
    AppendBatch(fullBatches, vertexBudget, indexBudget);
    AppendBatch(lowBatches, vertexBudget, indexBudget);
  }
}

void terRenderMeshSetClass::AppendBatch(utlPointerArrayClass<terRenderMeshClass>& batches, int vertexBudget,
                                        int indexBudget) {
  // The room was reserved, so the entry always finds its place.
  batches.Append(utlNewObject<terRenderMeshClass>(vertexBudget, indexBudget));
}

void terRenderMeshSetClass::SetOffset(const float* newOffset) {
  if (!newOffset) return;
  offset[0] = newOffset[0];
  offset[1] = newOffset[1];
  offset[2] = newOffset[2];
}

terRenderMeshClass* terRenderMeshSetClass::OpenBatch(int material, int level) {
  // Checking the full-detail count covers both arrays, as Build gives them equal lengths.
  if (material < 0 || material >= fullBatches.Count()) return nullptr;
  terRenderMeshClass* batch = (level == terLowDetailLevel ? lowBatches : fullBatches).Select(material);
  if (!batch) return nullptr;
  // An open batch must not begin again: Begin zeroes the counts and would lose the meshes
  // collected so far.
  if (!batch->IsOpen() && !batch->Begin(*this)) return nullptr;
  return batch;
}

void terRenderMeshSetClass::AppendToBatch(int material, gfxIMeshBufferClass* source, int level,
                                          const float* meshOffset, const uint16_t* indices) {
  if (terRenderMeshClass* batch = OpenBatch(material, level)) batch->Append(source, meshOffset, indices);
}

void terRenderMeshSetClass::AppendGridToBatch(int material, const terModuleGrid& grid, int level,
                                              const float* meshOffset) {
  if (terRenderMeshClass* batch = OpenBatch(material, level)) batch->AppendGrid(grid, meshOffset);
}

void terRenderMeshSetClass::FlushAll() {
  FlushBatches(fullBatches);
  FlushBatches(lowBatches);
}

void terRenderMeshSetClass::FlushBatches(utlPointerArrayClass<terRenderMeshClass>& batches) {
  // Batches that no mesh reached are still closed, and Flush returns at once for them.
  for (int m = 0; m < batches.Count(); ++m)
    if (batches.elements[m]) batches.elements[m]->Flush();
}

void terRenderMeshSetClass::Clear() {
  ReleaseBatches(fullBatches);
  ReleaseBatches(lowBatches);
}

void terRenderMeshSetClass::ReleaseBatches(utlPointerArrayClass<terRenderMeshClass>& batches) {
  for (int m = 0; m < batches.Count(); ++m) {
    terRenderMeshClass*& batch = batches.elements[m];
    if (!batch) continue;
    // The buffer goes back first, since the batch holds the pointer to it and has no destructor
    // that would release it.
    batch->ReleaseBuffer();
    utlDeleteObject(batch);
  }
  batches.Free();
}
