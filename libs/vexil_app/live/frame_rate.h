// The screen rate of a running recording: when the machine cannot grab and encode frames as fast
// as the configured rate asks, the rate is lowered on purpose (to a third of the usual 60, the
// lowest step) instead of letting ticks and frames fall away at random. Both ways need a sustained
// change: a lowering most of three judged windows behind, a raise a long unbroken stretch of
// windows that kept up; so a load that comes and goes does not flip the rate (and the bar's
// notice) back and forth. Raises go a step at a time (a third, a half, all of it), each on trial:
// the first window behind puts the rate back, and the next raise waits twice as long.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vexil_app::live {

class FrameRateGovernor {
 public:
  // Rates are judged over windows of this length.
  static constexpr int64_t kWindowNs = 2'000'000'000;
  // The unbroken time at a lowered rate, keeping up, before the configured rate is tried again;
  // it doubles after a failed raise, up to the longest wait.
  static constexpr int64_t kFirstWaitNs = 30'000'000'000;
  static constexpr int64_t kLongestWaitNs = 120'000'000'000;
  // A raise holds once it kept up this long; the next step up then waits the shorter time.
  static constexpr int64_t kTrialNs = 3 * kWindowNs;
  static constexpr int64_t kClimbWaitNs = 5 * kWindowNs;

  // `configured` frames a second (at least 1), from `now_ns` on.
  FrameRateGovernor(uint32_t configured, int64_t now_ns);

  // Takes the count of frames written so far; the new rate when it changes now.
  std::optional<uint32_t> observe(uint64_t frames_written, int64_t now_ns);

  uint32_t rate() const;
  uint32_t configured() const { return configured_; }
  // The settled rate when it is below the configured one (a raise on trial does not count until
  // it held).
  std::optional<uint32_t> lowered() const;

 private:
  uint32_t rate_at(int step) const;
  void change_to(int step, uint64_t frames, int64_t now_ns);

  uint32_t configured_;
  int step_ = 0;  // 0: the configured rate, 1: half of it, 2: a third
  int64_t window_start_ns_;
  uint64_t window_frames_ = 0;
  bool counting_ = false;  // the first count after a change opens the window
  // The last judged windows at this rate, newest first: the frames a second each achieved
  // (negative: not judged yet).
  std::array<double, 3> recent_{-1, -1, -1};
  int64_t kept_up_since_ns_;
  int64_t wait_ns_ = kFirstWaitNs;
  // A raise on trial, and the step it came from.
  std::optional<int> trial_from_;
  bool climbing_ = false;  // the last raise held: the next one comes sooner
};

}  // namespace vexil_app::live
