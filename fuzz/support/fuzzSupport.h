#pragma once
// What every fuzz target shares: the oracles beyond crashes and the services the readers run
// against.
//
//   fuzzMemoryClass      the host's MEM service with a bound on any one allocation: a request
//                        above the bound the current input justifies is a finding; it also runs
//                        a piece of work with each of its allocations failing in turn
//   fuzzFileManagerClass the host's file manager, with reading or writing that fails from the
//                        n-th call on
//   fuzzLibraries        the module's libraries in this process, bound to that MEM service (owner
//                        "FUZ"), such a file manager and random numbers; after each input
//                        every block must have come back, none freed twice, no file left open
//   fuzzEngine           the module's entry points in this process, InitDLL'ed once against a
//                        reference host whose MEM service is a fuzzMemoryClass; after each input
//                        the module must hold what it held before the input
//   fuzzWorkDirectory    a directory of this process (in /dev/shm when there is one), current
//                        from Begin to Finish of each input (libFuzzer reads the corpus by the
//                        paths it was given, between the inputs); the readers' files are there
//   fuzzSplitParts       an input that stands for several files, cut at the part marker
//
// A finding is reported with fuzzFail, which prints the reason and the stack and aborts, so that
// libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fmgFileManagerClass.h"
#include "gfxRecordingGraphicsClass.h"
#include "hstHostClass.h"
#include "hstSmallServices.h"
#include "memMemoryManagerClass.h"

class terITerrainEngineClass;

// Prints "fuzz finding: " and the message (printf style) with the stack, then aborts.
[[noreturn]] void fuzzFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define FUZZ_CHECK(condition, ...)           \
  do {                                       \
    if (!(condition)) fuzzFail(__VA_ARGS__); \
  } while (0)

// The slack every allocation bound allows above what the input holds: the fixed-size objects a
// reader makes whatever its input (an image object with its palette and file name, a record).
constexpr std::size_t fuzzFixedSlack = 4096;
// The text pool of a configuration file: its size plus the engine's spare room of 61440
// characters and a terminator, two bytes each.
constexpr std::size_t fuzzConfigPoolBytes(std::size_t fileBytes) { return 2 * (fileBytes + 61440 + 1); }

class fuzzMemoryClass : public memMemoryManagerClass {
 public:
  void* Allocate(unsigned int size, int flags, int alignment, const char16_t* owner) override;

  // Any one request above bytes is a finding; 0 lifts the bound. The reason names the reader.
  void SetAllocationLimit(std::size_t bytes, const char* reason);

  // Runs work(false) once to count its allocations, then work(true) with each of the first
  // `limit` of them failing in turn. work must end what it made, loaded or not.
  template <class Work>
  void WithEachAllocationFailing(Work work, std::size_t limit) {
    const std::size_t count = CountAllocations(work);
    for (std::size_t n = 1; n <= count && n <= limit; ++n) WithAllocationFailing(work, n);
  }
  // Runs work(true) with one of its count allocations failing, the one that choice picks
  // (choice modulo the count): an input that changes the choice reaches another failure path.
  // The count is what AllocationRequests() gave for a run of the same work.
  template <class Work>
  void WithOneAllocationFailing(Work work, std::size_t count, std::size_t choice) {
    if (count) WithAllocationFailing(work, 1 + choice % count);
  }

 private:
  template <class Work>
  std::size_t CountAllocations(Work& work) {
    ResetAllocationRequests();
    work(false);
    return AllocationRequests();
  }
  template <class Work>
  void WithAllocationFailing(Work& work, std::size_t n) {
    FailAllocation(n);
    work(true);
    FailAllocation(0);
  }

  std::size_t limit_ = 0;
  const char* reason_ = "";
};

// The host's file manager, with reading (reads and seeks) or writing that fails from the n-th
// call on: a read or write comes up short, a seek answers 0. The counts run from the last
// FailReadingFrom / FailWritingFrom (0 never fails).
class fuzzFileManagerClass : public fmgFileManagerClass {
 public:
  void FailReadingFrom(int n) { readings = 0, failReadingFrom_ = n; }
  void FailWritingFrom(int n) { writings = 0, failWritingFrom_ = n; }
  int Read(int handle, void* buffer, int count) override;
  int Seek(int handle, int position, int origin) override;
  int Write(int handle, const void* buffer, int count) override;

  int readings = 0;
  int writings = 0;

 private:
  int failReadingFrom_ = 0;
  int failWritingFrom_ = 0;
};

// The module's libraries bound to the host's services in this process, for one target.
class fuzzLibraries {
 public:
  fuzzLibraries();
  ~fuzzLibraries();
  fuzzLibraries(const fuzzLibraries&) = delete;
  fuzzLibraries& operator=(const fuzzLibraries&) = delete;

