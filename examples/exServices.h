#pragma once
// The application shell and the small services of the example host: memory kept per owner,
// random numbers, the application values, and the module manager and debug services, which the
// module holds but never calls. The file manager and the graphics service have files of their own.
//
// Each class derives from the interface of the contract headers, so its operations stand in the
// slots the module calls; the compiler fills the placeholder slots.

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>

#include "appServices.h"

// The shell: services by tag, and the objects registered with it by tag (the module registers
// its engine under "TER").
class exShellClass : public appIApplicationShellClass {
 public:
  int Register(const char16_t* tag, void* object, int hostValue) override;
  int Unregister(const char16_t* tag) override;
  // Writes the service into *service, or null for a tag the host does not provide.
  int AcquireService(const char16_t* tag, void** service) override;
  int ReleaseService(const char16_t* tag, void** service) override;

  // A service is handed out as a void pointer holding the interface pointer: convert the object
  // to its interface type first (ProvideService(u"MEM", static_cast<memIMemoryManagerClass*>(&m))).
  void ProvideService(const std::u16string& tag, void* service) { services_[tag] = service; }
  void* Registered(const std::u16string& tag) const;
  // Acquisitions minus releases.
  int Holds(const std::u16string& tag) const;
  // The tags in the order they were first acquired ("DBG MEM APP DLL FMG RND GFX").
  const std::string& AcquisitionOrder() const { return order_; }

 private:
  std::map<std::u16string, void*> services_;
  std::map<std::u16string, void*> registrations_;
  std::map<std::u16string, int> holds_;
  std::string order_;
};

// "MEM": every block kept with its owner tag, so that FreeAll can take back what an owner left
// and a block can be counted to its owner. A pointer it never handed out is refused.
class exMemoryClass : public memIMemoryManagerClass {
 public:
  exMemoryClass() = default;
  exMemoryClass(const exMemoryClass&) = delete;
  exMemoryClass& operator=(const exMemoryClass&) = delete;
  ~exMemoryClass();

  void* Allocate(unsigned int size, int flags, int alignment, const char16_t* owner) override;
  int Free(void* block) override;
  int FreeAll(const char16_t* owner) override;

  std::size_t BlocksHeld(const std::u16string& owner) const;
  std::size_t Allocations() const { return allocations_; }
  std::size_t ForeignFrees() const { return foreignFrees_; }

 private:
  std::unordered_map<void*, std::u16string> owners_;
  std::size_t allocations_ = 0;
  std::size_t foreignFrees_ = 0;
};

// "RND": the generator the reference host uses, so that the noise of a terrain (its detail relief
// and generated heights) is the one the `terrain` tool shows:
//   Seed(s)           std::mt19937 restarted with the 32-bit value s
//   RandomReal(b)     (next >> 8) / 2^24 * b, kept below b
//   RandomInteger(n)  (next * n) >> 32 for n > 0, else 0
class exRandomClass : public rndIRandomClass {
 public:
  int Seed(int seed) override;
  float RandomReal(float bound) override;
  int RandomInteger(int bound) override;

 private:
  std::mt19937 generator_{0u};
};

// "APP": two words and a record of four words that the module asks for once, in InitDLL, and
// keeps without using them.
class exApplicationClass : public appIApplicationClass {
 public:
  int GetSecondWord() override { return 0x00010000; }
  int GetFirstWord() override { return 0x45584D50; }  // "EXMP"
  const int* GetValueRecord() override { return record_; }

 private:
  int record_[4] = {1, 0, 0, 0};
};

// "DLL" and "DBG": acquired in InitDLL, released in ExitDLL, never called.
class exModuleManagerClass : public dllIDLLManagerClass {};
class exDebugClass : public dbgIDebugClass {};
