#pragma once
// The segment queries of a loaded terrain checked against each other and against the detailed
// height, through the engine's slots as a host calls them:
//
//   - for a segment whose ends both lie above the detailed ground, line of sight (34) is clear
//     exactly when the intersection (33) finds no contact, and the hit record says the same;
//   - every contact lies on the segment and within 1 % of the sampling step of the detailed
//     height (17) there, or on a wall of the ground (where the detail of two tiles meets);
//   - a segment called clear (and the part of any segment before its contact) has no ground
//     standing above it, at points an eighth of the step apart, by more than that tolerance,
//     except in stretches narrower than the ground between two points the engine tests (on a
//     sample of the segments: the fine march takes most of the time);
//   - a segment that ends below the ground is blocked and meets the ground;
//   - the normal (19) is the third row of the frame (20).

#include <cstdint>

struct terSegmentConsistency {
  int segments = 0;
  int clear = 0;
  int contacts = 0;
  int walls = 0;         // contacts on a wall of the ground
  int narrowDips = 0;    // segments with ground above them between two tested points
  int finelyMarched = 0;
};

// Runs `count` seeded random segments over the terrain loaded in the engine, whose sampling step
// is cell size x 0.5 / levels, with the fine march on one segment in `marchEvery`; gtest
// assertions report the first segment that fails.
terSegmentConsistency terCheckSegmentConsistency(const void* engine, int levels, int count, int marchEvery,
                                                 uint32_t seed);
