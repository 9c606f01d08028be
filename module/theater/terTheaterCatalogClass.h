#pragma once
// The catalogue of installed theaters.

#include "terRecords.h"

class terTheaterCatalogClass {
 public:
  terTheaterCatalogClass() = default;
  terTheaterCatalogClass(const terTheaterCatalogClass&) = delete;
  terTheaterCatalogClass& operator=(const terTheaterCatalogClass&) = delete;
  ~terTheaterCatalogClass() { Clear(); }

  // Releases every theater record.
  void Clear() {}
  int Count() const { return 0; }
  terTheaterInfo* Current() const { return nullptr; }
};
