// The allocation-failure sweep over a whole host run. A run is what a host does with the module:
// load the library, InitDLL, scan the catalogue of the demo installation (`terrain make-demo`),
// select and load its theater (operation 12), draw frames, ask every query many times at points
// over and around the terrain, close the terrain and the catalogue, ExitDLL, unload.
//
// Run n makes the n-th allocation of the host's memory service fail (counted from InitDLL on).
// Every run must then
//   - end without a crash (the sanitize build catches what a plain run would not notice),
//   - leave nothing behind: after the close the module holds what it held after InitDLL, and
//     after ExitDLL nothing; no block freed twice or from elsewhere, no file left open, every
//     texture and mesh buffer the graphics service handed out given back once, no service held,
//   - report the failure: at least one error message, and none of them twice,
//   - go on working: with memory back, a second load in the same session succeeds and gives the
//     same answers as a run where nothing failed.
//
//   test_sweep [--long] [--first N] [--stride S] [--run N] [--verbose]
//
// The short form (ctest) fails every allocation up to the 50th, then every S-th up to the count
// of a run where nothing fails, S chosen for about 50 more runs. --long fails every allocation
// up to the 2000th, then every S-th for about 2000 more; --first and --stride set these
// numbers. Exit code 0 when every run passed, 1 otherwise (each failing run is listed).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hstHostClass.h"
#include "hstModuleClass.h"
#include "terLogCapture.h"
#include "terTerrainEngine.h"
#include "terTestFiles.h"
#include "terToolRun.h"
#include "utlLog.h"

namespace {

namespace fs = std::filesystem;

constexpr int hostValue = 0x14;
constexpr int frameCount = 100;
constexpr int queriesPerKind = 10000;
// A view of five demo tiles around the viewer: a ring of a few hundred patches.
const terLoadSettings loadSettings = {800.0f, 2, 3, 2, 0, 1, 3, 64};
const terDate loadDate = {2026, 7, 14};

// The answers of one kind of query, folded into one number (FNV-1a over their bytes).
class terDigest {
 public:
  template <class Value>
  void Add(const Value& value) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(Value); ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
  }
  void Add(const void* pointer) { Add(pointer != nullptr); }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

using terAnswers = std::map<std::string, uint64_t>;

// What one run found wrong, and what it counted.
struct terRunResult {
  std::vector<std::string> problems;
  size_t allocations = 0;  // requests up to the end of the first session's close
  bool failed = false;     // the failing allocation came within the first session
  int loaded = 0;
  terAnswers answers;      // of the first session
  std::vector<std::u16string> errors;
  std::string failedRequest;  // the owner and size of the allocation that failed
  std::vector<terLogEntry> log;  // what the first session logged
  size_t blocksAfterClose = 0;    // what the module held after the first session's close
};

std::string Narrow(const std::u16string& text) { return terNarrow(text); }

// The demo installation the runs load, and where the query points lie.
struct terDemo {
  std::u16string catalogue;
  std::u16string theaters;
  double width = 0.0, depth = 0.0;
  double lowest = 0.0, highest = 0.0;
};

class terSession {
 public:
  terSession(terITerrainEngineClass& engine, hstHostClass& host, const terDemo& demo)
      : engine_(engine), host_(host), demo_(demo) {}

  // Scan, select, load, frames, queries; the answers of every kind.
  terAnswers Run(int* loaded) {
    engine_.SetCatalogueDirectories(demo_.catalogue.c_str(), demo_.theaters.c_str());
    engine_.LoadCatalogue();
    engine_.SelectTheaterByName(u"Demo");
    *loaded = engine_.LoadTerrain(&loadSettings, &loadDate);
    terAnswers answers;
    DrawFrames(answers);
    AskQueries(answers);
    return answers;
  }
  void Close() {
    engine_.CloseTerrain();
    engine_.ClearCatalogue();
  }

 private:
  terITerrainEngineClass& engine_;
  hstHostClass& host_;
  const terDemo& demo_;

  // The viewer flies a circle over the terrain.
  void DrawFrames(terAnswers& answers) {
    terDigest digest;
    for (int frame = 0; frame < frameCount; ++frame) {
      const double angle = frame * 0.0628;
      double* position = host_.graphics.Camera().position;
      position[0] = demo_.width * (0.5 + 0.3 * std::cos(angle));
      position[1] = demo_.depth * (0.5 + 0.3 * std::sin(angle));
      position[2] = demo_.highest + 200.0;
      engine_.UpdateView(800.0f);
      engine_.DrawTerrain();
      engine_.DrawMap();
      float ranges[4] = {};
      engine_.GetViewRanges(ranges);
      digest.Add(ranges);
    }
    answers["frames"] = digest.Value();
  }

