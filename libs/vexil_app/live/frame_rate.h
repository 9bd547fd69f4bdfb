// The screen rate of a running recording: when the machine cannot grab and encode frames as fast
// as the configured rate asks, the rate is lowered on purpose (60 → 30 → 20 for the usual 60)
// instead of letting ticks and frames fall away at random; once the lower rate has held for a
// while the higher one is tried again, and each raise that fails at once waits twice as long
// before the next.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_app::live {

class FrameRateGovernor {
 public:
  // Rates are judged over windows of this length.
  static constexpr int64_t kWindowNs = 2'000'000'000;
  // The wait at a lowered rate before the higher one is tried; it doubles after a failed raise,
  // up to the longest wait.
  static constexpr int64_t kFirstWaitNs = 10'000'000'000;
  static constexpr int64_t kLongestWaitNs = 80'000'000'000;

  // `configured` frames a second (at least 1), from `now_ns` on.
  FrameRateGovernor(uint32_t configured, int64_t now_ns);

  // Takes the count of frames written so far; the new rate when it changes now.
  std::optional<uint32_t> observe(uint64_t frames_written, int64_t now_ns);

  uint32_t rate() const;
  uint32_t configured() const { return configured_; }
  // The rate in use when it is below the configured one.
  std::optional<uint32_t> lowered() const;

 private:
  uint32_t rate_at(int step) const;
  void change_to(int step, uint64_t frames, int64_t now_ns);

  uint32_t configured_;
  int step_ = 0;  // 0: the configured rate, 1: half of it, 2: a third
  int64_t window_start_ns_;
  uint64_t window_frames_ = 0;
  bool counting_ = false;  // the first count after a change opens the window
  int64_t changed_at_ns_;
  int64_t wait_ns_ = kFirstWaitNs;
  bool raised_ = false;  // the last change was a raise still on trial
};

}  // namespace vexil_app::live
