#include "vexil_capture/clock.h"

#include <time.h>

namespace vexil_capture::clock {

int64_t monotonic_now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

SessionClock SessionClock::start_now() { return SessionClock(monotonic_now_ns()); }

uint64_t SessionClock::t_ms() const { return t_ms_at(monotonic_now_ns()); }

uint64_t SessionClock::t_ms_at(int64_t now_ns) const {
  if (now_ns <= start_ns_) return 0;
  // Unsigned arithmetic: the difference of two int64 values always fits in uint64.
  return (static_cast<uint64_t>(now_ns) - static_cast<uint64_t>(start_ns_)) / 1'000'000;
}

}  // namespace vexil_capture::clock
