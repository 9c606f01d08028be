/*
 * Compares an engine's segment queries with each other and with its own ground heights on random
 * segments. The entry function makes one run, which takes the terrain's size and step from the
 * engine and then checks segment after segment, adding to a shared report. Every segment is tested
 * for agreement and a contact for its position; a chosen share is then also marched finely in
 * search of ground the engine stepped over. All segments draw from one generator, so their order
 * decides what each number n yields.
 */
#include "terSegmentConsistency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "terRecords.h"
#include "terSlotCall.h"

namespace {

// (3, 4, 0) -> 5.04: the engine's approximate length of a vector.
double ApproximateLength(const double* d) {
  // Three exchanges put the parts in descending order. (3, 4, 0) becomes (4, 3, 0), and with no
  // third part the result is 0.96 * 4 + 0.4 * 3 = 5.04.
  double m[3] = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
  if (m[0] < m[1]) std::swap(m[0], m[1]);
  if (m[1] < m[2]) std::swap(m[1], m[2]);
  if (m[0] < m[1]) std::swap(m[0], m[1]);
  const double epsilon = 1.1920928955078125e-07;
  if (m[2] >= epsilon) return 0.94 * m[0] + 0.39 * m[1] + 0.298 * m[2];
  if (m[1] >= epsilon) return 0.96 * m[0] + 0.4 * m[1];
  return m[0];
}

class terConsistencyRun {
 public:
  terConsistencyRun(const void* engine, int levels, int marchEvery, uint32_t seed)
      : engine_(engine), marchEvery_(marchEvery), generator_(seed) {
    width_ = terCallSlot<float>(engine, 25);
    depth_ = terCallSlot<float>(engine, 26);
    // Half the slot's value is shared among the levels: 32 with 4 levels gives a step of 4 and a
    // tolerance of 0.04.
    step_ = terCallSlot<double>(engine, 29) * 0.5 / levels;
    tolerance_ = 0.01 * step_;
  }

  void Check(int n, terSegmentConsistency* report) {
    double a[3], b[3];
    // Segments 3, 7, 11 and so on start under the ground. As b is above it, they must cross the
    // surface, and both queries have to return 0.
    const bool aBelow = n % 4 == 3;
    Segment(a, b, aBelow);
    const int clear = terCallSlot<int>(engine_, 34, a, b);
    terHitRecord hit = {7, 0, {0.0, 0.0, 0.0}};
    const int noContact = terCallSlot<int>(engine_, 33, a, b, &hit);
    ++report->segments;
    if (aBelow) {
      ASSERT_EQ(clear, 0) << "segment " << n;
      ASSERT_EQ(noContact, 0) << "segment " << n;
    }
    ASSERT_EQ(clear, noContact) << "segment " << n;
    ASSERT_EQ(hit.noContact, noContact) << "segment " << n;
    float normal[3], frame[9];
    terCallSlot<void>(engine_, 19, b[0], b[1], normal);
    terCallSlot<void>(engine_, 20, b[0], b[1], frame);
    // The normal must equal the last three of the frame's nine values.
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(normal[i], frame[6 + i], 4e-6f) << "segment " << n;
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double ground = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // The share of the way from b to a that may be marched: all of it unless a contact ends it
    // sooner.
    double until = 1.0;
    if (clear) {
      ++report->clear;
    } else {
      ++report->contacts;
      // On the segment: the contact's parameter from b along the ground, and its height there.
      const double t = ((hit.point[0] - b[0]) * d[0] + (hit.point[1] - b[1]) * d[1]) / (ground * ground);
      // d runs from b to a, so t is 0 at b and 1 at a.
      ASSERT_GE(t, -1e-12) << "segment " << n;
      ASSERT_LE(t, 1.0 + 1e-12) << "segment " << n;
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(hit.point[i], b[i] + d[i] * t, 1e-6 * (1.0 + std::fabs(d[i])));
      const double error = std::fabs(hit.point[2] - Height(hit.point[0], hit.point[1]));
      // A contact may be off the ground height only where the ground jumps, since there the
      // segment can meet the face between the two heights.
      if (error > tolerance_) {
        ASSERT_TRUE(OnAWall(hit.point, d, ground)) << "segment " << n << ": " << error << " off the ground";
        ++report->walls;
      }
      // Stops an eighth of a step short of the contact, so that the ground rising to it is not
      // taken for a missed dip.
      until = t - step_ / 8.0 / ground;
    }
    if (until <= 0.0 || n % marchEvery_ != 0) return;
    ++report->finelyMarched;
    // The step is converted to ground distance using the approximate length. For d = (3, 4, 0) the
    // ground distance is 5, giving 5 / 5.04 of a step.
    const double spacing = step_ * ground / ApproximateLength(d);
    const double dipWidth = WidestDip(a, b, until);
    if (dipWidth > 0.0) {
      ++report->narrowDips;
      // Only a stretch narrower than the spacing can slip between two samples. The extra quarter
      // step covers the two eighth-step intervals WidestDip adds at the edges.
      ASSERT_LT(dipWidth, spacing + step_ / 4.0) << "segment " << n;
    }
  }

