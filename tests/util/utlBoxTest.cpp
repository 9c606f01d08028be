// Boxes, spheres and the segment-against-box test.

#include <gtest/gtest.h>

#include <cmath>

#include "utlBoxClass.h"

namespace {

// Takes the minimum corner first, the reverse of the order in which the class stores its corners.
utlBoxClass Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  utlBoxClass box;
  box.maximum[0] = x1;
  box.maximum[1] = y1;
  box.maximum[2] = z1;
  box.minimum[0] = x0;
  box.minimum[1] = y0;
  box.minimum[2] = z0;
  return box;
}

TEST(utlBoxTest, TheMaximumCornerComesFirst) {
  const utlBoxClass box = Box(1, 2, 3, 4, 5, 6);
  // Reads the box as six floats in a row, so a reordered or added field would show here.
  const float* raw = reinterpret_cast<const float*>(&box);
  const float expected[6] = {4, 5, 6, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(raw[i], expected[i]);
}

TEST(utlBoxTest, SegmentEntryGivesTheFirstFaceCrossing) {
  const utlBoxClass box = Box(0, 0, 0, 10, 10, 10);
  const struct {
    float start[3], end[3];
    int hit;
    float t;  // -1: not written
  } cases[] = {
      {{-5, 5, 5}, {5, 5, 5}, 1, 0.5f},
      {{5, 5, 5}, {100, -7, 3}, 1, 0.0f},      // start inside
      {{5, 5, 5}, {5, 5, 5}, 1, 0.0f},          // no length, inside
      {{-5, 5, 5}, {-1, 5, 5}, 0, -1.0f},       // both at or below the minimum x
      {{-5, 20, 5}, {5, 20, 5}, 0, -1.0f},      // both at or beyond the maximum y
      {{-5, 10, 5}, {5, 10, 5}, 0, -1.0f},      // both on the face plane itself
      {{-5, -5, 5}, {15, 15, 5}, 1, 0.25f},     // through the corner edge x = 0, y = 0
      {{20, 5, 5}, {-20, 5, 5}, 1, 0.25f},      // through the maximum x face
      {{5, 5, 30}, {5, 5, -10}, 1, 0.5f},       // down through the top
      {{-5, 5, 5}, {-5, 5, 5}, 0, -1.0f},       // no length, outside
      {{-10, 5, 5}, {5, 25, 5}, 0, 1.0f},       // crosses x = 0 above the box: no hit, t = 1
      {{-10, -5, 5}, {30, 35, 5}, 1, 0.25f},    // first face wins over the second
  };
  // t starts at -1 so that a call that leaves it alone can be told from one that writes it. Boxes
  // missed because both ends lie on or beyond one face leave t unwritten, while a crossing that
  // falls outside the face writes 1. From (-10, -5) to (30, 35), y = 0 is crossed at 0.125 with x
  // still -5, so the hit is at x = 0, where t = 10 / 40 = 0.25 and y = 5.
  for (const auto& c : cases) {
    float t = -1.0f;
    // SegmentEntry takes the end before the start; swapping them would measure t from the wrong
    // end.
    EXPECT_EQ(box.SegmentEntry(c.end, c.start, &t), c.hit) << c.start[0] << "," << c.start[1] << "," << c.start[2];
    EXPECT_FLOAT_EQ(t, c.t) << c.start[0] << "," << c.start[1] << "," << c.start[2];
  }
}

// A point on a face is inside here, although SegmentEntry reports no hit for a segment lying in a
// face plane.
TEST(utlBoxTest, ContainsCountsTheFaces) {
  const utlBoxClass box = Box(0, 0, 0, 10, 10, 10);
  const struct {
    float point[3];
    int inside;
  } cases[] = {{{10, 0, 5}, 1}, {{0, 0, 0}, 1}, {{5, 5, 5}, 1}, {{10.001f, 5, 5}, 0}, {{5, -0.001f, 5}, 0}, {{5, 5, 11}, 0}};
  for (const auto& c : cases) EXPECT_EQ(box.Contains(c.point), c.inside) << c.point[0] << "," << c.point[1] << "," << c.point[2];
  // Comparisons with NaN are false, so a test that only looks for coordinates beyond a face would
  // let this point in.
  const float nan[3] = {NAN, 5, 5};
  EXPECT_EQ(box.Contains(nan), 0);
}

TEST(utlBoxTest, ExtendMoveAndClear) {
  utlBoxClass box = Box(0, 0, 0, 1, 1, 1);
  const float point[3] = {-2, 0.5f, 7};
  box.Extend(point);
  EXPECT_EQ(box.minimum[0], -2.0f);
  EXPECT_EQ(box.maximum[0], 1.0f);
  EXPECT_EQ(box.maximum[2], 7.0f);
  EXPECT_EQ(box.minimum[1], 0.0f);
  // Each corner grows on its own axis only: the minimum y drops to -5 and the maximum x rises to
  // 3, but the maximum z stays 7 because 4 is smaller.
  box.Extend(Box(-1, -5, 2, 3, 0, 4));
  EXPECT_EQ(box.minimum[1], -5.0f);
  EXPECT_EQ(box.maximum[0], 3.0f);
  EXPECT_EQ(box.maximum[2], 7.0f);
  const float offset[3] = {1, 2, 3};
  box.Move(offset);
  // Both corners shift by the offset: -2 + 1 = -1 for x, and 7 + 3 = 10 for z.
  EXPECT_EQ(box.minimum[0], -1.0f);
  EXPECT_EQ(box.maximum[2], 10.0f);
  box.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box.maximum[i] + box.minimum[i], 0.0f);
}

