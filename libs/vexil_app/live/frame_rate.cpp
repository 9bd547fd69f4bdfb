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
      kept_up_since_ns_(now_ns) {}

uint32_t FrameRateGovernor::rate_at(int step) const {
  return std::max<uint32_t>(configured_ / static_cast<uint32_t>(step + 1), 1);
}

uint32_t FrameRateGovernor::rate() const { return rate_at(step_); }

std::optional<uint32_t> FrameRateGovernor::lowered() const {
  const uint32_t settled = trial_from_ ? rate_at(*trial_from_) : rate();
  if (settled >= configured_) return std::nullopt;
  return settled;
}

void FrameRateGovernor::change_to(int step, uint64_t frames, int64_t now_ns) {
  step_ = step;
  window_start_ns_ = now_ns;
  window_frames_ = frames;
  recent_.fill(-1);
  kept_up_since_ns_ = now_ns;
  // Frames of the old rate may still be on their way: the next window starts at the next count.
  counting_ = false;
}

std::optional<uint32_t> FrameRateGovernor::observe(uint64_t frames_written, int64_t now_ns) {
  if (!counting_) {
    counting_ = true;
    window_start_ns_ = now_ns;
    window_frames_ = frames_written;
    kept_up_since_ns_ = now_ns;
    return std::nullopt;
  }
  const int64_t span = now_ns - window_start_ns_;
  if (span < kWindowNs) return std::nullopt;
  const uint64_t made = frames_written > window_frames_ ? frames_written - window_frames_ : 0;
  const double achieved = static_cast<double>(made) * 1e9 / static_cast<double>(span);
  const double asked = rate();
  window_start_ns_ = now_ns;
  window_frames_ = frames_written;
  std::rotate(recent_.rbegin(), recent_.rbegin() + 1, recent_.rend());
  recent_[0] = achieved;

  if (achieved < asked * kBehind && trial_from_) {
    // The raise did not hold: back to the rate that did, and the next raise waits longer.
    const int back = *trial_from_;
    trial_from_.reset();
    climbing_ = false;
    wait_ns_ = std::min(wait_ns_ * 2, kLongestWaitNs);
    change_to(back, frames_written, now_ns);
    return rate();
  }
  if (achieved < asked * kKeptUp) kept_up_since_ns_ = now_ns;
  int behind = 0, judged = 0;
  double sum = 0;
  for (const double r : recent_) {
    if (r < 0) continue;
    ++judged;
    sum += r;
    if (r < asked * kBehind) ++behind;
  }
  if (judged == int(recent_.size()) && behind >= 2 && sum / judged < asked * kBehind) {
    // Most of the last windows fell short, and all of them together: straight to the lowest
    // rate, which a machine that falls short now and then keeps too, so the rate does not go
    // down step by step.
    if (step_ >= kLowestStep || rate_at(kLowestStep) >= rate()) return std::nullopt;
    trial_from_.reset();
    climbing_ = false;
    change_to(kLowestStep, frames_written, now_ns);
    return rate();
  }
  if (trial_from_ && now_ns - kept_up_since_ns_ >= kTrialNs) {
    // The raise held: the next step up comes sooner, and raises wait the first time again.
    trial_from_.reset();
    wait_ns_ = kFirstWaitNs;
    climbing_ = true;
  }
  if (step_ > 0 && !trial_from_ &&
      now_ns - kept_up_since_ns_ >= (climbing_ ? kClimbWaitNs : wait_ns_)) {
    trial_from_ = step_;
    change_to(step_ - 1, frames_written, now_ns);
    return rate();
  }
  return std::nullopt;
}

}  // namespace vexil_app::live