 private:
  const void* engine_;
  int marchEvery_;
  std::mt19937 generator_;
  float width_, depth_;
  double step_, tolerance_;

  float Height(double x, double y) const { return terCallSlot<float>(engine_, 17, x, y); }

  // b above the ground, a within reach of it (a few hundred units to the whole terrain), above
  // the ground or (aBelow) under it.
  void Segment(double* a, double* b, bool aBelow) {
    std::uniform_real_distribution<double> alongX(0.0, width_), alongY(0.0, depth_), unit(0.0, 1.0);
    std::exponential_distribution<double> clearance(1.0 / 60.0);
    b[0] = alongX(generator_);
    b[1] = alongY(generator_);
    b[2] = Height(b[0], b[1]) + 0.05 + clearance(generator_);
    // About seven in ten segments stay within 600 units along each axis; the others may span the
    // terrain.
    const double reach = unit(generator_) < 0.7 ? 600.0 : std::fmax(width_, depth_);
    std::uniform_real_distribution<double> offset(-reach, reach);
    // Draws again until a lies on the terrain, which b already does.
    do {
      a[0] = b[0] + offset(generator_);
      a[1] = b[1] + offset(generator_);
    } while (!(a[0] >= 0.0 && a[0] < width_ && a[1] >= 0.0 && a[1] < depth_));
    const double lift = aBelow ? -(1.0 + 50.0 * unit(generator_)) : 0.05 + clearance(generator_);
    a[2] = Height(a[0], a[1]) + lift;
  }

  // The detailed height jumps past the contact's height within a thousandth of a unit.
  bool OnAWall(const double* contact, const double* d, double ground) const {
    // Converts a thousandth of a unit of ground into a fraction of d, to look just before and just
    // after the contact.
    const double e = 1e-3 / ground;
    const float before = Height(contact[0] - d[0] * e, contact[1] - d[1] * e);
    const float after = Height(contact[0] + d[0] * e, contact[1] + d[1] * e);
    const double low = std::fmin(before, after), high = std::fmax(before, after);
    return high - low > 2.0 * tolerance_ && low - tolerance_ <= contact[2] && contact[2] <= high + tolerance_;
  }

  // The widest stretch (ground distance) of ground above the segment from b up to `until`
  // around a place where it stands above by more than the tolerance; 0 when there is none.
  double WidestDip(const double* a, const double* b, double until) const {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double ground = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // Intervals are at most an eighth of a step long, and the added 1 keeps the count from being
    // zero.
    const int64_t count = static_cast<int64_t>(ground * until / (step_ / 8.0)) + 1;
    auto above = [&](int64_t k) {
      const double t = until * static_cast<double>(k) / static_cast<double>(count);
      return Height(b[0] + d[0] * t, b[1] + d[1] * t) - (b[2] + d[2] * t);
    };
    double widest = 0.0;
    for (int64_t k = 0; k <= count; ++k) {
      // A dip must exceed the tolerance somewhere to count, but its width is then measured out to
      // where the ground no longer stands above the segment.
      if (above(k) <= tolerance_) continue;
      int64_t first = k, last = k;
      while (first > 0 && above(first - 1) > 0.0) --first;
      while (last < count && above(last + 1) > 0.0) ++last;
      // The true edges lie between samples, so one interval is added on each side: a single high
      // sample counts as two intervals.
      widest = std::fmax(widest, static_cast<double>(last - first + 2) * ground * until / static_cast<double>(count));
      // Resumes after this stretch, so it is not measured again.
      k = last;
    }
    return widest;
  }
};

}  // namespace

terSegmentConsistency terCheckSegmentConsistency(const void* engine, int levels, int count, int marchEvery,
                                                 uint32_t seed) {
  terConsistencyRun run(engine, levels, marchEvery, seed);
  terSegmentConsistency report;
  for (int n = 0; n < count; ++n) {
    run.Check(n, &report);
    // A failed assertion only returns from Check, so the loop itself has to stop.
    if (::testing::Test::HasFatalFailure()) break;
  }
  return report;
}
