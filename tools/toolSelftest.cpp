// terrain selftest: loads the module through the host, runs its life cycle and checks every
// step a host relies on.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "toolCommand.h"
#include "toolSession.h"
#include "toolText.h"
#include "utlPlatform.h"

namespace {

// The value only has to be recognisable: it goes into the shell before the module loads, and the
// run passes only if Close returns the same number, which shows that ExitDLL hands the shell's
// answer through unchanged.
constexpr int dbgReleaseResult = 0x44424721;  // what this host answers for releasing "DBG"

// A failed check does not stop the run. It is printed and counted, and RunSelftest turns the count
// into the exit status at the end, so one run shows every check that it reaches.
class toolChecklist {
 public:
  void Check(bool passed, const std::string& what) {
    std::printf("  [%s] %s\n", passed ? " ok " : "FAIL", what.c_str());
    if (!passed) ++failures_;
  }
  int Failures() const { return failures_; }

 private:
  int failures_ = 0;
};

// Joins the half-open range from..to; a range that runs past the end is cut short. With the
// entries a, b, c, the range 1..9 gives "b, c", and a range that begins beyond the end gives an
// empty text.
std::string Join(const std::vector<std::string>& entries, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < entries.size(); ++i) text += (text.empty() ? "" : ", ") + entries[i];
  return text;
}

// Stream formatting writes a zero as "0", while std::to_string writes a floating-point zero as
// "0.000000". The expected texts of the probes depend on which of the two a probe uses.
std::string Floats(const float* values, int count) {
  std::ostringstream out;
  out << "(";
  for (int i = 0; i < count; ++i) out << (i ? ", " : "") << values[i];
  out << ")";
  return out.str();
}

// An address differs from run to run, so a probe can only compare whether there is one.
std::string Pointer(const void* pointer) { return pointer ? "non-null" : "null"; }

// One question to the engine with its answer as text. The answer must equal the expected text
// character for character; the slot number serves only to label the printed line.
struct toolProbe {
  int slot;
  const char* name;
  std::function<std::string(terITerrainEngineClass&)> ask;
  std::string expected;
};

