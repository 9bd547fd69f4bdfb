#include "vexil_capture/pts_clock.h"

#include <gtest/gtest.h>

namespace vexil_capture {
namespace {

constexpr uint64_t ms(double v) { return static_cast<uint64_t>(v * 1'000'000); }

TEST(PtsClock, FollowsPresentationTimesFromTheFirstSample) {
  PtsClock clock;
  EXPECT_EQ(clock.map(10.0, ms(1000)), 1'000'000'000u);
  EXPECT_EQ(clock.map(10.015625, ms(1020)), 1'015'625'000u);
  EXPECT_EQ(clock.map(10.03125, ms(1030)), 1'031'250'000u);
}

TEST(PtsClock, JumpsAndStallsAnchorAgain) {
  struct Case {
    const char* name;
    double pts;
    uint64_t elapsed;
    uint64_t expected;
  };
  // Each case follows samples at pts 5.0 (elapsed 100 ms) and 5.2 (elapsed 300 ms).
  const Case cases[] = {
      {"0.1 s back re-anchors to last + 1 ms", 5.1, ms(300.5), ms(301)},
      {"0.04 s back is mapped and lifted to last + 1 ms", 5.16, ms(300.5), ms(301)},
      {"more than 2 s ahead re-anchors to the elapsed time", 7.3, ms(320), ms(320)},
      {"a 300 ms stall re-anchors", 5.21, ms(600), ms(600)},
      {"on time is mapped", 5.25, ms(340), ms(350)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtsClock clock;
    clock.map(5.0, ms(100));
    clock.map(5.2, ms(300));
    EXPECT_EQ(clock.map(c.pts, c.elapsed), c.expected);
  }
}

TEST(PtsClock, SamplesWithoutTimeKeepRising) {
  PtsClock clock;
  EXPECT_EQ(clock.map(std::nullopt, ms(50)), ms(50));
  EXPECT_EQ(clock.map(std::nullopt, ms(50)), ms(51));
  EXPECT_EQ(clock.map(std::nullopt, ms(80)), ms(80));
}

}  // namespace
}  // namespace vexil_capture
