#pragma once
// The small host services: random numbers, the application values, the module manager and
// the debug service.

#include <cstdint>
#include <random>

#include "appServices.h"
#include "hstCallJournalClass.h"

// "RND": std::mt19937, so that the same seed gives the same numbers on every machine.
//   Seed(s)            restarts the generator with the 32-bit value s.
//   RandomReal(b)      (next >> 8) / 2^24 * b: 24 random bits, so the value is an exact single in
//                      [0, b) for b = 2 and any other power of two; other bounds are cut below b.
//   RandomInteger(n)   (next * n) >> 32 for n > 0 (one draw, no rejection), 0 for n <= 0.
class rndRandomClass : public rndIRandomClass {
 public:
  int Seed(int seed) override;
  float RandomReal(float bound) override;
  int RandomInteger(int bound) override;

 private:
  std::mt19937 generator_{0u};
};

// "APP": two words and a record of four words the module keeps.
class appApplicationClass : public appIApplicationClass {
 public:
  explicit appApplicationClass(hstCallJournalClass& journal) : journal_(journal) {}

  int GetSecondWord() override;
  int GetFirstWord() override;
  const int* GetValueRecord() override;

  int firstWord = 0x48535431;   // "HST1"
  int secondWord = 0x00010000;  // host version 1.0
  int valueRecord[4] = {1, 0, 0, 0};

 private:
  hstCallJournalClass& journal_;
};

class dllDLLManagerClass : public dllIDLLManagerClass {};
class dbgDebugClass : public dbgIDebugClass {};
