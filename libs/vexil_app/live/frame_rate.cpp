#include "vexil_app/live/frame_rate.h"

#include <algorithm>

namespace vexil_app::live {

namespace {

constexpr int kLowestStep = 2;
// Below this share of the rate asked for, a window counts as not keeping up; at or above the
// second share, the rate is met.
constexpr double kBehind = 0.8;
constexpr double kKeptUp = 0.95;

}  // namespace

FrameRateGovernor::FrameRateGovernor(uint32_t configured, int64_t now_ns)
    : configured_(std::max<uint32_t>(configured, 1)),
      window_start_ns_(now_ns),
      changed_at_ns_(now_ns) {}

uint32_t FrameRateGovernor::rate_at(int step) const {
  return std::max<uint32_t>(configured_ / static_cast<uint32_t>(step + 1), 1);
}

uint32_t FrameRateGovernor::rate() const { return rate_at(step_); }

std::optional<uint32_t> FrameRateGovernor::lowered() const {
  if (rate() >= configured_) return std::nullopt;
  return rate();
}

void FrameRateGovernor::change_to(int step, uint64_t frames, int64_t now_ns) {
  step_ = step;
  changed_at_ns_ = now_ns;
  window_start_ns_ = now_ns;
  window_frames_ = frames;
  // Frames of the old rate may still be on their way: the next window starts at the next count.
  counting_ = false;
}

std::optional<uint32_t> FrameRateGovernor::observe(uint64_t frames_written, int64_t now_ns) {
  if (!counting_) {
    counting_ = true;
    window_start_ns_ = now_ns;
    window_frames_ = frames_written;
    return std::nullopt;
  }
  const int64_t span = now_ns - window_start_ns_;
  if (span < kWindowNs) return std::nullopt;
  const uint64_t made = frames_written > window_frames_ ? frames_written - window_frames_ : 0;
  const double achieved = static_cast<double>(made) * 1e9 / static_cast<double>(span);
  const double asked = rate();
  window_start_ns_ = now_ns;
  window_frames_ = frames_written;

  if (achieved < asked * kBehind) {
    if (raised_) {
      // The raise did not hold: the next one waits longer.
      wait_ns_ = std::min(wait_ns_ * 2, kLongestWaitNs);
      raised_ = false;
    }
    if (step_ >= kLowestStep || rate_at(step_ + 1) >= rate()) return std::nullopt;
    change_to(step_ + 1, frames_written, now_ns);
    return rate();
  }
  if (raised_ && now_ns - changed_at_ns_ >= wait_ns_) {
    // The raised rate held as long as the lower one had to: raises wait the first time again.
    raised_ = false;
    wait_ns_ = kFirstWaitNs;
  }
  if (step_ > 0 && achieved >= asked * kKeptUp && now_ns - changed_at_ns_ >= wait_ns_) {
    change_to(step_ - 1, frames_written, now_ns);
    raised_ = true;
    return rate();
  }
  return std::nullopt;
}

}  // namespace vexil_app::live