// The engine's answers with a catalogue of no theaters and no terrain.
std::vector<toolProbe> EmptyStateProbes(const std::u16string& emptyDirectory) {
  // The [=] lambdas copy both arrays, so the probes can run after this function has returned. In
  // the IntersectSegment probe b is the end of the segment, and its coordinates are the point
  // expected back when nothing is hit: (-5, 7, 9).
  const double a[3] = {10.0, 20.0, 30.0};
  const double b[3] = {-5.0, 7.0, 9.0};
  // The table is run from top to bottom and the probes share one engine, so the order is that of a
  // life cycle, not of the slot numbers: the directories are set before the catalogue is loaded,
  // and CloseTerrain comes after the queries. Output arguments start with values such as -1,
  // "untouched" or a non-null pointer, so the answer shows whether the engine wrote to them or
  // left them alone.
  return {
      {2, "SetCatalogueDirectories", [=](auto& e) { e.SetCatalogueDirectories(emptyDirectory.c_str(), emptyDirectory.c_str()); return std::string("done"); }, "done"},
      {0, "LoadCatalogue", [](auto& e) { e.LoadCatalogue(); return std::string("done"); }, "done"},
      {3, "GetTheaterCount", [](auto& e) { return std::to_string(e.GetTheaterCount()); }, "0"},
      {4, "GetTheaterFullName", [](auto& e) { return Pointer(e.GetTheaterFullName(0)); }, "null"},
      {5, "GetTheaterName", [](auto& e) { return Pointer(e.GetTheaterName(0)); }, "null"},
      {6, "FindTheater", [](auto& e) { return std::to_string(e.FindTheater(u"Korea")); }, "-1"},
      {7, "IsDogfightOnly", [](auto& e) { return std::to_string(e.IsDogfightOnly(0)); }, "0"},
      {8, "SelectTheater", [](auto& e) { return std::to_string(e.SelectTheater(0)); }, "0"},
      {9, "SelectTheaterByName", [](auto& e) { return std::to_string(e.SelectTheaterByName(u"Korea")); }, "0"},
      {10, "GetTheaterDirectory", [](auto& e) { char16_t buffer[260] = u"untouched"; const int r = e.GetTheaterDirectory(buffer, 260); return std::to_string(r) + " " + toolUtf8(buffer); }, "0 untouched"},
      {11, "GetCurrentTheater", [](auto& e) { terTheaterInfo* info = reinterpret_cast<terTheaterInfo*>(&e); const int r = e.GetCurrentTheater(&info); return std::to_string(r) + " " + Pointer(info); }, "1 null"},
      {1, "ClearCatalogue", [](auto& e) { e.ClearCatalogue(); return std::string("done"); }, "done"},
      {12, "LoadTerrain", [](auto& e) { terLoadSettings s = {5000.0f, 1, 3, 1, 0, 0, 2, 0}; terDate d = {2026, 6, 21}; return std::to_string(e.LoadTerrain(&s, &d)); }, "0"},
      {14, "GetViewRanges", [](auto& e) { float r[3] = {-1, -1, -1}; e.GetViewRanges(r); return Floats(r, 3); }, "(0, 0, 0)"},
      {15, "GetBaseHeight", [](auto& e) { return std::to_string(e.GetBaseHeight(10.0, 10.0)); }, "0.000000"},
      {16, "GetSampleHeight", [](auto& e) { return std::to_string(e.GetSampleHeight(10.0, 10.0)); }, "0.000000"},
      {17, "GetDetailedHeight", [](auto& e) { return std::to_string(e.GetDetailedHeight(10.0, 10.0)); }, "0.000000"},
      {18, "GetTileTop", [](auto& e) { return std::to_string(e.GetTileTop(10.0, 10.0)); }, "0.000000"},
      {19, "GetNormal", [](auto& e) { float n[3] = {-1, -1, -1}; e.GetNormal(10.0, 10.0, n); return Floats(n, 3); }, "(0, 0, 1)"},
      {20, "GetFrame", [](auto& e) { float f[9] = {}; e.GetFrame(10.0, 10.0, f); return Floats(f, 9); }, "(1, 0, 0, 0, 1, 0, 0, 0, 1)"},
      {21, "UpdateView", [](auto& e) { e.UpdateView(5000.0f); return std::string("done"); }, "done"},
      {22, "DrawTerrain", [](auto& e) { e.DrawTerrain(); return std::string("done"); }, "done"},
      {23, "NoOperation", [](auto& e) { e.NoOperation(); return std::string("done"); }, "done"},
      {24, "DrawMap", [](auto& e) { e.DrawMap(); return std::string("done"); }, "done"},
      {25, "GetTerrainWidth", [](auto& e) { return std::to_string(e.GetTerrainWidth()); }, "0.000000"},
      {26, "GetTerrainDepth", [](auto& e) { return std::to_string(e.GetTerrainDepth()); }, "0.000000"},
      {27, "GetHeightFieldWidth", [](auto& e) { return std::to_string(e.GetHeightFieldWidth()); }, "0"},
      {28, "GetHeightFieldDepth", [](auto& e) { return std::to_string(e.GetHeightFieldDepth()); }, "0"},
      {29, "GetHeightFieldCellSize", [](auto& e) { return std::to_string(e.GetHeightFieldCellSize()); }, "0.000000"},
      {30, "GetTileFieldWidth", [](auto& e) { return std::to_string(e.GetTileFieldWidth()); }, "0"},
      {31, "GetTileFieldDepth", [](auto& e) { return std::to_string(e.GetTileFieldDepth()); }, "0"},
      {32, "GetTileSize", [](auto& e) { return std::to_string(e.GetTileSize()); }, "0.000000"},
      {33, "IntersectSegment", [=](auto& e) { terHitRecord h = {7, 0, {1, 2, 3}}; const int r = e.IntersectSegment(a, b, &h); std::ostringstream out; out << r << " flag " << h.noContact << " point (" << h.point[0] << ", " << h.point[1] << ", " << h.point[2] << ")"; return out.str(); }, "0 flag 0 point (-5, 7, 9)"},
      {34, "IsLineOfSightClear", [=](auto& e) { return std::to_string(e.IsLineOfSightClear(a, b)); }, "0"},
      {35, "IsWater", [](auto& e) { return std::to_string(e.IsWater(10.0, 10.0)); }, "0"},
      {36, "GetGroundHeight", [](auto& e) { return std::to_string(e.GetGroundHeight(10.0, 10.0)); }, "0.000000"},
      {37, "TerrainToReference", [](auto& e) { double r[2] = {}; e.TerrainToReference(3.0, 4.0, r); std::ostringstream out; out << "(" << r[0] << ", " << r[1] << ")"; return out.str(); }, "(3, 4)"},
      {38, "ReferenceToTerrain", [](auto& e) { double x = 0, y = 0; e.ReferenceToTerrain(3.0, 4.0, &x, &y); std::ostringstream out; out << "(" << x << ", " << y << ")"; return out.str(); }, "(3, 4)"},
      {39, "FindSeason", [](auto& e) { terDate d = {2026, 1, 15}; return Pointer(e.FindSeason(&d)); }, "null"},
      {40, "LoadTerrainFields", [=](auto& e) { return std::to_string(e.LoadTerrainFields((emptyDirectory + u"\\missing").c_str())); }, "0"},
      {42, "SaveTerrainFields", [=](auto& e) { e.SaveTerrainFields((emptyDirectory + u"\\saved").c_str()); return std::string("done"); }, "done"},
      {44, "RefineHeightField", [](auto& e) { e.RefineHeightField(); return std::string("done"); }, "done"},
      {46, "GetHeightSamples", [](auto& e) { return Pointer(e.GetHeightSamples()); }, "null"},
      {48, "GetTileRecords", [](auto& e) { return Pointer(e.GetTileRecords()); }, "null"},
      {49, "GetTextureCount", [](auto& e) { return std::to_string(e.GetTextureCount()); }, "0"},
      {41, "UnloadTerrain", [](auto& e) { e.UnloadTerrain(); return std::string("done"); }, "done"},
      {13, "CloseTerrain", [](auto& e) { e.CloseTerrain(); return std::string("done"); }, "done"},
      // The creating operations last: with empty sizes they create nothing.
      {43, "GenerateTerrain", [](auto& e) { return std::to_string(e.GenerateTerrain(0.0f, 0.0f, 10.0f, 1.0f, 1.0f)); }, "0"},
      {45, "SetHeightField", [](auto& e) { return std::to_string(e.SetHeightField(0, 0, 10.0f, 0.0f, nullptr)); }, "0"},
      {47, "SetTileField", [](auto& e) { return std::to_string(e.SetTileField(0, 0, 40.0f, nullptr)); }, "0"},
  };
}

