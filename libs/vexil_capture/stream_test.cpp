#include "vexil_capture/stream.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexil_capture {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kS = 1'000'000'000;

TEST(StreamConfiguration, SidesAreAtLeastTwoAndEven) {
  struct Case {
    uint32_t w, h, want_w, want_h;
  } cases[] = {{1, 1, 2, 2}, {1921, 1081, 1920, 1080}, {3, 3, 2, 2}, {0, 0, 2, 2},
               {2, 2, 2, 2}, {1000, 601, 1000, 600}};
  for (const Case& c : cases) {
    const StreamConfiguration s = stream_configuration(c.w, c.h, false);
    EXPECT_EQ(s.width, c.want_w) << c.w;
    EXPECT_EQ(s.height, c.want_h) << c.h;
  }
  const StreamConfiguration s = stream_configuration(640, 480, /*with_audio=*/true);
  EXPECT_EQ(s.frames_per_second, 60u);
  EXPECT_FALSE(s.shows_cursor);
  EXPECT_TRUE(s.captures_audio);
  EXPECT_EQ(s.sample_rate, 48000u);
  EXPECT_EQ(s.channel_count, 2u);
}

TEST(SampleTime, PresentationTimesMapFromTheFirstAnchor) {
  PtsClock clock;
  EXPECT_EQ(sample_time_ns(10.0, 1000 * kMs, clock), 1'000'000'000u);
  EXPECT_EQ(sample_time_ns(10.015625, 1020 * kMs, clock), 1'015'625'000u);
  EXPECT_EQ(sample_time_ns(10.03125, 1030 * kMs, clock), 1'031'250'000u);
}

TEST(SampleTime, BackwardsJumpsAndStalls) {
  struct Step {
    double pts;
    uint64_t elapsed;
    uint64_t want;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      // More than 50 ms back re-anchors at max(elapsed, last + 1 ms); later samples count from
      // there.
      {"back 0.125 s",
       {{10.0, 1 * kS, 1 * kS},
        {9.875, 1 * kS + 5 * kMs, 1 * kS + 5 * kMs},
        {9.9375, 1 * kS + 6 * kMs, 1 * kS + 67'500'000}}},
      {"back 0.1 s, elapsed behind", {{10.0, 1 * kS, 1 * kS}, {9.9, 0, 1 * kS + kMs}}},
      // 0.04 s back is mapped, and lifted to last + 1 ms.
      {"back 0.04 s", {{10.0, 1 * kS, 1 * kS}, {9.96, 1 * kS + 5 * kMs, 1 * kS + kMs}}},
      // A stall of 300 ms with the pts only 0.01 s on re-anchors to the elapsed time.
      {"stall", {{10.0, 1 * kS, 1 * kS}, {10.01, 1300 * kMs, 1300 * kMs}}},
      // A jump of more than 2 s re-anchors too.
      {"jump", {{10.0, 1 * kS, 1 * kS}, {13.0, 1100 * kMs, 1100 * kMs}}},
  };
  for (const Case& c : cases) {
    PtsClock clock;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(sample_time_ns(c.steps[i].pts, c.steps[i].elapsed, clock), c.steps[i].want)
          << c.name << ", sample " << i;
    }
  }
}

TEST(SampleTime, SamplesWithoutTimesKeepRising) {
  PtsClock clock;
  EXPECT_EQ(sample_time_ns(std::nullopt, 5 * kMs, clock), 5 * kMs);
  EXPECT_EQ(sample_time_ns(std::nullopt, 5 * kMs, clock), 6 * kMs);
  EXPECT_EQ(sample_time_ns(std::nullopt, 20 * kMs, clock), 20 * kMs);
  // A valid time after them counts on from the last one.
  const uint64_t t = sample_time_ns(0.01, 21 * kMs, clock);
  EXPECT_GT(t, 20 * kMs);
  EXPECT_GT(sample_time_ns(0.02, 22 * kMs, clock), t);
}

TEST(VideoOutput, DropsFramesSmallerThanTwoPixelsAndStampsTheRest) {
  std::vector<VideoFrame> got;
  VideoOutput out([&](VideoFrame f) { got.push_back(std::move(f)); }, /*clock_start_ns=*/0);
  EXPECT_FALSE(out.deliver(std::vector<uint8_t>(720 * 4, 0xff), 1, 720, 10.0, 1 * kS));
  EXPECT_FALSE(out.deliver({}, 720, 1, 10.0, 1 * kS));
  EXPECT_TRUE(out.deliver(std::vector<uint8_t>(16, 0xff), 2, 2, 10.0, 1 * kS));
  EXPECT_TRUE(out.deliver(std::vector<uint8_t>(16, 0xff), 2, 2, 10.5, 1 * kS));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].t_ns, 1 * kS);
  EXPECT_EQ(got[1].t_ns, 1 * kS + 500 * kMs);
  EXPECT_EQ(got[0].width, 2u);
  EXPECT_EQ(got[0].bgra.size(), 16u);
}

TEST(VideoOutput, ASinkThatThrewGetsNoMoreFrames) {
  int calls = 0;
  VideoOutput out(
      [&](VideoFrame) {
        ++calls;
        throw std::runtime_error("encoder gone");
      },
      0);
  EXPECT_FALSE(out.deliver(std::vector<uint8_t>(16), 2, 2, 1.0, 1 * kS));
  EXPECT_FALSE(out.deliver(std::vector<uint8_t>(16), 2, 2, 1.1, 1 * kS));
  EXPECT_EQ(calls, 1);
}

// A buffer handed back serves the next take of its size as it is (no fresh memory); a take of
// another size gets nothing and frees the stale one; a couple are kept at most; clear frees all.
TEST(SparePixels, ReuseOnlyBuffersOfTheSizeAskedFor) {
  spare_pixels::clear();
  EXPECT_TRUE(spare_pixels::take(16).empty());

  std::vector<uint8_t> first(16, 7);
  const uint8_t* memory = first.data();
  spare_pixels::give_back(std::move(first));
  std::vector<uint8_t> again = spare_pixels::take(16);
  ASSERT_EQ(again.size(), 16u);
  EXPECT_EQ(again.data(), memory);

  spare_pixels::give_back(std::move(again));
  EXPECT_TRUE(spare_pixels::take(32).empty()) << "another size";
  EXPECT_TRUE(spare_pixels::take(16).empty()) << "the stale buffer was freed, not kept";

  for (int i = 0; i < 5; ++i) spare_pixels::give_back(std::vector<uint8_t>(16));
  spare_pixels::give_back({});  // nothing to keep
  int kept = 0;
  while (!spare_pixels::take(16).empty()) ++kept;
  EXPECT_EQ(kept, 2);

  spare_pixels::give_back(std::vector<uint8_t>(16));
  spare_pixels::clear();
  EXPECT_TRUE(spare_pixels::take(16).empty());
}

}  // namespace
}  // namespace vexil_capture