  void AskQueries(terAnswers& answers) {
    std::mt19937 random(14);
    std::uniform_real_distribution<double> across(-0.05, 1.05), inside(0.0, 0.999), height(-0.2, 1.2);
    std::uniform_int_distribution<int> month(0, 13), day(0, 32);
    const auto point = [&](std::uniform_real_distribution<double>& share) {
      return std::pair<double, double>{share(random) * demo_.width, share(random) * demo_.depth};
    };
    const auto point3 = [&](double* p) {
      p[0] = across(random) * demo_.width;
      p[1] = across(random) * demo_.depth;
      p[2] = demo_.lowest + height(random) * (demo_.highest - demo_.lowest + 1.0);
    };
    terDigest base, sample, detailed, top, normal, frame, segment, sight, water, ground, reference, season;
    for (int i = 0; i < queriesPerKind; ++i) {
      auto [x, y] = point(across);
      base.Add(engine_.GetBaseHeight(x, y));
      sample.Add(engine_.GetSampleHeight(x, y));
      detailed.Add(engine_.GetDetailedHeight(x, y));
      ground.Add(engine_.GetGroundHeight(x, y));
      water.Add(engine_.IsWater(x, y));
      float n[3], f[9];
      engine_.GetNormal(x, y, n);
      normal.Add(n);
      engine_.GetFrame(x, y, f);
      frame.Add(f);
      double r[2] = {}, back[2] = {};
      engine_.TerrainToReference(x, y, r);
      engine_.ReferenceToTerrain(r[0], r[1], &back[0], &back[1]);
      reference.Add(r);
      reference.Add(back);
      // The tile top has no inside test: its caller passes points inside the terrain.
      auto [u, v] = point(inside);
      if (engine_.GetTerrainWidth() > 0.0f) top.Add(engine_.GetTileTop(u, v));
      double a[3], b[3];
      point3(a);
      point3(b);
      terHitRecord hit = {};
      segment.Add(engine_.IntersectSegment(a, b, &hit));
      segment.Add(hit);
      sight.Add(engine_.IsLineOfSightClear(a, b));
      const terDate date = {2026, month(random), day(random)};
      const terSeasonInfo* found = engine_.FindSeason(&date);
      season.Add(found ? found->startMonth * 100 + found->startDay : -1);
    }
    answers["base height (15)"] = base.Value();
    answers["sample height (16)"] = sample.Value();
    answers["detailed height (17)"] = detailed.Value();
    answers["tile top (18)"] = top.Value();
    answers["normal (19)"] = normal.Value();
    answers["frame (20)"] = frame.Value();
    answers["intersection (33)"] = segment.Value();
    answers["line of sight (34)"] = sight.Value();
    answers["water (35)"] = water.Value();
    answers["ground height (36)"] = ground.Value();
    answers["reference conversions (37, 38)"] = reference.Value();
    answers["season (39)"] = season.Value();
  }
};

std::vector<std::string> Differences(const terAnswers& got, const terAnswers& expected) {
  std::vector<std::string> kinds;
  for (const auto& [kind, value] : expected) {
    const auto found = got.find(kind);
    if (found == got.end() || found->second != value) kinds.push_back(kind);
  }
  return kinds;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// One whole host run with the failAt-th allocation failing (0: none).
terRunResult RunHost(const terDemo& demo, size_t failAt, const terRunResult* normal) {
  const terAnswers* expected = normal ? &normal->answers : nullptr;
  terRunResult result;
  const auto problem = [&](const std::string& text) { result.problems.push_back(text); };
  hstHostClass host;
  hstModuleClass module;
  if (!module.Load(TERRAIN_MODULE_PATH)) {
    problem("the module does not load: " + module.Error());
    return result;
  }
  terLogCapture::Install(module);
  host.memory.RecordRequests(failAt > 0);
  host.memory.ResetAllocationRequests();
  host.memory.FailAllocation(failAt);
  if (!module.Initialise(hostValue, host.shell)) {
    problem("InitDLL registered no engine");
    host.memory.FailAllocation(0);
    module.Unload();
    return result;
  }
  terITerrainEngineClass& engine = *module.Engine();
  const size_t initialBlocks = host.memory.BlocksOutstanding(u"TER");

  terSession session(engine, host, demo);
  result.answers = session.Run(&result.loaded);
  session.Close();
  result.allocations = host.memory.AllocationRequests();
  result.failed = failAt > 0 && failAt <= result.allocations;
  host.memory.FailAllocation(0);
  host.memory.RecordRequests(false);
  if (result.failed) {
    const memMemoryManagerClass::Request& request = host.memory.Requests()[failAt - 1];
    result.failedRequest = Narrow(request.owner) + " " + std::to_string(request.size) + " bytes";
  }
  // After the close the module holds what it held after InitDLL; a catalogue whose allocation
  // failed there is made when the catalogue is first used, as a run without failure has it.
  result.blocksAfterClose = host.memory.BlocksOutstanding(u"TER");
  const size_t allowed = std::max(initialBlocks, normal ? normal->blocksAfterClose : initialBlocks);
  if (result.blocksAfterClose > allowed)
    problem("after the close the module holds " + std::to_string(result.blocksAfterClose) + " blocks, after InitDLL " +
            std::to_string(initialBlocks));
  if (host.files.OpenHandles() != 0) problem(std::to_string(host.files.OpenHandles()) + " files left open");

  result.errors = terLogCapture::Errors();
  result.log = terLogCapture::Entries();
  if (result.failed) {
    // A failure the module absorbed (the load worked and every answer is as in a run without
    // one) needs no report; any other must be reported.
    const std::vector<std::string> differing = expected ? Differences(result.answers, *expected) : std::vector<std::string>();
    if (result.errors.empty() && (!result.loaded || !differing.empty()))
      problem(std::string("the failure was not reported, ") +
              (result.loaded ? "answers differ: " + Joined(differing) : "the load failed"));
    std::vector<std::u16string> sorted = result.errors;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i] == sorted[i - 1] && (i == 1 || sorted[i - 1] != sorted[i - 2]))
        problem("reported more than once: \"" + Narrow(sorted[i]) + "\"");
  } else if (expected) {
    if (!result.errors.empty()) problem("errors without a failure: \"" + Narrow(result.errors.front()) + "\"");
    if (!result.loaded) problem("the load failed without a failure");
    const std::vector<std::string> differing = Differences(result.answers, *expected);
    if (!differing.empty()) problem("answers differ without a failure: " + Joined(differing));
  }