// A new empty directory for the catalogue probes, in the module's path form.
std::string MakeEmptyDirectory() {
  namespace fs = std::filesystem;
  // The error code keeps the filesystem calls from throwing. If there is no temporary directory,
  // it is already set when the loop starts, so no attempt is made and the result is empty.
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  std::random_device seed;
  std::mt19937 generator(seed());
  // create_directory fails for a name that exists: the directory made is a new one.
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    // When the directory already exists, create_directory returns false without an error, and the
    // next attempt draws another number. A real failure, such as a missing permission, sets the
    // error and ends the loop.
    const fs::path path = base / ("terrain-selftest-" + std::to_string(generator() % 100000000));
    if (fs::create_directory(path, error)) return path.string();
  }
  return "";
}

// The host is prepared before Open, because the module acquires services while it starts. After
// that the steps depend on each other: the start journal is compared before a probe can add to it,
// and the memory account is read only after Close, when ExitDLL has given everything back.
int RunSelftest(const toolArguments& arguments) {
  toolSession session;
  hstHostClass& host = session.Host();
  // Recording starts before the module is loaded, so that the ownership check further down also
  // covers the requests made during start-up.
  host.memory.RecordRequests(true);
  host.shell.SetReleaseResult(u"DBG", dbgReleaseResult);
  toolChecklist checks;

  std::printf("Loading the module\n");
  // Open has already reported the reason on stderr, and the session's destructor cleans up
  // whatever was loaded.
  if (!session.Open(arguments)) return 1;
  // The vectors are compared as a whole, so an extra, missing or swapped entry fails the check
  // just as a wrong name does.
  const std::vector<std::string> expectedStart = {"acquire DBG", "acquire MEM", "acquire APP", "acquire DLL",
                                                  "acquire FMG", "acquire RND", "APP 24",      "APP 23",
                                                  "APP 25",      "register TER"};
  // This is a reference to the live journal, which keeps growing as the module runs; the later
  // steps read the new entries through it.
  const std::vector<std::string>& journal = host.journal.Entries();
  std::printf("Services acquired: %s\n", Join(journal, 0, journal.size()).c_str());
  checks.Check(journal == expectedStart, "InitDLL: DBG, MEM, APP, DLL, FMG, RND, then APP 24, 23, 25, then registration");
  // Find may give null when nothing is registered, so the pointer is tested before the host value
  // is read.
  const auto* registration = host.shell.Find(u"TER");
  checks.Check(registration && registration->hostValue == toolSession::hostValue,
               "the engine is registered under \"TER\" with the host value unchanged");

  std::printf("Empty-state answers\n");
  const std::string directory = MakeEmptyDirectory();
  char16_t modulePath[PATH_MAX];
  utlModulePath(directory.c_str(), modulePath, PATH_MAX);
  // The argument becomes a temporary string that may be gone before the loop body runs. The probes
  // hold their own copies of it, and the returned vector itself lives until the loop ends.
  for (const toolProbe& probe : EmptyStateProbes(modulePath)) {
    const std::string answer = probe.ask(session.Engine());
    checks.Check(answer == probe.expected,
                 std::to_string(probe.slot) + " " + probe.name + ": " + answer +
                     (answer == probe.expected ? "" : " (expected " + probe.expected + ")"));
  }
  std::error_code ignored;
  // remove deletes a directory only when it is empty. If a probe left a file in it, the directory
  // stays, and that does not count as a failed check.
  if (!directory.empty()) std::filesystem::remove(directory, ignored);
  // The hold count is taken before Close, so a release made only in ExitDLL would come too late to
  // pass.
  checks.Check(host.shell.HoldCount(u"GFX") == 0, "the graphics service is released by CloseTerrain");

  std::printf("Exiting\n");
  // Marks where the exit entries begin. If the journal holds 14 entries now, the slice taken after
  // Close starts at index 14.
  const size_t exitStart = journal.size();
  const int exitResult = session.Close();
  // The iterators are taken after Close, because entries added during the exit may move the
  // vector's storage.
  const std::vector<std::string> exitJournal(journal.begin() + static_cast<long>(exitStart), journal.end());
  std::printf("Services released: %s\n", Join(exitJournal, 0, exitJournal.size()).c_str());
  // The services go back in the reverse of the order in which they were acquired. The engine is
  // unregistered first, and its remaining memory is freed while MEM is still held.
  const std::vector<std::string> expectedExit = {"unregister TER", "release RND", "release FMG",  "release DLL",
                                                 "release APP",    "MEM free-all TER", "release MEM", "release DBG"};
  checks.Check(exitJournal == expectedExit, "ExitDLL: RND, FMG, DLL, APP, MEM free-all, MEM, DBG");
  checks.Check(exitResult == dbgReleaseResult, "ExitDLL returns what the shell answered for releasing DBG");

  // Starts as false when no request was recorded, so an empty record fails the check instead of
  // passing for lack of a counterexample.
  bool allOwned = !host.memory.Requests().empty();
  for (const auto& request : host.memory.Requests()) allOwned = allOwned && request.owner == u"TER";
  // Blocks still counted here survived even the free-all that ExitDLL asks for.
  const auto account = host.memory.Account(u"TER");
  std::printf("Memory: %zu requests, %zu blocks freed one by one, %zu outstanding after ExitDLL\n",
              host.memory.Requests().size(), account.frees, account.blocks);
  checks.Check(allOwned, "every memory request is owned by \"TER\"");
  checks.Check(account.blocks == 0, "blocks outstanding after ExitDLL: 0");
  checks.Check(host.memory.DoubleFrees() == 0 && host.memory.ForeignFrees() == 0,
               "no block freed twice, no foreign pointer freed");

  // Any failed check makes the exit status 1, so a script can rely on the status without reading
  // the output.
  if (checks.Failures()) {
    std::printf("selftest: %d check(s) failed\n", checks.Failures());
    return 1;
  }
  std::printf("selftest: all checks passed\n");
  return 0;
}

}  // namespace

// Both options in the usage text are read by toolSession::Open; RunSelftest only passes its
// arguments on.
TOOL_COMMAND("selftest", "load the module through the host and check its life cycle", "[--module PATH] [--verbose]",
             "Loads the TerrainEngine module through the reference host, runs its life cycle and\n"
             "checks the order of the services acquired and released, the engine's answers\n"
             "without a terrain, and the memory accounting. Exits 0 only if every check passes.",
             toolSessionOptions(), {}, 0, RunSelftest);