TEST(utlBoxTest, ApproximateLengthFromSortedComponents) {
  const struct {
    float v[3];
    float length;
  } cases[] = {
      {{3, 0, 0}, 3.0f},
      {{0, -4, 0}, 4.0f},
      {{3, 4, 0}, 0.96f * 4 + 0.4f * 3},
      {{1, -2, 3}, 0.94f * 3 + 0.39f * 2 + 0.298f * 1},
      {{0, 0, 0}, 0.0f},
  };
  // The magnitudes are weighted from largest to smallest, with one set of weights for two
  // components and another for three. (3, 4, 0) gives 3.84 + 1.2 = 5.04 instead of the exact 5,
  // while a single component is exact.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(utlApproximateLength(c.v), c.length);
  float v[3] = {0, 3, 4};
  utlApproximateNormalise(v);
  // Dividing by the approximate length gives about 0.794, not 0.8, so the result is only nearly of
  // unit length.
  EXPECT_FLOAT_EQ(v[2], 4.0f / (0.96f * 4 + 0.4f * 3));
  float zero[3] = {0, 0, 0};
  // A zero vector must stay zero; dividing by its length would give NaN.
  utlApproximateNormalise(zero);
  EXPECT_EQ(zero[0] + zero[1] + zero[2], 0.0f);
}

TEST(utlBoxTest, SpheresAroundBoxesAndPoints) {
  utlSphereClass sphere;
  sphere.SetFromBox(Box(0, 0, 0, 2, 4, 0));
  EXPECT_EQ(sphere.centre[0], 1.0f);
  EXPECT_EQ(sphere.centre[1], 2.0f);
  // The half sizes are 2, 1 and 0, so the approximate length is 2.32 and the radius about 2.459.
  // The factor 1.06 leaves a margin over the true half diagonal of about 2.236.
  EXPECT_FLOAT_EQ(sphere.radius, 1.06f * (0.96f * 2 + 0.4f * 1));

  const float inside[3] = {1, 2, 1};
  const float corner[3] = {2.9f, 3.9f, 0};  // within the radius on each axis, not in the sphere
  EXPECT_EQ(sphere.Contains(inside), 1);
  EXPECT_EQ(sphere.Contains(corner), 0);

  const float far[3] = {1, 12, 0};
  // The point lies 10 from the centre along y, so the radius becomes 10 while the centre stays.
  // Points get no 1.06 margin, and a nearer one never shrinks the sphere.
  sphere.Extend(far);
  EXPECT_FLOAT_EQ(sphere.radius, 10.0f);
  const float near[3] = {1, 3, 0};
  sphere.Extend(near);
  EXPECT_FLOAT_EQ(sphere.radius, 10.0f);

  const float offset[3] = {1, 1, 1};
  sphere.Move(offset);
  EXPECT_EQ(sphere.centre[2], 1.0f);
  sphere.Clear();
  EXPECT_EQ(sphere.radius, 0.0f);
}

TEST(utlBoxTest, GrowingOneSphereByAnother) {
  const utlSphereClass a = {{0, 0, 0}, 2};
  const utlSphereClass inner = {{0.5f, 0, 0}, 1};
  const utlSphereClass b = {{10, 0, 0}, 1};
  const utlSphereClass big = {{1, 0, 0}, 50};
  const float reach = 1.06f * 10 + 1;  // 11.6

  utlSphereClass s = a;
  s.Extend(inner, 0);
  EXPECT_EQ(s.radius, 2.0f);  // already inside: unchanged

  s = a;
  // With 1 the centre stays fixed, so the radius alone must cover the far side of b, at 11.6.
  s.Extend(b, 1);
  EXPECT_FLOAT_EQ(s.radius, reach);
  EXPECT_EQ(s.centre[0], 0.0f);

  s = a;
  s.Extend(b, 0);
  // With 0 the centre may move: the new sphere spans from -2, the far side of a, to 11.6. Its
  // radius is 13.6 / 2 = 6.8 and its centre 11.6 - 6.8 = 4.8, much tighter than keeping the
  // centre.
  const float grown = (reach + 2) / 2;
  EXPECT_FLOAT_EQ(s.radius, grown);
  EXPECT_FLOAT_EQ(s.centre[0], reach - grown);

  s = a;
  s.Extend(big, 0);  // the other sphere takes this one in
  EXPECT_EQ(s.radius, 50.0f);
  EXPECT_EQ(s.centre[0], 1.0f);
}

}  // namespace