  // With memory back, the module works as if nothing had happened.
  terLogCapture::Clear();
  int loadedAgain = 0;
  const terAnswers again = session.Run(&loadedAgain);
  session.Close();
  if (!loadedAgain) problem("the later load fails");
  if (expected) {
    const std::vector<std::string> differing = Differences(again, *expected);
    if (!differing.empty()) problem("the later load answers otherwise: " + Joined(differing));
  }
  if (!terLogCapture::Errors().empty())
    problem("the later load reports \"" + Narrow(terLogCapture::Errors().front()) + "\"");
  if (host.memory.BlocksOutstanding(u"TER") != result.blocksAfterClose) problem("the later load leaves blocks behind");

  module.Exit();
  module.Unload();
  if (host.memory.BlocksOutstanding(u"TER") != 0) problem("blocks left after ExitDLL");
  if (host.memory.DoubleFrees() != 0) problem("a block freed twice");
  if (host.memory.ForeignFrees() != 0) problem("a block freed that the memory service never handed out");
  if (host.files.OpenHandles() != 0) problem("files left open after ExitDLL");
  if (!host.graphics.EveryTextureReleasedOnce())
    problem(std::to_string(host.graphics.LiveTextures()) + " textures not given back, " +
            std::to_string(host.graphics.ReleaseErrors().size()) + " wrong releases");
  if (host.graphics.LiveMeshBuffers() != 0 || !host.graphics.MeshReleaseErrors().empty())
    problem(std::to_string(host.graphics.LiveMeshBuffers()) + " mesh buffers not given back, " +
            std::to_string(host.graphics.MeshReleaseErrors().size()) + " wrong releases");
  for (const char16_t* tag : {u"GFX", u"MEM", u"FMG", u"RND", u"APP", u"DLL", u"DBG"})
    if (host.shell.HoldCount(tag) != 0) problem("the service " + Narrow(tag) + " is still held");
  return result;
}

// Writes the demo installation with the tool; its extents and heights come from a load.
bool MakeDemo(const fs::path& directory, terDemo& demo) {
  const terToolResult made = terMakeDemo(directory / "demo");
  if (made.exitCode != 0) {
    std::fprintf(stderr, "sweep: terrain make-demo failed: %s\n", made.err.c_str());
    return false;
  }
  demo.catalogue = terModulePath(directory / "demo" / "catalogue");
  demo.theaters = terModulePath(directory / "demo" / "theaters");
  return true;
}

