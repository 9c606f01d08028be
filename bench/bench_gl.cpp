// Frames of the demo theater drawn by the OpenGL renderer at 1280 x 720, headless (Mesa's
// llvmpipe here), over a scripted flight: low over the sea, then up over the island's hills.
// Each iteration is one frame: the view update with its near pass and the terrain pass (engine
// operations 21 and 22) and the GL finishing the picture. The counters split the frame into the
// module's time (its operations less the renderer's draws inside them), the renderer's draws
// and the GL's finish. The same flight through the recording graphics service runs beside it.

#include <benchmark/benchmark.h>

#if TERRAIN_HAVE_GL

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchDemoInstallation.h"
#include "gfxGLRendererClass.h"
#include "hstFlightClass.h"
#include "hstHostClass.h"
#include "hstModuleClass.h"

namespace {

namespace fs = std::filesystem;

using benchDemo::DemoInstallation;
using benchDemo::ModulePath;

constexpr double viewDistance = 3200.0;

// The flight: 5 units a frame along the path, from the sea in the west over the hills to the
// east, and back along the same line.
hstFlightPathClass Flight() {
  hstFlightPathClass path;
  path.Add({300.0, 5000.0, 150.0});
  path.Add({3000.0, 5000.0, 400.0});
  path.Add({6000.0, 5000.0, 1800.0});
  path.Add({9500.0, 5000.0, 1200.0});
  return path;
}

// The module loaded through the reference host with the demo's terrain, drawing through
// whichever graphics service the host hands out.
struct LoadedDemo {
  hstHostClass host;
  hstModuleClass module;
  terITerrainEngineClass* engine = nullptr;

  bool Load(gfxIGraphicsClass* graphics) {
    DemoInstallation& demo = DemoInstallation::Instance();
    if (!demo.made) return false;
    if (graphics) host.shell.ProvideService(u"GFX", graphics);
    host.graphics.effectsWithMaterials = true;
    if (!module.Load(TERRAIN_MODULE_PATH) || !module.Initialise(0x54455252, host.shell)) return false;
    engine = module.Engine();
    const std::u16string catalogue = ModulePath(demo.directory / "demo" / "catalogue");
    const std::u16string theaters = ModulePath(demo.directory / "demo" / "theaters");
    engine->SetCatalogueDirectories(catalogue.c_str(), theaters.c_str());
    engine->LoadCatalogue();
    terLoadSettings settings = {};
    settings.viewDistance = static_cast<float>(viewDistance);
    settings.meshLevel = 2;
    settings.objectRadius = 3;
    settings.waterEffectLevel = 2;
    settings.bumpMapping = 1;
    settings.detailLevel = 3;
    const terDate date = {2026, 7, 1};
    return engine->SelectTheaterByName(u"Demo") && engine->LoadTerrain(&settings, &date);
  }
  ~LoadedDemo() {
    if (engine) engine->CloseTerrain();
    module.Exit();
    module.Unload();
  }
};

void BM_GLFrame(benchmark::State& state) {
  gfxGLRendererClass renderer;
  gfxGLRendererOptions options;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  options.debug = false;
  std::string problem;
  if (!renderer.Open(options, &problem)) {
    state.SkipWithError(("the renderer did not open: " + problem).c_str());
    return;
  }
  {
    LoadedDemo demo;
    renderer.Service().UseServices(&demo.host.memory, &demo.host.files);
    renderer.Service().SetWarningHandler(nullptr);
    if (!demo.Load(&renderer.Service())) {
      state.SkipWithError("the demo theater did not load");
      return;
    }
    terTheaterInfo* theater = nullptr;
    demo.engine->GetCurrentTheater(&theater);
    renderer.Service().SetScene(gfxSceneFor(theater, 7, 1, viewDistance));
    const hstFlightPathClass path = Flight();
    const double length = path.Length();
    double module = 0.0, draws = 0.0, finish = 0.0;
    long frame = 0;
    for (auto _ : state) {
      gfxGLView view;
      double heading = 0.0;
      path.At(std::fmod(frame * 5.0, length), view.position, &heading);
      view.heading = 90.0 - heading * 57.29577951308232;
      view.viewDistance = viewDistance;
      view.seconds = frame / hstFlightClass::framesPerSecond;
      gfxGLFrameTimes times;
      renderer.DrawView(*demo.engine, view, &times);
      module += times.moduleSeconds;
      draws += times.drawSeconds;
      finish += times.finishSeconds;
      ++frame;
    }
    const double frames = static_cast<double>(state.iterations());
    const double total = module + draws + finish;
    state.SetItemsProcessed(state.iterations());
    state.counters["module_ms"] = module / frames * 1000.0;
    state.counters["draw_ms"] = draws / frames * 1000.0;
    state.counters["finish_ms"] = finish / frames * 1000.0;
    state.counters["module_share_%"] = total > 0.0 ? module / total * 100.0 : 0.0;
  }
  renderer.Close();
}
BENCHMARK(BM_GLFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// The same frames through the recording graphics service: the module's own time next to it.
void BM_RecordingFrame(benchmark::State& state) {
  LoadedDemo demo;
  if (!demo.Load(nullptr)) {
    state.SkipWithError("the demo theater did not load");
    return;
  }
  gfxRecordingCameraClass& camera = demo.host.graphics.Camera();
  camera.answersFromView = true;
  camera.farDistance = viewDistance;
  hstFlightClass flight(*demo.engine, demo.host.graphics);
  const hstFlightPathClass path = Flight();
  const double length = path.Length();
  double module = 0.0;
  long frame = 0;
  for (auto _ : state) {
    double position[3], heading = 0.0;
    path.At(std::fmod(frame * 5.0, length), position, &heading);
    module += flight.Frame(position, heading, static_cast<float>(viewDistance)).moduleSeconds;
    state.PauseTiming();
    demo.host.graphics.ClearCalls();
    state.ResumeTiming();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["module_ms"] = module / static_cast<double>(state.iterations()) * 1000.0;
}
BENCHMARK(BM_RecordingFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

#endif
