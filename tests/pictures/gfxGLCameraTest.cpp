// The OpenGL renderer's camera answers the module's questions as docs/HOST.md says: view space,
// the frustum tests, the sectors in view and the map's plan projection. No GL context is needed.

#include <gtest/gtest.h>

#include "gfxGLCameraClass.h"
#include "gfxGLGraphicsClass.h"

namespace {

// A camera at (1000, 2000, 300) looking north and level, 90 degrees across, square, 1 to 1000.
gfxGLCameraClass NorthCamera(double pitch = 0.0) {
  gfxGLCameraClass camera;
  camera.SetLens(90.0, 1.0, 1.0, 1000.0, 800.0);
  const double position[3] = {1000.0, 2000.0, 300.0};
  camera.Place(position, 0.0, pitch);
  camera.SetScreen(200, 100);
  return camera;
}

TEST(gfxGLCameraTest, ViewSpaceHasXRightYUpZForward) {
  gfxGLCameraClass camera = NorthCamera();
  const struct {
    float world[3];
    float view[3];
  } cases[] = {
      {{0, 1, 0}, {0, 0, 1}},   // north is ahead
      {{1, 0, 0}, {1, 0, 0}},   // east is to the right
      {{0, 0, 1}, {0, 1, 0}},   // up is up
  };
  for (const auto& c : cases) {
    float view[3];
    ASSERT_EQ(camera.TransformVector(view, c.world), 1);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(view[axis], c.view[axis], 1e-6);
  }
}

TEST(gfxGLCameraTest, InViewAndSphereTestsFollowTheFrustum) {
  gfxGLCameraClass camera = NorthCamera();
  const struct {
    float view[3];
    int inView;
  } points[] = {
      {{0, 0, 10}, 1}, {{9, 0, 10}, 1}, {{11, 0, 10}, 0}, {{0, -11, 10}, 0},
      {{0, 0, 0.5f}, 0},  // nearer than the near plane
      {{0, 0, 1001}, 0},  // beyond the far plane
      {{0, 0, -10}, 0},   // behind
  };
  for (const auto& p : points) EXPECT_EQ(camera.IsInView(p.view), p.inView) << p.view[0] << " " << p.view[2];

  const float here[3] = {0, 0, 0};
  const struct {
    float sphere[4];
    int visible;
  } spheres[] = {
      {{0, 100, 0, 1}, 1},      // ahead
      {{0, -100, 0, 1}, 0},     // behind
      {{0, -100, 0, 150}, 1},   // behind, but around the viewer
      {{150, 100, 0, 10}, 0},   // off to the right
      {{150, 100, 0, 40}, 1},   // reaching into the view
      {{0, 1100, 0, 50}, 0},    // past the far plane
      {{0, 1040, 0, 50}, 1},    // reaching back over it
  };
  for (const auto& s : spheres) EXPECT_EQ(camera.IsSphereVisible(s.sphere, here), s.visible) << s.sphere[0] << " " << s.sphere[1];
  const float moved[3] = {0, 200, 0};  // the position is added to the sphere's centre
  const float behind[4] = {0, -100, 0, 1};
  EXPECT_EQ(camera.IsSphereVisible(behind, moved), 1);
  const float notFinite[4] = {0, 100, 0, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_EQ(camera.IsSphereVisible(notFinite, here), 0);
}

TEST(gfxGLCameraTest, SectorsAreEighthsFromEastTowardsNorthAndFollowTheView) {
  const struct {
    double i, j;
    int sector;
  } directions[] = {{1, 0.1, 0}, {1, 1.1, 1}, {-0.1, 1, 2}, {-1, 0.1, 3}, {-1, -0.1, 4}, {-0.1, -1, 5}, {0.1, -1, 6}, {1, -0.1, 7}};
  for (const auto& d : directions) EXPECT_EQ(gfxGLCameraClass::SectorOf(d.i, d.j), d.sector) << d.i << "," << d.j;

  // Looking north across 90 degrees, widened by 30 on each side (15 to 165 degrees): sectors 0
  // to 3, none behind.
  gfxGLCameraClass level = NorthCamera();
  const int* sectors = level.GetSectorVisibility();
  const int expected[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(sectors[k], expected[k]) << "sector " << k;
  // Straight down every direction is in view.
  gfxGLCameraClass down = NorthCamera(-90.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(down.GetSectorVisibility()[k], 1) << "sector " << k;
}

TEST(gfxGLCameraTest, PlanProjectionPutsTheViewerInTheMiddleNorthUp) {
  gfxGLCameraClass camera = NorthCamera();  // view distance 800, tan 45 = 1: 1600 units across
  const struct {
    double world[3];
    float screen[3];
  } cases[] = {
      {{1000, 2000, 300}, {100, 0, 50}},
      {{1800, 2000, 300}, {200, 0, 50}},   // the east edge
      {{1000, 2800, 400}, {100, 100, 0}},  // the north edge, 100 above the viewer
      {{200, 1200, 300}, {0, 0, 100}},
  };
  for (const auto& c : cases) {
    float screen[3];
    ASSERT_EQ(camera.Project(screen, c.world), 1);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(screen[axis], c.screen[axis], 1e-3) << axis;
  }
}

TEST(gfxGLCameraTest, EffectNamesChooseThePrograms) {
  const struct {
    const char16_t* name;
    gfxGLProgramKind program;
    int waterLevel;
    bool known;
  } cases[] = {
      {u"terTerrain.fx", gfxGLProgramKind::terrain, 0, true},
      {u"QZNORMAL1.FX", gfxGLProgramKind::terrain, 0, true},
      {u"terBackground.fx", gfxGLProgramKind::background, 0, true},
      {u"terObject.fx", gfxGLProgramKind::object, 0, true},
      {u"terWaterEffect0.fx", gfxGLProgramKind::water, 0, true},
      {u"terwatereffect2.fx", gfxGLProgramKind::water, 2, true},
      {u"terWaterEffect3.fx", gfxGLProgramKind::terrain, 0, false},
      {u"sea1.fx", gfxGLProgramKind::terrain, 0, false},
  };
  for (const auto& c : cases) {
    const gfxGLEffectKind kind = gfxClassifyEffect(c.name);
    EXPECT_EQ(kind.program, c.program);
    EXPECT_EQ(kind.waterLevel, c.waterLevel);
    EXPECT_EQ(kind.known, c.known);
  }
}

}  // namespace
