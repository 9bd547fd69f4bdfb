#include "vexil_app/live/frame_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "vexil_app/live/session.h"
#include "vexil_app/testing/live_services.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::live {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kTick = kSecond / 4;  // the recording thread looks about four times a second

struct Change {
  int64_t at_s;  // whole seconds since the start
  uint32_t rate;
};

// Drives a governor against a machine that manages at most `capacity(t)` frames a second (t in
// nanoseconds) for `seconds`, and returns each change of rate. The clock is the loop's own.
template <class Capacity>
std::vector<Change> simulate_ns(uint32_t configured, int64_t seconds, Capacity capacity) {
  FrameRateGovernor governor(configured, 0);
  std::vector<Change> changes;
  double frames = 0;
  for (int64_t t = kTick; t <= seconds * kSecond; t += kTick) {
    const double made = std::min<double>(governor.rate(), capacity(t));
    frames += made * static_cast<double>(kTick) / kSecond;
    if (auto rate = governor.observe(static_cast<uint64_t>(frames), t))
      changes.push_back({t / kSecond, *rate});
  }
  return changes;
}

// The same with the capacity given for whole seconds.
template <class Capacity>
std::vector<Change> simulate(uint32_t configured, int64_t seconds, Capacity capacity) {
  return simulate_ns(configured, seconds, [&](int64_t t) { return capacity(t / kSecond); });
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
  // A machine that manages 12 a second: straight to 20, the floor, in one change.
  const auto slow = simulate(60, 120, [](int64_t) { return 12.0; });
  EXPECT_EQ(rates(slow), (std::vector<uint32_t>{20}));
  ASSERT_EQ(slow.size(), 1u);
  EXPECT_LE(slow[0].at_s, 6);
  // One that manages 40: the floor first, then a step up that holds, and 60 tried now and then.
  const auto forty = simulate(60, 120, [](int64_t) { return 40.0; });
  ASSERT_GE(forty.size(), 2u);
  EXPECT_EQ(forty[0].rate, 20u);
  EXPECT_EQ(forty[1].rate, 30u);
  for (size_t i = 1; i < forty.size(); ++i) EXPECT_NE(forty[i].rate, 20u) << "30 held";

  // One that manages 22: 20 holds; raises are tried ever more rarely and fall back at once.
  const auto busy = simulate(60, 600, [](int64_t) { return 22.0; });
  ASSERT_GE(busy.size(), 2u);
  EXPECT_EQ(busy[0].rate, 20u);
  std::vector<int64_t> raises;
  for (size_t i = 0; i < busy.size(); ++i) {
    EXPECT_TRUE(busy[i].rate == 20u || busy[i].rate == 30u) << i;
    if (i > 0 && busy[i].rate > busy[i - 1].rate) raises.push_back(busy[i].at_s);
  }
  // The waits between raises double (30, 60, 120 s) and stay at the longest.
  ASSERT_GE(raises.size(), 4u);
  EXPECT_GE(raises[0], 30);
  EXPECT_GT(raises[2] - raises[1], raises[1] - raises[0]);
  EXPECT_GE(raises[3] - raises[2], raises[2] - raises[1] - 1);
  for (size_t i = 1; i < raises.size(); ++i) {
    EXPECT_GE(raises[i] - raises[i - 1], 60) << i;
    EXPECT_LE(raises[i] - raises[i - 1], 120 + 6) << i;
  }
  // Time spent at a rate the machine cannot keep stays small.
  int64_t failing = 0;
  for (size_t i = 0; i < busy.size(); ++i) {
    const int64_t until = i + 1 < busy.size() ? busy[i + 1].at_s : 600;
    if (busy[i].rate == 30) failing += until - busy[i].at_s;
  }
  EXPECT_LT(failing, 30);
}

