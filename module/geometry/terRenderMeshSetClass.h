#pragma once
// The batches the terrain pass draws through: one full-detail and one low-detail batch per
// terrain material.

class terRenderMeshSetClass {
 public:
  float offset[3] = {};  // the drawing offset; its address is handed to each batch's buffer
};
