// A host of the terrain engine written against the contract headers alone: its own shell and
// services, the module loaded as a plug-in, and the engine driven through its 50 operations in
// the order a host uses them (catalogue, select, load, queries, a frame, close), printing what
// it gets.
//
//   terrain-example-host [--module PATH] [--verbose] DIR
//
// DIR is an installation as `terrain make-demo DIR` writes it: DIR/catalogue and DIR/theaters
// with the theater Demo. See docs/HOST.md for the whole contract.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exFileManager.h"
#include "exGraphics.h"
#include "exModule.h"
#include "exServices.h"
#include "exText.h"
#include "terTerrainEngine.h"

#ifndef EXAMPLE_MODULE_PATH
#define EXAMPLE_MODULE_PATH ""
#endif

namespace {

bool verbose = false;

// The module's messages: warnings and errors always, the rest with --verbose. The module calls
// this and cannot pass an exception on: nothing may leave it.
void PrintMessage(int severity, const char16_t* message) noexcept {
  static const char* const names[] = {"info", "notice", "warning", "error"};
  if (severity < terLogWarning && !verbose) return;
  try {
    std::fprintf(stderr, "module %s: %s\n", names[severity >= 0 && severity <= 3 ? severity : 3],
                 exUtf8(message).c_str());
  } catch (...) {
    std::fputs("module error: a message was lost: out of memory\n", stderr);
  }
}

// Numbers as the `terrain` tool prints them: the shortest text that reads back to the same value.
template <class Number>
std::string Text(Number value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

std::string Point(const double* p) { return "(" + Text(p[0]) + ", " + Text(p[1]) + ", " + Text(p[2]) + ")"; }

// ---- Catalogue and selection (operations 0 to 11) --------------------------------------------

bool ScanCatalogue(terITerrainEngineClass& engine, const std::string& directory) {
  const std::u16string catalogue = exModulePath(directory + "/catalogue");
  const std::u16string theaters = exModulePath(directory + "/theaters");
  engine.SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());  // 2
  engine.LoadCatalogue();                                               // 0
  const int count = engine.GetTheaterCount();                           // 3
  std::printf("theaters    %d in %s\n", count, exUtf8(theaters.c_str()).c_str());
  for (int i = 0; i < count; ++i)
    std::printf("  %d %s \"%s\"%s\n", i, exUtf8(engine.GetTheaterName(i)).c_str(),  // 5
                exUtf8(engine.GetTheaterFullName(i)).c_str(),                        // 4
                engine.IsDogfightOnly(i) ? " (dogfight only)" : "");                 // 7
  return count > 0;
}

bool SelectTheater(terITerrainEngineClass& engine, const char16_t* name) {
  if (engine.FindTheater(name) < 0 || !engine.SelectTheaterByName(name)) {  // 6, 9
    std::fprintf(stderr, "no theater named %s\n", exUtf8(name).c_str());
    return false;
  }
  terTheaterInfo* theater = nullptr;
  engine.GetCurrentTheater(&theater);  // 11: the record stays the catalogue's
  char16_t directory[260] = {};
  const int onDisk = engine.GetTheaterDirectory(directory, 260);  // 10
  std::printf("selected    %s, %d seasons, directory %s\n", exUtf8(theater->shortName).c_str(), theater->seasonCount,
              onDisk ? exUtf8(directory).c_str() : "(none on disk)");
  return true;
}

// ---- Terrain load (operation 12) -------------------------------------------------------------

bool LoadTerrain(terITerrainEngineClass& engine, const terDate& date) {
  terLoadSettings settings = {};
  settings.viewDistance = 3200.0f;   // world units of terrain drawn around the viewer: a ring of
                                     // patches (two mesh buffers each) of that radius
  settings.meshLevel = 2;            // 2^(2 + 2) = 16 detail cells along a tile side
  settings.objectRadius = 3;         // tiles around the viewer that carry objects
  settings.waterEffectLevel = 2;
  settings.bumpMapping = 1;
  settings.detailLevel = 3;          // 0 to 3: objects and their budgets
  if (!engine.LoadTerrain(&settings, &date)) {
    std::fprintf(stderr, "the terrain did not load (run with --verbose for the module's reasons)\n");
    return false;
  }
  std::printf("loaded      %s x %s world units; height field %d x %d samples of %s; tile field %d x %d tiles of %s; "
              "%d texture sets\n",
              Text(engine.GetTerrainWidth()).c_str(), Text(engine.GetTerrainDepth()).c_str(),                 // 25, 26
              engine.GetHeightFieldWidth(), engine.GetHeightFieldDepth(), Text(engine.GetHeightFieldCellSize()).c_str(),  // 27-29
              engine.GetTileFieldWidth(), engine.GetTileFieldDepth(), Text(engine.GetTileSize()).c_str(),     // 30-32
              engine.GetTextureCount());                                                                      // 49
  const terSeasonInfo* season = engine.FindSeason(&date);  // 39
  if (season)
    std::printf("season      %02d/%02d falls in %02d/%02d-%02d/%02d, textures from %s\n", date.month, date.day,
                season->startMonth, season->startDay, season->endMonth, season->endDay,
                season->directory ? exUtf8(season->directory).c_str() : "the theater directory");
  else
    std::printf("season      %02d/%02d falls in no season\n", date.month, date.day);
  return true;
}

// ---- Queries (operations 15 to 20, 33 to 36) -------------------------------------------------

// One line per point in the form of `terrain height --batch`: x,y,height,sample,top,nx,ny,nz,detailed.
void AskGround(terITerrainEngineClass& engine) {
  const double points[][2] = {{5000, 5000}, {1234.5, 8765.25}, {100, 100}, {10239, 20}, {-10, 50}, {10240, 0}};
  for (const auto& p : points) {
    const float height = engine.GetBaseHeight(p[0], p[1]);       // 15
    const float sample = engine.GetSampleHeight(p[0], p[1]);     // 16
    const float detailed = engine.GetDetailedHeight(p[0], p[1]); // 17: the ground of 33 and 34
    const float top = engine.GetTileTop(p[0], p[1]);             // 18
    float normal[3];
    engine.GetNormal(p[0], p[1], normal);                        // 19
    std::printf("ground      %s,%s,%s,%s,%s,%s,%s,%s,%s\n", Text(p[0]).c_str(), Text(p[1]).c_str(), Text(height).c_str(),
                Text(sample).c_str(), Text(top).c_str(), Text(normal[0]).c_str(), Text(normal[1]).c_str(),
                Text(normal[2]).c_str(), Text(detailed).c_str());
  }
  float frame[9];
  engine.GetFrame(5000, 5000, frame);  // 20: rows x, y and z; z is the normal
  std::printf("detail      at 5000,5000: detailed height %s, water %s, frame z (%s, %s, %s)\n",
              Text(engine.GetDetailedHeight(5000, 5000)).c_str(),  // 17
              engine.IsWater(5000, 5000) ? "yes" : "no",          // 35
              Text(frame[6]).c_str(), Text(frame[7]).c_str(), Text(frame[8]).c_str());
}

void AskSegments(terITerrainEngineClass& engine) {
  const double high[2][3] = {{1000, 1000, 4000}, {9000, 9000, 4000}};  // above the highest sample
  std::printf("sight       %s to %s: %s\n", Point(high[0]).c_str(), Point(high[1]).c_str(),
              engine.IsLineOfSightClear(high[0], high[1]) ? "clear" : "blocked");  // 34
  const double down[2][3] = {{5000, 5000, 5000}, {5000, 5000, -100}};   // straight into the ground
  std::printf("sight       %s to %s: %s\n", Point(down[0]).c_str(), Point(down[1]).c_str(),
              engine.IsLineOfSightClear(down[0], down[1]) ? "clear" : "blocked");
  terHitRecord hit = {};
  const int result = engine.IntersectSegment(down[0], down[1], &hit);  // 33
  const std::string contact = hit.noContact ? "no contact" : "ground at " + Point(hit.point);
  std::printf("contact     %s to %s: %d, %s\n", Point(down[0]).c_str(), Point(down[1]).c_str(), result, contact.c_str());
}

// ---- A frame (operations 21, 22, 24) ---------------------------------------------------------

// A host renders a frame with: the view update (which reads the viewer from the camera), the
// terrain pass, and, when it shows the map, the map pass.
void DrawFrame(terITerrainEngineClass& engine, exGraphicsClass& graphics) {
  graphics.Camera().position[0] = 5000.0;
  graphics.Camera().position[1] = 5000.0;
  graphics.Camera().position[2] = 1500.0;
  const exGraphicsClass::Counts before = graphics.Tally();
  engine.UpdateView(3200.0f);   // 21
  engine.DrawTerrain();         // 22
  engine.DrawMap();             // 24
  const exGraphicsClass::Counts& after = graphics.Tally();
  std::printf("frame       %d graphics calls, %d draws\n", after.calls - before.calls, after.draws - before.draws);
}

// ---- Close (operations 13, 1) ----------------------------------------------------------------

void Close(terITerrainEngineClass& engine, const exGraphicsClass& graphics) {
  engine.CloseTerrain();    // 13: unloads and releases the graphics service
  engine.ClearCatalogue();  // 1
  const exGraphicsClass::Counts& tally = graphics.Tally();
  std::printf("closed      %d graphics calls: %d materials read, textures %d loaded and %d released, mesh buffers "
              "%d made and %d released\n",
              tally.calls, tally.materialsRead, tally.texturesLoaded, tally.texturesReleased, tally.buffersMade,
              tally.buffersReleased);
}

bool Drive(terITerrainEngineClass& engine, exGraphicsClass& graphics, const std::string& directory) {
  if (!ScanCatalogue(engine, directory) || !SelectTheater(engine, u"Demo")) return false;
  const terDate date = {2024, 6, 21};  // the engine reads the month and the day
  const bool loaded = LoadTerrain(engine, date);
  if (loaded) {
    AskGround(engine);
    AskSegments(engine);
    DrawFrame(engine, graphics);
  }
  // Operation 12 holds the graphics service even when it fails; 13 gives it back.
  Close(engine, graphics);
  return loaded;
}

// What a host checks after ExitDLL: everything the module took came back.
int CountLeftovers(const exShellClass& shell, const exMemoryClass& memory, const exFileManagerClass& files,
                   const exGraphicsClass& graphics) {
  int problems = 0;
  auto report = [&](bool bad, const char* what) {
    if (!bad) return;
    std::fprintf(stderr, "left behind: %s\n", what);
    ++problems;
  };
  report(memory.BlocksHeld(terEngineTag) != 0, "memory blocks of TER");
  report(memory.ForeignFrees() != 0, "frees of blocks MEM never handed out");
  report(files.OpenFiles() != 0, "open files");
  report(files.Registrations() != 0, "registered catalogue files");
  report(graphics.TexturesHeld() != 0 || graphics.BuffersHeld() != 0, "textures or mesh buffers");
  report(graphics.BadReleases() != 0, "releases of textures or buffers GFX never handed out");
  for (const char16_t* tag : {u"DBG", u"MEM", u"APP", u"DLL", u"FMG", u"RND", u"GFX"})
    report(shell.Holds(tag) != 0, ("the service " + exUtf8(tag)).c_str());
  return problems;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath = EXAMPLE_MODULE_PATH;
  std::string directory;
  bool usable = true;
  for (int i = 1; i < argc && usable; ++i) {
    if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) modulePath = argv[++i];
    else if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    else if (directory.empty() && argv[i][0] != '-') directory = argv[i];
    else usable = false;
  }
  if (!usable || directory.empty() || modulePath.empty()) {
    std::fprintf(stderr, "usage: terrain-example-host [--module PATH] [--verbose] DIR\n");
    return 2;
  }

