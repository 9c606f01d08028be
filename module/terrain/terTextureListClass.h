#pragma once
// The terrain texture list: one texture set per texture section of the terrain data file.

class terTextureListClass {
 public:
  int Count() const { return setCount; }

  int setUp = 0;      // 1 after the full set-up
  int setCount = 0;   // texture sets held
  int hasObjects = 0; // 1 when any set received objects
};
