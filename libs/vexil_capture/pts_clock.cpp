#include "vexil_capture/pts_clock.h"

#include <algorithm>
#include <limits>

namespace vexil_capture {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }

uint64_t seconds_to_ns(double s) {
  const double ns = s * 1e9;
  if (!(ns > 0)) return 0;
  if (ns >= 18446744073709551615.0) return kMax;
  return static_cast<uint64_t>(ns);
}

}  // namespace

uint64_t PtsClock::map(std::optional<double> pts_s, uint64_t elapsed_ns) {
  std::lock_guard lock(mu_);
  const uint64_t floor_ns = saturating_add(last_.t_ns, 1'000'000);  // keeps times rising
  if (!pts_s) {
    if (!anchor_) {
      anchor_ = last_ = Mark{0.0, elapsed_ns};
      return elapsed_ns;
    }
    last_.t_ns = std::max(elapsed_ns, floor_ns);
    return last_.t_ns;
  }
  const double pts = *pts_s;
  if (!anchor_) {
    anchor_ = last_ = Mark{pts, elapsed_ns};
    return elapsed_ns;
  }
  const bool went_back = pts + 0.05 < last_.pts_s;
  const bool jumped = pts > last_.pts_s + 2.0;
  const bool stalled =
      elapsed_ns > saturating_add(last_.t_ns, 250'000'000) && pts <= last_.pts_s + 0.05;
  if (went_back || jumped || stalled) {
    const uint64_t t = std::max(elapsed_ns, floor_ns);
    anchor_ = last_ = Mark{pts, t};
    return t;
  }
  const uint64_t mapped =
      saturating_add(anchor_->t_ns, seconds_to_ns(std::max(pts - anchor_->pts_s, 0.0)));
  last_ = Mark{pts, std::max(mapped, floor_ns)};
  return last_.t_ns;
}

}  // namespace vexil_capture
