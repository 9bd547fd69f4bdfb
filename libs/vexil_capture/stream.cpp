#include "vexil_capture/stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexil_capture {

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > kU64Max - b ? kU64Max : a + b; }

uint32_t even_side(uint32_t v) { return (v > 2 ? v : 2) & ~1u; }

// Seconds to nanoseconds, truncated; negative and NaN give 0, too large saturates.
uint64_t seconds_to_ns(double s) {
  const double ns = s * 1e9;
  if (!(ns > 0)) return 0;
  if (ns >= 18446744073709551615.0) return kU64Max;
  return static_cast<uint64_t>(ns);
}

}  // namespace

StreamConfiguration stream_configuration(uint32_t width, uint32_t height, bool with_audio) {
  StreamConfiguration c;
  c.width = even_side(width);
  c.height = even_side(height);
  c.frames_per_second = kStreamFramesPerSecond;
  c.shows_cursor = false;
  c.captures_audio = with_audio;
  return c;
}

uint64_t elapsed_ns(int64_t start_ns, int64_t now_ns) {
  if (now_ns <= start_ns) return 0;
  return static_cast<uint64_t>(now_ns) - static_cast<uint64_t>(start_ns);
}

uint64_t sample_time_ns(std::optional<double> pts, uint64_t elapsed, PtsClock& clock) {
  if (pts && !std::isfinite(*pts)) pts.reset();
  std::lock_guard lock(clock.mu);
  const uint64_t floor = saturating_add(clock.last.t_ns, kMs);
  uint64_t t;
  if (!pts) {
    if (!clock.anchor) {
      t = elapsed;
      clock.anchor = PtsClock::Mark{0.0, t};
      clock.last = {0.0, t};
    } else {
      t = std::max(elapsed, floor);
      clock.last.t_ns = t;
      // Later presentation times count from here, so they keep rising from this time.
      clock.anchor = PtsClock::Mark{clock.last.pts, t};
    }
    return t;
  }
  const double p = *pts;
  if (!clock.anchor) {
    t = elapsed;
    clock.anchor = clock.last = PtsClock::Mark{p, t};
    return t;
  }
  const PtsClock::Mark last = clock.last;
  const bool backwards = p + 0.05 < last.pts;
  const bool jumped = p > last.pts + 2.0;
  const bool stalled = elapsed > saturating_add(last.t_ns, 250 * kMs) && p <= last.pts + 0.05;
  if (backwards || jumped || stalled) {
    t = std::max(elapsed, floor);
    clock.anchor = clock.last = PtsClock::Mark{p, t};
    return t;
  }
  const PtsClock::Mark anchor = *clock.anchor;
  t = std::max(saturating_add(anchor.t_ns, seconds_to_ns(std::max(p - anchor.pts, 0.0))), floor);
  clock.last = {p, t};
  return t;
}

VideoOutput::VideoOutput(FrameSink sink, int64_t clock_start_ns)
    : sink_(std::move(sink)), clock_start_ns_(clock_start_ns) {}

bool VideoOutput::deliver(std::vector<uint8_t> bgra, uint32_t width, uint32_t height,
                          std::optional<double> pts, int64_t now_ns) {
  if (width < 2 || height < 2) return false;
  const uint64_t t = sample_time_ns(pts, elapsed_ns(clock_start_ns_, now_ns), pts_);
  std::lock_guard lock(sink_mu_);
  if (sink_failed_ || !sink_) return false;
  try {
    sink_(VideoFrame{std::move(bgra), t, width, height});
  } catch (...) {
    sink_failed_ = true;  // like a poisoned lock: later frames are dropped
    return false;
  }
  return true;
}

namespace spare_pixels {

namespace {

constexpr size_t kKept = 2;

struct Kept {
  std::mutex mu;
  std::vector<std::vector<uint8_t>> buffers;
};

Kept& kept() {
  static Kept* k = new Kept;  // never destroyed: a grab thread may still return a buffer at exit
  return *k;
}

}  // namespace

std::vector<uint8_t> take(size_t bytes) {
  std::vector<uint8_t> out;
  {
    Kept& k = kept();
    std::lock_guard lock(k.mu);
    if (k.buffers.empty()) return out;
    out = std::move(k.buffers.back());
    k.buffers.pop_back();
  }
  // A buffer of another size (the stream changed size) is freed rather than kept around.
  if (out.size() != bytes) return {};
  return out;
}

void give_back(std::vector<uint8_t> pixels) {
  if (pixels.empty()) return;
  Kept& k = kept();
  std::lock_guard lock(k.mu);
  if (k.buffers.size() < kKept) k.buffers.push_back(std::move(pixels));
}

void clear() {
  std::vector<std::vector<uint8_t>> gone;
  Kept& k = kept();
  std::lock_guard lock(k.mu);
  gone.swap(k.buffers);
}

}  // namespace spare_pixels

}  // namespace vexil_capture
