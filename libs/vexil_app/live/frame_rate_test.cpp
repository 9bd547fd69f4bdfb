#include "vexil_app/live/frame_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "vexil_app/live/session.h"
#include "vexil_app/testing/live_services.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::live {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kTick = kSecond / 4;  // the recording thread looks about four times a second

struct Change {
  int64_t at_s;  // whole seconds since the start
  uint32_t rate;
};

// Drives a governor against a machine that manages at most `capacity(t)` frames a second for
// `seconds`, and returns each change of rate.
template <class Capacity>
std::vector<Change> simulate(uint32_t configured, int64_t seconds, Capacity capacity) {
  FrameRateGovernor governor(configured, 0);
  std::vector<Change> changes;
  double frames = 0;
  for (int64_t t = kTick; t <= seconds * kSecond; t += kTick) {
    const double made = std::min<double>(governor.rate(), capacity(t / kSecond));
    frames += made * static_cast<double>(kTick) / kSecond;
    if (auto rate = governor.observe(static_cast<uint64_t>(frames), t))
      changes.push_back({t / kSecond, *rate});
  }
  return changes;
}

std::vector<uint32_t> rates(const std::vector<Change>& changes) {
  std::vector<uint32_t> out;
  for (const auto& c : changes) out.push_back(c.rate);
  return out;
}

TEST(FrameRateGovernor, KeepsTheRateTheMachineManages) {
  EXPECT_TRUE(simulate(60, 120, [](int64_t) { return 60.0; }).empty());
  // A little short of the rate (jitter, a few dropped frames) is no reason to lower it.
  EXPECT_TRUE(simulate(60, 120, [](int64_t) { return 52.0; }).empty());
  EXPECT_TRUE(simulate(30, 120, [](int64_t) { return 30.0; }).empty());
}

TEST(FrameRateGovernor, StepsDownToARateThatHoldsAndStaysThere) {
  // A machine that manages 12 a second: 60 → 30 → 20, and 20 is the floor.
  const auto slow = simulate(60, 120, [](int64_t) { return 12.0; });
  EXPECT_EQ(rates(slow), (std::vector<uint32_t>{30, 20}));
  ASSERT_EQ(slow.size(), 2u);
  EXPECT_LE(slow[1].at_s, 10);

  // One that manages 22: 30 is too much as well, 20 holds; raises are tried ever more rarely.
  const auto busy = simulate(60, 300, [](int64_t) { return 22.0; });
  ASSERT_GE(busy.size(), 2u);
  EXPECT_EQ(busy[0].rate, 30u);
  EXPECT_EQ(busy[1].rate, 20u);
  std::vector<int64_t> raises;
  for (size_t i = 0; i < busy.size(); ++i) {
    EXPECT_GE(busy[i].rate, 20u);
    if (i > 0 && busy[i].rate > busy[i - 1].rate) raises.push_back(busy[i].at_s);
  }
  // The waits between raises double (10, 20, 40 s...) up to the longest, 80 s.
  ASSERT_GE(raises.size(), 4u);
  EXPECT_GT(raises[2] - raises[1], raises[1] - raises[0]);
  EXPECT_GT(raises[3] - raises[2], raises[2] - raises[1]);
  for (size_t i = 1; i < raises.size(); ++i) {
    EXPECT_GE(raises[i] - raises[i - 1], 10) << i;
    EXPECT_LE(raises[i] - raises[i - 1], 80 + 6) << i;
  }
  // Time spent at a rate the machine cannot keep stays small.
  int64_t failing = 0;
  for (size_t i = 0; i < busy.size(); ++i) {
    const int64_t until = i + 1 < busy.size() ? busy[i + 1].at_s : 300;
    if (busy[i].rate == 30) failing += until - busy[i].at_s;
  }
  EXPECT_LT(failing, 30);
}

TEST(FrameRateGovernor, ComesBackWhenTheLoadEnds) {
  // 20 s of a heavy load, then an idle machine: back at the configured rate, not lowered.
  auto capacity = [](int64_t s) { return s < 20 ? 15.0 : 60.0; };
  const auto changes = simulate(60, 90, capacity);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().rate, 60u);
  EXPECT_LT(changes.back().at_s, 60);

  FrameRateGovernor governor(60, 0);
  EXPECT_FALSE(governor.lowered());
  EXPECT_EQ(governor.configured(), 60u);
}

TEST(FrameRateGovernor, OneStallIsOneStepAndARaiseAfterIt) {
  // Four seconds of nothing (the machine froze) in an otherwise idle take.
  auto capacity = [](int64_t s) { return s >= 10 && s < 14 ? 0.0 : 60.0; };
  const auto changes = simulate(60, 60, capacity);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(rates(changes), (std::vector<uint32_t>{30, 20, 30, 60}));
}

TEST(FrameRateGovernor, OddConfiguredRatesStepByHalfAndThird) {
  EXPECT_EQ(rates(simulate(24, 30, [](int64_t) { return 5.0; })), (std::vector<uint32_t>{12, 8}));
  EXPECT_EQ(rates(simulate(1, 30, [](int64_t) { return 0.0; })), (std::vector<uint32_t>{}));
}

// A recording whose screen cannot grab more than 12 frames a second: the rate is lowered on
// purpose, the record says so, and the take is kept.
TEST(SessionFrameRate, ASlowScreenGetsALowerRateAndTheTakeIsKept) {
  vexil_core::testing::TempDir tmp("live-rate");
  auto fake = std::make_shared<testing::FakeCapture>();
  fake->frames_capacity = 12;
  LiveConfig c;
  c.bundle = tmp / "slow.quorrel";
  c.target = vexil_capture::CaptureTarget::Display{0};
  auto started = LiveSession::start(c, testing::fake_services(fake));
  ASSERT_TRUE(started.ok()) << started.error();
  LiveSession session = std::move(started.value());
  EXPECT_EQ(session.telemetry().configured_fps, 60u);
  for (int i = 0; i < 2400 && session.telemetry().lowered_fps != std::optional<uint32_t>(20); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(session.telemetry().lowered_fps, std::optional<uint32_t>(20));
  {
    std::lock_guard lock(fake->mu);
    EXPECT_EQ(fake->rates_asked, (std::vector<uint32_t>{30, 20}));
  }
  auto summary = std::move(session).stop();
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_FALSE(summary.value().ended_by);
  EXPECT_GT(summary.value().screen_frames, 0u);
  EXPECT_TRUE(std::filesystem::exists(tmp / "slow.quorrel" / "session.json"));
}

}  // namespace
}  // namespace vexil_app::live