bool MeasureDemo(terDemo& demo) {
  hstHostClass host;
  hstModuleClass module;
  if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(hostValue, host.shell)) return false;
  terITerrainEngineClass& engine = *module.Engine();
  engine.SetCatalogueDirectories(demo.catalogue.c_str(), demo.theaters.c_str());
  engine.LoadCatalogue();
  bool loaded = engine.SelectTheaterByName(u"Demo") == 1 && engine.LoadTerrain(&loadSettings, &loadDate) == 1;
  if (loaded) {
    demo.width = engine.GetTerrainWidth();
    demo.depth = engine.GetTerrainDepth();
    const uint16_t* samples = engine.GetHeightSamples();
    const size_t count = size_t(engine.GetHeightFieldWidth()) * size_t(engine.GetHeightFieldDepth());
    const auto [lowest, highest] = std::minmax_element(samples, samples + count);
    demo.lowest = *lowest;
    demo.highest = *highest;
  }
  engine.CloseTerrain();
  engine.ClearCatalogue();
  module.Exit();
  return loaded;
}

struct terSweepOptions {
  size_t first = 50;        // every allocation up to this one
  size_t strideRuns = 50;   // about this many runs after it, evenly spread
  size_t stride = 0;      // or this stride
  bool verbose = false;
  size_t only = 0;        // just this run, with every message it logged
};

bool ParseOptions(int argc, char** argv, terSweepOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--long") {
      options.first = 2000;
      options.strideRuns = 2000;
    } else if (option == "--first" && i + 1 < argc) {
      options.first = std::stoul(argv[++i]);
    } else if (option == "--stride" && i + 1 < argc) {
      options.stride = std::stoul(argv[++i]);
    } else if (option == "--run" && i + 1 < argc) {
      options.only = std::stoul(argv[++i]);
    } else if (option == "--verbose") {
      options.verbose = true;
    } else {
      std::fprintf(stderr, "usage: test_sweep [--long] [--first N] [--stride S] [--run N] [--verbose]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  terSweepOptions options;
  if (!ParseOptions(argc, argv, options)) return 2;
  const auto started = std::chrono::steady_clock::now();
  const fs::path directory = terMakeTemporaryDirectory("AllocationFailureSweep");
  terDemo demo;
  if (!MakeDemo(directory, demo) || !MeasureDemo(demo)) {
    std::fprintf(stderr, "sweep: the demo theater does not load\n");
    return 1;
  }

  const terRunResult normal = RunHost(demo, 0, nullptr);
  const terRunResult checked = RunHost(demo, 0, &normal);
  int failures = 0;
  const auto report = [&](size_t n, const terRunResult& run) {
    if (run.problems.empty()) return;
    ++failures;
    std::printf("run %zu (%s failing): %s\n", n, run.failedRequest.c_str(), Joined(run.problems).c_str());
  };
  report(0, checked);
  if (normal.loaded != 1 || !normal.problems.empty() || normal.allocations == 0) {
    std::printf("sweep: a run where nothing fails does not work: %s\n", Joined(normal.problems).c_str());
    return 1;
  }

  const size_t count = normal.allocations;
  const size_t first = std::min(options.first, count);
  const size_t rest = count - first;
  const size_t stride = options.stride ? options.stride : std::max<size_t>(1, (rest + options.strideRuns - 1) / std::max<size_t>(1, options.strideRuns));
  std::vector<size_t> points;
  if (options.only) {
    const terRunResult run = RunHost(demo, options.only, &normal);
    report(options.only, run);
    for (const terLogEntry& entry : run.log)
      std::printf("  logged %d: %s\n", entry.severity, Narrow(entry.text).c_str());
    return failures ? 1 : 0;
  }
  for (size_t n = 1; n <= first; ++n) points.push_back(n);
  for (size_t n = first + stride; n <= count; n += stride) points.push_back(n);
  if (points.back() != count) points.push_back(count);

  size_t failedLoads = 0;
  for (size_t n : points) {
    const terRunResult run = RunHost(demo, n, &normal);
    failedLoads += run.loaded == 0;
    report(n, run);
    if (options.verbose)
      std::printf("run %zu: load %d, %zu errors%s\n", n, run.loaded, run.errors.size(),
                  run.errors.empty() ? "" : (", first \"" + Narrow(run.errors.front()) + "\"").c_str());
  }
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("sweep: %zu allocations in a normal run; %zu runs (every one up to %zu, then every %zu), %zu loads "
              "failed, %d runs with problems, %.1f s\n",
              count, points.size(), first, stride, failedLoads, failures, seconds);
  return failures ? 1 : 0;
}
