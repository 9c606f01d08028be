// Loading a large configuration file and reading every key in file order, next to inih (the
// streaming C parser) and its INIReader (which keeps the values for look-ups), on the same file
// in the same run.

#include <INIReader.h>
#include <benchmark/benchmark.h>
#include <ini.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfgConfigFileClass.h"
#include "fmgFileManagerClass.h"
#include "memMemoryManagerClass.h"
#include "utlModule.h"
#include "utlPlatform.h"

namespace {

// 5000 sections of 40 keys make 200,000 look-ups per pass.
constexpr int sectionCount = 5000;
constexpr int keysPerSection = 40;

// The benchmark file: thousands of sections of settings-like keys, Windows-1252, CR LF.
class BenchFile {
 public:
  // Built on the first call. The benchmarks call it ahead of their loops, so writing the file is
  // not timed.
  static BenchFile& Instance() {
    static BenchFile file;
    return file;
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  std::string path;                  // system path
  std::u16string modulePath;         // the same in module form
  size_t bytes = 0;
  std::vector<std::string> sections, keys;          // keys[k] is the k-th key name of every section
  // Wide copies of the names, made once so that no conversion falls inside the timed look-ups.
  std::vector<std::u16string> wideSections, wideKeys;

 private:
  std::filesystem::path directory;

  BenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "benchConfigXXXXXX").string();
    // mkdtemp replaces the six X in place, hence the writable string. Without a directory nothing
    // here can run, so the process stops.
    if (!mkdtemp(pattern.data())) std::abort();
    directory = pattern;
    path = (directory / "large.ini").string();
    char16_t converted[PATH_MAX];
    utlModulePath(path.c_str(), converted, PATH_MAX);
    modulePath = converted;

    for (int k = 0; k < keysPerSection; ++k) {
      keys.push_back("Key" + std::to_string(k));
      // Widening character by character is correct because the generated names are plain ASCII.
      wideKeys.emplace_back(keys.back().begin(), keys.back().end());
    }
    std::string text;
    // Reserved up front to spare most of the regrowth; the string can still grow beyond it.
    text.reserve(6 << 20);
    char line[128];
    for (int s = 0; s < sectionCount; ++s) {
      std::snprintf(line, sizeof(line), "Section%05d", s);
      sections.push_back(line);
      wideSections.emplace_back(sections.back().begin(), sections.back().end());
      text += "[" + sections.back() + "]\r\n; settings of " + sections.back() + "\r\n";
      for (int k = 0; k < keysPerSection; ++k) {
        // Section 3, key 7 gives "Key7 = 3.07, value text 21". No value is empty, which the
        // counting in the look-up loops relies on.
        std::snprintf(line, sizeof(line), "%s = %d.%02d, value text %d\r\n", keys[k].c_str(), s, k, s * k);
        text += line;
      }
      text += "\r\n";
    }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // benchmark opens it. Binary mode makes text.size() the size on disk, the basis of the
    // throughput figures.
    std::ofstream(path, std::ios::binary) << text;
    bytes = text.size();
  }
};

// A memory service without accounting, to show what the host's per-owner bookkeeping costs.
class PlainMemory : public memIMemoryManagerClass {
 public:
  // calloc clears the block. A request for 0 bytes becomes 1, so that null can only mean failure.
  void* Allocate(unsigned int size, int, int, const char16_t*) override { return std::calloc(1, size ? size : 1); }
  int Free(void* block) override {
    std::free(block);
    return 1;
  }
  // No list of blocks is kept, so there is nothing to release by owner.
  int FreeAll(const char16_t*) override { return 0; }
};

// The caller owns the memory service, which must outlive the call. Services are bound before the
// first configuration object exists and unbound after the last is gone.
void LoadAndReadAll(benchmark::State& state, memIMemoryManagerClass* memory) {
  BenchFile& bench = BenchFile::Instance();
  fmgFileManagerClass files;
  utlBindServices(u"BEN", memory, &files, nullptr);
  char16_t value[cfgNameSize];
  size_t characters = 0;
  for (auto _ : state) {
    // A new object each pass, so the load, the look-ups and the destruction are all timed.
    cfgConfigFileClass file(bench.modulePath.c_str());
    if (!file.IsLoaded()) state.SkipWithError("the file did not load");
    for (const std::u16string& section : bench.wideSections)
      for (const std::u16string& key : bench.wideKeys) {
        file.GetString(section.c_str(), key.c_str(), u"", value, cfgNameSize);
        // Counts non-empty values, not characters: a missing key returns the empty default and
        // adds nothing. The sum also gives the compiler a result it has to keep.
        characters += value[0] != 0;
      }
  }
  benchmark::DoNotOptimize(characters);
  // Comes before the local file manager goes out of scope, so that no binding to it is left
  // behind.
  utlUnbindServices();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.bytes));
  // Keys in one pass, not multiplied by the number of iterations.
  state.counters["keys"] = static_cast<double>(sectionCount) * keysPerSection;
}