  // The services, and the shell that hands them out by tag. Each is passed as a pointer to its
  // interface, converted to void*.
  exShellClass shell;
  exDebugClass debug;
  exMemoryClass memory;
  exApplicationClass application;
  exModuleManagerClass modules;
  exFileManagerClass files;
  exRandomClass random;
  exGraphicsClass graphics;
  shell.ProvideService(u"DBG", static_cast<dbgIDebugClass*>(&debug));
  shell.ProvideService(u"MEM", static_cast<memIMemoryManagerClass*>(&memory));
  shell.ProvideService(u"APP", static_cast<appIApplicationClass*>(&application));
  shell.ProvideService(u"DLL", static_cast<dllIDLLManagerClass*>(&modules));
  shell.ProvideService(u"FMG", static_cast<fmgIFileManagerClass*>(&files));
  shell.ProvideService(u"RND", static_cast<rndIRandomClass*>(&random));
  shell.ProvideService(u"GFX", static_cast<gfxIGraphicsClass*>(&graphics));

  exModuleClass module;
  if (!module.Load(modulePath)) {
    std::fprintf(stderr, "%s\n", module.Error().c_str());
    return 1;
  }
  module.SetLogHandler(PrintMessage);
  module.Initialise(0x1234, shell);
  auto* engine = static_cast<terITerrainEngineClass*>(shell.Registered(terEngineTag));
  if (!engine) {
    std::fprintf(stderr, "%s registered no engine\n", modulePath.c_str());
    module.Exit();
    return 1;
  }
  std::printf("module      %s: services %s acquired, engine registered under TER\n", modulePath.c_str(),
              shell.AcquisitionOrder().c_str());

  const bool driven = Drive(*engine, graphics, directory);

  // ExitDLL releases the services in the reverse order, after MEM has freed every block of "TER".
  const std::size_t taken = memory.Allocations();
  const int exitResult = module.Exit();
  const int leftovers = CountLeftovers(shell, memory, files, graphics);
  std::printf("exit        ExitDLL %d; %zu blocks taken by TER, %zu left; %s\n", exitResult, taken,
              memory.BlocksHeld(terEngineTag), leftovers ? "something was left behind" : "nothing left behind");
  return driven && exitResult && !leftovers ? 0 : 1;
}