  // Makes the work directory current.
  void Begin();
  // Checks what the input left: no block of the owner, no double or foreign free, no open file.
  // Lifts the allocation bound and makes the previous directory current again.
  void Finish();

  fuzzMemoryClass memory;
  fuzzFileManagerClass files;
  rndRandomClass random;
};

// The module in this process, as a host has it after InitDLL. A target that injects failures
// through the file manager gives its own, which the module then uses instead of the host's.
class fuzzEngine {
 public:
  explicit fuzzEngine(fmgFileManagerClass* files = nullptr);
  fuzzEngine(const fuzzEngine&) = delete;
  fuzzEngine& operator=(const fuzzEngine&) = delete;

  terITerrainEngineClass& Engine() { return *engine_; }
  // Makes the work directory current and notes what the module holds before an input.
  void Begin();
  // Checks that the module holds what it held at Begin, that nothing was freed twice or from
  // elsewhere and that no file is left open. Lifts the allocation bound and makes the previous
  // directory current again.
  void Finish();

  hstHostClass host;
  fuzzMemoryClass memory;

 private:
  terITerrainEngineClass* engine_ = nullptr;
  fmgFileManagerClass* files_ = nullptr;  // the file manager the module uses
  std::size_t blocksBefore_ = 0;
};

// A recording graphics service of one input's own, so that what it records does not pile up:
// the module is given it as "GFX" while it lives, the host's own service again after.
class fuzzInputGraphics : public gfxRecordingGraphicsClass {
 public:
  explicit fuzzInputGraphics(fuzzEngine& engine);
  ~fuzzInputGraphics();
  fuzzInputGraphics(const fuzzInputGraphics&) = delete;
  fuzzInputGraphics& operator=(const fuzzInputGraphics&) = delete;

  // Checks what a closed terrain leaves: nothing loaded, every texture and mesh buffer given back
  // once, the service no longer held.
  void ExpectTerrainClosed();

 private:
  fuzzEngine& engine_;
};

// A new directory of this process (made once; removed at exit): its system path.
const std::string& fuzzWorkDirectory();
// Makes the work directory current, or the directory that was current before.
void fuzzEnterWorkDirectory();
void fuzzLeaveWorkDirectory();
// Writes bytes to a file below the work directory (a relative path), replacing it.
void fuzzWriteFile(const std::string& relative, std::string_view bytes);
// Removes a file or directory tree below the work directory; nothing when it is missing.
void fuzzRemove(const std::string& relative);
// The bytes of a file below the work directory; empty when it cannot be read.
std::string fuzzReadFile(const std::string& relative);
// The module's form of a path below the work directory (absolute, backslashes).
std::u16string fuzzModulePath(const std::string& relative);

// The most bytes any entry of a ZIP archive held in memory unpacks to (what its data really
// gives, not what the archive claims); 0 when it is not an archive.
std::size_t fuzzLargestArchiveEntry(std::string_view archive);

// The marker between the parts of an input that stands for several files.
constexpr std::string_view fuzzPartMarker = "--fuzz-part--";
// The parts of an input: at least one (the whole input when it holds no marker), at most limit.
std::vector<std::string_view> fuzzSplitParts(const uint8_t* data, std::size_t size, std::size_t limit);
// Joins parts with the marker (the generator of the seeds uses it).
std::string fuzzJoinParts(const std::vector<std::string>& parts);

// Stage 3 of a line of sight or an intersection tests one point every sampling step along the
// segment, up to 2^26 of them: seconds for one segment in these builds. True when the segment
// from a to b needs at most `points` (or only its ends decide: a step or a length that is not a
// positive finite number); the targets ask only those, so that each input is answered in time.
bool fuzzSegmentWithinBudget(const double* a, const double* b, double samplingStep, double points = 65536.0);

// A coordinate from the 64 bits of raw: raw as it is, or mapped into -10 % to 110 % of extent.
double fuzzCoordinate(double raw, bool asItIs, double extent);

// A hash of the input, to pick one of many choices from it.
std::size_t fuzzHash(const uint8_t* data, std::size_t size);

// Reads little-endian values from the front of an input; past its end they are 0.
class fuzzReader {
 public:
  fuzzReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class Value>
  Value Take() {
    Value value{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(Value) && position_ < size_; ++i) bytes[i] = data_[position_++];
    return value;
  }
  std::size_t Remaining() const { return size_ - position_; }
  const uint8_t* Here() const { return data_ + position_; }
  void Skip(std::size_t count) { position_ += count < Remaining() ? count : Remaining(); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};