void BM_ConfigFile_LoadAndReadAll(benchmark::State& state) {
  memMemoryManagerClass memory;
  LoadAndReadAll(state, &memory);
}
BENCHMARK(BM_ConfigFile_LoadAndReadAll)->Unit(benchmark::kMillisecond);

void BM_ConfigFile_LoadAndReadAll_PlainHeap(benchmark::State& state) {
  PlainMemory memory;
  LoadAndReadAll(state, &memory);
}
BENCHMARK(BM_ConfigFile_LoadAndReadAll_PlainHeap)->Unit(benchmark::kMillisecond);

// The two halves of the work on the plain heap: the load alone, and the look-ups alone (on a
// file loaded once, outside the timing).
void BM_ConfigFile_LoadOnly_PlainHeap(benchmark::State& state) {
  BenchFile& bench = BenchFile::Instance();
  PlainMemory memory;
  fmgFileManagerClass files;
  utlBindServices(u"BEN", &memory, &files, nullptr);
  for (auto _ : state) {
    // The object dies at the end of each pass, so freeing what it loaded counts towards the load.
    cfgConfigFileClass file(bench.modulePath.c_str());
    if (!file.IsLoaded()) state.SkipWithError("the file did not load");
  }
  utlUnbindServices();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.bytes));
}
BENCHMARK(BM_ConfigFile_LoadOnly_PlainHeap)->Unit(benchmark::kMillisecond);

void BM_ConfigFile_ReadAllOnly_PlainHeap(benchmark::State& state) {
  BenchFile& bench = BenchFile::Instance();
  PlainMemory memory;
  fmgFileManagerClass files;
  utlBindServices(u"BEN", &memory, &files, nullptr);
  {
    // The inner scope ends this object's life before the services are unbound.
    cfgConfigFileClass file(bench.modulePath.c_str());
    if (!file.IsLoaded()) state.SkipWithError("the file did not load");
    char16_t value[cfgNameSize];
    size_t characters = 0;
    for (auto _ : state)
      for (const std::u16string& section : bench.wideSections)
        for (const std::u16string& key : bench.wideKeys) {
          file.GetString(section.c_str(), key.c_str(), u"", value, cfgNameSize);
          characters += value[0] != 0;
        }
    benchmark::DoNotOptimize(characters);
  }
  utlUnbindServices();
  // The loop reads no file; the file's size is used so that the rate compares with the other
  // benchmarks.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.bytes));
}
BENCHMARK(BM_ConfigFile_ReadAllOnly_PlainHeap)->Unit(benchmark::kMillisecond);

// Receives the values inih passes to CopyValue. Each value overwrites the one before, so just the
// copying is measured, not storage.
struct InihCopy {
  char value[cfgNameSize];
  size_t keys = 0;
};

int CopyValue(void* user, const char*, const char*, const char* value) {
  auto* copy = static_cast<InihCopy*>(user);
  // As GetString copies: at most the buffer less its terminator, without padding the rest.
  const size_t length = strnlen(value, sizeof(copy->value) - 1);
  std::memcpy(copy->value, value, length);
  // length is at most the buffer size less one, so the terminator fits even when a long value is
  // cut.
  copy->value[length] = 0;
  ++copy->keys;
  // Nonzero tells inih to go on; 0 would be reported as an error on that line.
  return 1;
}

void BM_Inih_ParseAll(benchmark::State& state) {
  BenchFile& bench = BenchFile::Instance();
  InihCopy copy = {};
  for (auto _ : state) {
    // ini_parse returns 0 on success, a line number for a parse error and a negative value if the
    // file cannot be opened. The key count runs on across passes.
    if (ini_parse(bench.path.c_str(), CopyValue, &copy) != 0) state.SkipWithError("inih failed");
  }
  benchmark::DoNotOptimize(copy.keys);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.bytes));
  state.counters["keys"] = static_cast<double>(sectionCount) * keysPerSection;
  state.counters["file_bytes"] = static_cast<double>(bench.bytes);
}
BENCHMARK(BM_Inih_ParseAll)->Unit(benchmark::kMillisecond);

void BM_INIReader_LoadAndReadAll(benchmark::State& state) {
  BenchFile& bench = BenchFile::Instance();
  size_t characters = 0;
  for (auto _ : state) {
    // The constructor parses the whole file and stores the values, so the look-ups below work from
    // memory.
    INIReader reader(bench.path);
    if (reader.ParseError() != 0) state.SkipWithError("INIReader failed");
    // Here the sum really is the total length of the values, unlike the count in LoadAndReadAll.
    for (const std::string& section : bench.sections)
      for (const std::string& key : bench.keys) characters += reader.Get(section, key, "").size();
  }
  benchmark::DoNotOptimize(characters);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.bytes));
  state.counters["keys"] = static_cast<double>(sectionCount) * keysPerSection;
}
BENCHMARK(BM_INIReader_LoadAndReadAll)->Unit(benchmark::kMillisecond);

}  // namespace