TEST(FrameRateGovernor, ALoadThatComesAndGoesChangesTheRateAtMostOnce) {
  // Every 2 s the machine switches between keeping up and managing `low` frames a second, the
  // switches at any offset from the governor's windows: within 30 s the rate changes once at most.
  for (const double low : {0.0, 12.0, 20.0, 35.0, 45.0})
    for (const int64_t offset_ms : {0, 250, 500, 1000, 1500, 1750}) {
      auto capacity = [&](int64_t t) {
        return ((t + offset_ms * 1'000'000) / (2 * kSecond)) % 2 == 0 ? 60.0 : low;
      };
      const auto changes = simulate_ns(60, 30, capacity);
      EXPECT_LE(changes.size(), 1u) << low << " at " << offset_ms << " ms";
    }
}

TEST(FrameRateGovernor, ARaiseOnTrialIsNotReportedUntilItHeld) {
  FrameRateGovernor governor(60, 0);
  double frames = 0;
  int64_t t = 0;
  auto run = [&](double capacity, int64_t until_s) {
    for (; t < until_s * kSecond; t += kTick) {
      frames += std::min<double>(governor.rate(), capacity) * static_cast<double>(kTick) / kSecond;
      (void)governor.observe(static_cast<uint64_t>(frames), t + kTick);
    }
  };
  run(12, 10);
  EXPECT_EQ(governor.lowered(), std::optional<uint32_t>(20));
  run(60, 42);  // 30 s kept up at 20: the next step is on trial
  EXPECT_EQ(governor.rate(), 30u);
  EXPECT_EQ(governor.lowered(), std::optional<uint32_t>(20)) << "still on trial";
  run(60, 50);
  EXPECT_EQ(governor.lowered(), std::optional<uint32_t>(30));
  run(60, 70);
  EXPECT_EQ(governor.rate(), 60u);
  EXPECT_FALSE(governor.lowered());
}

TEST(FrameRateGovernor, ComesBackWhenTheLoadEnds) {
  // 20 s of a heavy load, then an idle machine: back at the configured rate, a step at a time.
  auto capacity = [](int64_t s) { return s < 20 ? 15.0 : 60.0; };
  const auto changes = simulate(60, 90, capacity);
  EXPECT_EQ(rates(changes), (std::vector<uint32_t>{20, 30, 60}));
  ASSERT_FALSE(changes.empty());
  EXPECT_LT(changes.back().at_s, 20 + 30 + 6 + 10 + 4);

  FrameRateGovernor governor(60, 0);
  EXPECT_FALSE(governor.lowered());
  EXPECT_EQ(governor.configured(), 60u);
}

TEST(FrameRateGovernor, AShortStallChangesNothingALongerOneOnceEachWay) {
  // A second of nothing (the machine froze) in an otherwise idle take, across two windows.
  EXPECT_TRUE(simulate(60, 60, [](int64_t s) { return s == 10 ? 0.0 : 60.0; }).empty());
  // Six seconds: down to the floor, and back once the machine kept up for the wait.
  auto capacity = [](int64_t s) { return s >= 10 && s < 16 ? 0.0 : 60.0; };
  const auto changes = simulate(60, 90, capacity);
  EXPECT_EQ(rates(changes), (std::vector<uint32_t>{20, 30, 60}));
}

TEST(FrameRateGovernor, OddConfiguredRatesStepByHalfAndThird) {
  EXPECT_EQ(rates(simulate(24, 30, [](int64_t) { return 5.0; })), (std::vector<uint32_t>{8}));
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
  ASSERT_TRUE(started.ok()) << started.error().message();
  LiveSession session = std::move(started.value());
  EXPECT_EQ(session.telemetry().configured_fps, 60u);
  vexil_core::testing::poll_until(
      [&] { return session.telemetry().lowered_fps == std::optional<uint32_t>(20); },
      std::chrono::seconds(60));
  EXPECT_EQ(session.telemetry().lowered_fps, std::optional<uint32_t>(20));
  {
    std::lock_guard lock(fake->mu);
    EXPECT_EQ(fake->rates_asked, (std::vector<uint32_t>{20}));
  }
  auto summary = std::move(session).stop();
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  EXPECT_FALSE(summary.value().ended_by);
  EXPECT_GT(summary.value().screen_frames, 0u);
  EXPECT_TRUE(std::filesystem::exists(tmp / "slow.quorrel" / "session.json"));
}

}  // namespace
}  // namespace vexil_app::live
